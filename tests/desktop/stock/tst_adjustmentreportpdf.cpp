// SPDX-License-Identifier: GPL-3.0-or-later
// The stock adjustment report written as a PDF with real fonts, read back with pdftotext.
#include "StockFixture.h"

#include "ReportRender.h"

#include "stock/AdjustmentReport.h"
#include "stock/Movements.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace lumora;

class TestAdjustmentReportPdf : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shouldWriteHeadingLinesAndLongReasonsToPdf()
    {
        // Needs the PostgreSQL test server behind StockFixture.
        if (test::skipWithoutServer())
            QSKIP("PostgreSQL server not available");
        test::StockFixture f;
        stock::MovementWriter w(*f.s, f.clock);
        const QString longReason = QStringLiteral("Found behind the racking after the count of the back store");
        // P1 (BRK-2) is −2 × 2.50 = −5.00 and P2 (ALT-9) is +4 × 3.00 = 12.00. The heading total
        // is 12.00 − 5.00 = 7.00.
        w.write(stock::Movement::manualAdjustment(QStringLiteral("bay1"), QStringLiteral("P1"), QStringLiteral("BRK-2"),
                                                  -2, Money::fromString(QStringLiteral("2.50")),
                                                  stock::reason::CountDifference));
        w.write(stock::Movement::manualAdjustment(QStringLiteral("bay1"), QStringLiteral("P2"), QStringLiteral("ALT-9"),
                                                  4, Money::fromString(QStringLiteral("3.00")), longReason));
        stock::AdjustmentReportRequest request;
        // Part order lists ALT-9 before BRK-2 even though P1 comes before P2, so the ordering
        // follows the part number, not the ID. The last check asserts this.
        request.order = stock::AdjustmentOrder::Part;
        request.company = QStringLiteral("ACE MOTORS");
        // The symbol is printed before the heading total, as "$7.00".
        request.currencySymbol = QLatin1Char('$');
        const auto report = stock::StockAdjustmentReport(f.ctx, request);
        QVERIFY(report);

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("adjustments.pdf"));
        print::ReportContext c;
        c.now = f.clock.now();
        QString error;
        int pages = 0;
        // On failure, error holds the reason shown in the message; pages receives the page count.
        QVERIFY2(render::RenderToPdf(*report, file, c, &error, &pages), qPrintable(error));
        QCOMPARE(pages, 1);

        const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (tool.isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        QProcess p;
        p.start(tool, {QStringLiteral("-layout"), file, QStringLiteral("-")});
        // waitForFinished returns false if pdftotext has not finished within 30 seconds.
        QVERIFY(p.waitForFinished(30000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        // The reason is longer than its column: it wraps, and every word of it is printed.
        for (const QString &expected : QStringList{QStringLiteral("ACE MOTORS"),
                                                   QStringLiteral("Stock Adjustments with total value of $7.00"),
                                                   QStringLiteral("2 items"), QStringLiteral("ALT-9"),
                                                   QStringLiteral("BRK-2"), QStringLiteral("12.00"),
                                                   QStringLiteral("-5.00"), QStringLiteral("Reason"),
                                                   QStringLiteral("Found behind"), QStringLiteral("back store")})
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in:\n") + text));
        QVERIFY(text.indexOf(QStringLiteral("ALT-9")) < text.indexOf(QStringLiteral("BRK-2")));
    }
};

QTEST_MAIN(TestAdjustmentReportPdf)
#include "tst_adjustmentreportpdf.moc"
