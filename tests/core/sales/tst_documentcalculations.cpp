// SPDX-License-Identifier: GPL-3.0-or-later
// Prices, line values and totals of sales documents, over plain records.
#include "sales/DocumentCalculations.h"

#include <QTest>

using namespace lumora;
using namespace lumora::sales;

namespace {

Money m(const char *text)
{
    bool ok = false;
    const Money v = Money::fromString(QString::fromLatin1(text), &ok);
    if (!ok)
        qFatal("bad amount %s", text);
    return v;
}

/// Lines written "quantity@price/vat%/cost", separated by ";".
std::vector<LineValues> linesFrom(const QString &spec)
{
    std::vector<LineValues> out;
    const CustomerPricing customer;
    for (const QString &l : spec.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList qp = l.split(QLatin1Char('@'));
        const QStringList rest = qp.at(1).split(QLatin1Char('/'));
        DocumentLine line;
        line.quantity = qp.at(0).toDouble();
        line.unitPrice = Money::fromString(rest.at(0));
        line.costPrice = rest.size() > 2 ? Money::fromString(rest.at(2)) : Money();
        out.push_back(CalculateLine(line, StockPrices{}, rest.at(1).toDouble(), customer, true));
    }
    return out;
}

} // namespace

class TestDocumentCalculations : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shouldPriceALineByTheCustomersTier_data()
    {
        QTest::addColumn<QString>("terms");
        QTest::addColumn<QString>("sign");
        QTest::addColumn<int>("percent");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("retail");
        QTest::addColumn<QString>("trade");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("web");
        QTest::addColumn<bool>("webDefRetail");
        QTest::addColumn<QString>("expected");

        //                                terms  sign pct typed   cost    retail    trade    base   web  webRet  expected
        QTest::newRow("retail")        << "t0" << "+" << 0 << "0" << "6" << "12.50" << "10" << "7" << "0" << true << "12.50";
        QTest::newRow("retail below trade is priced at trade")
                                       << "t0" << "+" << 0 << "0" << "6" << "8" << "10" << "7" << "0" << true << "10.00";
        QTest::newRow("retail discount never below trade")
                                       << "t0" << "-" << 10 << "0" << "6" << "10.50" << "10" << "7" << "0" << true << "10.00";
        QTest::newRow("no terms is retail") << "" << "+" << 0 << "0" << "6" << "12.50" << "10" << "7" << "0" << true << "12.50";
        QTest::newRow("trade")         << "t1" << "+" << 0 << "0" << "6" << "12" << "10" << "7" << "0" << true << "10.00";
        QTest::newRow("trade raised above retail is capped at retail")
                                       << "t1" << "+" << 50 << "0" << "6" << "12" << "10" << "7" << "0" << true << "12.00";
        QTest::newRow("trade cut below cost is cost x 1.2")
                                       << "t1" << "-" << 50 << "0" << "6" << "12" << "10" << "7" << "0" << true << "7.20";
        QTest::newRow("trade cut without a cost has no floor")
                                       << "t1" << "-" << 50 << "0" << "0" << "12" << "10" << "7" << "0" << true << "5.00";
        QTest::newRow("base")          << "t2" << "+" << 0 << "0" << "6" << "12" << "10" << "7" << "0" << true << "7.00";
        QTest::newRow("base raised above trade is capped at trade")
                                       << "t2" << "+" << 50 << "0" << "6" << "12" << "10" << "8" << "0" << true << "10.00";
        QTest::newRow("internal transfer at the line's cost")
                                       << "t3" << "+" << 0 << "0" << "6.5" << "12" << "10" << "7" << "0" << true << "6.50";
        QTest::newRow("internal transfer capped at trade")
                                       << "t3" << "+" << 0 << "0" << "12" << "15" << "10" << "7" << "0" << true << "10.00";
        QTest::newRow("web price")     << "t4" << "+" << 0 << "0" << "6" << "12" << "10" << "7" << "9" << false << "9.00";
        QTest::newRow("web price has no limit")
                                       << "t4" << "+" << 0 << "0" << "6" << "12" << "10" << "7" << "20" << false << "20.00";
        QTest::newRow("no web price, WebDefRetail on: retail")
                                       << "t4" << "+" << 0 << "0" << "6" << "12" << "10" << "7" << "0" << true << "12.00";
        QTest::newRow("no web price, WebDefRetail off: trade")
                                       << "t4" << "+" << 0 << "0" << "6" << "12" << "10" << "7" << "0" << false << "10.00";
        QTest::newRow("typed price is not floored at cost")
                                       << "t1" << "+" << 0 << "5" << "6" << "12" << "10" << "7" << "0" << true << "5.00";
        QTest::newRow("typed price is not raised to trade")
                                       << "t0" << "+" << 0 << "1" << "6" << "12" << "10" << "7" << "0" << true << "1.00";
        QTest::newRow("typed price is not adjusted")
                                       << "t0" << "-" << 20 << "15" << "6" << "12" << "10" << "7" << "0" << true << "15.00";
        QTest::newRow("typed price is not capped at retail")
                                       << "t1" << "+" << 0 << "99" << "6" << "12" << "10" << "7" << "0" << true << "99.00";
        QTest::newRow("no sign: no adjustment")
                                       << "t0" << "" << 10 << "0" << "6" << "12.50" << "10" << "7" << "0" << true << "12.50";
        QTest::newRow("unknown sign: no adjustment")
                                       << "t1" << "*" << 30 << "0" << "6" << "12.50" << "10" << "7" << "0" << true << "10.00";
        // 1.0045 × 1.10 = 1.10495: four places give 1.1050, which two places round up to 1.11.
        QTest::newRow("four places, then two")
                                       << "t0" << "+" << 10 << "0" << "0" << "1.0045" << "0" << "0" << "0" << true << "1.11";
        QTest::newRow("a tier without a price") << "t7" << "+" << 0 << "0" << "6" << "12" << "10" << "7" << "9" << true << "0.00";
        QTest::newRow("terms that are no tier") << "tx" << "+" << 0 << "0" << "6" << "12" << "10" << "7" << "9" << true << "0.00";
    }

    void shouldPriceALineByTheCustomersTier()
    {
        QFETCH(QString, terms);
        QFETCH(QString, sign);
        QFETCH(int, percent);
        QFETCH(QString, typed);
        QFETCH(QString, cost);
        QFETCH(QString, retail);
        QFETCH(QString, trade);
        QFETCH(QString, base);
        QFETCH(QString, web);
        QFETCH(bool, webDefRetail);
        QFETCH(QString, expected);

        StockPrices stock;
        stock.found = true;
        stock.retail = Money::fromString(retail);
        stock.trade = Money::fromString(trade);
        stock.base = Money::fromString(base);
        stock.web = Money::fromString(web);
        const CustomerPricing customer{terms, AdjustmentFactor(sign, percent), true};

        const Money price = UnitPriceLU(Money::fromString(typed), Money::fromString(cost), stock, customer, webDefRetail);

        QCOMPARE(price.toExactString(), Money::fromString(expected).toExactString());
    }

    void shouldPriceAMissingPartAtNothing()
    {
        // GIVEN a line whose stock record is gone, THEN only a typed price or the line's cost remains
        const CustomerPricing retail{QStringLiteral("t0"), 1.0, true};
        QCOMPARE(UnitPriceLU(Money(), m("4"), StockPrices{}, retail, true), Money());
        QCOMPARE(UnitPriceLU(m("3.333"), m("4"), StockPrices{}, retail, true), m("3.33"));
        const CustomerPricing cost{QStringLiteral("t3"), 1.0, true};
        QCOMPARE(UnitPriceLU(Money(), m("4"), StockPrices{}, cost, true), m("4"));
    }

    void shouldTotalADocumentLineByLine_data()
    {
        QTest::addColumn<QString>("lines");
        QTest::addColumn<bool>("chargeVat");
        QTest::addColumn<QString>("exVat");
        QTest::addColumn<QString>("vat");
        QTest::addColumn<QString>("payable");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<bool>("credit");

        // 5 % of 53.50 is 2.675: the half penny goes up, and away from zero on a credit.
        QTest::newRow("VAT on the half penny") << "1@53.50/5" << true << "53.50" << "2.68" << "56.18" << "0.00" << false;
        QTest::newRow("credit VAT on the half penny") << "-1@53.50/5" << true << "-53.50" << "-2.68" << "-56.18" << "0.00" << true;
        // 2.5 × 1.07 = 2.675 as a line total.
        QTest::newRow("line total 2.675") << "2.5@1.07/0" << true << "2.68" << "0.00" << "2.68" << "0.00" << false;
        QTest::newRow("line total -2.675") << "-2.5@1.07/0" << true << "-2.68" << "0.00" << "-2.68" << "0.00" << true;
        // Each 0.10 line carries 0.01 of VAT; the goods total of 0.20 would carry only 0.01.
        QTest::newRow("VAT is summed, not recomputed") << "1@0.10/5;1@0.10/5" << true << "0.20" << "0.02" << "0.22" << "0.00" << false;
        QTest::newRow("not charged VAT") << "1@100/20;2@10/20" << false << "120.00" << "0.00" << "120.00" << "0.00" << false;
        QTest::newRow("cost rounded per line") << "3@10/20/1.2345;1@5/0/0.005" << true << "35.00" << "6.00" << "41.00" << "3.71" << false;
        QTest::newRow("a return in a sale") << "2@10/20;-1@30/20" << true << "-10.00" << "-2.00" << "-12.00" << "0.00" << true;
        QTest::newRow("empty document") << "" << true << "0.00" << "0.00" << "0.00" << "0.00" << false;
    }

    void shouldTotalADocumentLineByLine()
    {
        QFETCH(QString, lines);
        QFETCH(bool, chargeVat);
        QFETCH(QString, exVat);
        QFETCH(QString, vat);
        QFETCH(QString, payable);
        QFETCH(QString, cost);
        QFETCH(bool, credit);

        const DocumentTotals t = CalculateTotals(linesFrom(lines), chargeVat);

        QCOMPARE(t.totalExVat.toExactString(), Money::fromString(exVat).toExactString());
        QCOMPARE(t.totalVat.toExactString(), Money::fromString(vat).toExactString());
        QCOMPARE(t.amountPayable.toExactString(), Money::fromString(payable).toExactString());
        QCOMPARE(t.invoiceCost.toExactString(), Money::fromString(cost).toExactString());
        QCOMPARE(IsCreditInvoice(t), credit);
    }

    void shouldShowEachLinesVatWhenTheCustomerIsNotCharged()
    {
        const std::vector<LineValues> lines = linesFrom(QStringLiteral("1@100/20"));
        QCOMPARE(lines.front().lineVat, m("20"));
        QCOMPARE(CalculateTotals(lines, false).totalVat, Money());
    }

    void shouldDeriveTheOtherLineValues()
    {
        StockPrices stock;
        stock.found = true;
        stock.stockNo = QStringLiteral("NEW-123");
        stock.retail = m("12");
        stock.weight = 1.25;
        stock.list = m("11");
        DocumentLine line;
        line.quantity = 2;
        line.partId = QStringLiteral("ABC000001");
        line.costPrice = m("4.125");
        const CustomerPricing retail{QStringLiteral("t0"), 1.0, true};

        const LineValues v = CalculateLine(line, stock, 20, retail, true, false);

        QCOMPARE(v.stockLU, QStringLiteral("NEW-123")); // no number of its own: the record's current one
        QCOMPARE(v.lineTotal, m("24"));
        QCOMPARE(v.lineVat, m("4.80"));
        QCOMPARE(v.lineCost, m("8.25"));
        QCOMPARE(v.lineWt, 2.5);
        QCOMPARE(v.listLU, std::optional<Money>(m("11")));
        // With "LIST PRICE OFF if our price is greater" a list price below ours is not shown.
        QCOMPARE(CalculateLine(line, stock, 20, retail, true, true).listLU, std::nullopt);
        stock.list = m("13");
        QCOMPARE(CalculateLine(line, stock, 20, retail, true, true).listLU, std::optional<Money>(m("13")));

        line.stockNo = QStringLiteral("OLD-123");
        QCOMPARE(StockLU(line.stockNo, line.partId, stock), QStringLiteral("OLD-123"));
        QCOMPARE(StockLU(QString(), QString(), stock), QString()); // a text line shows no number
    }

    void shouldTellInternalTransfers()
    {
        QVERIFY(IsInternalTransfer(QStringLiteral("t3")));
        QVERIFY(!IsInternalTransfer(QStringLiteral("t1")));
        QVERIFY(!IsInternalTransfer(QString()));
    }

    void shouldValueIssuedLines()
    {
        QCOMPARE(InvoiceAmountPayable(m("100"), m("20")), m("120"));
        QCOMPARE(LineGoods(0, m("5")), std::nullopt);
        QCOMPARE(LineGoods(2.5, m("1.07")), std::optional<Money>(m("2.68")));
        QCOMPARE(LineGoods(-2.5, m("1.07")), std::optional<Money>(m("-2.68")));
    }

    void shouldDiscountASuppliersPriceUntilItIsAYearOld_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("code");
        QTest::addColumn<double>("percent");
        QTest::addColumn<int>("daysOld");
        QTest::addColumn<QString>("expected"); // empty: no price

        QTest::newRow("no discount code") << "10" << "" << 0.0 << 0 << "10.0000";
        QTest::newRow("discounted") << "10" << "AB" << 25.0 << 10 << "7.5000";
        QTest::newRow("to four places") << "1.2345" << "AB" << 12.5 << 10 << "1.0802";
        QTest::newRow("unknown code") << "10" << "ZZ" << -1.0 << 10 << "10.0000";
        QTest::newRow("365 days old") << "10" << "AB" << 25.0 << 365 << "7.5000";
        QTest::newRow("366 days old") << "10" << "AB" << 25.0 << 366 << "";
        QTest::newRow("undated") << "10" << "" << 0.0 << -1 << "";
    }

    void shouldDiscountASuppliersPriceUntilItIsAYearOld()
    {
        QFETCH(QString, price);
        QFETCH(QString, code);
        QFETCH(double, percent);
        QFETCH(int, daysOld);
        QFETCH(QString, expected);
        const QDate today(2026, 3, 4);

        const auto p = DiscPrice(Money::fromString(price), code,
                                 percent < 0 ? std::nullopt : std::optional<double>(percent),
                                 daysOld < 0 ? QDate() : today.addDays(-daysOld), today);

        QCOMPARE(p ? p->toExactString() : QString(), expected);
    }
};

QTEST_GUILESS_MAIN(TestDocumentCalculations)
#include "tst_documentcalculations.moc"
