// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Helpers.h"

#include <QDateTime>
#include <QRegularExpression>

namespace lumora {

// dayOfWeek numbers Monday 1 to Sunday 7. A Saturday adds two days and a Sunday one, so both land
// on the following Monday.
QDate NextWorkingDay(QDate date)
{
    switch (date.dayOfWeek()) {
    case Qt::Saturday:
        return date.addDays(2);
    case Qt::Sunday:
        return date.addDays(1);
    default:
        return date;
    }
}

namespace {

/// The format with every run of "d" or "M" cut to one letter, which reads one or two digits, so
/// "1/2/1982" is taken as well as "01/02/1982".
QString lenientDateFormat(const QString &format)
{
    // The lookarounds leave longer runs such as "ddd" or "MMMM" alone, so day and month names keep
    // their form; only "d"/"dd" and "M"/"MM" shrink to one letter.
    static const QRegularExpression dayRun(QStringLiteral("(?<!d)d{1,2}(?!d)"));
    static const QRegularExpression monthRun(QStringLiteral("(?<!M)M{1,2}(?!M)"));
    QString f = format;
    f.replace(dayRun, QStringLiteral("d"));
    f.replace(monthRun, QStringLiteral("M"));
    return f;
}

/// Reads "date", "date h:mm" or "date h:mm:ss" in the given date format. The result is kept in
/// UTC only so that a wall-clock time inside a daylight-saving gap stays valid.
QDateTime readDateTime(const QString &text, const QString &dateFormat)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || dateFormat.isEmpty())
        return {};
    // The exact format is tried first, then its lenient form. With "dd/MM/yyyy", "1/2/1982" fails
    // the first and reads with "d/M/yyyy".
    const QString formats[] = {dateFormat, lenientDateFormat(dateFormat)};
    for (const QString &format : formats) {
        const QDate date = QDate::fromString(t, format);
        if (date.isValid())
            return QDateTime(date, QTime(0, 0), Qt::UTC);
    }
    // The whole text is not a date, so it is split at the first space into a date part and a time
    // part: "1/2/1982 9:05" gives "1/2/1982" and "9:05".
    const qsizetype space = t.indexOf(QLatin1Char(' '));
    if (space < 0)
        return {};
    const QString datePart = t.left(space);
    const QString timePart = t.mid(space + 1).trimmed();
    // "h:mm:ss" is tried before "h:mm". A time that reads in neither form rejects the whole text
    // before any date is tried.
    QTime time = QTime::fromString(timePart, QStringLiteral("h:mm:ss"));
    if (!time.isValid())
        time = QTime::fromString(timePart, QStringLiteral("h:mm"));
    if (!time.isValid())
        return {};
    for (const QString &format : formats) {
        const QDate date = QDate::fromString(datePart, format);
        if (date.isValid())
            return QDateTime(date, time, Qt::UTC);
    }
    return {};
}

} // namespace

bool IsDateTimeText(const QString &text, const QString &dateFormat)
{
    QDateTime at = readDateTime(text, dateFormat);
    // The fallbacks run in order: the caller's format, then "yyyy-MM-dd" with the same optional
    // time, then Qt's ISO date-time.
    if (!at.isValid())
        at = readDateTime(text, QStringLiteral("yyyy-MM-dd"));
    if (!at.isValid()) {
        const QDateTime iso = QDateTime::fromString(text.trimmed(), Qt::ISODate);
        // The ISO result keeps its own wall-clock date and time but is marked UTC like the others,
        // so any offset written in the text is dropped.
        if (iso.isValid())
            at = QDateTime(iso.date(), iso.time(), Qt::UTC);
    }
    if (!at.isValid())
        return false;
    // Day 30000 of the day count starting 30 December 1899.
    static const QDate day30000 = QDate(1899, 12, 30).addDays(30000);
    // The test is strictly after the start of that day. The day itself with no time (0:00) gives
    // false, and the same day at "0:01" gives true.
    return at.date() > day30000 || (at.date() == day30000 && at.time() > QTime(0, 0));
}

QString FourDigitYearDateFormat(const QString &localeShortFormat)
{
    const QString &f = localeShortFormat;
    if (f.contains(QLatin1String("yyyy")))
        return f;
    // With no year, the first non-letter character becomes the separator, so "dd.MM" gives
    // "dd.MM.yyyy". A format made only of letters gets "/".
    const qsizetype y = f.indexOf(QLatin1Char('y'));
    if (y < 0) {
        QChar separator = QLatin1Char('/');
        for (QChar ch : f) {
            if (!ch.isLetter()) {
                separator = ch;
                break;
            }
        }
        return f + separator + QStringLiteral("yyyy");
    }
    // Only the first run of "y" is widened. For "yy-MM-dd", y = 0 and end = 2, giving
    // "yyyy-MM-dd".
    qsizetype end = y;
    while (end < f.size() && f.at(end) == QLatin1Char('y'))
        ++end;
    QString result = f;
    result.replace(y, end - y, QStringLiteral("yyyy"));
    return result;
}

QString TrimToLastDigit(const QString &text)
{
    qsizetype end = text.size();
    const auto isDigit = [](QChar ch) { return ch >= QLatin1Char('0') && ch <= QLatin1Char('9'); };
    // Only ASCII 0-9 count as digits. If end reaches 0, no digit was found.
    while (end > 0 && !isDigit(text.at(end - 1)))
        --end;
    return end == 0 ? text : text.left(end);
}

QString RemoveSpaces(const QString &text)
{
    QString t = text;
    t.remove(QLatin1Char(' '));
    return t;
}

QString RemoveText(const QString &part, const QString &text)
{
    if (part.isEmpty())
        return text;
    QString t = text;
    t.remove(part);
    return t;
}

QChar CharAt(const QString &text, int position)
{
    // Position 0, a negative position or one past the end gives the null QChar instead of reading
    // outside the string.
    if (position < 1 || position > text.size())
        return QChar();
    return text.at(position - 1);
}

QChar UpperLetter(QChar ch)
{
    // This is ASCII only: subtracting 32 maps 'a'-'z' to 'A'-'Z', and accented letters pass
    // through unchanged.
    if (ch >= QLatin1Char('a') && ch <= QLatin1Char('z'))
        return QChar(ch.unicode() - ('a' - 'A'));
    return ch;
}

QString TodayStamp(QDate date)
{
    return date.toString(QStringLiteral("yyyyMMdd"));
}

QString TimeStamp(QTime time)
{
    // "HH" keeps the leading zero, so 9:05 gives "0905".
    return time.toString(QStringLiteral("HHmm"));
}

bool IsLeapYear(QDate date)
{
    return QDate::isLeapYear(date.year());
}

bool KeyAllowed(KeyFilter filter, QChar typed)
{
    // Backspace is checked before the filter, so every filter lets it through.
    if (typed == Backspace)
        return true;
    const char16_t c = typed.unicode();
    const bool digit = c >= u'0' && c <= u'9';
    // Letters are ASCII only, so the letter filters refuse accented letters.
    const bool letter = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    switch (filter) {
    case KeyFilter::Digits:
        return digit;
    case KeyFilter::SignedDecimal:
        return digit || c == u'.' || c == u'-';
    case KeyFilter::Decimal:
        return digit || c == u'.';
    case KeyFilter::DigitsAndSpace:
        return digit || c == u' ';
    case KeyFilter::LettersAndSpace:
        return letter || c == u' ';
    case KeyFilter::LettersAndDigits:
        return letter || digit;
    }
    // Reached only for a value outside the enumerators.
    return false;
}

} // namespace lumora
