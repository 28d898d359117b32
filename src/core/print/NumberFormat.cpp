// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/NumberFormat.h"

#include <cmath>

namespace lumora::print {

QString GroupThousands(const QString &plain)
{
    QString sign;
    QString digits = plain;
    if (digits.startsWith(QLatin1Char('-'))) {
        sign = QStringLiteral("-");
        digits.remove(0, 1);
    }
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? digits : digits.left(point);
    const QString fraction = point < 0 ? QString() : digits.mid(point);
    // Commas go in from the right, so earlier positions stay valid, and i > 0 keeps one from
    // leading: "1234567" takes one at 4, then at 1, giving "1,234,567".
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char(','));
    return sign + whole + fraction;
}

QString FormatMoney(Money amount, int width, const QString &currencySymbol)
{
    const Money r = amount.rounded(2);
    QString text = r.toString(2);
    // The sign comes off before grouping and goes back in front of the symbol; rightJustified pads
    // but never cuts, so "-$1,234.50" stays ten characters at width 8.
    const bool negative = text.startsWith(QLatin1Char('-'));
    if (negative)
        text.remove(0, 1);
    text = GroupThousands(text);
    text = (negative ? QStringLiteral("-") : QString()) + currencySymbol + text;
    return text.rightJustified(width, QLatin1Char(' '));
}

QString FormatWithMask(double value, const QString &mask)
{
    if (mask.isEmpty())
        return QString::number(value, 'g', 15);
    // Split the mask into literal text before, the digit pattern, and literal text after.
    auto isPattern = [](QChar c) { return c == QLatin1Char('0') || c == QLatin1Char('#') || c == QLatin1Char(',') || c == QLatin1Char('.'); };
    // Everything from the first to the last pattern character counts as pattern; other characters
    // inside it are ignored by the counts below.
    qsizetype first = 0;
    while (first < mask.size() && !isPattern(mask.at(first)))
        ++first;
    qsizetype last = mask.size();
    while (last > first && !isPattern(mask.at(last - 1)))
        --last;
    const QString prefix = mask.left(first);
    const QString pattern = mask.mid(first, last - first);
    const QString suffix = mask.mid(last);

    const qsizetype point = pattern.indexOf(QLatin1Char('.'));
    const QString wholePattern = point < 0 ? pattern : pattern.left(point);
    const QString fractionPattern = point < 0 ? QString() : pattern.mid(point + 1);
    // "#,##0.00" gives a whole part "#,##0" (at least one digit, grouped) and exactly two
    // decimals.
    const int minDecimals = int(fractionPattern.count(QLatin1Char('0')));
    const int maxDecimals = minDecimals + int(fractionPattern.count(QLatin1Char('#')));
    const int minWhole = int(wholePattern.count(QLatin1Char('0')));
    const bool thousands = wholePattern.contains(QLatin1Char(','));

    // Halves are rounded away from zero, as a display mask does.
    const double scale = std::pow(10.0, maxDecimals);
    // The tiny nudge lets a value stored just under a half, such as 1.005 × 100 = 100.4999…, round
    // up to 101; the sign is handled apart so -1.005 mirrors it.
    const double scaled = std::round(std::abs(value) * scale + 1e-9);
    // A value that rounds to zero prints without a minus sign.
    const bool negative = value < 0 && scaled != 0;
    QString digits = QString::number(scaled, 'f', 0);
    // Zero-padding leaves at least one whole digit: 0.05 with two decimals scales to "5", padded
    // to "005", split into "0" and "05".
    while (digits.size() <= maxDecimals)
        digits.prepend(QLatin1Char('0'));
    QString whole = digits.left(digits.size() - maxDecimals);
    QString fraction = digits.right(maxDecimals);
    // Optional "#" decimals lose trailing zeros: 1.5 with "0.0#" gives fraction "50", cut to "5".
    while (fraction.size() > minDecimals && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    // Leading zeros beyond the mask's minimum number of whole digits are dropped.
    while (whole.size() > minWhole && whole.startsWith(QLatin1Char('0')))
        whole.remove(0, 1);
    while (whole.size() < minWhole)
        whole.prepend(QLatin1Char('0'));
    if (thousands)
        whole = GroupThousands(whole);
    QString text = whole;
    if (!fraction.isEmpty())
        text += QLatin1Char('.') + fraction;
    return (negative ? QStringLiteral("-") : QString()) + prefix + text + suffix;
}

} // namespace lumora::print
