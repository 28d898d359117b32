// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChar>
#include <QDate>
#include <QString>
#include <QTime>

namespace lumora {

/// A Sunday or Saturday moves to the following Monday; other days stay as they are.
QDate NextWorkingDay(QDate date);

/// Whether the text reads as a date (optionally followed by a time "h:mm" or "h:mm:ss") in the
/// given short date format or as an ISO date or date-time, later than midnight starting
/// 18 February 1982 (day 30000 of the day count that starts on 30 December 1899). False when it
/// does not read as a date at all.
bool IsDateTimeText(const QString &text, const QString &dateFormat);

/// The short date format with a four-digit year: unchanged when it holds "yyyy"; with its date
/// separator and "yyyy" appended when it has no year; otherwise its run of "y" made "yyyy".
QString FourDigitYearDateFormat(const QString &localeShortFormat);

/// When the text holds a digit, drops characters from its end until it ends in one
/// ("AB12X" → "AB12"); otherwise the text is returned unchanged.
QString TrimToLastDigit(const QString &text);
/// The text without any space character.
QString RemoveSpaces(const QString &text);
/// The text without any occurrence of `part`.
QString RemoveText(const QString &part, const QString &text);
/// The character at a 1-based position; a null character outside the text.
QChar CharAt(const QString &text, int position);
/// "a"–"z" as "A"–"Z"; every other character unchanged.
QChar UpperLetter(QChar ch);

/// The date as "yyyyMMdd", for file names.
QString TodayStamp(QDate date);
/// The time as "hhmm" on the 24-hour clock, for file names.
QString TimeStamp(QTime time);
/// Whether the date's year is a leap year.
bool IsLeapYear(QDate date);

/// What an edit box accepts as it is typed into. Backspace is accepted by every filter.
enum class KeyFilter {
    Digits,          ///< 0-9
    SignedDecimal,   ///< 0-9 . -
    Decimal,         ///< 0-9 .
    DigitsAndSpace,  ///< 0-9 and space (telephone numbers)
    LettersAndSpace, ///< A-Z a-z and space
    LettersAndDigits ///< A-Z a-z 0-9
};

/// The backspace key as an edit box receives it.
inline constexpr QChar Backspace = QChar(8);

/// Whether the typed character passes the filter.
bool KeyAllowed(KeyFilter filter, QChar typed);

} // namespace lumora
