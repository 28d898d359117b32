// SPDX-License-Identifier: GPL-3.0-or-later
// Customer address labels written as a PDF with real fonts, read back with pdftotext.
#include "ReportRender.h"

#include "base/Money.h"
#include "customers/CustomerLabels.h"
#include "customers/CustomerLists.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace lumora;

// TestCustomerLabelsPdf renders label and top-customer reports to PDF and checks the page count
// and the text that pdftotext extracts.
class TestCustomerLabelsPdf : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shouldPrintEveryLabelOnPagesOfTheStyle_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("pages");
        // The same 15 labels fill 2 pages two across but fit on 1 page three across.
        QTest::newRow("2 across: 15 labels on 2 pages") << int(customers::LabelStyle::TwoAcross) << 2;
        QTest::newRow("3 across: 15 labels on 1 page") << int(customers::LabelStyle::ThreeAcross) << 1;
    }
    void shouldPrintEveryLabelOnPagesOfTheStyle()
    {
        QFETCH(int, style);
        QFETCH(int, pages);
        std::vector<customers::CustomerListRow> rows;
        // The customers are keyed 100 to 114, named CUSTOMER 1 to 15, with three address lines
        // ending in postcodes MT1 2AB to MT15 2AB.
        for (int i = 0; i < 15; ++i)
            rows.push_back({100 + i, QStringLiteral("CUSTOMER %1").arg(i + 1),
                            QStringLiteral("%1 HIGH STREET\nMARKET TOWN\nMT%1 2AB").arg(i + 1), {}, {}, {}});
        const print::Report report = customers::CustomerLabelReport(rows, customers::LabelStyle(style));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("labels.pdf"));
        print::ReportContext context;
        // A fixed time keeps any dated text on the page the same on every run.
        context.now = QDateTime(QDate(2026, 3, 4), QTime(9, 0));
        QString error;
        int written = 0;
        // written receives the number of pages rendered.
        QVERIFY2(render::RenderToPdf(report, file, context, &error, &written), qPrintable(error));
        QCOMPARE(written, pages);

        const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        // The skip comes after the page count check, so the PDF is still rendered and counted
        // without the tool.
        if (tool.isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        QProcess p;
        // The "-" output argument sends the extracted text to standard output.
        p.start(tool, {file, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(30000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        // Every name and postcode must appear, so no label is lost at a page break.
        for (int i = 1; i <= 15; ++i) {
            QVERIFY2(text.contains(QStringLiteral("CUSTOMER %1").arg(i)), qPrintable(text));
            QVERIFY(text.contains(QStringLiteral("MT%1 2AB").arg(i)));
        }
    }

    void shouldPrintTheTopCustomersReport()
    {
        // 1234.5 tests formatting with a thousands separator and two decimals, which should print
        // as 1,234.50.
        const std::vector<customers::SpendRow> rows = {{QStringLiteral("ACE MOTORS"), Money::fromString(QStringLiteral("1234.5"))},
                                                       {QStringLiteral("BEST CARS"), Money::fromString(QStringLiteral("99.99"))}};
        // The 12 here matches TopCustomersReportName(12) below, so the expected title agrees with
        // the report.
        const print::Report report = customers::TopCustomersReport(rows, 12, QStringLiteral("VARNWELL GARAGE"));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("top.pdf"));
        print::ReportContext context;
        context.now = QDateTime(QDate(2026, 3, 4), QTime(9, 0));
        QString error;
        int pages = 0;
        QVERIFY2(render::RenderToPdf(report, file, context, &error, &pages), qPrintable(error));
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        if (tool.isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        QProcess p;
        // -layout keeps each row's columns together in the extracted text.
        p.start(tool, {QStringLiteral("-layout"), file, QStringLiteral("-")});
        QVERIFY(p.waitForFinished(30000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        // On failure, the message gives the missing string followed by the full extracted text.
        for (const QString &expected : {QStringLiteral("VARNWELL GARAGE"), customers::TopCustomersReportName(12),
                                        QStringLiteral("Customer Name"), QStringLiteral("Spend (excl VAT)"),
                                        QStringLiteral("ACE MOTORS"), QStringLiteral("1,234.50"), QStringLiteral("99.99")})
            QVERIFY2(text.contains(expected), qPrintable(expected + QStringLiteral(" not in:\n") + text));
    }
};

QTEST_MAIN(TestCustomerLabelsPdf)
#include "tst_customerlabelspdf.moc"
