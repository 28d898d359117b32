// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TypedNumbers.h"

#include "base/StrictNumber.h"

#include <QLineEdit>

namespace lumora::desktop {

std::optional<double> TypedNumbers::number(const QLineEdit *box, const QString &field, std::optional<double> blank)
{
    const QString text = box->text();
    if (text.trimmed().isEmpty() && blank)
        return blank;
    QString why;
    const auto v = ParseFieldNumber(field, text, &why);
    if (!v)
        refuse(box, why);
    return v;
}

std::optional<qint64> TypedNumbers::whole(const QLineEdit *box, const QString &field, qint64 minimum, qint64 maximum,
                                          std::optional<qint64> blank)
{
    const QString text = box->text();
    if (text.trimmed().isEmpty() && blank)
        return blank;
    QString why;
    const auto v = ParseFieldWholeNumber(field, text, minimum, maximum, &why);
    if (!v)
        refuse(box, why);
    return v;
}

void TypedNumbers::refuse(const QLineEdit *box, const QString &why)
{
    if (!m_refusal.isEmpty())
        return;
    m_refusal = why;
    m_box = box;
}

void TypedNumbers::focusRefused() const
{
    if (m_box)
        const_cast<QLineEdit *>(m_box)->setFocus();
}

} // namespace lumora::desktop
