// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Money.h"

#include <QString>

#include <optional>

class QLineEdit;

namespace lumora::platform {
class Prompter;
}

namespace lumora::desktop {

/// Reads the numbers typed into a window's boxes strictly ('.' as the decimal point, no
/// thousands separators, finite values within the field's range). The first box refused is
/// remembered: its refusal names the field and the text typed, and it can take the focus back.
///
///     TypedNumbers typed;
///     const auto vat = typed.numberIn(m_vat, "VAT %", 0, 100);
///     if (typed.tell(prompter))
///         return; // the window stays open, the box has the focus, nothing was saved
class TypedNumbers {
public:
    /// The box's number; an empty box gives `blank` when one is given, else it is refused.
    std::optional<double> number(const QLineEdit *box, const QString &field,
                                 std::optional<double> blank = std::nullopt);
    /// The box's whole number within [minimum, maximum]; an empty box as for number().
    std::optional<qint64> whole(const QLineEdit *box, const QString &field, qint64 minimum, qint64 maximum,
                                std::optional<qint64> blank = std::nullopt);
    /// The box's number within [minimum, maximum], typed in plain decimals as the window shows
    /// it (an exponent is refused); an empty box as for number().
    std::optional<double> numberIn(const QLineEdit *box, const QString &field, double minimum, double maximum,
                                   std::optional<double> blank = std::nullopt);
    /// A price or an amount typed into the box: not negative, at most two decimals.
    std::optional<Money> money(const QLineEdit *box, const QString &field,
                               std::optional<Money> blank = std::nullopt);

    /// Checks a text that is not in a box (a grid's cell): as numberIn().
    std::optional<double> textIn(const QString &text, const QString &field, double minimum, double maximum);

    bool refused() const { return !m_refusal.isEmpty(); }
    /// "Quantity: \"1,5\" is not a number …" for the first box refused.
    const QString &refusal() const { return m_refusal; }
    /// Puts the focus back into the first box refused.
    void focusRefused() const;
    /// When a box was refused: says why through the prompter (a warning) and puts the focus
    /// back into it. Returns refused().
    bool tell(platform::Prompter &prompter) const;

private:
    void refuse(const QLineEdit *box, const QString &why);
    QString m_refusal;
    const QLineEdit *m_box = nullptr;
};

} // namespace lumora::desktop
