// SPDX-License-Identifier: GPL-3.0-or-later
// The stock review lists, the stock values, the price lists and the field-choice export, each on
// a small stock of its own with the edge cases that decide what is listed.
#include "ReportsFixture.h"

#include "print/NumberFormat.h"
#include "print/Report.h"
#include "reports/FieldExport.h"
#include "reports/PriceList.h"
#include "reports/StockReview.h"
#include "reports/Valuation.h"

#include <QTemporaryDir>

using namespace lumora;
using namespace Qt::StringLiterals;
using reports::ReviewKind;
using reports::ReviewRequest;
using store::Row;
using test::money;
using test::ReportsFixture;

// Needed so QTest::addColumn<ReviewKind> and QFETCH can carry the enum through the data rows.
Q_DECLARE_METATYPE(lumora::reports::ReviewKind)

namespace {

// Keeps the list's row order, so comparing the result against an expected list also checks how the
// review sorted its rows.
QStringList partNos(const reports::ReviewList &list)
{
    QStringList out;
    for (const Row &r : list.rows)
        out << r.text(u"PartNo"_s);
    return out;
}

/// The texts of a printed list as laid out on the recording surface.
print::RecordingSurface layOut(const print::Report &report)
{
    print::RecordingSurface surface = print::RecordingSurface::a4(100);
    print::ReportContext context;
    // A fixed clock keeps any printed date on the page the same on every run.
    context.now = QDateTime(QDate(2026, 12, 13), QTime(9, 0));
    // The layout result is dropped; callers only search the recorded texts.
    print::LayoutReport(report, surface, context);
    return surface;
}

/// Five parts that the review lists tell apart.
void reviewStock(ReportsFixture &f)
{
    // P1 is locked with minimum 6 and retail 12.00 over its RRP of 10.00; P2 has nil stock, a bin
    // and a retail equal to its RRP; P3 is stocked with an empty bin; P4 holds 0.5 in bin A3.
    f.part(u"P1"_s, u"RT-1"_s, 1, "8.00", "12.00", u"A1"_s, {{u"Lock"_s, true}, {u"Minimum Stock"_s, 6}});
    f.part(u"P2"_s, u"RT-2"_s, 0, "8.00", "10.00", u"A2"_s);
    f.part(u"P3"_s, u"RT-3"_s, 2, "8.00", "15.00", u""_s);
    f.part(u"P4"_s, u"RT-4"_s, 0.5, "8.00", "9.00", u"A3"_s);
    // P5 has a null bin, nil stock, a lock, minimum 4 and a base of 9.00 against a cost of 8.00,
    // so it is the only part where base and cost differ.
    f.part(u"P5"_s, u"RT-5"_s, 0, "8.00", "9.00", QString(),
           {{u"Lock"_s, true}, {u"Minimum Stock"_s, 4}, {u"BasePrice"_s, money("9.00")}});
    // Only RT-1 and RT-2 get a priced row from the main agent.
    f.rrp(u"RT-1"_s, "10.00");
    f.rrp(u"RT-2"_s, "10.00");
    // Every part number except RT-3 gets a row here, which makes RT-3 the one part the missing-RRP
    // list reports even though RT-4 and RT-5 have no priced row.
    for (const QString &p : {u"RT-1"_s, u"RT-2"_s, u"RT-4"_s, u"RT-5"_s})
        f.s->insert(u"Partnos"_s, {{u"Supplier #"_s, u"MAIN"_s}, {u"Part #"_s, p}, {u"Part ID"_s, p}});
}

} // namespace

class TestStockReview : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row runs the same five-part stock through one review kind with its filters and expects
    // the listed part numbers in order along with the caption.
    void shouldListTheMatchingParts_data()
    {
        QTest::addColumn<ReviewKind>("kind");
        QTest::addColumn<bool>("stockedOnly");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("includeNil");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("caption");
        const QStringList none;
        // RT-1 is listed at 12.00 over 10.00, while RT-2 at exactly 10.00 is not, so only a
        // strictly greater retail counts.
        QTest::newRow("retail over RRP, equal retail left out")
            << ReviewKind::RetailvRRPs << false << QString() << QString() << false << QStringList{u"RT-1"_s}
            << u"Parts where Retail is greater than RRP"_s;
        QTest::newRow("base different to cost") << ReviewKind::BasevCost << false << QString() << QString() << false
                                                << QStringList{u"RT-5"_s}
                                                << u"Parts where Base price is different to Cost price"_s;
        QTest::newRow("no main agent number") << ReviewKind::MissingRRPs << false << QString() << QString() << false
                                              << QStringList{u"RT-3"_s} << u"Parts with no RRP"_s;
        QTest::newRow("locked, by part number") << ReviewKind::LockedParts << false << QString() << QString() << false
                                                << QStringList{u"RT-1"_s, u"RT-5"_s} << u"Parts with locked prices"_s;
        // RT-2 qualifies with nil stock, minimum 0 and bin A2; RT-5 also has nil stock but a
        // minimum of 4 and no bin, and RT-4 holds 0.5.
        QTest::newRow("redundant: nil stock, nil minimum, a bin (0.5 in stock is not)")
            << ReviewKind::RedundantLocations << false << QString() << QString() << false << QStringList{u"RT-2"_s}
            << u"Redundant locations"_s;
        // RT-5 has no bin but nil stock, so it drops out once only stocked parts are asked for;
        // the next row lists it, treating a null bin and an empty bin alike.
        QTest::newRow("no location, stocked") << ReviewKind::NoLocation << true << QString() << QString() << false
                                              << QStringList{u"RT-3"_s} << u"Stocked Parts with no Location"_s;
        QTest::newRow("no location, all") << ReviewKind::NoLocation << false << QString() << QString() << false
                                          << QStringList{u"RT-3"_s, u"RT-5"_s} << u"All Parts with no Location"_s;
        // Bins A1 to A3 cover RT-1, RT-2 and RT-4, and RT-2 is dropped for nil stock unless
        // includeNil is set, as in the following row.
        QTest::newRow("by location") << ReviewKind::StockbyLocation << false << u"A1"_s << u"A3"_s << false
                                     << QStringList{u"RT-1"_s, u"RT-4"_s}
                                     << u"Check Stock in hand by selected location from A1 to A3"_s;
        QTest::newRow("by location with nil stock") << ReviewKind::StockbyLocation << false << u"A1"_s << u"A2"_s << true
                                                    << QStringList{u"RT-1"_s, u"RT-2"_s}
                                                    << u"Check Stock in hand by selected location from A1 to A2"_s;
        // With no bin range the review lists parts without a location, here only the stocked RT-3,
        // and the caption changes from a range to "without a location".
        QTest::newRow("by location, both bins empty") << ReviewKind::StockbyLocation << false << QString() << QString()
                                                      << false << QStringList{u"RT-3"_s}
                                                      << u"Check Stock in hand without a location"_s;
    }
    void shouldListTheMatchingParts()
    {
        QFETCH(ReviewKind, kind);
        QFETCH(bool, stockedOnly);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, includeNil);
        QFETCH(QStringList, expected);
        QFETCH(QString, caption);
        ReportsFixture f;
        reviewStock(f);
        ReviewRequest q;
        q.kind = kind;
        q.stockedOnly = stockedOnly;
        q.fromBin = from;
        q.toBin = to;
        q.includeNil = includeNil;
        // The caller's caption shows up only in the by-location captions above; the other kinds
        // use fixed captions.
        q.callerCaption = u"Check"_s;
        const reports::ReviewList list = reports::RunReview(*f.s, q);
        QCOMPARE(partNos(list), expected);
        QCOMPARE(list.caption, caption);
        // The count text follows the number of rows, such as "2 Items".
        QCOMPARE(list.countText(), QString::number(expected.size()) + u" Items"_s);
        // The printed list always has the caption as its name.
        QVERIFY(layOut(reports::ReviewReport(list, u"ACE"_s, QChar(0xA3))).countText(caption) == 1);
    }

    void shouldCountAPriceSetAgainstOneNotSetAsDifferent()
    {
        // GIVEN parts whose base and cost prices are equal, both unset, or one set and not the other
        ReportsFixture f;
        f.part(u"Q1"_s, u"BC-1"_s, 1, "8.00", "12.00");
        // Q2 has both prices unset and is not listed, and Q1 with equal prices is not listed
        // either, so only a real difference or a one-sided price counts.
        f.part(u"Q2"_s, u"BC-2"_s, 1, "8.00", "12.00", {}, {{u"BasePrice"_s, QVariant()}, {u"Cost Price"_s, QVariant()}});
        f.part(u"Q3"_s, u"BC-3"_s, 1, "8.00", "12.00", {}, {{u"BasePrice"_s, QVariant()}});
        f.part(u"Q4"_s, u"BC-4"_s, 1, "8.00", "12.00", {}, {{u"Cost Price"_s, QVariant()}});
        // A base of 0.00 against a cost of 8.00 counts as a difference, so zero is handled as a
        // set price rather than as a missing one.
        f.part(u"Q5"_s, u"BC-5"_s, 1, "8.00", "12.00", {}, {{u"BasePrice"_s, money("0.00")}});
        reports::ReviewRequest q;
        q.kind = ReviewKind::BasevCost;
        // WHEN the list runs THEN the one-sided and the different ones are listed, highest number first
        QCOMPARE(partNos(reports::RunReview(*f.s, q)), (QStringList{u"BC-5"_s, u"BC-4"_s, u"BC-3"_s}));
    }

    void shouldTakeTheEditedRowOffAndSwitchTheOrder()
    {
        ReportsFixture f;
        reviewStock(f);
        ReviewRequest q;
        q.kind = ReviewKind::LockedParts;
        // Locked parts come back in part number order, RT-1 then RT-5.
        reports::ReviewList list = reports::RunReview(*f.s, q);
        QVERIFY(list.indexShown);
        // RT-5 with minimum 4 now comes before RT-1 with minimum 6.
        reports::ToggleReviewOrder(list); // by minimum stock
        QCOMPARE(partNos(list), QStringList({u"RT-5"_s, u"RT-1"_s}));
        // The row taken is returned as its Part ID, not its part number.
        QCOMPARE(reports::TakeReviewRow(list, 0).value_or(QString()), u"P5"_s);
        QCOMPARE(list.countText(), u"1 Items"_s);
        // An index past the end yields an empty optional.
        QVERIFY(!reports::TakeReviewRow(list, 5));
        QCOMPARE(reports::ReviewFocusCode(list.keyField), 1); // In Hand
        // A key field name passed as a plain string maps to its code in the same way as
        // list.keyField.
        QCOMPARE(reports::ReviewFocusCode(u"DeadStock"_s), 3); // Cost
    }

    // Each row is a look-back in months, where 0 means never sold, and a unit-cost limit, together
    // with the parts expected and the count line printed at the foot.
    void shouldFindDeadStock_data()
    {
        QTest::addColumn<int>("months");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QString>("countLine");
        // With today set to 13 December, DS-OLD sold on 1 August is dead and DS-NEW sold on 1
        // October is not; the total 20 is 12.50 + 7.25 + 0.25.
        QTest::newRow("3 months: sold before the cut-off invoice counts as dead")
            << 3 << 0 << QStringList{u"DS-OLD"_s, u"DS-NEVER"_s, u"DS-CHEAP"_s}
            << u"Parts found = 3 with TOTAL value of \u00A320"_s;
        // Never sold leaves DS-NEVER and DS-CHEAP, printed as 7.5 for 7.25 + 0.25 with no trailing
        // zero.
        QTest::newRow("never sold") << 0 << 0 << QStringList{u"DS-NEVER"_s, u"DS-CHEAP"_s}
                                    << u"Parts found = 2 with TOTAL value of \u00A37.5"_s;
        QTest::newRow("never sold, unit cost over 7") << 0 << 7 << QStringList{u"DS-NEVER"_s}
                                                      << u"Parts found = 1 with TOTAL value of \u00A37.25"_s;
        // When nothing is found the line carries no total.
        QTest::newRow("nothing over 100") << 12 << 100 << QStringList{} << u"Parts found = 0"_s;
    }
    void shouldFindDeadStock()
    {
        QFETCH(int, months);
        QFETCH(int, limit);
        QFETCH(QStringList, expected);
        QFETCH(QString, countLine);
        ReportsFixture f;
        f.customer(200, u"t0"_s);
        f.part(u"P1"_s, u"DS-OLD"_s, 1, "12.50", "20.00", u"B1"_s);
        f.part(u"P2"_s, u"DS-NEW"_s, 1, "9.00", "20.00", u"B2"_s);
        f.part(u"P3"_s, u"DS-NEVER"_s, 1, "7.25", "20.00", u"B3"_s);
        f.part(u"P4"_s, u"DS-CHEAP"_s, 1, "0.25", "1.00", u"B4"_s);
        // DS-ZERO holds 5 at a cost of 0.00 and appears in no row, so parts without a cost value
        // are never listed.
        f.part(u"P5"_s, u"DS-ZERO"_s, 5, "0.00", "1.00", u"B5"_s);
        // DS-RECV has never been sold on an invoice, yet its movement keeps it out of every list.
        f.part(u"P6"_s, u"DS-RECV"_s, 1, "50.00", "90.00", u"B6"_s);
        // DS-NONE has nil stock and is never listed.
        f.part(u"P7"_s, u"DS-NONE"_s, 0, "50.00", "90.00", u"B7"_s);
        f.movement(u"P6"_s, u"S"_s, "50.00");
        // Only DS-OLD and DS-NEW are sold, so the other stocked parts count as never sold.
        f.invoice(10, QDate(2026, 8, 1), 200, "20.00", "12.50", u"DS-OLD"_s);
        f.invoice(11, QDate(2026, 10, 1), 200, "20.00", "9.00", u"DS-NEW"_s);
        ReviewRequest q;
        q.kind = ReviewKind::DeadStock;
        q.months = months;
        q.limit = limit;
        // The month window is counted back from this date, not from the system clock.
        q.today = QDate(2026, 12, 13);
        q.currencySymbol = QChar(0xA3);
        reports::ReviewList list = reports::RunReview(*f.s, q);
        QCOMPARE(partNos(list), expected);
        const print::RecordingSurface page = layOut(reports::ReviewReport(list, u"ACE"_s, QChar(0xA3)));
        // On failure the message lists every text on the page.
        QVERIFY2(page.countText(countLine) == 1, qPrintable(page.textStrings().join(u" | "_s)));
        if (months == 3) {
            QCOMPARE(list.caption, u"Parts in stock which have not sold in the last 3 months, over \u00A30"_s);
            reports::ToggleReviewOrder(list);
            // The default order follows falling cost, 12.50, 7.25 and 0.25, and the toggle
            // reverses it.
            QCOMPARE(partNos(list), QStringList({u"DS-CHEAP"_s, u"DS-NEVER"_s, u"DS-OLD"_s}));
        }
    }

    void shouldListPotentialIncreases()
    {
        ReportsFixture f;
        // PI-1 retails at 7.99 against an RRP of 10.00, which is 20.1% below; PI-2 at 8.00 is
        // exactly 20% below and so is left out of the mode 0 list.
        f.part(u"P1"_s, u"PI-1"_s, 1, "5.00", "7.99");
        f.part(u"P2"_s, u"PI-2"_s, 1, "5.00", "8.00", {}, {{u"Trade Price"_s, money("7.50")}});
        f.rrp(u"PI-1"_s, "10.00");
        f.rrp(u"PI-2"_s, "10.00", u"D1"_s);
        // The 30% discount gives PI-2's main agent a trade price of 10.00 × 0.7 = 7.00, below our
        // 7.50, which is what mode 2 looks for.
        f.s->insert(u"Discount"_s, {{u"Discount #"_s, u"D1"_s}, {u"Discount %"_s, 30.0}});
        // The two movements of type C on P1 add up to the 15.98 Sales figure, and the type S
        // movement is left out of it.
        f.movement(u"P1"_s, u"C"_s, "7.99");
        f.movement(u"P1"_s, u"C"_s, "7.99");
        f.movement(u"P1"_s, u"S"_s, "5.00");
        ReviewRequest q;
        q.kind = ReviewKind::PotentialIncrease;
        q.percent = 20;
        q.callerCaption = u"Retail below RRP"_s;
        reports::ReviewList list = reports::RunReview(*f.s, q);
        QCOMPARE(partNos(list), QStringList{u"PI-1"_s});
        // Each listed row carries the requested percent along with the key field.
        QCOMPARE(list.keyField, u"Margin"_s);
        QCOMPARE(list.rows.front().integer(u"percent"_s), 20);
        QCOMPARE(list.rows.front().value(u"Sales"_s).value<Money>(), Money::fromString(u"15.98"_s));
        QCOMPARE(layOut(reports::ReviewReport(list, u"ACE"_s, QChar(0xA3))).countText(u"1 parts found"_s), 1);
        // Mode 2: the main agent's trade (list less its discount) below our trade.
        q.mode = 2;
        list = reports::RunReview(*f.s, q);
        QCOMPARE(partNos(list), QStringList{u"PI-2"_s});
        QCOMPARE(list.keyField, u"Trade"_s);
        QCOMPARE(list.rows.front().value(u"MainTrade"_s).value<Money>(), Money::fromString(u"7"_s));
        // Mode 1: retail less than cost plus 61 %.
        q.mode = 1;
        // Cost 5.00 plus 61% is 8.05, so both PI-1 at 7.99 and PI-2 at 8.00 fall below it.
        q.percent = 61;
        QCOMPARE(partNos(reports::RunReview(*f.s, q)), QStringList({u"PI-1"_s, u"PI-2"_s}));
        // The captions the margin window gives the lists.
        QCOMPARE(reports::MarginReportCaption(0, 50), u"Report part records where  - Retail is LESS than RRP by more than  50"_s);
        QCOMPARE(reports::MarginReportCaption(2, 50), u"Report part records where  - Trade Price is greater than Main agent's  "_s);
    }

    void shouldListHighValueHoldingsAboveTheLimit()
    {
        ReportsFixture f;
        // HV-50 holds 5 × 10.00 = 50.00, which does not exceed the 50 limit, while HV-5005 holds 5
        // × 10.01 = 50.05 and is listed.
        f.part(u"P1"_s, u"HV-50"_s, 5, "10.00", "20.00", u"H1"_s);
        f.part(u"P2"_s, u"HV-5005"_s, 5, "10.01", "20.00", u"ABCDEFG"_s);
        // A negative holding is never listed, even when the limit is 0 below.
        f.part(u"P3"_s, u"HV-NEG"_s, -2, "10.00", "20.00", u"H3"_s);
        f.part(u"P4"_s, u"HV-BIG"_s, 10, "100.00", "200.00", u"H4"_s);
        // Type s2 keeps HV-LAB out of both lists despite its 1000.00 holding.
        f.part(u"P5"_s, u"HV-LAB"_s, 10, "100.00", "200.00", u"H5"_s, {{u"Type #"_s, u"s2"_s}});
        ReviewRequest q;
        q.kind = ReviewKind::HighValue;
        q.limit = 50;
        q.currencySymbol = QChar(0xA3);
        const reports::ReviewList list = reports::RunReview(*f.s, q);
        // Rows run by value from highest to lowest, 1000.00 then 50.05.
        QCOMPARE(partNos(list), QStringList({u"HV-BIG"_s, u"HV-5005"_s}));
        // The seven-character bin is cut to six characters in the list row.
        QCOMPARE(list.rows.at(1).text(u"Bin"_s), u"ABCDEF"_s);
        QCOMPARE(list.caption, u"High value stock holdings at Cost (over \u00A350)"_s);
        const print::RecordingSurface page = layOut(reports::ReviewReport(list, u"ACE"_s, QChar(0xA3)));
        for (const QString &t : {u"Part Number"_s, u"Qty"_s, u"Value"_s, u"1000.00"_s, u"50.05"_s})
            QVERIFY2(page.countText(t) == 1, qPrintable(t));
        // A zero limit lists every positive holding, HV-50 included, and switches to the all-stock
        // caption.
        q.limit = 0;
        const reports::ReviewList all = reports::RunReview(*f.s, q);
        QCOMPARE(partNos(all), QStringList({u"HV-BIG"_s, u"HV-5005"_s, u"HV-50"_s}));
        QCOMPARE(all.caption, u"Value of all stock holdings"_s);
    }

    void shouldSumTheStockholdingsAndTheWorkInHand()
    {
        ReportsFixture f;
        // SH-1 holds 2 at a cost of 30.00, a trade price of 35.00 and a retail of 40.00, with a
        // minimum of 3.
        f.part(u"P1"_s, u"SH-1"_s, 2, "30.00", "40.00", u"S1"_s,
               {{u"Minimum Stock"_s, 3}, {u"Trade Price"_s, money("35.00")}});
        // SH-LAB is counted in records but adds nothing to parts or to any stock value.
        f.part(u"P2"_s, u"SH-LAB"_s, 4, "10.00", "10.00", {}, {{u"Type #"_s, u"s2"_s}});
        // Shared by every call of doc, so line numbers stay unique across the documents.
        int line = 0;
        auto doc = [&](int number, const QString &location, std::initializer_list<std::tuple<const char *, double, const char *>> lines) {
            f.s->insert(u"Invhead"_s, {{u"Invoice #"_s, number}, {u"Location"_s, location}, {u"Customer ID"_s, 1}});
            for (const auto &[type, qty, cost] : lines)
                f.s->insert(u"InvLine"_s, {{u"Invoice #"_s, number}, {u"Line #"_s, ++line}, {u"Type #"_s, QString::fromLatin1(type)},
                                           {u"Quantity"_s, qty}, {u"Cost Price"_s, money(cost)}});
        };
        // At location A only the s1 line (2 × 5.00) and the s0 line (1.00) count as parts and the
        // s2 line (1.5 × 20.00) as labour; the s5 and s9 lines count in neither.
        doc(1, u"A"_s, {{"s1", 2, "5.00"}, {"s2", 1.5, "20.00"}, {"s5", 1, "100.00"}, {"s9", 1, "100.00"}, {"s0", 1, "1.00"}});
        // Documents at E and Z add nothing despite their 1000.00 lines, while W adds its 3.00 to
        // parts.
        doc(2, u"E"_s, {{"s1", 1, "1000.00"}, {"s2", 1, "1000.00"}});
        doc(3, u"Z"_s, {{"s1", 1, "1000.00"}});
        doc(4, u"W"_s, {{"s1", 1, "3.00"}});
        const reports::StockHoldings h = reports::BasicStockholdings(*f.s);
        QCOMPARE(h.records, qint64(2));
        // Only SH-1's 2 units are counted; SH-LAB's 4 are not.
        QCOMPARE(h.parts, 2.0);
        QCOMPARE(h.cost, Money::fromString(u"60"_s));
        QCOMPARE(h.minimum, Money::fromString(u"90"_s));
        QCOMPARE(h.trade, Money::fromString(u"70"_s));
        QCOMPARE(h.retail, Money::fromString(u"80"_s));
        // Parts work in hand is 10.00 + 1.00 from A plus 3.00 from W, giving 14.
        QCOMPARE(h.wipParts, Money::fromString(u"14"_s));
        // Labour work in hand is 1.5 × 20.00 = 30 from A alone.
        QCOMPARE(h.wipLabour, Money::fromString(u"30"_s));
        const QString pound(QChar(0xA3));
        // Excess stock is actual minus minimum, 60 − 90 = −30, and realisable profit is retail
        // minus cost, 80 − 60 = 20, which is 25% of the retail 80.
        const QStringList lines = reports::StockholdingsLines(h, u"ACE"_s, QDate(2026, 12, 13), u"dd/MM/yyyy"_s, pound);
        // The expected amounts go through the report's own formatter, so the test does not
        // hard-code its padding.
        auto m = [&](const char *v) { return print::FormatMoney8(Money::fromString(QString::fromLatin1(v)), pound); };
        QCOMPARE(lines, QStringList({u"ACE"_s, u"Inventory report as at 13/12/2026"_s,
                                     u"Number of stock records  =   2"_s, u"Total number of parts    =   2"_s, QString(),
                                     u"STOCK values:"_s, u"- Minimum at COST         =   "_s + m("90"),
                                     u"- Actual at COST             =   "_s + m("60"),
                                     u"- \"excess\" STOCK             =   "_s + m("-30"),
                                     u"- Actual at W'SALE          =   "_s + m("70"),
                                     u"- Actual at RETAIL           =   "_s + m("80"), QString(),
                                     u"Realisable GP  = "_s + m("20") + u",(25% of RETAIL)"_s, QString(),
                                     u"WORK IN HAND values"_s, u"      -    Parts at COST  =  "_s + m("14"),
                                     u"      -   Labour at COST  =  "_s + m("30")}));
        // No retail value: no realisable GP line.
        reports::StockHoldings none = h;
        // With no retail value the realisable profit line is dropped entirely.
        none.retail = Money();
        QVERIFY(!reports::StockholdingsLines(none, u"ACE"_s, QDate(2026, 12, 13), u"dd/MM/yyyy"_s, pound)
                     .join(u"\n"_s)
                     .contains(u"Realisable"_s));
    }

    void shouldPaginateThePriceList()
    {
        ReportsFixture f;
        // Part numbers run from PL-000 to PL-149 and bins in reverse from R149 to R000; stock
        // cycles 0, 1, 2, so 100 of the 150 parts are in stock.
        for (int i = 0; i < 150; ++i)
            f.part(u"L%1"_s.arg(i), u"PL-%1"_s.arg(i, 3, 10, QLatin1Char('0')), i % 3, "1.00", "2.50",
                   u"R%1"_s.arg(149 - i, 3, 10, QLatin1Char('0')));
        // PL-NOBIN has stock but an empty bin and appears in no list, which keeps the number-order
        // count at 150.
        f.part(u"N1"_s, u"PL-NOBIN"_s, 5, "1.00", "2.50", u""_s);
        QCOMPARE(int(reports::PriceListRows(*f.s, reports::PriceKind::Retail, reports::PriceOrder::Number).size()), 150);
        const auto cost = reports::PriceListRows(*f.s, reports::PriceKind::Cost, reports::PriceOrder::Location);
        // i = 149 has stock 2 and bin R000, so it leads the location order.
        QCOMPARE(int(cost.size()), 100); // located parts in stock only
        QCOMPARE(cost.front().text(u"Bin"_s), u"R000"_s);

        const auto rows = reports::PriceListRows(*f.s, reports::PriceKind::Retail, reports::PriceOrder::Number);
        print::RecordingSurface surface = print::RecordingSurface::a4(100);
        reports::PriceListPage page;
        page.settings = reports::PriceListSettings(*f.s);
        page.today = QDate(2026, 12, 13);
        // Returns the number of pages printed.
        const int pages = reports::PrintPriceList(surface, rows, reports::PriceKind::Retail, reports::PriceOrder::Number, page);
        QVERIFY(pages >= 2);
        // The title, the date line and every page number but the last repeat on each page, and
        // "Continued..." appears on all pages but the last.
        QCOMPARE(surface.countText(u"Retail Price List"_s), pages);
        QCOMPARE(surface.countText(u"Continued..."_s), pages - 1);
        QCOMPARE(surface.countText(u"Page 2"_s), 1);
        QCOMPARE(surface.countText(u"PL-149"_s), 1);
        QCOMPARE(surface.countText(u"PL-NOBIN"_s), 0);
        QCOMPARE(surface.countText(u"Date:13/12/2026"_s), pages);
        // Each page's part lines stay above the page number.
        for (const print::RecordedItem &t : surface.texts())
            if (t.text.startsWith(u"PL-"_s))
                QVERIFY(t.pos().y() < surface.findText(u"Page %1"_s.arg(t.page), t.page).pos().y());
    }

    void shouldExportTheTickedFieldsWithoutDuplicates()
    {
        ReportsFixture f;
        // P1 and P2 share the part number X-1, which the export writes only once.
        f.part(u"P1"_s, u"X-1"_s, 1, "1.00", "2.00", u"A1"_s);
        f.part(u"P2"_s, u"X-1"_s, 0, "1.00", "2.00", u"A1"_s);
        f.part(u"P3"_s, u"Y-2"_s, 0, "1.00", "2.00", QString());
        int lines = 0;
        // Lines end in CRLF, the part number always comes first, and here the description with its
        // space is quoted; the line count excludes nothing but duplicates.
        QCOMPARE(reports::FieldExportCsv(*f.s, reports::ExportSource::Stock, {u"Description"_s}, reports::StockFilter::All, &lines),
                 QByteArray("X-1,\"Part X-1\"\r\nY-2,\"Part Y-2\"\r\n"));
        QCOMPARE(lines, 2);
        // An empty field list writes only part numbers, and the in-stock filter keeps only X-1.
        QCOMPARE(reports::FieldExportCsv(*f.s, reports::ExportSource::Stock, {}, reports::StockFilter::InStock),
                 QByteArray("X-1\r\n"));
        // The lower-case "bin" still selects the Bin column.
        QCOMPARE(reports::FieldExportCsv(*f.s, reports::ExportSource::Stock, {u"bin"_s}, reports::StockFilter::Located),
                 QByteArray("X-1,A1\r\n"));

        f.customer(200, u"t0"_s);
        // The three invoices differ only in payment and sale-type codes, which the export turns
        // into words where it knows them and leaves as raw codes, like p5, where it does not.
        f.invoice(1, QDate(2026, 3, 1), 200, "10.00", "5.00", {}, u"p1"_s, u"i0"_s);
        f.invoice(2, QDate(2026, 3, 2), 200, "10.00", "5.00", {}, u"p5"_s, u"i1"_s);
        f.invoice(3, QDate(2026, 3, 3), 200, "10.00", "5.00", {}, u"p9"_s, u"i2"_s);
        // The payment text comes out before the sale-type text although the request names them the
        // other way round, and "EXPORT EU" is quoted.
        QCOMPARE(reports::FieldExportCsv(*f.s, reports::ExportSource::CurrentHistory,
                                         {u"SaleType"_s, u"Payment Code"_s}),
                 QByteArray("1,CASH,STANDARD\r\n2,p5,\"EXPORT EU\"\r\n3,INTERNAL,EXPORT\r\n"));
        // Only the offered names reach the query.
        QVERIFY_THROWS_EXCEPTION(store::StoreError,
                                 reports::FieldExportCsv(*f.s, reports::ExportSource::Stock, {u"Bin\" FROM x --"_s}));
        // Invoice Address is rejected for current history but offered for archive history on the
        // next line.
        QVERIFY_THROWS_EXCEPTION(store::StoreError,
                                 reports::FieldExportCsv(*f.s, reports::ExportSource::CurrentHistory, {u"Invoice Address"_s}));
        QVERIFY(reports::ExportFieldNames(*f.s, reports::ExportSource::ArchiveHistory).contains(u"Invoice Address"_s));
        QCOMPARE(reports::ExportLogLine(reports::ExportSource::CurrentHistory, u"/r/CurrentHist.txt"_s),
                 u"Current History data exported to CSV file - /r/CurrentHist.txt"_s);

        // A file that cannot be written stops the export with its name, and leaves nothing behind.
        QTemporaryDir dir;
        // The directory named in this path does not exist, so the file cannot be created.
        const QString bad = dir.filePath(u"missing/Stock.txt"_s);
        QString error;
        // The error text holds the path, and no file is left behind.
        QVERIFY(!reports::WriteFieldExport(*f.s, reports::ExportSource::Stock, {}, reports::StockFilter::All, bad, {}, &error));
        QVERIFY2(error.contains(bad), qPrintable(error));
        QVERIFY(!QFile::exists(bad));
        const QString good = dir.filePath(u"Stock.txt"_s);
        // With no fields and no filter, each part number is written once.
        QVERIFY(reports::WriteFieldExport(*f.s, reports::ExportSource::Stock, {}, reports::StockFilter::All, good, {}, &error));
        QFile file(good);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("X-1\r\nY-2\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestStockReview)
#include "tst_stockreview.moc"
