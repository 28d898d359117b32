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

} // namespace lumora
