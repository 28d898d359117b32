// SPDX-License-Identifier: GPL-3.0-or-later
// Address labels: customers of a list laid out 2 or 3 across, seven labels down an A4 page,
// each with the name over the invoice address; a style must be chosen first.
#include "CustomerFixture.h"

#include "customers/CustomerLabels.h"
#include "customers/CustomerLists.h"
#include "print/Report.h"

#include <QSet>

using namespace lumora;
using customers::LabelStyle;
using test::CustomerFixture;

namespace {

// Recording resolution of 100 pixels per inch; positions are turned into millimetres through mmOf.
constexpr int kDpi = 100;

double mmOf(int pixels)
{
    // Pixels to millimetres at kDpi, for example 67 px × 25.4 / 100 = 17.02 mm, close to the first
    // label's expected top.
    return pixels * 25.4 / kDpi;
}

QString nameOf(int i)
{
    // Two-digit zero padding, for example "CUSTOMER 07", so every name starts with "CUSTOMER " and
    // no address line does.
    return QStringLiteral("CUSTOMER %1").arg(i, 2, 10, QLatin1Char('0'));
}

/// Customers with three-line addresses; the second has the longest address the record allows.
std::vector<customers::CustomerListRow> customersFor(int count)
{
    std::vector<customers::CustomerListRow> rows;
    for (int i = 1; i <= count; ++i) {
        customers::CustomerListRow c;
        c.id = 100 + i;
        c.name = nameOf(i);
        // Customer 2 gets seven address lines; the others get three lines built from their number,
        // for example "3 HIGH STREET", "REDFORD", "RF3 2AB".
        c.invoiceAddress = i == 2 ? QStringLiteral("L1\r\nL2\r\nL3\r\nL4\r\nL5\r\nL6\r\nL7")
                                  : QStringLiteral("%1 HIGH STREET\r\nREDFORD\r\nRF%1 2AB").arg(i);
        rows.push_back(c);
    }
    return rows;
}

} // namespace

class TestCustomerLabels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shouldFillPagesColumnByColumn_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("customers");
        QTest::addColumn<int>("firstPage");
        QTest::addColumn<int>("pages");
        QTest::addColumn<QList<double>>("columnLeftsMm"); // where the names start
        // Two across gives 2 × 7 = 14 labels per page, so 15 customers spill one onto a second
        // page; the two columns start 96.5 mm apart.
        QTest::newRow("two across, one over a page") << int(LabelStyle::TwoAcross) << 15 << 14 << 2
                                                     << QList<double>{13.0, 109.5};
        // Three across gives 21 labels per page with columns 63.67 mm apart; 22 customers need a
        // second page, while exactly 21 fit on one.
        QTest::newRow("three across, one over a page") << int(LabelStyle::ThreeAcross) << 22 << 21 << 2
                                                       << QList<double>{13.0, 76.67, 140.33};
        QTest::newRow("three across, a full page") << int(LabelStyle::ThreeAcross) << 21 << 21 << 1
                                                   << QList<double>{13.0, 76.67, 140.33};
    }
    void shouldFillPagesColumnByColumn()
    {
        QFETCH(int, style);
        QFETCH(int, customers);
        QFETCH(int, firstPage);
        QFETCH(int, pages);
        QFETCH(QList<double>, columnLeftsMm);

        const print::Report report = customers::CustomerLabelReport(customersFor(customers), LabelStyle(style));
        // The report's page is A4, 210 by 297 mm.
        QCOMPARE(report.page.sizeMm(), QSizeF(210, 297));
        auto surface = print::RecordingSurface::a4(kDpi);
        print::ReportContext c;
        const auto result = print::LayoutReport(report, surface, c);
        QVERIFY(result.produced);
        QCOMPARE(result.pages, pages);

        QList<print::RecordedItem> names;
        // Only page 1's texts, filtered down to the customer names.
        for (const print::RecordedItem &t : surface.texts(1))
            if (t.text.startsWith(QLatin1String("CUSTOMER ")))
                names << t;
        QCOMPARE(names.size(), firstPage);
        QCOMPARE(names.first().text, nameOf(1));
        QCOMPARE(names.last().text, nameOf(firstPage));
        // The first label of page 2 sits exactly where the first label of page 1 did, so each page
        // starts again at the top left.
        if (pages > 1)
            QCOMPARE(surface.findText(nameOf(firstPage + 1), 2).pos(), surface.findText(nameOf(1), 1).pos());

        // Seven labels 38.1 mm apart down each column; the long address does not push them.
        QSet<int> rows, columns;
        for (const print::RecordedItem &t : names) {
            rows << t.pos().y();
            columns << t.pos().x();
        }
        QCOMPARE(rows.size(), 7);
        QCOMPARE(columns.size(), int(columnLeftsMm.size()));
        // Names 1 and 7 share one x and name 8 lies to their right, so the labels fill down a
        // column before moving across.
        QCOMPARE(names.at(0).pos().x(), names.at(6).pos().x());
        QVERIFY(names.at(7).pos().x() > names.at(6).pos().x());
        QVERIFY(qAbs(mmOf(names.at(0).pos().y()) - 17.0) < 0.5);
        // Six gaps of 38.1 mm make 228.6 mm between the first and seventh name, within a
        // millimetre, even though customer 2's seven-line address sits in that column.
        QVERIFY(qAbs(mmOf(names.at(6).pos().y() - names.at(0).pos().y()) - 6 * 38.1) < 1.0);
        for (int col = 0; col < columnLeftsMm.size(); ++col) {
            // Index col × 7 is the top label of each column.
            const double left = mmOf(names.at(col * 7).pos().x());
            QVERIFY2(qAbs(left - columnLeftsMm.at(col)) < 0.6, qPrintable(QString::number(left)));
        }
    }

    void shouldPrintTheNameOverTheWholeAddress()
    {
        const print::Report report = customers::CustomerLabelReport(customersFor(3), LabelStyle::TwoAcross);
        auto surface = print::RecordingSurface::a4(kDpi);
        print::LayoutReport(report, surface, print::ReportContext{});
        const auto name = surface.findText(nameOf(3));
        const auto street = surface.findText(QStringLiteral("3 HIGH STREET"));
        const auto town = surface.findText(QStringLiteral("REDFORD"));
        const auto postcode = surface.findText(QStringLiteral("RF3 2AB"));
        QCOMPARE(street.pos().x(), name.pos().x());
        // Name above street and street above postcode, so the address reads downward under the
        // name.
        QVERIFY(name.pos().y() < street.pos().y());
        QVERIFY(street.pos().y() < postcode.pos().y());
        QVERIFY(!town.text.isEmpty());
        // Name and address share one font, Arial at 10 points.
        QCOMPARE(name.font.family, QStringLiteral("Arial"));
        QCOMPARE(name.font.pointSize, 10.0);
        QCOMPARE(street.font, name.font);
        // Every line of the longest address is on its label, above the next label.
        const auto last = surface.findText(QStringLiteral("L7"));
        QVERIFY(!last.text.isEmpty());
        // Customer 3 comes straight below customer 2 in the first column, so L7 lying above its
        // name shows the seven-line address stays within its own label.
        QVERIFY(last.pos().y() < name.pos().y());
    }

    void shouldLabelTheSelectedCustomersOnceAStyleIsChosen()
    {
        // Only this test needs the database, so it skips itself rather than the whole class.
        if (test::skipWithoutServer())
            QSKIP("PostgreSQL server not available");
        CustomerFixture f;
        f.addCustomer(150, QStringLiteral("BAKER"), {{QStringLiteral("Invoice Address"), QStringLiteral("1 MILL LANE")}});
        f.addCustomer(151, QStringLiteral("ABBOTT"), {{QStringLiteral("Invoice Address"), QStringLiteral("2 MILL LANE")}});
        // Customer 152 has no invoice address and so is not in the selected list at all.
        f.addCustomer(152, QStringLiteral("NO ADDRESS"));
        const auto rows = customers::SelectCustomers(*f.s, customers::CustomerSelection::All);

        f.prompter.expectInform(QStringLiteral("You have not selected which lables to use !"));
        // Without a style the user is told and no report comes back.
        QVERIFY(!customers::CustomerLabels(f.ctx, rows, std::nullopt));
        QVERIFY(f.prompter.verifyDone());

        const auto report = customers::CustomerLabels(f.ctx, rows, LabelStyle::ThreeAcross);
        QVERIFY(report);
        QCOMPARE(report->page.columns, 3);
        auto surface = print::RecordingSurface::a4(kDpi);
        QVERIFY(print::LayoutReport(*report, surface, print::ReportContext{}).produced);
        const QStringList texts = surface.textStrings();
        // ABBOTT comes before BAKER though added after it, so the labels follow the list's name
        // order; all texts joined by '|' are printed on failure.
        QVERIFY2(texts.indexOf(QStringLiteral("ABBOTT")) >= 0 && texts.indexOf(QStringLiteral("ABBOTT")) < texts.indexOf(QStringLiteral("BAKER")),
                 qPrintable(texts.join(QLatin1Char('|'))));
        QVERIFY(texts.contains(QStringLiteral("2 MILL LANE")));
        QVERIFY(!texts.contains(QStringLiteral("NO ADDRESS")));

        // An empty list gives no labels at all.
        auto empty = print::RecordingSurface::a4(kDpi);
        // An empty list produces no output at all, not even a blank page.
        QVERIFY(!print::LayoutReport(customers::CustomerLabelReport({}, LabelStyle::TwoAcross), empty,
                                     print::ReportContext{}).produced);
        QVERIFY(empty.items().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestCustomerLabels)
#include "tst_customerlabels.moc"
