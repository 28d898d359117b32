// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Money.h"

#include <QTest>

using lumora::Money;
using lumora::RoundMoney;

// Checks the money rounding rule and Money's text reading and writing, which hold amounts in
// ten-thousandths.
class TestMoney : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shouldRoundMoneyByTheSystemRule_data();
    void shouldRoundMoneyByTheSystemRule();
    void shouldReadAndWriteAmountsAsText_data();
    void shouldReadAndWriteAmountsAsText();
    void shouldRefuseTextThatIsNoAmount_data();
    void shouldRefuseTextThatIsNoAmount();
    void shouldGiveBackTheSameAmountFromItsExactText_data();
    void shouldGiveBackTheSameAmountFromItsExactText();
};

void TestMoney::shouldRoundMoneyByTheSystemRule_data()
{
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");

    // Below 50000 a half is lifted away from zero, even where the binary value lies just under it.
    QTest::newRow("1.005") << 2 << 1.005 << "1.01";
    QTest::newRow("2.675") << 2 << 2.675 << "2.68";
    QTest::newRow("-2.675") << 2 << -2.675 << "-2.68";
    QTest::newRow("0.125") << 2 << 0.125 << "0.13";
    QTest::newRow("2.5 to units") << 0 << 2.5 << "3";
    // A value below the half stays down: 1.004 gives 1.00.
    QTest::newRow("1.004 stays down") << 2 << 1.004 << "1.00";
    // 49999.995 × (100 + 0.00001) lands on 5000000.
    QTest::newRow("49999.995") << 2 << 49999.995 << "50000.00";
    // From 50000 a half goes to the even neighbour.
    QTest::newRow("60000.125") << 2 << 60000.125 << "60000.12";
    // For 60000.375 the even neighbour of the last place is 8, giving 60000.38; 60000.5 goes down
    // to the even 60000, and 60001.5 goes up to 60002.
    QTest::newRow("60000.375") << 2 << 60000.375 << "60000.38";
    QTest::newRow("60000.5 to units") << 0 << 60000.5 << "60000";
    QTest::newRow("60001.5 to units") << 0 << 60001.5 << "60002";
    // 50000.005 is held as 50000.00499…; × 100 rounds to exactly 5000000.5, which goes to even.
    QTest::newRow("50000.005") << 2 << 50000.005 << "50000.00";
    // The threshold is on the signed value: large negative amounts take the lifted branch.
    QTest::newRow("-60000.125") << 2 << -60000.125 << "-60000.13";
    // Four places below 50000 still lift the half: 1.23455 becomes 1.2346.
    QTest::newRow("four places") << 4 << 1.23455 << "1.2346";
}

void TestMoney::shouldRoundMoneyByTheSystemRule()
{
    QFETCH(int, decimals);
    QFETCH(double, value);
    QFETCH(QString, expected);

    const double rounded = RoundMoney(decimals, value);

    // The rounded value is printed with the same number of places as the expected text.
    QCOMPARE(QString::number(rounded, 'f', decimals), expected);
    // The result is the decimal amount itself, not a neighbour that prints the same.
    QCOMPARE(rounded, expected.toDouble());
}

void TestMoney::shouldReadAndWriteAmountsAsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("units");
    QTest::addColumn<QString>("twoPlaces");
    QTest::addColumn<QString>("exact");

    // Amounts are held as ten-thousandths: 12.34 is 123400.
    QTest::newRow("plain") << "12.34" << qint64(123400) << "12.34" << "12.3400";
    QTest::newRow("negative half") << "-0.5" << qint64(-5000) << "-0.50" << "-0.5000";
    QTest::newRow("whole") << "7" << qint64(70000) << "7.00" << "7.0000";
    // Surrounding blanks and a leading plus sign are accepted.
    QTest::newRow("plus sign and blanks") << " +3.1 " << qint64(31000) << "3.10" << "3.1000";
    QTest::newRow("no whole part") << ".25" << qint64(2500) << "0.25" << "0.2500";
    // A fifth decimal place is rounded with the half lifted away from zero: 0.00005 gives 1,
    // 0.00004 gives 0 and -1.23455 gives -12346.
    QTest::newRow("fifth place rounds up") << "0.00005" << qint64(1) << "0.00" << "0.0001";
    QTest::newRow("fifth place rounds down") << "0.00004" << qint64(0) << "0.00" << "0.0000";
    QTest::newRow("negative fifth place") << "-1.23455" << qint64(-12346) << "-1.23" << "-1.2346";
    // The half penny is kept exactly as 10050, and only toString(2) lifts it to 1.01.
    QTest::newRow("half a penny") << "1.005" << qint64(10050) << "1.01" << "1.0050";
}

void TestMoney::shouldReadAndWriteAmountsAsText()
{
    QFETCH(QString, text);
    QFETCH(qint64, units);
    QFETCH(QString, twoPlaces);
    QFETCH(QString, exact);

    bool ok = false;
    const Money m = Money::fromString(text, &ok);

    QVERIFY(ok);
    QCOMPARE(m.tenThousandths(), units);
    QCOMPARE(m.toString(2), twoPlaces);
    // The exact text always has four places, while toString(2) rounds to two.
    QCOMPARE(m.toExactString(), exact);
}

void TestMoney::shouldRefuseTextThatIsNoAmount_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("blank") << "   ";
    QTest::newRow("sign only") << "-";
    QTest::newRow("point only") << ".";
    QTest::newRow("letters") << "12a";
    QTest::newRow("two points") << "1.2.3";
    // Exponents, decimal commas and thousands separators are all refused.
    QTest::newRow("exponent") << "1e5";
    QTest::newRow("decimal comma") << "12,50";
    QTest::newRow("thousands separator") << "1,234.56";
    // A fifteen-digit whole part is refused, while the largest accepted value further down has
    // fourteen whole digits.
    QTest::newRow("too large") << "123456789012345";
}

void TestMoney::shouldRefuseTextThatIsNoAmount()
{
    QFETCH(QString, text);
    bool ok = true;
    const Money m = Money::fromString(text, &ok);
    QVERIFY(!ok);
    // Refused text gives zero as well as ok set to false.
    QVERIFY(m.isZero());
}

void TestMoney::shouldGiveBackTheSameAmountFromItsExactText_data()
{
    QTest::addColumn<qint64>("units");
    QTest::newRow("zero") << qint64(0);
    QTest::newRow("one ten-thousandth") << qint64(1);
    QTest::newRow("minus one ten-thousandth") << qint64(-1);
    QTest::newRow("pounds and pence") << qint64(1234567);
    QTest::newRow("negative") << qint64(-98765432);
    QTest::newRow("largest accepted") << qint64(999999999999999999);
}

void TestMoney::shouldGiveBackTheSameAmountFromItsExactText()
{
    QFETCH(qint64, units);
    const Money m = Money::fromTenThousandths(units);
    bool ok = false;
    // The exact text must read back to an equal Money, from one ten-thousandth up to the largest
    // accepted amount.
    QCOMPARE(Money::fromString(m.toExactString(), &ok), m);
    QVERIFY(ok);
}

QTEST_GUILESS_MAIN(TestMoney)
#include "tst_money.moc"
