// SPDX-License-Identifier: GPL-3.0-or-later
// The order reports and files: the main agent's order files read through their descriptions
// (created when missing), Parts ON ORDER, Need2Ord.txt, Items ordered.txt, the goods received
// note, and the two supplier reports.
#include "PurchasingFixture.h"

#include "print/Report.h"
#include "purchasing/OrderManager.h"
#include "purchasing/PurchasingReports.h"

#include <QFile>

using namespace lumora;
using purchasing::OrderFileKind;
using purchasing::OrderManager;
using store::Row;
using test::PurchasingFixture;

namespace {
// A failed open records a test failure and returns from this helper only; the calling test goes on
// and usually fails on a later comparison.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as an empty QByteArray, so a missing file fails the byte
// comparisons instead of stopping the test.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Lays the report out on a recording A4 surface and returns every string it drew; c.now supplies
// the date shown in headings. Callers only test membership, so order and repeats do not matter.
QStringList renderedTexts(const print::Report &report, const QDateTime &now)
{
    auto surface = print::RecordingSurface::a4(100);
    print::ReportContext c;
    c.now = now;
    print::LayoutReport(report, surface, c);
    return surface.textStrings();
}
} // namespace

class TestOrderReports : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The kind is carried as an int because QTest columns hold it that way. Each row pairs a kind
    // with its description file and the bracketed section name that must open that file.
    void shouldCreateMissingSchemaFilesByteForByte_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("name");
        QTest::newRow("last") << int(OrderFileKind::Last) << "OrdLast.sch" << QByteArray("[ORDLAST]");
        QTest::newRow("today") << int(OrderFileKind::Today) << "OrdDay.sch" << QByteArray("[ORDDAY]");
        QTest::newRow("previous") << int(OrderFileKind::Previous) << "OrdPrev.sch" << QByteArray("[ORDPREV]");
    }
    // EnsureOrderFileSchemas returns what it created. A fresh directory gets all three
    // descriptions, and a description that already exists is not rewritten.
    void shouldCreateMissingSchemaFilesByteForByte()
    {
        QFETCH(int, kind);
        QFETCH(QString, file);
        QFETCH(QByteArray, name);
        PurchasingFixture f;
        const QString dir = f.ctx.netReportDirectory;
        // The fixture's report directory starts with no descriptions, so one call creates all
        // three whichever row is running.
        QCOMPARE(purchasing::EnsureOrderFileSchemas(dir).size(), 3);
        // The expected bytes use CRLF line ends and describe a delimited ASCII file with a quote
        // delimiter, a comma separator and three fields.
        QCOMPARE(readFile(dir + QLatin1Char('/') + file),
                 name + "\r\nFiletype=Delimited\r\nDelimiter=\"\r\nSeparator=,\r\nCharSet=ascii\r\n"
                        "Field1=PartNo,Char,16,00,16\r\nField2=Order,Float,10,02,17\r\nField3=Price,Float,10,02,28\r\n");
        Q_UNUSED(kind);
        // An existing description is left as it is.
        writeFile(dir + QLatin1Char('/') + file, "[KEEP]\r\n");
        // By now two files remain from the first call and the third holds "[KEEP]", so nothing is
        // missing and the list of created files is empty.
        QVERIFY(purchasing::EnsureOrderFileSchemas(dir).isEmpty());
        QCOMPARE(readFile(dir + QLatin1Char('/') + file), QByteArray("[KEEP]\r\n"));
    }

    void shouldReportTheOrderFilesSentToTheMainAgent_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("heading");
        QTest::newRow("last") << int(OrderFileKind::Last) << "OrdLast.txt" << "Order transmitted";
        QTest::newRow("today") << int(OrderFileKind::Today) << "OrdDay.txt" << "Today's orders sent to VARNWELL";
        QTest::newRow("previous") << int(OrderFileKind::Previous) << "OrdPrev.txt" << "Previous to today (06/03/2026)";
    }
    // The order file holds part, quantity ordered and price. LineTotal is quantity times price:
    // 2.00 × 10.50 = 21.00 and 1.00 × 3.25 = 3.25, giving an order total of 24.25.
    void shouldReportTheOrderFilesSentToTheMainAgent()
    {
        QFETCH(int, kind);
        QFETCH(QString, file);
        QFETCH(QString, heading);
        PurchasingFixture f;
        const QString dir = f.ctx.netReportDirectory;
        writeFile(dir + QLatin1Char('/') + file, "\"AB123\",2.00,10.50\r\n\"CD 45\",1.00,3.25\r\n");
        // The order time is written for every kind but is only checked in the text when the kind
        // is Last.
        writeFile(dir + QStringLiteral("/LastOrdTime.txt"), "06/03/2026 08:15\r\n");
        // OrderFileReport returns a report that tests false when there is nothing to show, as the
        // next test relies on.
        const auto report = purchasing::OrderFileReport(f.ctx, OrderFileKind(kind));
        QVERIFY(report);
        QCOMPARE(int(report->rows.size()), 2);
        QCOMPARE(report->rows[0].text(QStringLiteral("PartNo")), QStringLiteral("AB123"));
        QCOMPARE(report->rows[0].number(QStringLiteral("LineTotal")), 21.0);
        const QStringList texts = renderedTexts(*report, f.clock.now());
        // On failure, the message joins every rendered string with "|" so the actual output can be
        // seen.
        QVERIFY2(texts.contains(heading), qPrintable(texts.join(QLatin1Char('|'))));
        // "Order Total  " keeps its two trailing spaces because contains() needs an exact match.
        for (const char *t : {"Part number", "Ordered", "Price", "Line Total", "Order Total  ", "CD 45", "21.00", "24.25"})
            QVERIFY2(texts.contains(QString::fromLatin1(t)), t);
        if (kind == int(OrderFileKind::Last))
            QVERIFY(texts.contains(QStringLiteral("06/03/2026 08:15")));
        // Reading made the missing description.
        QVERIFY(QFile::exists(dir + QLatin1Char('/') + purchasing::OrderFileName(OrderFileKind(kind)) + QStringLiteral(".sch")));
        // No prompt is expected here, so this confirms that reading the file asked nothing.
        QVERIFY(f.prompter.verifyDone());
    }

    // No row writes the order file itself. For Last, the report fails the same way whether or not
    // the order time exists.
    void shouldSayWhenNoOrderFileWasRecorded_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("withTime");
        QTest::newRow("last without a time") << int(OrderFileKind::Last) << false;
        QTest::newRow("last without the file") << int(OrderFileKind::Last) << true;
        QTest::newRow("today without the file") << int(OrderFileKind::Today) << true;
        QTest::newRow("previous without the file") << int(OrderFileKind::Previous) << false;
    }
    void shouldSayWhenNoOrderFileWasRecorded()
    {
        QFETCH(int, kind);
        QFETCH(bool, withTime);
        PurchasingFixture f;
        if (withTime)
            writeFile(f.ctx.netReportDirectory + QStringLiteral("/LastOrdTime.txt"), "06/03/2026 08:15\r\n");
        // The missing file must produce exactly one inform with NoOrderFile, followed by an empty
        // result.
        f.prompter.expectInform(purchasing::ordertext::NoOrderFile);
        QVERIFY(!purchasing::OrderFileReport(f.ctx, OrderFileKind(kind)));
        QVERIFY(f.prompter.verifyDone());
    }

    // Only lines that have a Date Ordered count as on order, and only those of the named supplier.
    // ACME's unplaced P2 is left out, and the supplier code with an apostrophe still matches only
    // its own line.
    void shouldReportPartsOnOrderOfOneSupplierOnly()
    {
        PurchasingFixture f;
        f.addSupplier(QStringLiteral("ACME"), QStringLiteral("ACME PARTS"), 130);
        f.addSupplier(QStringLiteral("A'X"), QStringLiteral("QUOTE PARTS"), 131);
        f.addSource(QStringLiteral("ACME"), QStringLiteral("P1"), "2.50");
        f.addLine(QStringLiteral("ACME"), QStringLiteral("P1"), QStringLiteral("LUM000001"), 4,
                  Row{{QStringLiteral("Date Ordered"), f.clock.today()}});
        f.addLine(QStringLiteral("ACME"), QStringLiteral("P2"), QStringLiteral("LUM000002"), 1); // unplaced
        f.addLine(QStringLiteral("A'X"), QStringLiteral("Q1"), QStringLiteral("LUM000003"), 1,
                  Row{{QStringLiteral("Date Ordered"), f.clock.today()}});
        const print::Report r = purchasing::PartsOnOrderReport(f.ctx, QStringLiteral("A'X"));
        QCOMPARE(int(r.rows.size()), 1);
        const print::Report acme = purchasing::PartsOnOrderReport(f.ctx, QStringLiteral("ACME"));
        QCOMPARE(int(acme.rows.size()), 1);
        const QStringList texts = renderedTexts(acme, f.clock.now());
        QVERIFY(texts.contains(QStringLiteral("Parts ON ORDER from ACME PARTS on 06/03/2026")));
        QVERIFY(texts.contains(QStringLiteral("Order Total £")));
        // The order total is 4 ordered × 2.50, the ACME source price for P1.
        QVERIFY(texts.contains(QStringLiteral("10.00")));
    }

    // NEED1 is short of its minimum of 5 with 1.7 in hand, a shortfall of 3.3 written as 4.
    // ONORDER is short but already has an order line, so it is left out. ENOUGH holds exactly its
    // minimum of 2 and is not below it.
    void shouldWriteNeedToOrderForPartsBelowMinimumWithoutAnyOrderLine()
    {
        PurchasingFixture f;
        f.addPart(QStringLiteral("LUM000001"), QStringLiteral("NEED1"), QStringLiteral("ACME"),
                  Row{{QStringLiteral("Minimum Stock"), 5}, {QStringLiteral("Stock In Hand"), 1.7}});
        f.addPart(QStringLiteral("LUM000002"), QStringLiteral("ONORDER"), QStringLiteral("ACME"),
                  Row{{QStringLiteral("Minimum Stock"), 5}});
        f.addPart(QStringLiteral("LUM000003"), QStringLiteral("ENOUGH"), QStringLiteral("ACME"),
                  Row{{QStringLiteral("Minimum Stock"), 2}, {QStringLiteral("Stock In Hand"), 2.0}});
        f.addLine(QStringLiteral("ACME"), QStringLiteral("ONORDER"), QStringLiteral("LUM000002"), 5,
                  Row{{QStringLiteral("Date Ordered"), f.clock.today()}});
        // Declining the question still leaves the file written at the path returned; it only stops
        // it being opened in the viewer, as the empty shell call list shows.
        f.prompter.expectConfirm(purchasing::ordertext::Need2OrdQuestion, false);
        QString path;
        QVERIFY(OrderManager(f.ctx).writeNeedToOrder(&path).isDone());
        QCOMPARE(readFile(path), QByteArray("YOUR STOCK DATABASE SHOWS THE FOLLOWING PARTS NEED TO BE ORDERED\r\n\r\n"
                                            "NEED1 should have ordered 4\r\n"));
        QVERIFY(f.shell.calls().isEmpty());
        QVERIFY(f.prompter.verifyDone());
    }

    // P1 takes its customer and date from invoice 41. P2's invoice 42 has no record and the line
    // is unplaced, so it shows "Unknown" and an empty date. P3 has no OneOff flag and is not
    // listed.
    void shouldListItemsOnOrderWithTheirCustomers()
    {
        PurchasingFixture f;
        f.addInvoiceWithOneOff(41, QStringLiteral("MRS JONES"), QStringLiteral("LUM000001"), QStringLiteral("P1"));
        f.addLine(QStringLiteral("ACME"), QStringLiteral("P1"), QStringLiteral("LUM000001"), 1,
                  Row{{QStringLiteral("Invoice #"), 41}, {QStringLiteral("OneOff"), 1},
                      {QStringLiteral("Date Ordered"), f.clock.today()}});
        f.addLine(QStringLiteral("ACME"), QStringLiteral("P2"), QStringLiteral("LUM000002"), 1,
                  Row{{QStringLiteral("Invoice #"), 42}, {QStringLiteral("OneOff"), 1}});
        f.addLine(QStringLiteral("ACME"), QStringLiteral("P3"), QStringLiteral("LUM000003"), 1); // stock line
        QString path;
        QVERIFY(OrderManager(f.ctx).writeItemsOnOrder(&path).isDone());
        QVERIFY(path.endsWith(QStringLiteral("/Items ordered.txt")));
        QCOMPARE(readFile(path), QByteArray("P1 ordered by MRS JONES ordered on 06/03/2026\r\n"
                                            "P2 ordered by Unknown ordered on \r\n"));
        // The items file opens in the viewer without a question, which is why no confirm is
        // expected.
        QCOMPARE(f.shell.calls().size(), 1);
    }

    void shouldOfferTheGoodsReceivedNoteOnceAndDeleteIt_data()
    {
        QTest::addColumn<bool>("view");
        QTest::newRow("viewed") << true;
        QTest::newRow("not viewed") << false;
    }
    // The note is deleted whether or not it is viewed. When it is viewed, the shell receives a
    // copy whose contents match the deleted note.
    void shouldOfferTheGoodsReceivedNoteOnceAndDeleteIt()
    {
        QFETCH(bool, view);
        PurchasingFixture f;
        const QString note = f.ctx.reportsDirectory + QStringLiteral("/GoodsRec.txt");
        writeFile(note, "RECEIVED\r\n");
        f.prompter.expectConfirm(purchasing::ordertext::GoodsReceivedQuestion, view);
        OrderManager m(f.ctx);
        m.offerGoodsReceivedNote();
        QVERIFY(!QFile::exists(note));
        QCOMPARE(f.shell.calls().size(), view ? 1 : 0);
        if (view) // the viewer gets a copy that outlives the note
            QCOMPARE(readFile(f.shell.calls().first().program), QByteArray("RECEIVED\r\n"));
        // With the note gone, the second offer asks nothing; an extra question would be an
        // unexpected prompt and fail verifyDone.
        m.offerGoodsReceivedNote(); // nothing more to offer
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldRenderBothSupplierReports()
    {
        PurchasingFixture f;
        f.addSupplier(QStringLiteral("ACME"), QStringLiteral("ACME PARTS"), 130);
        f.addPart(QStringLiteral("LUM000001"), QStringLiteral("P1"), QStringLiteral("ACME"));
        f.addPart(QStringLiteral("LUM000002"), QStringLiteral("P2"), QStringLiteral("ACME"),
                  Row{{QStringLiteral("Type #"), QStringLiteral("s0")}});
        f.addPart(QStringLiteral("LUM000003"), QStringLiteral("P3"), QStringLiteral("OTHER"));
        // Only type "S" movements count as purchases. P1's two purchases total 2 + 3 = 5 parts
        // worth 8.00 + 12.00 = 20.00, and the "C" movement of -1 is not added. P3 belongs to
        // another next supplier.
        for (const auto &[part, no, qty, value, type] :
             {std::tuple{"LUM000001", "P1", 2.0, "8.00", "S"}, std::tuple{"LUM000001", "P1", 3.0, "12.00", "S"},
              std::tuple{"LUM000001", "P1", -1.0, "4.00", "C"}, std::tuple{"LUM000003", "P3", 5.0, "1.00", "S"}})
            f.s->insert(QStringLiteral("tracer"), Row{{QStringLiteral("Date"), f.clock.now()},
                                                      {QStringLiteral("PartID"), QString::fromLatin1(part)},
                                                      {QStringLiteral("PartNo"), QString::fromLatin1(no)},
                                                      {QStringLiteral("Movement"), qty},
                                                      {QStringLiteral("Type"), QString::fromLatin1(type)},
                                                      {QStringLiteral("Transval"), test::money(value)}});
        const print::Report bought = purchasing::PartsBoughtReport(f.ctx, QStringLiteral("ACME"));
        QCOMPARE(int(bought.rows.size()), 1);
        QStringList texts = renderedTexts(bought, f.clock.now());
        // "20.00" appears twice, once for the P1 line and once for the report total, and "1 items"
        // counts the single row.
        for (const char *t : {"HILLSIDE GARAGE", "Parts with NEXT supplier as ACME PARTS and past 12 month's purchases",
                              "Part Number", "Value", "P1", "5", "20.00", "20.00", "1 items"})
            QVERIFY2(texts.contains(QString::fromLatin1(t)), t);

        const print::Report next = purchasing::NextSupplierReport(f.ctx, QStringLiteral("ACME"));
        QCOMPARE(int(next.rows.size()), 1); // the s0 record is not listed
        texts = renderedTexts(next, f.clock.now());
        for (const char *t : {"Part Number", "Description", "Cost", "P1", "PART P1", "1 items"})
            QVERIFY2(texts.contains(QString::fromLatin1(t)), t);
    }
};

QTEST_MAIN(TestOrderReports)
#include "tst_orderreports.moc"
