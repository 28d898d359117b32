// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

class QLineEdit;

namespace lumora::desktop {

/// Reads the numbers typed into a window's boxes strictly ('.' as the decimal point, no
/// thousands separators, finite values within the field's range). The first box refused is
/// remembered: its refusal names the field and the text typed, and it can take the focus back.
class TypedNumbers {
public:
    /// The box's number; an empty box gives `blank` when one is given, else it is refused.
    std::optional<double> number(const QLineEdit *box, const QString &field,
                                 std::optional<double> blank = std::nullopt);
    /// The box's whole number within [minimum, maximum]; an empty box as for number().
    std::optional<qint64> whole(const QLineEdit *box, const QString &field, qint64 minimum, qint64 maximum,
                                std::optional<qint64> blank = std::nullopt);

    bool refused() const { return !m_refusal.isEmpty(); }
    /// "Quantity: \"1,5\" is not a number …" for the first box refused.
    const QString &refusal() const { return m_refusal; }
    /// Puts the focus back into the first box refused.
    void focusRefused() const;

private:
    void refuse(const QLineEdit *box, const QString &why);
    QString m_refusal;
    const QLineEdit *m_box = nullptr;
};

} // namespace lumora::desktop
