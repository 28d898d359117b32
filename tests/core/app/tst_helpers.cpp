// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Helpers.h"

#include <QTest>

using namespace lumora;
using namespace Qt::StringLiterals;

// Lets KeyFilter serve as a QTest data column through addColumn and QFETCH.
Q_DECLARE_METATYPE(lumora::KeyFilter)

class TestHelpers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Sets the default locale to C, so any use of it by the helpers gives the same result on every
    // machine.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void shouldMoveWeekendsToMonday_data();
    void shouldMoveWeekendsToMonday();
    void shouldTellDateTimeTextLaterThanTheThreshold_data();
    void shouldTellDateTimeTextLaterThanTheThreshold();
    void shouldGiveTheDateFormatAFourDigitYear_data();
    void shouldGiveTheDateFormatAFourDigitYear();
    void shouldTrimToTheLastDigit_data();
    void shouldTrimToTheLastDigit();
    void shouldEditTextAndCharacters();
    void shouldStampDatesAndTimesForFileNames();
    void shouldAllowOnlyTheKeysOfEachFilter_data();
    void shouldAllowOnlyTheKeysOfEachFilter();
};

void TestHelpers::shouldMoveWeekendsToMonday_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDate>("expected");
    // 3 June 2024 is a Monday.
    QTest::newRow("Monday") << QDate(2024, 6, 3) << QDate(2024, 6, 3);
    QTest::newRow("Tuesday") << QDate(2024, 6, 4) << QDate(2024, 6, 4);
    QTest::newRow("Wednesday") << QDate(2024, 6, 5) << QDate(2024, 6, 5);
    QTest::newRow("Thursday") << QDate(2024, 6, 6) << QDate(2024, 6, 6);
    QTest::newRow("Friday") << QDate(2024, 6, 7) << QDate(2024, 6, 7);
    QTest::newRow("Saturday") << QDate(2024, 6, 8) << QDate(2024, 6, 10);
    QTest::newRow("Sunday") << QDate(2024, 6, 9) << QDate(2024, 6, 10);
    // 31 August 2024 is a Saturday, so the next working day falls in the following month, on 2
    // September.
    QTest::newRow("Saturday at a month end") << QDate(2024, 8, 31) << QDate(2024, 9, 2);
}

void TestHelpers::shouldMoveWeekendsToMonday()
{
    QFETCH(QDate, date);
    QFETCH(QDate, expected);
    // Weekdays come back unchanged; Saturday moves forward two days and Sunday one.
    QCOMPARE(NextWorkingDay(date), expected);
}

void TestHelpers::shouldTellDateTimeTextLaterThanTheThreshold_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");

    const QString uk = u"dd/MM/yyyy"_s;
    QTest::newRow("17 Feb 1982") << uk << "17/02/1982" << false;
    // The threshold is 18 February 1982 at 00:00, and a text must be strictly later to count, so
    // the threshold date itself gives false.
    QTest::newRow("18 Feb 1982 at midnight is the threshold itself") << uk << "18/02/1982" << false;
    QTest::newRow("18 Feb 1982 a minute later") << uk << "18/02/1982 00:01" << true;
    QTest::newRow("19 Feb 1982") << uk << "19/02/1982" << true;
    QTest::newRow("19 Feb 1982 with seconds") << uk << "19/02/1982 13:45:10" << true;
    // Single-digit day and month are accepted even though the format asks for dd/MM.
    QTest::newRow("without leading zeros") << uk << "19/2/1982" << true;
    QTest::newRow("a recent date") << uk << "01/06/2024" << true;
    // ISO text is read whatever the given format is.
    QTest::newRow("ISO date") << uk << "1982-02-19" << true;
    QTest::newRow("ISO date-time before") << uk << "1982-02-17T23:59:59" << false;
    // With MM/dd/yyyy, 02/19 is read as 19 February, so the format decides the field order.
    QTest::newRow("US order") << u"MM/dd/yyyy"_s << "02/19/1982" << true;
    QTest::newRow("US order before") << u"MM/dd/yyyy"_s << "02/17/1982" << false;
    QTest::newRow("garbage") << uk << "garbage" << false;
    QTest::newRow("empty") << uk << "" << false;
    // Impossible dates and hours fail the same way as text that cannot be read.
    QTest::newRow("no such day") << uk << "31/02/1990" << false;
    QTest::newRow("no such hour") << uk << "19/02/1982 25:00" << false;
}

void TestHelpers::shouldTellDateTimeTextLaterThanTheThreshold()
{
    QFETCH(QString, format);
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(IsDateTimeText(text, format), expected);
}

void TestHelpers::shouldGiveTheDateFormatAFourDigitYear_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("expected");
    // Any run of y becomes yyyy, as in dd/MM/yy to dd/MM/yyyy and d-M-y to d-M-yyyy.
    QTest::newRow("two-digit year") << "dd/MM/yy" << "dd/MM/yyyy";
    QTest::newRow("already four digits") << "d.M.yyyy" << "d.M.yyyy";
    // With no year, yyyy is appended after the separator the format already uses: a slash here, a
    // dot in the next row.
    QTest::newRow("no year") << "MM/dd" << "MM/dd/yyyy";
    QTest::newRow("no year, dots") << "dd.MM" << "dd.MM.yyyy";
    QTest::newRow("one y") << "d-M-y" << "d-M-yyyy";
    QTest::newRow("year first") << "yy.MM.dd" << "yyyy.MM.dd";
}

void TestHelpers::shouldGiveTheDateFormatAFourDigitYear()
{
    QFETCH(QString, format);
    QFETCH(QString, expected);
    QCOMPARE(FourDigitYearDateFormat(format), expected);
}

void TestHelpers::shouldTrimToTheLastDigit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("letter after digits") << "AB12X" << "AB12";
    // Text without a digit comes back whole rather than empty.
    QTest::newRow("no digit") << "ABC" << "ABC";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("ends in a digit") << "AB12" << "AB12";
    // Everything after the last digit goes: 1-ABC- becomes 1.
    QTest::newRow("several trailing") << "1-ABC-" << "1";
    QTest::newRow("digits inside") << "A1B2C" << "A1B2";
}

void TestHelpers::shouldTrimToTheLastDigit()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(TrimToLastDigit(text), expected);
}

void TestHelpers::shouldEditTextAndCharacters()
{
    // Every space is removed, inner spaces as well as leading and trailing ones.
    QCOMPARE(RemoveSpaces(u" AB 12 C "_s), u"AB12C"_s);
    QCOMPARE(RemoveText(u"-"_s, u"A-B--C"_s), u"ABC"_s);
    // Removal matches case: "ab" is removed but "AB" stays.
    QCOMPARE(RemoveText(u"ab"_s, u"xabyABz"_s), u"xyABz"_s);
    // An empty pattern leaves the text as it is.
    QCOMPARE(RemoveText(QString(), u"abc"_s), u"abc"_s);

    // Positions count from 1: position 1 is A and position 3 is C, while 0 and any position past
    // the end give a null QChar.
    QCOMPARE(CharAt(u"ABC"_s, 1), QLatin1Char('A'));
    QCOMPARE(CharAt(u"ABC"_s, 3), QLatin1Char('C'));
    QVERIFY(CharAt(u"ABC"_s, 0).isNull());
    QVERIFY(CharAt(u"ABC"_s, 4).isNull());
    QVERIFY(CharAt(QString(), 1).isNull());

    // Only a to z are raised to capitals.
    QCOMPARE(UpperLetter(QLatin1Char('a')), QLatin1Char('A'));
    QCOMPARE(UpperLetter(QLatin1Char('z')), QLatin1Char('Z'));
    QCOMPARE(UpperLetter(QLatin1Char('Q')), QLatin1Char('Q'));
    // Characters that are not lower-case letters stay as they are: a space must not become NUL.
    QCOMPARE(UpperLetter(QLatin1Char(' ')), QLatin1Char(' '));
    QCOMPARE(UpperLetter(QLatin1Char('7')), QLatin1Char('7'));
    QCOMPARE(UpperLetter(QLatin1Char('{')), QLatin1Char('{'));
    // A lower-case e with an acute accent stays as it is, so only ASCII letters change.
    QCOMPARE(UpperLetter(QChar(0x00E9)), QChar(0x00E9));
}

void TestHelpers::shouldStampDatesAndTimesForFileNames()
{
    QCOMPARE(TodayStamp(QDate(2024, 3, 5)), u"20240305"_s);
    // Hours and minutes, zero-padded, with the seconds dropped: 09:05:59 gives 0905.
    QCOMPARE(TimeStamp(QTime(9, 5, 59)), u"0905"_s);
    QCOMPARE(TimeStamp(QTime(21, 45)), u"2145"_s);
    QVERIFY(IsLeapYear(QDate(2024, 6, 1)));
    // The century rule is covered: 2000 is a leap year and 1900 is not.
    QVERIFY(IsLeapYear(QDate(2000, 1, 1)));
    QVERIFY(!IsLeapYear(QDate(1900, 1, 1)));
    QVERIFY(!IsLeapYear(QDate(2023, 12, 31)));
}

void TestHelpers::shouldAllowOnlyTheKeysOfEachFilter_data()
{
    QTest::addColumn<KeyFilter>("filter");
    QTest::addColumn<QString>("allowed");
    QTest::addColumn<QString>("refused");

    // Backspace is added to every allowed set, so each filter must let it through.
    const auto with = [](const char *keys) -> QString { return QString::fromLatin1(keys) + Backspace; };
    QTest::newRow("digits") << KeyFilter::Digits << with("0123456789") << ".- aZ+";
    QTest::newRow("signed decimal") << KeyFilter::SignedDecimal << with("09.-") << " a,+";
    QTest::newRow("decimal") << KeyFilter::Decimal << with("09.") << "- a,";
    QTest::newRow("digits and space") << KeyFilter::DigitsAndSpace << with("09 ") << ".-a+(";
    QTest::newRow("letters and space") << KeyFilter::LettersAndSpace << with("azAZ ")
                                       << u"09.-_\u00e9"_s;
    QTest::newRow("letters and digits") << KeyFilter::LettersAndDigits << with("azAZ09") << " .-_";
}

void TestHelpers::shouldAllowOnlyTheKeysOfEachFilter()
{
    QFETCH(KeyFilter, filter);
    QFETCH(QString, allowed);
    QFETCH(QString, refused);
    for (QChar ch : allowed)
        QVERIFY2(KeyAllowed(filter, ch), qPrintable(u"refused %1"_s.arg(ch.unicode())));
    for (QChar ch : refused)
        QVERIFY2(!KeyAllowed(filter, ch), qPrintable(u"allowed %1"_s.arg(ch.unicode())));
    // Carriage return is refused by every filter.
    QVERIFY(!KeyAllowed(filter, QChar(13)));
}

QTEST_GUILESS_MAIN(TestHelpers)
#include "tst_helpers.moc"
