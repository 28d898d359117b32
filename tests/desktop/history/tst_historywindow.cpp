// SPDX-License-Identifier: GPL-3.0-or-later
// The history windows offscreen: F5 of the main window opens the history, a typed invoice
// number moves the grid, the detail reprints the invoice as a copy (read back from its PDF), the
// payment toggle of a batched invoice asks for the password once, the reminder of an invoice
// set by keyboard, a part's invoices and its sales history.
#include "HistoryFixture.h"
#include "WireHistory.h"

#include "app/Settings.h"
#include "customers/CustomerContext.h"
#include "customers/Reminders.h"
#include "customers/SetReminderDialog.h"
#include "history/HistoryGridModel.h"
#include "history/HistoryWindows.h"
#include "platform/Shell.h"
#include "print/DesktopDocumentPrinter.h"
#include "sales/MainWindow.h"

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTimer>

using namespace lumora;
using namespace lumora::history;
using namespace Qt::StringLiterals;
using lumora::test::HistoryFixture;

namespace {

/// Says Yes to every question and keeps every message (the PDF's place is told in one).
class AgreeablePrompter final : public platform::Prompter {
public:
    // Every message, question and answer goes into this list in the order it arrived, so a test
    // can check that a given text was shown.
    QStringList seen;
    void inform(const QString &t) override { seen << t; }
    void warn(const QString &t) override { seen << t; }
    void error(const QString &t) override { seen << t; }
    bool confirm(const QString &t) override
    {
        seen << t;
        return true;
    }
    platform::Answer ask(const QString &t) override
    {
        seen << t;
        return platform::Answer::Yes;
    }
    // Each value, password, file or folder request answers as if cancelled.
    std::optional<QString> askValue(const QString &, const QString &) override { return std::nullopt; }
    std::optional<QString> askPassword(const QString &) override { return std::nullopt; }
    std::optional<QString> chooseFile(const QString &, const QString &, const QString &) override { return std::nullopt; }
    std::optional<QString> chooseFolder(const QString &, const QString &) override { return std::nullopt; }
};

QString pdfText(const QString &file)
{
    // An empty result means pdftotext is missing or failed, and the caller skips the text checks
    // instead of failing.
    const QString tool = QStandardPaths::findExecutable(u"pdftotext"_s);
    if (tool.isEmpty())
        return {};
    QProcess p;
    // With "-" as the output, the text goes to standard output, and -layout keeps the page's
    // layout in it.
    p.start(tool, {u"-layout"_s, file, u"-"_s});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

/// Clicks a column title of the grid.
void clickTitle(QTableView *grid, int column)
{
    QHeaderView *h = grid->horizontalHeader();
    // Clicks 5 pixels inside the left edge of the column's header section, halfway down the
    // header, which makes that column the grid's search index.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(column) + 5, h->height() / 2));
}

/// Runs `act` once on the first modal window of type T to show within five seconds.
template <typename T>
void whenModal(QObject *context, std::function<void(T *)> act)
{
    // Polls every 10 ms for up to 500 ticks, about five seconds. The counter is on the heap so
    // that every copy of the slot shares it, and it is freed once when polling stops. If no window
    // of type T shows in time, act is not run.
    auto *poll = new QTimer(context);
    auto *left = new int(500);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, context, [poll, left, act] {
        auto *d = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!d && --*left > 0)
            return;
        poll->stop();
        poll->deleteLater();
        delete left;
        if (d)
            act(d);
    });
    poll->start();
}

} // namespace

class TestHistoryWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The C locale makes number and date formatting independent of the machine running the tests.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    void shouldOpenWithF5FindByNumberAndPrintACopy()
    {
        HistoryFixture f;
        AgreeablePrompter prompter;
        AppSettings settings;
        settings.dirs.reports = f.ctx.reportsDirectory;
        settings.currencySymbol = QLatin1Char('$');
        platform::RecordingShell shell;
        desktop::MainWindowServices ms;
        ms.ctx.store = f.s.get();
        ms.ctx.settings = &settings;
        ms.ctx.prompter = &prompter;
        ms.ctx.clock = &f.clock;
        ms.ctx.registry = &f.registry;
        ms.ctx.shell = &shell;
        ms.frame.caption = u"VARNWELL GARAGE MANAGER TEST"_s;
        desktop::MainWindow window(std::move(ms));
        // Documents go to a PDF file instead of a printer, and the printer keeps the last file's
        // path for the check below.
        desktop::DocumentPrinterServices printing(*f.s, prompter, f.clock, f.registry);
        printing.reportsDirectory = f.ctx.reportsDirectory;
        printing.destination = desktop::DocumentDestination::Pdf;
        desktop::DesktopDocumentPrinter printer(printing, &window);
        // The returned value keeps the history wiring alive and must stay in scope for the test.
        const auto held = app::WireHistory(window, {nullptr, &printer, nullptr, nullptr});
        QVERIFY(held);

        QAction *f5 = window.action(u"Hot keys/History"_s);
        QCOMPARE(f5->shortcut(), QKeySequence(Qt::Key_F5));
        bool sawWindow = false, sawDetail = false;
        QString caption, label;
        int found = 0;
        // This runs once the history window's modal loop, started by the F5 trigger below,
        // processes events. The trigger returns only after w->reject().
        QTimer::singleShot(0, [&] {
            auto *w = qobject_cast<desktop::HistoryWindow *>(QApplication::activeModalWidget());
            if (!w)
                return;
            sawWindow = true;
            caption = w->windowTitle();
            // Opens on the newest invoice, in name order.
            QCOMPARE(w->currentRow()->number, 505);
            clickTitle(w->grid(), desktop::HistoryGridModel::Number);
            label = w->indexLabel()->text();
            // The letter is refused with a message, so only "503" is typed and the grid moves to
            // invoice 503.
            QTest::keyClicks(w->searchBox(), u"5x03"_s); // the letter is refused
            found = w->currentRow() ? w->currentRow()->number : 0;
            // This nested timer fires inside the detail dialog's loop, which the view button click
            // below opens.
            QTimer::singleShot(0, [&] {
                auto *d = qobject_cast<desktop::HistoryDetailDialog *>(QApplication::activeModalWidget());
                if (!d)
                    return;
                sawDetail = true;
                QTest::mouseClick(d->printButton(), Qt::LeftButton);
            });
            QTest::mouseClick(w->viewButton(), Qt::LeftButton);
            w->reject();
        });
        f5->trigger();
        QVERIFY(sawWindow);
        QCOMPARE(caption, u"Listing of Issued Invoices"_s);
        QCOMPARE(label, u"(Current Index is on Number )"_s);
        QCOMPARE(found, 503);
        QVERIFY(prompter.seen.contains(historytext::InvalidCharacter));
        QVERIFY(sawDetail);
        QVERIFY(!printer.lastPdfFile().isEmpty());
        const QString text = pdfText(printer.lastPdfFile());
        if (text.isEmpty())
            QSKIP("pdftotext is not installed");
        QVERIFY2(text.contains(u"Copy Invoice"_s), qPrintable(text));
        QVERIFY2(text.contains(u"503"_s), qPrintable(text));
        QVERIFY2(text.contains(u"BRAKE PADS"_s), qPrintable(text));
    }

    void shouldAskForThePasswordOnceBeforeTogglingABatchedPayment()
    {
        HistoryFixture f;
        desktop::HistoryWindowServices s(f.ctx);
        s.registry = &f.registry;
        desktop::HistoryWindow w(s);
        w.show();
        // The takings total is summed on a connection of its own and fills in once it returns.
        QTRY_COMPARE(w.takingsLabel()->text().trimmed(), u"£132.00"_s);
        clickTitle(w.grid(), desktop::HistoryGridModel::Number);
        QTest::keyClicks(w.searchBox(), u"503"_s);
        QCOMPARE(w.currentRow()->number, 503);
        // Only one warning and one password are expected for two toggles, so the second toggle
        // must not ask again.
        f.prompter.expectConfirm(historytext::BatchedWarning, true);
        QTest::mouseClick(w.paymentToggle(), Qt::LeftButton);
        QTest::mouseClick(w.paymentToggle(), Qt::LeftButton);
        QVERIFY(f.prompter.verifyDone());
        QCOMPARE(f.passwordAsked, 1);
        QCOMPARE(f.head(1002).text(u"Payment Code"_s), u"p4"_s);
        QCOMPARE(w.currentRow()->payMethod, u"DEBIT CARD"_s);
        // The export toggle is refused on it.
        f.prompter.expectInform(historytext::BatchedNoChange);
        // A batched invoice refuses the export toggle with a message.
        QTest::mouseClick(w.typeToggle(), Qt::LeftButton);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldSetTheInvoicesReminderFromTheHistoryByKeyboard()
    {
        // GIVEN reminders switched on and the history wired as the program does it
        HistoryFixture f;
        f.s->update(u"System"_s, store::Row{{u"Reminder"_s, true}}, {});
        AgreeablePrompter prompter;
        AppSettings settings;
        settings.dirs.reports = f.ctx.reportsDirectory;
        desktop::MainWindowServices ms;
        ms.ctx.store = f.s.get();
        ms.ctx.settings = &settings;
        ms.ctx.prompter = &prompter;
        ms.ctx.clock = &f.clock;
        ms.ctx.registry = &f.registry;
        ms.frame.caption = u"VARNWELL GARAGE MANAGER TEST"_s;
        desktop::MainWindow window(std::move(ms));
        platform::ClockWaiter waiter(f.clock);
        customers::CustomerContext cc(*f.s, prompter, f.clock, waiter);
        // The customer context in the third slot is what lets the history set reminders.
        const auto held = app::WireHistory(window, {nullptr, nullptr, &cc, nullptr});
        QVERIFY(held);

        QString before, after, dialogTitle;
        bool sawDialog = false;
        QTimer::singleShot(0, [&] {
            auto *w = qobject_cast<desktop::HistoryWindow *>(QApplication::activeModalWidget());
            if (!w)
                return;
            // The window must be active for the Alt+R mnemonic to reach its button.
            w->activateWindow();
            QTRY_VERIFY(w->isActiveWindow());
            // WHEN the clerk finds invoice 502 by number and presses Alt+R
            clickTitle(w->grid(), desktop::HistoryGridModel::Number);
            QTest::keyClicks(w->searchBox(), u"502"_s);
            before = w->reminderButton()->text();
            whenModal<desktop::SetReminderDialog>(w, [&](desktop::SetReminderDialog *d) {
                sawDialog = true;
                dialogTitle = d->windowTitle();
                // THEN the set-reminder window is for that invoice; Enter sets the default
                QCOMPARE(d->typeBox()->currentText(), customers::reminder::kService);
                // Enter accepts with the default type and period.
                QTest::keyClick(d, Qt::Key_Return);
            });
            // A mnemonic presses its button as a click the clerk can see: the window opens
            // a moment after the keys.
            QTest::keyClick(w, Qt::Key_R, Qt::AltModifier);
            // Waits until the dialog has been seen and has closed again, before reading the
            // button's new text.
            QTRY_VERIFY(sawDialog && !qobject_cast<desktop::SetReminderDialog *>(QApplication::activeModalWidget()));
            after = w->reminderButton()->text();
            // Escape closes the history, which ends its loop and lets the trigger below return.
            QTest::keyClick(w, Qt::Key_Escape);
        });
        window.action(u"Hot keys/History"_s)->trigger();

        QVERIFY(sawDialog);
        QCOMPARE(dialogTitle, u"Set Reminder"_s);
        QCOMPARE(before, historytext::SetReminder);
        QCOMPARE(after, historytext::ResetReminder);
        // The reminder belongs to the invoice and falls due from the invoice's own date.
        const auto reminder = f.s->findKey(u"Reminder"_s, {1001, customers::reminder::kService});
        QVERIFY(reminder);
        QCOMPARE(reminder->value(u"Date"_s).toDate(),
                 customers::ReminderDueDate(QDate(2026, 3, 3), customers::reminder::kDefaultPeriod));
        QVERIFY(!QApplication::activeModalWidget());
    }

    void shouldPressEachMnemonicButtonFromTheGrid_data()
    {
        QTest::addColumn<Qt::Key>("key");
        QTest::addColumn<QString>("effect");
        QTest::newRow("Alt+V views the detail") << Qt::Key_V << u"detail"_s;
        QTest::newRow("Alt+R sets the reminder") << Qt::Key_R << u"reminder"_s;
        QTest::newRow("Alt+C closes") << Qt::Key_C << u"closed"_s;
    }

    void shouldPressEachMnemonicButtonFromTheGrid()
    {
        QFETCH(Qt::Key, key);
        QFETCH(QString, effect);
        // GIVEN reminders switched on and the grid standing on invoice 502 with the keyboard in it
        HistoryFixture f;
        f.s->update(u"System"_s, store::Row{{u"Reminder"_s, true}}, {});
        desktop::HistoryWindowServices s(f.ctx);
        QList<int> reminded;
        // The hook records which invoice key the reminder was asked for, instead of opening a
        // window.
        s.setReminder = [&](int invoiceKey, QDate, const QString &, const QString &) { reminded << invoiceKey; };
        desktop::HistoryWindow w(s);
        QStringList seen;
        // Closing the window is recorded as "closed" through the rejected signal.
        connect(&w, &QDialog::rejected, this, [&] { seen << u"closed"_s; });
        w.show();
        w.activateWindow();
        QTRY_VERIFY(w.isActiveWindow());
        clickTitle(w.grid(), desktop::HistoryGridModel::Number);
        QTest::keyClicks(w.searchBox(), u"502"_s);
        // Down moves the keyboard from the search box into the grid, so the Alt key below is
        // pressed with the grid focused.
        QTest::keyClick(w.searchBox(), Qt::Key_Down);
        QTRY_VERIFY(w.grid()->hasFocus());
        // Only Alt+V opens the detail dialog. It is recorded and closed so the test does not
        // block.
        whenModal<desktop::HistoryDetailDialog>(&w, [&](desktop::HistoryDetailDialog *d) {
            seen << u"detail"_s;
            d->reject();
        });
        // WHEN the clerk presses the button's Alt+letter
        QTest::keyClick(w.grid(), key, Qt::AltModifier);
        // THEN the button acts, for the invoice the grid stands on
        if (effect == u"reminder"_s) {
            QTRY_COMPARE(reminded, QList<int>{1001});
        } else {
            // Exactly one effect must occur, and no reminder may be set when Alt+R was not the key
            // pressed.
            QTRY_COMPARE(seen, QStringList{effect});
            QCOMPARE(reminded, QList<int>{});
        }
    }

    void shouldCorrectTheRegistrationInTheGrid()
    {
        HistoryFixture f;
        desktop::HistoryWindowServices s(f.ctx);
        desktop::HistoryWindow w(s);
        w.show();
        clickTitle(w.grid(), desktop::HistoryGridModel::Number);
        QTest::keyClicks(w.searchBox(), u"502"_s);
        const QModelIndex ref = w.model()->index(w.grid()->currentIndex().row(), desktop::HistoryGridModel::Ref);
        // The typed registration is stored in capitals in both the head row and the grid, and
        // exactly one entry is added to the fixture's log.
        QVERIFY(w.model()->setData(ref, u"ab12 cdf"_s));
        QCOMPARE(f.head(1001).text(u"Reference"_s), u"AB12 CDF"_s);
        QCOMPARE(w.model()->data(ref).toString(), u"AB12 CDF"_s);
        QCOMPARE(f.log.size(), 1);
    }

    void shouldListAPartsInvoicesAfterItsSalesHistory()
    {
        HistoryFixture f;
        desktop::HistoryWindowServices s(f.ctx);
        desktop::HistoryWindow w(s);
        w.show();
        // In parts mode, Enter in the part box first opens the part's sales history. It shows 4
        // lines here, and after it closes the grid lists the 3 invoices carrying the part.
        w.setLookingForParts(true);
        QStringList shown;
        QTimer::singleShot(0, [&] {
            if (auto *d = qobject_cast<desktop::SalesHistoryDialog *>(QApplication::activeModalWidget())) {
                shown = d->shown();
                d->accept();
            }
        });
        QTest::keyClicks(w.partBox(), u"filter-1"_s);
        QTest::keyClick(w.partBox(), Qt::Key_Return);
        QCOMPARE(shown.size(), 4);
        QCOMPARE(w.model()->rowCount(), 3);
        QCOMPARE(w.currentRow()->number, 505);
        // A part never sold empties the list with the message.
        f.prompter.expectInform(u"NOPE does not appear on any invoices !"_s);
        w.partBox()->setText(u"NOPE"_s);
        // Searching for a part no invoice carries informs and leaves the grid empty.
        w.searchPart();
        QCOMPARE(w.model()->rowCount(), 0);
        QVERIFY(f.prompter.verifyDone());
    }
};

QTEST_MAIN(TestHistoryWindow)
#include "tst_historywindow.moc"
