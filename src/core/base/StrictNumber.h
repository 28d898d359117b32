// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

namespace lumora {

/// A number read from outside (a file, the command line, a window): '.' is the decimal point,
/// no thousands separators, an optional sign and exponent ("1e-05", as exports write small
/// quantities), surrounding blanks ignored; not-a-number and infinity are refused, and so is a
/// value whose magnitude is beyond what a field can hold. nullopt when the text is not such a
/// number (why tells the reason when asked).
std::optional<double> ParseStrictNumber(const QString &text, QString *why = nullptr);

/// A whole number read from outside: optional sign and digits only; nullopt otherwise or when
/// it lies outside [minimum, maximum].
std::optional<qint64> ParseStrictWholeNumber(const QString &text, qint64 minimum, qint64 maximum,
                                             QString *why = nullptr);

/// A number typed into a named field (a window's box, a command's option or argument): nullopt
/// when it is refused, and `refusal` then names the field and the value ("Quantity: \"1,5\" is
/// not a number …"). A blank field is refused too; callers that allow it test for it first.
std::optional<double> ParseFieldNumber(const QString &field, const QString &text, QString *refusal);

/// A whole number typed into a named field, within [minimum, maximum]; as ParseFieldNumber.
std::optional<qint64> ParseFieldWholeNumber(const QString &field, const QString &text, qint64 minimum,
                                            qint64 maximum, QString *refusal);

} // namespace lumora
