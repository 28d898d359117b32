// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/StrictNumber.h"

#include <cmath>

namespace lumora {

namespace {

bool isAsciiDigit(QChar ch)
{
    // This accepts ASCII 0–9 only. QChar::isDigit would also accept digits of other scripts.
    return ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
}

std::optional<double> refuse(QString *why, const QString &reason)
{
    // It fills `why` only when the caller asked for it, and always returns nullopt, so each
    // refusal can be written as a single return.
    if (why)
        *why = reason;
    return std::nullopt;
}

} // namespace

std::optional<double> ParseStrictNumber(const QString &text, QString *why)
{
    const QString t = text.trimmed();
    // sign? digits* ('.' digits*)? (e sign? digits+)?, with at least one digit before the exponent
    qsizetype i = 0;
    if (i < t.size() && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
        ++i;
    // Digits on both sides of the point count together, so ".5" and "5." pass but "." and "+"
    // alone are refused.
    int digits = 0;
    while (i < t.size() && isAsciiDigit(t.at(i))) {
        ++i;
        ++digits;
    }
    if (i < t.size() && t.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < t.size() && isAsciiDigit(t.at(i))) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return refuse(why, QStringLiteral("\"%1\" is not a number").arg(text));
    // An exponent is read only after a valid mantissa and needs at least one digit: "1e-05"
    // passes, "1e" and "1e+" are refused.
    if (i < t.size() && (t.at(i) == QLatin1Char('e') || t.at(i) == QLatin1Char('E'))) {
        ++i;
        if (i < t.size() && (t.at(i) == QLatin1Char('+') || t.at(i) == QLatin1Char('-')))
            ++i;
        int exponentDigits = 0;
        while (i < t.size() && isAsciiDigit(t.at(i))) {
            ++i;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return refuse(why, QStringLiteral("\"%1\" is not a number").arg(text));
    }
    // Any character left over means the text is not a number. A comma gets its own hint because
    // "1,5" and "1,234" both stop there.
    if (i != t.size()) {
        const QChar bad = t.at(i);
        if (bad == QLatin1Char(','))
            return refuse(why, QStringLiteral("\"%1\" is not a number (write the decimal point as '.' and no "
                                              "thousands separators)")
                                   .arg(text));
        return refuse(why, QStringLiteral("\"%1\" is not a number").arg(text));
    }
    bool ok = false;
    // Conversion happens only after the grammar has been checked. A value that overflows, is not
    // finite, or exceeds 1e15 in magnitude is refused as out of range: "2e15" fails, "1e15"
    // passes.
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) > 1.0e15)
        return refuse(why, QStringLiteral("\"%1\" is out of range").arg(text));
    return v;
}

std::optional<qint64> ParseStrictWholeNumber(const QString &text, qint64 minimum, qint64 maximum, QString *why)
{
    const QString t = text.trimmed();
    // A leading sign is skipped; an empty text or a sign on its own is refused.
    qsizetype i = (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) ? 1 : 0;
    if (i == t.size()) {
        if (why)
            *why = QStringLiteral("\"%1\" is not a whole number").arg(text);
        return std::nullopt;
    }
    // Only digits may follow the sign, so "1.0", "1e3" and "1 000" are all refused here.
    for (qsizetype j = i; j < t.size(); ++j) {
        if (!isAsciiDigit(t.at(j))) {
            if (why)
                *why = QStringLiteral("\"%1\" is not a whole number").arg(text);
            return std::nullopt;
        }
    }
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    // Too many digits for qint64 makes toLongLong report failure; that case gets the same range
    // message. Example: with minimum 1 and maximum 10, "11" gives "\"11\" must be a whole number
    // from 1 to 10".
    if (!ok || v < minimum || v > maximum) {
        if (why)
            *why = QStringLiteral("\"%1\" must be a whole number from %2 to %3").arg(text).arg(minimum).arg(maximum);
        return std::nullopt;
    }
    return v;
}

std::optional<double> ParseFieldNumber(const QString &field, const QString &text, QString *refusal)
{
    QString why;
    const auto v = ParseStrictNumber(text, &why);
    // The reason is collected locally so it can carry the field name as a prefix. `refusal` is
    // left untouched when the number is accepted.
    if (!v && refusal)
        *refusal = field + QStringLiteral(": ") + why;
    return v;
}

std::optional<qint64> ParseFieldWholeNumber(const QString &field, const QString &text, qint64 minimum,
                                            qint64 maximum, QString *refusal)
{
    QString why;
    // This is the same as ParseFieldNumber, with the range passed through to
    // ParseStrictWholeNumber.
    const auto v = ParseStrictWholeNumber(text, minimum, maximum, &why);
    if (!v && refusal)
        *refusal = field + QStringLiteral(": ") + why;
    return v;
}

} // namespace lumora
