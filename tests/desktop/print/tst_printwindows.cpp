// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/PrintingWindow.h"
#include "print/DocumentPreviewDialog.h"
#include "print/PrintSettingsDialog.h"
#include "print/ReportPreviewDialog.h"

#include "ScriptedPrompter.h"
#include "TestStore.h"
#include "app/ReferenceData.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "print/PrintIni.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

using namespace lumora;
using namespace Qt::StringLiterals;

namespace {

print::ReportContext context()
{
    print::ReportContext c;
    c.now = QDateTime(QDate(2024, 6, 5), QTime(10, 0));
    return c;
}

// Builds a report long enough to span several pages: the sample report is renamed and its first
// row is appended 100 more times. The name is what the print log line quotes.
print::Report longReport()
{
    print::Report r = print::SampleReport(u"VARNWELL MOTORS"_s);
    r.name = u"Stock Adjustments"_s;
    // The row is copied before the loop. A reference to front() could dangle once push_back
    // reallocates the vector.
    const store::Row row = r.rows.front();
    for (int i = 0; i < 100; ++i)
        r.rows.push_back(row);
    return r;
}

} // namespace

class TestPrintWindows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void shouldShowTheSettingsTextInstructionsAndCopies();
    void shouldSaveTheSettingsAndCopiesOnlyWithSave_data();
    void shouldSaveTheSettingsAndCopiesOnlyWithSave();
    void shouldAcceptOnlyDigitsForTheCopies();
    void shouldCloseAfterFourIdleMinutesButNeverUnderATypingUser();
    void shouldAbortThePrintoutAndClose();
    void shouldPreviewNavigateAndLogOnlyARealPrint();
    void shouldNotOpenThePreviewForAnEmptyReport();
    void shouldRefuseToSaveAPreviewOverTheStore();

private:
    // m_store is opened from m_ts. cleanup() therefore resets m_store first, so the store closes
    // before the test store that backs it goes away.
    std::unique_ptr<test::TestStore> m_ts;
    std::unique_ptr<store::Store> m_store;
    std::unique_ptr<platform::MemoryRegistry> m_reg;
    // The fixed clock only moves when a test advances it. init() sets it back to 9:00 so each test
    // starts from the same moment.
    platform::FixedClock m_clock{QDateTime(QDate(2024, 6, 5), QTime(9, 0))};
};

void TestPrintWindows::init()
{
    m_ts = std::make_unique<test::TestStore>();
    m_store = m_ts->openWithSchema();
    InitializeStore(*m_store);
    // Seeds the print settings with CRLF line ends. The dialog shows them with plain LF, while the
    // Cancel and timeout cases expect this exact CRLF text to survive unchanged.
    print::SavePrintIni(*m_store, u"[GLOBAL]\r\nBODYFONTSIZE=11\r\n"_s);
    m_reg = std::make_unique<platform::MemoryRegistry>();
    m_clock.set(QDateTime(QDate(2024, 6, 5), QTime(9, 0)));
}

void TestPrintWindows::cleanup()
{
    m_store.reset();
    m_ts.reset();
}

void TestPrintWindows::shouldShowTheSettingsTextInstructionsAndCopies()
{
    // Stores two invoice copies in the registry; the copies field must show them as "2".
    m_reg->setValue(u"InvoiceCopies"_s, u"InvoiceCopies"_s, 2);
    test::ScriptedPrompter prompter;
    desktop::PrintSettingsDialog dialog(*m_store, *m_reg, m_clock, prompter);
    QCOMPARE(dialog.windowTitle(), u"Set your printer variables"_s);
    QCOMPARE(dialog.settingsEdit()->toPlainText(), u"[GLOBAL]\nBODYFONTSIZE=11\n"_s);
    QVERIFY(dialog.instructions()->isReadOnly());
    QVERIFY(dialog.instructions()->toPlainText().startsWith(u"IMPORTANT PLEASE READ"_s));
    // Each key is also passed as the failure message, so a missing section or option is named in
    // the output.
    for (const QString &key : {u"[GLOBAL]"_s, u"[PICKINGLIST]"_s, u"[MOTLETTER]"_s, u"TERMSCALE"_s, u"INHTAB1"_s,
                               u"PRINTPARTNUMBER"_s, u"tenths of an inch"_s})
        QVERIFY2(dialog.instructions()->toPlainText().contains(key), qPrintable(key));
    QCOMPARE(dialog.copiesEdit()->text(), u"2"_s);
    QCOMPARE(dialog.saveButton()->text(), u"Save"_s);
    QCOMPARE(dialog.cancelButton()->text(), u"Cancel"_s);
    QVERIFY(prompter.verifyDone());
}

void TestPrintWindows::shouldSaveTheSettingsAndCopiesOnlyWithSave_data()
{
    // Each row gives the button to press, the copies to type, and the settings text and copy count
    // expected afterwards.
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("copies");
    QTest::addColumn<QString>("expectedIni");
    QTest::addColumn<int>("expectedCopies");
    const QString typed = u"[INVOICE]\nSTYLE=1"_s;
    const QString stored = u"[GLOBAL]\r\nBODYFONTSIZE=11\r\n"_s;
    QTest::newRow("Save writes both") << true << u"3"_s << typed << 3;
    // With the copies field empty, Save still writes the settings, but the copy count stays at 1.
    // This is the count read back when the registry holds none.
    QTest::newRow("Save with empty copies keeps them") << true << QString() << typed << 1;
    // Cancel keeps the stored CRLF settings and the count of 1, although new text and "3" were
    // typed.
    QTest::newRow("Cancel writes nothing") << false << u"3"_s << stored << 1;
}

void TestPrintWindows::shouldSaveTheSettingsAndCopiesOnlyWithSave()
{
    QFETCH(bool, save);
    QFETCH(QString, copies);
    QFETCH(QString, expectedIni);
    QFETCH(int, expectedCopies);
    test::ScriptedPrompter prompter;
    desktop::PrintSettingsDialog dialog(*m_store, *m_reg, m_clock, prompter);
    // The dialog is shown so the mouse click reaches a real button and the later visibility check
    // means something.
    dialog.show();
    dialog.settingsEdit()->setPlainText(u"[INVOICE]\nSTYLE=1"_s);
    dialog.copiesEdit()->setText(copies);
    QTest::mouseClick(save ? dialog.saveButton() : dialog.cancelButton(), Qt::LeftButton);
    // result() tells which button closed the dialog: Save gives Accepted, Cancel gives Rejected.
    QCOMPARE(dialog.result(), save ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(print::ReadPrintIni(*m_store), expectedIni);
    QCOMPARE(print::InvoiceCopies(*m_reg), expectedCopies);
    QVERIFY(prompter.verifyDone());
}

void TestPrintWindows::shouldAcceptOnlyDigitsForTheCopies()
{
    test::ScriptedPrompter prompter;
    desktop::PrintSettingsDialog dialog(*m_store, *m_reg, m_clock, prompter);
    dialog.show();
    dialog.copiesEdit()->clear();
    // The letter, minus sign and point are dropped as they are typed, so "2a-.5" leaves "25".
    QTest::keyClicks(dialog.copiesEdit(), u"2a-.5"_s);
    QCOMPARE(dialog.copiesEdit()->text(), u"25"_s);
}

void TestPrintWindows::shouldCloseAfterFourIdleMinutesButNeverUnderATypingUser()
{
    test::ScriptedPrompter prompter;
    desktop::PrintSettingsDialog dialog(*m_store, *m_reg, m_clock, prompter);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Focus goes to the settings edit so the key clicks in the loop land there and count as
    // activity.
    dialog.settingsEdit()->setFocus();

    // GIVEN a user who types a key every 3 minutes for half an hour THEN the window stays open
    for (int i = 0; i < 10; ++i) {
        // Each pass moves time 180 s, checks the timeout by hand with tick(), then types a key.
        // Ten passes make thirty minutes in which the idle time never passes 180 s.
        m_clock.advanceSeconds(180);
        dialog.tick();
        QVERIFY2(dialog.isVisible(), qPrintable(u"closed after %1 minutes of typing"_s.arg((i + 1) * 3)));
        QTest::keyClick(dialog.settingsEdit(), Qt::Key_X);
    }
    // A click counts as well.
    m_clock.advanceSeconds(200);
    // The click comes 200 s after the last key and restarts the idle time. The tick 200 s later
    // sees only 200 s of idleness.
    QTest::mouseClick(dialog.copiesEdit(), Qt::LeftButton);
    m_clock.advanceSeconds(200);
    dialog.tick();
    QVERIFY(dialog.isVisible());

    // WHEN nothing happens for just under four minutes THEN it is still open; at four it closes
    m_clock.advanceMSecs(240000 - 200000 - 1);
    dialog.tick();
    QVERIFY(dialog.isVisible());
    m_clock.advanceMSecs(1);
    dialog.tick();
    QVERIFY(!dialog.isVisible());
    // A timeout closes the dialog as a rejection, like Cancel, so the typed "X" keys are never
    // written.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // Nothing typed was saved.
    QCOMPARE(print::ReadPrintIni(*m_store), u"[GLOBAL]\r\nBODYFONTSIZE=11\r\n"_s);
    // The idle timer is stopped once the dialog has closed.
    QVERIFY(dialog.idleTimer()->isActive() == false);
}

void TestPrintWindows::shouldAbortThePrintoutAndClose()
{
    desktop::PrintingWindow window;
    QCOMPARE(window.windowTitle(), u"Printing"_s);
    QCOMPARE(window.abortButton()->text(), u"Abort Printing"_s);
    int aborted = 0;
    // The handler counts calls, to prove one click on Abort calls it exactly once.
    window.setAbortHandler([&] { ++aborted; });
    window.show();
    QTest::mouseClick(window.abortButton(), Qt::LeftButton);
    QCOMPARE(aborted, 1);
    QVERIFY(window.abortRequested());
    QVERIFY(!window.isVisible());

    // A printout that runs to its end reports success and closes the window.
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(u"out.pdf"_s));
    desktop::PrintingWindow running;
    int pages = 0;
    // run() returns true when the body finishes. The body starts a second page, so pageNumber()
    // then reads 2.
    QVERIFY(running.run(printer, [&](print::Surface &s) {
        s.drawText(QPoint(100, 100), u"Invoice"_s);
        s.newPage();
        pages = s.pageNumber();
    }));
    QCOMPARE(pages, 2);
    QVERIFY(!running.isVisible());
    // A non-empty file shows the job was ended and written out, not just started.
    QVERIFY(QFileInfo(dir.filePath(u"out.pdf"_s)).size() > 0);

    // An abort while printing ends the job and reports it.
    desktop::PrintingWindow stopped;
    QPrinter second(QPrinter::HighResolution);
    second.setOutputFormat(QPrinter::PdfFormat);
    second.setOutputFileName(dir.filePath(u"stopped.pdf"_s));
    // Abort is clicked from inside the body. The next newPage() must then fail, and run() returns
    // false.
    QVERIFY(!stopped.run(second, [&](print::Surface &s) {
        s.drawText(QPoint(100, 100), u"Invoice"_s);
        stopped.abortButton()->click();
        QVERIFY(!s.newPage());
    }));
}

void TestPrintWindows::shouldPreviewNavigateAndLogOnlyARealPrint()
{
    const print::Report report = longReport();
    QStringList log;
    // Log lines are collected in a list. The store's protected files are passed so the dialog can
    // refuse to save over them.
    desktop::ReportPreviewDialog dialog(report, context(), [&](const QString &line) { log << line; },
                                        m_store->location().protectedFiles());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.isModal());
    // The sample row plus 100 copies fill three pages, and the preview opens on the first.
    QCOMPARE(dialog.preview()->pageCount(), 3);
    QCOMPARE(dialog.preview()->currentPage(), 1);
    dialog.nextPageAction()->trigger();
    QCOMPARE(dialog.preview()->currentPage(), 2);
    const qreal zoom = dialog.preview()->zoomFactor();
    dialog.zoomInAction()->trigger();
    QVERIFY(dialog.preview()->zoomFactor() > zoom);
    QVERIFY(log.isEmpty()); // previewing is not printing

    // The temporary folder holds every output file of this test and is removed with it.
    QTemporaryDir dir;
    // Saving a PDF is not printing either.
    QVERIFY(dialog.saveAsPdf(dir.filePath(u"saved.pdf"_s)));
    QVERIFY(log.isEmpty());

    // A printer that cannot start prints nothing and writes no log line.
    QPrinter broken(QPrinter::HighResolution);
    broken.setOutputFormat(QPrinter::PdfFormat);
    // The folder does not exist, so the PDF printer cannot open its output and printTo() fails.
    broken.setOutputFileName(dir.filePath(u"no/such/folder/out.pdf"_s));
    QVERIFY(!dialog.printTo(broken));
    QVERIFY(log.isEmpty());

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(u"printed.pdf"_s));
    QVERIFY(dialog.printTo(printer));
    // Only the successful print writes a log line: one line, carrying the report's name.
    QCOMPARE(log, QStringList{u"Report printed - Stock Adjustments"_s});
}

void TestPrintWindows::shouldNotOpenThePreviewForAnEmptyReport()
{
    print::Report report = print::SampleReport(u"X"_s);
    report.rows.clear();
    // An empty report that is not to be printed when empty must not open a preview at all.
    report.printIfEmpty = false;
    QStringList log;
    QVERIFY(!desktop::PreviewReport(report, context(), [&](const QString &l) { log << l; },
                                    m_store->location().protectedFiles(), nullptr));
    // Passes when no top-level widget is left, or none of them is an active modal dialog.
    QVERIFY(QApplication::topLevelWidgets().isEmpty() || !QApplication::activeModalWidget());
    QVERIFY(log.isEmpty());
}

void TestPrintWindows::shouldRefuseToSaveAPreviewOverTheStore()
{
    // GIVEN the previews of a report and of a document opened over this store
    const platform::ProtectedFiles protect = m_store->location().protectedFiles();
    // The store must have at least one protected file; the first one is used as the save target.
    QVERIFY(!protect.files.isEmpty());
    const QString storeFile = protect.files.constFirst();
    // Reads the whole file, or returns an empty array if it cannot be opened. Comparing the bytes
    // before and after shows whether the file was touched.
    const auto contents = [&storeFile] {
        QFile f(storeFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray before = contents();
    // Non-empty starting contents make the final comparison meaningful.
    QVERIFY(!before.isEmpty());
    const print::Report report = longReport();
    // The report preview is given an empty log callback because nothing is printed here.
    desktop::ReportPreviewDialog reportPreview(report, context(), {}, protect);
    // The document body draws nothing and reports success; only the save target matters here.
    desktop::DocumentPreviewDialog documentPreview(u"Invoice"_s, [](print::Surface &) { return true; }, protect);

    // WHEN each is saved as a PDF over the store's own file
    QString reportError, documentError;
    const bool reportSaved = reportPreview.saveAsPdf(storeFile, &reportError);
    const bool documentSaved = documentPreview.saveAsPdf(storeFile, &documentError);

    // THEN both are refused with the reason and the store is untouched
    QVERIFY(!reportSaved);
    QVERIFY(!documentSaved);
    QVERIFY(!reportError.isEmpty());
    QVERIFY(!documentError.isEmpty());
    QCOMPARE(contents(), before);
    // The store can still be read after both refusals: its System row is still there.
    QVERIFY(m_store->first(u"System"_s).has_value());
}

QTEST_MAIN(TestPrintWindows)
#include "tst_printwindows.moc"
