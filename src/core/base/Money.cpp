// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Money.h"

#include <cmath>

namespace lumora {

double RoundMoney(int decimals, double value)
{
    // The lift below 50000 adds value × 0.00001 units of the last place. For a positive value this
    // stays under half a unit only while the value is below 50000. Example: RoundMoney(2, 1.005),
    // where the double lies just under 1.005; 100.4999… becomes 100.50001…, and nearbyint gives
    // 101, so the result is 1.01.
    const double factor = std::pow(10.0, decimals);
    if (value >= 50000.0)
        return std::nearbyint(value * factor) / factor;
    return std::nearbyint(value * (factor + 0.00001)) / factor;
}

Money Money::fromDouble(double value)
{
    // llround absorbs the binary error of ×10000: 1.2345 × 10000 may come out as 12344.999…, and
    // llround still gives 12345.
    return Money(static_cast<std::int64_t>(std::llround(RoundMoney(4, value) * 10000.0)));
}

Money Money::fromString(const QString &text, bool *ok)
{
    // No thousands separators: "12,50" is refused rather than read as 1250.
    QString t = text.trimmed();
    // The sign is taken off before splitting, so "-" or "+" alone leaves an empty text and is
    // refused.
    bool negative = false;
    if (t.startsWith(QLatin1Char('-'))) {
        negative = true;
        t = t.mid(1);
    } else if (t.startsWith(QLatin1Char('+'))) {
        t = t.mid(1);
    }
    const qsizetype dot = t.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? t : t.left(dot);
    QString frac = dot < 0 ? QString() : t.mid(dot + 1);
    auto allDigits = [](const QString &s) {
        for (QChar ch : s)
            if (!ch.isDigit() || ch.unicode() > 127)
                return false;
        return true;
    };
    // At least one digit is needed on one side of the point: "5." and ".5" pass, "." does not. The
    // 14-digit limit keeps whole × 10000 inside int64.
    const bool valid = !t.isEmpty() && (whole.size() + frac.size()) > 0 && allDigits(whole)
        && allDigits(frac) && whole.size() <= 14;
    if (ok)
        *ok = valid;
    if (!valid)
        return Money();
    std::int64_t units = whole.isEmpty() ? 0 : whole.toLongLong() * 10000;
    // Beyond four places the amount is rounded half away from zero on the fifth digit.
    const QString four = QString(frac + QLatin1String("0000")).left(4);
    units += four.toLongLong();
    // Only the fifth decimal decides the rounding; later digits are ignored. The unit is added
    // before the sign is applied, so "-0.00005" gives -1.
    if (frac.size() > 4 && frac.at(4).digitValue() >= 5)
        units += 1;
    return Money(negative ? -units : units);
}

Money Money::rounded(int decimals) const
{
    return fromDouble(RoundMoney(decimals, toDouble()));
}

QString Money::toString(int decimals) const
{
    return QString::number(RoundMoney(decimals, toDouble()), 'f', decimals);
}

QString Money::toExactString() const
{
    // The magnitude is split rather than m_units itself, so amounts between -1 and 0 keep their
    // sign: -5000 units gives "-0.5000".
    const std::int64_t a = m_units < 0 ? -m_units : m_units;
    return QStringLiteral("%1%2.%3")
        .arg(m_units < 0 ? QStringLiteral("-") : QString())
        .arg(a / 10000)
        .arg(a % 10000, 4, 10, QLatin1Char('0'));
}

} // namespace lumora
