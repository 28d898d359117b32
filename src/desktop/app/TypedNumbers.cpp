// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/TypedNumbers.h"

#include "base/StrictNumber.h"
#include "platform/Prompter.h"

#include <QLineEdit>
#include <QRegularExpression>

namespace lumora::desktop {

namespace {

QString plain(double v)
{
    // Two decimals are written, then trailing zeros and a bare point are stripped: 100 becomes
    // "100.00" and then "100", and 0.5 becomes "0.50" and then "0.5".
    return QString::number(v, 'f', 2).remove(QRegularExpression(QStringLiteral("\\.?0+$")));
}

/// A number as the range check and a window show it: optional sign, digits and a point.
std::optional<double> plainNumberIn(const QString &text, const QString &field, double minimum, double maximum,
                                    QString *refusal)
{
    // Any 'e' or 'E' is refused here, so a text like "1e3" never reaches the parser or the range
    // check.
    if (text.contains(QLatin1Char('e'), Qt::CaseInsensitive)) {
        *refusal = QStringLiteral("%1: \"%2\" is not a number").arg(field, text);
        return std::nullopt;
    }
    const auto v = ParseFieldNumber(field, text, refusal);
    // The range is inclusive. When parsing fails, the parser's own refusal text is kept.
    if (v && (*v < minimum || *v > maximum)) {
        *refusal = QStringLiteral("%1: \"%2\" must be a number from %3 to %4").arg(field, text, plain(minimum),
                                                                                  plain(maximum));
        return std::nullopt;
    }
    return v;
}

} // namespace

std::optional<double> TypedNumbers::number(const QLineEdit *box, const QString &field, std::optional<double> blank)
{
    const QString text = box->text();
    // Text made only of spaces counts as empty. Without a `blank` value, empty text goes on to the
    // parser, which decides what happens.
    if (text.trimmed().isEmpty() && blank)
        return blank;
    QString why;
    const auto v = ParseFieldNumber(field, text, &why);
    // Only the first refusal is kept; see refuse().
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

std::optional<double> TypedNumbers::numberIn(const QLineEdit *box, const QString &field, double minimum,
                                             double maximum, std::optional<double> blank)
{
    const QString text = box->text();
    if (text.trimmed().isEmpty() && blank)
        return blank;
    QString why;
    const auto v = plainNumberIn(text, field, minimum, maximum, &why);
    if (!v)
        refuse(box, why);
    return v;
}

std::optional<Money> TypedNumbers::money(const QLineEdit *box, const QString &field, std::optional<Money> blank)
{
    const QString text = box->text();
    if (text.trimmed().isEmpty() && blank)
        return blank;
    QString why;
    // Amounts must lie between 0 and 99999999.99.
    const auto v = plainNumberIn(text, field, 0, 99999999.99, &why);
    if (!v) {
        refuse(box, why);
        return std::nullopt;
    }
    // Decimals are counted on the trimmed text. "12.345" has its point at 2 and size 6, so 6-2-1 =
    // 3 decimals and it is refused. "12.5" has 1 decimal and passes.
    const qsizetype point = text.trimmed().indexOf(QLatin1Char('.'));
    if (point >= 0 && text.trimmed().size() - point - 1 > 2) {
        refuse(box, QStringLiteral("%1: \"%2\" has more than 2 decimals").arg(field, text));
        return std::nullopt;
    }
    // The value has already been checked for two decimals; rounding only removes binary noise from
    // the double.
    return Money::fromDouble(*v).rounded(2);
}

std::optional<double> TypedNumbers::textIn(const QString &text, const QString &field, double minimum, double maximum)
{
    QString why;
    const auto v = plainNumberIn(text, field, minimum, maximum, &why);
    // A refused text has no box, so focusRefused() and tell() have nothing to focus for it.
    if (!v)
        refuse(nullptr, why);
    return v;
}

void TypedNumbers::refuse(const QLineEdit *box, const QString &why)
{
    // The first refusal wins. Later boxes checked in the same pass cannot replace it, so the
    // earliest bad box is the one named and focused.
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

bool TypedNumbers::tell(platform::Prompter &prompter) const
{
    if (!refused())
        return false;
    // Warns first, then moves the focus, so the focus lands in the box after the message box
    // closes.
    prompter.warn(m_refusal);
    focusRefused();
    return true;
}

} // namespace lumora::desktop
