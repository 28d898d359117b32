// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMetaType>
#include <QString>

#include <cstdint>

namespace lumora {

/// Rounds a value to the given number of decimals the way every price, line and total is rounded:
/// below 50000 a value lying on a half is lifted up (the factor carries an extra 0.00001), from
/// 50000 upwards halves go to the even neighbour.
double RoundMoney(int decimals, double value);

/// A currency amount held exactly as ten-thousandths of a unit.
class Money {
public:
    constexpr Money() = default;
    static constexpr Money fromTenThousandths(std::int64_t units) { return Money(units); }
    /// From a floating-point amount, rounded to four places by RoundMoney.
    static Money fromDouble(double value);
    /// Parses "12.34", "-0.5", "1,234.56"; nullopt-like: ok false on bad text.
    static Money fromString(const QString &text, bool *ok = nullptr);

    constexpr std::int64_t tenThousandths() const { return m_units; }
    double toDouble() const { return double(m_units) / 10000.0; }
    /// Rounded to the given places (RoundMoney) and held again exactly.
    Money rounded(int decimals = 2) const;
    /// Plain decimal text with a point and the given places ("1234.50").
    QString toString(int decimals = 2) const;
    /// Text with exactly four places and no loss ("1234.5000"), for files and exports.
    QString toExactString() const;

    constexpr bool isZero() const { return m_units == 0; }
    constexpr Money operator+(Money o) const { return Money(m_units + o.m_units); }
    constexpr Money operator-(Money o) const { return Money(m_units - o.m_units); }
    constexpr Money operator-() const { return Money(-m_units); }
    Money &operator+=(Money o) { m_units += o.m_units; return *this; }
    Money &operator-=(Money o) { m_units -= o.m_units; return *this; }
    /// Multiplication by a quantity or factor; the result is rounded to four places.
    Money operator*(double factor) const { return fromDouble(toDouble() * factor); }
    constexpr auto operator<=>(const Money &) const = default;

private:
    constexpr explicit Money(std::int64_t units) : m_units(units) {}
    std::int64_t m_units = 0;
};

} // namespace lumora

Q_DECLARE_METATYPE(lumora::Money)
