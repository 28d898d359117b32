// SPDX-License-Identifier: GPL-3.0-or-later
// The sales printouts as PDF files: from lumora-admin, and from the desktop printer on a computer
// without a printer. The text is read back with pdftotext.
#include "print/DesktopDocumentPrinter.h"
#include "print/DocumentPreviewDialog.h"

#include "ScriptedPrompter.h"
#include "TestStore.h"
#include "app/ReferenceData.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "print/Surface.h"
#include "sales/DocumentPrint.h"
#include "store/Store.h"

#include <QDir>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace lumora;
using namespace Qt::StringLiterals;
using lumora::store::Row;
using lumora::test::TestStore;

namespace {

// Built from text so the amount is the exact decimal given.
QVariant money(const char *text)
{
    return QVariant::fromValue(Money::fromString(QString::fromLatin1(text)));
}

// Returns an empty string when pdftotext is not installed. -layout keeps columns on their lines,
// and "-" sends the text to standard output. On failure or a 30 s timeout the stderr is wrapped in
// a marker, so the contains() checks fail with it in the message.
QString pdfText(const QString &file)
{
    const QString tool = QStandardPaths::findExecutable(u"pdftotext"_s);
    if (tool.isEmpty())
        return {};
    QProcess p;
    p.start(tool, {u"-layout"_s, file, u"-"_s});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return u"<pdftotext failed: "_s + QString::fromUtf8(p.readAllStandardError()) + u">"_s;
    return QString::fromUtf8(p.readAllStandardOutput());
}

bool hasPdfToText() { return !QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty(); }

/// A store with the company's details, an issued invoice (Invoice # 1000, Invoice No 57, paid in
/// cash) and an open estimate (1001).
struct Fixture {
    // Each Fixture has its own test store and temporary directory. The fixed clock makes the
    // printed dates repeatable.
    TestStore ts;
    std::unique_ptr<store::Store> s;
    QTemporaryDir dir;
    platform::FixedClock clock{QDateTime(QDate(2024, 3, 5), QTime(10, 30))};

    Fixture()
    {
        // The store is opened with its schema and initialised before the System row can be
        // updated.
        s = ts.openWithSchema();
        InitializeStore(*s);
        s->update(u"System"_s,
                  Row{{u"Company"_s, u"VARNWELL MOTORS"_s}, {u"VAT Reg No"_s, u"GB123456789"_s},
                      {u"Address"_s, u"1 High Street\r\nYeovil"_s},
                      {u"Invoice Terms"_s, u"Goods remain our property until paid for."_s}},
                  {});
        // The totals agree with the line below: 2 × 12.00 gives goods 24.00, 20% VAT gives 4.80,
        // and the total is 28.80, as the invoice row of the data expects.
        s->insert(u"Histhead"_s, Row{{u"Invoice #"_s, 1000}, {u"Invoice Date"_s, QDate(2024, 3, 4)},
                                     {u"Invoice No"_s, 57}, {u"Invoice Goods Total"_s, money("24.00")},
                                     {u"Invoice Vat Total"_s, money("4.80")}, {u"Customer ID"_s, 1},
                                     {u"CustomerName"_s, u"#CASH SALE#"_s}, {u"Reference"_s, u"AB12CDE"_s},
                                     {u"Payment Code"_s, u"p1"_s}, {u"Location"_s, u"A"_s}});
        s->insert(u"HistLine"_s, Row{{u"Invoice #"_s, 1000}, {u"Line #"_s, 1.0}, {u"Quantity"_s, 2.0},
                                     {u"Stock #"_s, u"FILTER-1"_s}, {u"Unit Price"_s, money("12.00")},
                                     {u"Vat Rate Applied"_s, 20.0}, {u"Description"_s, u"OIL FILTER"_s},
                                     {u"Vat Code"_s, u"v1"_s}, {u"Type #"_s, u"s1"_s}});
        s->insert(u"Invhead"_s, Row{{u"Invoice #"_s, 1001}, {u"Customer ID"_s, 1}, {u"Location"_s, u"E"_s},
                                    {u"Date"_s, QDate(2024, 3, 5)}});
        // One labour line at 45.00. The £54.00 the estimate row expects is 45.00 plus 9.00 VAT.
        s->insert(u"InvLine"_s, Row{{u"Invoice #"_s, 1001}, {u"Line #"_s, 1.0}, {u"Quantity"_s, 1.0},
                                    {u"Stock #"_s, u"LAB"_s}, {u"Unit Price"_s, money("45.00")},
                                    {u"Vat Code"_s, u"v1"_s}, {u"Description"_s, u"SERVICE LABOUR"_s},
                                    {u"Type #"_s, u"s2"_s}});
    }

    /// Runs lumora-admin on the store with an empty workstation registry.
    int admin(const QStringList &args, QString *err = nullptr)
    {
        // XDG_CONFIG_HOME points into the temporary directory, so lumora-admin reads an empty
        // workstation registry. --today fixes its date. The result is -1 on a 60 s timeout,
        // otherwise the exit code; stderr is only read when err is given.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_CONFIG_HOME"_s, dir.filePath(u"config"_s));
        p.setProcessEnvironment(env);
        p.start(qEnvironmentVariable("LUMORA_ADMIN"), ts.adminArguments() + args + QStringList{u"--today"_s, u"2024-03-05"_s});
        if (!p.waitForFinished(60000))
            return -1;
        if (err)
            *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitCode();
    }
};

} // namespace

class TestDocumentPdf : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Only skips when the PostgreSQL backend is chosen and no server is reachable.
        if (TestStore::backendFromEnvironment() == TestStore::Backend::PostgreSQL && !TestStore::postgresAvailable())
            QSKIP("No PostgreSQL test server (run through test.sh)");
    }
    void shouldPrintAnIssuedInvoiceFromLumoraAdmin_data();
    void shouldPrintAnIssuedInvoiceFromLumoraAdmin();
    void shouldWriteNoFileWhenLumoraAdminCannotPrint_data();
    void shouldWriteNoFileWhenLumoraAdminCannotPrint();
    void shouldSaveAPdfWhenTheComputerHasNoPrinter_data();
    void shouldSaveAPdfWhenTheComputerHasNoPrinter();
    void shouldReportAnInvoiceNotInHistory();
    void shouldPreviewEveryCopy();
};

void TestDocumentPdf::shouldPrintAnIssuedInvoiceFromLumoraAdmin_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("invoice") << QStringList{u"print"_s, u"invoice"_s, u"1000"_s}
                             << QStringList{u"VARNWELL MOTORS"_s, u"Invoice"_s, u"Number:  57"_s, u"OIL FILTER"_s,
                                            u"FILTER-1"_s, u"£24.00"_s, u"£4.80"_s, u"£28.80"_s, u"by CASH"_s,
                                            u"Goods remain our property until paid for."_s};
    // --invoice-no makes 57 an invoice number rather than a document number, and --copy prints it
    // as a copy.
    QTest::newRow("copy by its number") << QStringList{u"print"_s, u"invoice"_s, u"57"_s, u"--invoice-no"_s, u"--copy"_s}
                                        << QStringList{u"Copy Invoice"_s, u"OIL FILTER"_s, u"£28.80"_s};
    QTest::newRow("estimate") << QStringList{u"print"_s, u"estimate"_s, u"1001"_s}
                              << QStringList{u"Estimate"_s, u"(ref: 1001)"_s, u"SERVICE LABOUR"_s, u"£54.00"_s,
                                             u"Estimate - NOT a VAT invoice"_s};
    QTest::newRow("job sheet") << QStringList{u"print"_s, u"jobsheet"_s, u"1001"_s, u"--location"_s, u"P"_s}
                               << QStringList{u"Picking list"_s, u"SERVICE LABOUR"_s, u"Page 1"_s};
}

void TestDocumentPdf::shouldPrintAnIssuedInvoiceFromLumoraAdmin()
{
    QFETCH(QStringList, args);
    QFETCH(QStringList, expected);
    if (qEnvironmentVariableIsEmpty("LUMORA_ADMIN"))
        QSKIP("LUMORA_ADMIN is not set (run through ctest)");
    Fixture f;
    const QString file = f.dir.filePath(u"out.pdf"_s);

    QString err;
    QCOMPARE(f.admin(args + QStringList{u"--pdf"_s, file}, &err), 0);

    QVERIFY2(QFile::exists(file), qPrintable(err));
    if (!hasPdfToText())
        QSKIP("pdftotext (poppler-utils) is not installed");
    // Both the PDF text and each expected string are simplified, so the -layout spacing between
    // words doesn't affect the match.
    const QString text = pdfText(file).simplified();
    for (const QString &e : expected)
        QVERIFY2(text.contains(e.simplified()), qPrintable(e + u" not in:\n"_s + text));
    // Only what was asked for is written.
    QCOMPARE(QDir(f.dir.path()).entryList(QDir::Files), QStringList{u"out.pdf"_s});
}

void TestDocumentPdf::shouldWriteNoFileWhenLumoraAdminCannotPrint_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");

    QTest::newRow("missing folder") << QStringList{u"print"_s, u"invoice"_s, u"1000"_s} << u"no/such/folder/x.pdf"_s
                                    << u"does not exist"_s;
    // 1001 exists only as an open estimate in Invhead, not in Histhead; 1002 exists in neither.
    QTest::newRow("not in history") << QStringList{u"print"_s, u"invoice"_s, u"1001"_s} << u"x.pdf"_s
                                    << u"Invoice 1001 is not in the invoice history"_s;
    QTest::newRow("no such document") << QStringList{u"print"_s, u"jobsheet"_s, u"1002"_s} << u"x.pdf"_s
                                      << u"Document 1002 cannot be found"_s;
}

void TestDocumentPdf::shouldWriteNoFileWhenLumoraAdminCannotPrint()
{
    QFETCH(QStringList, args);
    QFETCH(QString, file);
    QFETCH(QString, message);
    if (qEnvironmentVariableIsEmpty("LUMORA_ADMIN"))
        QSKIP("LUMORA_ADMIN is not set (run through ctest)");
    Fixture f;

    QString err;
    // Exit code 1 is expected for every failure row. The stderr message must then say why.
    QCOMPARE(f.admin(args + QStringList{u"--pdf"_s, f.dir.filePath(file)}, &err), 1);

    QVERIFY2(err.contains(message), qPrintable(err));
    QVERIFY(QDir(f.dir.path()).entryList(QDir::Files).isEmpty());
    // The missing folder must not be created on the way to refusing.
    QVERIFY(!QDir(f.dir.filePath(u"no"_s)).exists());
}

void TestDocumentPdf::shouldSaveAPdfWhenTheComputerHasNoPrinter_data()
{
    QTest::addColumn<bool>("estimate");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("expected");

    // An issued invoice's file is named by its invoice number (57), not its document number.
    QTest::newRow("invoice, two prints") << false << 1000 << u"Invoice 57.pdf"_s
                                         << QStringList{u"Invoice"_s, u"Copy Invoice"_s, u"OIL FILTER"_s};
    QTest::newRow("estimate") << true << 1001 << u"Estimate 1001.pdf"_s
                              << QStringList{u"Estimate"_s, u"SERVICE LABOUR"_s};
}

void TestDocumentPdf::shouldSaveAPdfWhenTheComputerHasNoPrinter()
{
    QFETCH(bool, estimate);
    QFETCH(int, number);
    QFETCH(QString, fileName);
    QFETCH(QStringList, expected);
    Fixture f;
    platform::MemoryRegistry registry;
    // Two copies of each document, and a printer dialog is asked for. Yet printerNames returns no
    // printers, so the printout goes to a PDF in the reports folder instead.
    registry.setValue(u"InvoiceCopies"_s, u"InvoiceCopies"_s, 2);
    registry.setValue(u"ThisComputer"_s, u"Invoice Show Printer"_s, true);
    test::ScriptedPrompter prompter;
    const QString reports = f.dir.filePath(u"Reports"_s);
    const QString file = QDir(reports).filePath(fileName);
    // The notice shows the path with native separators, so the expected text is built the same
    // way.
    prompter.expectInform(u"There is no printer on this computer.\r\nThe printout has been saved as\r\n"_s
                          + QDir::toNativeSeparators(file));
    desktop::DocumentPrinterServices services(*f.s, prompter, f.clock, registry);
    services.reportsDirectory = reports;
    services.printerNames = [] { return QStringList(); };
    desktop::DesktopDocumentPrinter printer(services);

    // No printer dialog comes up although one is asked for: there is no printer to choose.
    printer.printDocument(number, estimate);

    QVERIFY(prompter.verifyDone());
    QCOMPARE(printer.lastPdfFile(), file);
    QVERIFY(QFile::exists(file));
    if (!hasPdfToText())
        QSKIP("pdftotext (poppler-utils) is not installed");
    // pdftotext ends each page with a form feed, so splitting on it counts the pages: one per
    // copy.
    const QStringList pages = pdfText(file).split(u'\f', Qt::SkipEmptyParts);
    QCOMPARE(pages.size(), 2); // InvoiceCopies prints of each
    for (const QString &e : expected)
        QVERIFY2(pages.join(u'\n').contains(e), qPrintable(e));
}

void TestDocumentPdf::shouldReportAnInvoiceNotInHistory()
{
    Fixture f;
    platform::MemoryRegistry registry;
    test::ScriptedPrompter prompter;
    prompter.expectError(sales::print_text::invoiceNotInHistory(1001));
    desktop::DocumentPrinterServices services(*f.s, prompter, f.clock, registry);
    services.reportsDirectory = f.dir.filePath(u"Reports"_s);
    services.printerNames = [] { return QStringList(); };
    desktop::DesktopDocumentPrinter printer(services);

    // 1001 is only an open estimate, so printing it as an invoice copy must stop with the
    // not-in-history error.
    printer.printInvoiceCopy(1001, false);

    QVERIFY(prompter.verifyDone());
    QVERIFY(printer.lastPdfFile().isEmpty());
    // The reports folder may be missing or empty, but no file may be left in it.
    QVERIFY(!QDir(services.reportsDirectory).exists() || QDir(services.reportsDirectory).isEmpty());
}

void TestDocumentPdf::shouldPreviewEveryCopy()
{
    Fixture f;
    sales::DocumentPrint printout(sales::DocumentPrintContext(*f.s, f.clock));
    // prepareInvoice must succeed before draw() can be used.
    QVERIFY(printout.prepareInvoice(1000).isDone());
    desktop::DocumentPreviewDialog preview(printout.jobTitle(),
                                           [&](print::Surface &s) { return printout.draw(s, 3, false); },
                                           f.s->location().protectedFiles());
    // Drawing 3 copies must give the preview three pages, one per copy.
    QCOMPARE(preview.preview()->pageCount(), 3);
}

QTEST_MAIN(TestDocumentPdf)
#include "tst_documentpdf.moc"
