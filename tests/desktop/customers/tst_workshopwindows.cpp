// SPDX-License-Identifier: GPL-3.0-or-later
// The workshop windows: an MOT reminder set for an invoice is found in the reminders window and
// its letter sent to a PDF; the letter editor's fill label and its save question; the diary's
// quote entry and its clear question; the employees window and the labour-tracking guard.
#include "CustomerFixture.h"

#include "DocumentRender.h"
#include "customers/AppointmentsWindow.h"
#include "customers/RemindersWindow.h"
#include "customers/SetReminderDialog.h"
#include "customers/StaffWindow.h"
#include "customers/WorkshopWindows.h"
#include "sales/InvoiceEditing.h"
#include "sales/InvoiceEditorWindow.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

using namespace lumora;
using lumora::test::CustomerFixture;
using store::Row;

namespace {
// Turns a UTF-8 literal into a QString so the many store, column and message names below stay
// short.
QString S(const char *t) { return QString::fromUtf8(t); }
} // namespace

class TestWorkshopWindows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every test here needs the PostgreSQL test server, so the whole class is skipped at once when
    // it is absent.
    void initTestCase()
    {
        if (test::skipWithoutServer())
            QSKIP("No PostgreSQL test server (run through test.sh)");
    }

    void shouldChooseTheTypeAndPeriodOfAReminder()
    {
        CustomerFixture f;
        customers::Reminders reminders(f.ctx);
        // The dialog is for invoice 500, with the given date as the base that the due date is
        // counted from.
        desktop::SetReminderDialog dialog(reminders, 500, QDate(2026, 3, 1), S("SMITH"), S("AB12CDE"));
        QCOMPARE(dialog.windowTitle(), S("Set Reminder"));
        QCOMPARE(dialog.typeBox()->currentText(), S("Service"));
        QCOMPARE(dialog.periodBox()->currentText(), S("11 months"));
        QVERIFY(!dialog.typeBox()->isEditable());
        QVERIFY(!dialog.periodBox()->isEditable());
        dialog.periodBox()->setCurrentText(S("3 months"));
        dialog.typeBox()->setCurrentText(S("Warranty"));
        QCOMPARE(dialog.periodBox()->currentText(), S("11 months")); // reset with the type
        // After the type change reset the period, it is changed again, so the stored date must
        // follow this choice and not the reset. The expected date is twelve months after the
        // dialog's date plus one day.
        dialog.periodBox()->setCurrentText(S("12 months"));
        dialog.accept();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(f.s->findKey(S("Reminder"), {500, S("Warranty")})->value(S("Date")).toDate(), QDate(2027, 3, 2));
    }

    void shouldSetAnMotReminderFromTheEditorFindItAndSendTheLetterToAPdf()
    {
        // GIVEN SMITH's open invoice for AB12CDE, reminders switched on, and an MOT letter
        CustomerFixture f;
        // Writes the company name and the MOT letter text, and switches reminders on; without the
        // Reminder flag the editor may not offer "&Set Reminder".
        f.s->update(S("System"), Row{{S("Company"), S("HIGH STREET MOTORS")}, {S("MOT Letter"), S("Your MOT is due.")},
                                     {S("Reminder"), true}},
                    {});
        f.addCustomer(200, S("SMITH"), Row{{S("Invoice Address"), S("1 HIGH ST\nTOWN")}, {S("Telephone 1"), S("01234")}});
        // The invoice head and its one line make invoice 500 an open invoice that InvoiceEditing
        // can load; the Reference holds the registration passed to the reminder hook.
        f.s->insert(S("Invhead"), Row{{S("Invoice #"), 500}, {S("Customer ID"), 200}, {S("Location"), S("A")},
                                      {S("SaleType"), S("i0")}, {S("Date"), QDate(2026, 3, 1)}, {S("Reference"), S("AB12CDE")}});
        f.s->insert(S("InvLine"), Row{{S("Invoice #"), 500}, {S("Line #"), 1.0}, {S("Type #"), S("s0")}, {S("Quantity"), 1.0},
                                      {S("Description"), S("WIPERS")}, {S("Vat Code"), S("v1")}});
        desktop::InvoiceEditorServices services(*f.s, f.prompter, f.clock, f.waiter);
        services.registry = &f.registry;
        customers::Reminders reminders(f.ctx);
        QString registration;
        // Replaces the real reminder window with one driven in code. It takes its date from
        // f.clock.today(), not the invoice date, so the due date checked after the block follows
        // the fixture clock. It also records the registration the editor passed.
        services.setReminder = [&](int invoiceNo, const QString &customer, const QString &reg) {
            registration = reg;
            desktop::SetReminderDialog dialog(reminders, invoiceNo, f.clock.today(), customer, reg);
            dialog.typeBox()->setCurrentText(S("MOT"));
            dialog.accept();
        };
        QString quoteFor;
        // The appointments hook only records the customer name, so pressing "Add" opens no diary
        // here.
        services.appointment = [&](int, const QString &name) { quoteFor = name; };
        {
            // The editing session and its window live only in this block, so both are destroyed
            // before invoice 500's head is removed below.
            sales::InvoiceEditing ed(services.editorServices());
            QVERIFY(ed.openExisting(500).isDone());
            desktop::InvoiceEditorWindow w(services, ed);
            w.show();
            // WHEN "&Set Reminder" is pressed and MOT chosen
            QPushButton *set = w.button(S("&Set Reminder"));
            QVERIFY(set);
            QTest::mouseClick(set, Qt::LeftButton);
            QCOMPARE(registration, S("AB12CDE"));
            // AND the appointments "Add" opens the diary for the customer
            QTest::mouseClick(w.button(S("Add")), Qt::LeftButton);
            QCOMPARE(quoteFor, S("SMITH"));
        }
        // THEN an MOT reminder is due 11 months from today
        QCOMPARE(f.s->findKey(S("Reminder"), {500, S("MOT")})->value(S("Date")).toDate(), QDate(2026, 3, 4).addDays(335));

        // WHEN the invoice is issued, the reminders window (opened on the type last viewed) finds it
        f.s->remove(S("Invhead"), {store::Equals(S("Invoice #"), 500)});
        // Invoice 500 is recreated as an issued history invoice, and its reference is set to the
        // registration, as the reminders window lists issued invoices.
        f.addHistory(500, 200, S("SMITH"), QDate(2026, 3, 4), "10.00");
        f.s->update(S("Histhead"), Row{{S("Reference"), S("AB12CDE")}}, {store::Equals(S("Invoice #"), 500)});
        // Stores "Service" as the last type viewed, so the window opens on it and shows nothing
        // until it is switched to MOT.
        f.registry.setValue(S("Reminder"), S("View"), S("Service"));
        const QString pdf = f.ts.dataDirectory() + S("/letter.pdf");
        desktop::RemindersServices remindersServices;
        remindersServices.registry = &f.registry;
        // The print hook renders the letters into the PDF file named above instead of a printer,
        // so its contents can be checked afterwards.
        remindersServices.letters.print = [pdf](const QString &title, const customers::DrawLetters &draw) {
            return render::RenderDocumentToPdf(pdf, title, draw);
        };
        desktop::RemindersWindow w(f.ctx, remindersServices);
        // Checks the model's rows, indexes and signals for consistency while the test runs, and
        // reports any breach as a QtTest failure.
        QAbstractItemModelTester tester(w.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(w.windowTitle(), S("Reminders"));
        QCOMPARE(w.type(), S("Service"));
        QVERIFY(w.rows().empty());
        w.setType(S("MOT"));
        // Switching the type writes it back to the registry, so the window next opens on MOT.
        QCOMPARE(f.registry.value(S("Reminder"), S("View")).toString(), S("MOT"));
        QCOMPARE(int(w.rows().size()), 1);
        QCOMPARE(w.model()->item(0, 1)->text(), S("SMITH"));
        // Column 4 shows the customer's "Telephone 1" value, which comes from the customer row and
        // not from the reminder.
        QCOMPARE(w.model()->item(0, 4)->text(), S("01234"));
        QVERIFY(w.selectInvoice(500));

        // AND its letter is sent, the reminder kept
        f.prompter.expectConfirm(S("Delete this reminder now ?"), false);
        // Sending asks whether to delete the reminder, and the expected No keeps it, so one row is
        // still listed below.
        w.sendLetter();
        QVERIFY(f.prompter.verifyDone());
        // THEN the PDF holds the letter and the reminder is still listed
        QVERIFY(CustomerFixture::readFile(pdf).startsWith("%PDF"));
        QCOMPARE(int(w.rows().size()), 1);

        // AND a due date edited in the grid is stored
        w.model()->item(0, 0)->setData(QDate(2027, 4, 1), Qt::EditRole);
        // Editing the date cell writes straight through to the stored Reminder row keyed by
        // invoice and type.
        QCOMPARE(f.s->findKey(S("Reminder"), {500, S("MOT")})->value(S("Date")).toDate(), QDate(2027, 4, 1));
    }

    void shouldEditTheLetterWithItsFillAndSaveOnlyWhenAsked()
    {
        CustomerFixture f;
        f.s->update(S("System"), Row{{S("MOT Letter"), S("Old text")}}, {});
        desktop::RemindersServices services;
        services.registry = &f.registry;
        desktop::RemindersWindow w(f.ctx, services);
        w.editLetter();
        QVERIFY(w.editingLetter());
        // While the letter is being edited, sending is disabled, and it comes back only when the
        // editor closes.
        QVERIFY(!w.button(S("Send Letter"))->isEnabled());
        QStringList lines;
        // Sixty lines give 150%, so a page holds about forty lines of this text.
        for (int i = 0; i < 60; ++i)
            lines << S("line");
        w.letterEditor()->setPlainText(lines.join(QLatin1Char('\n')));
        QCOMPARE(w.fillLabel()->text(), S("Letter fills 150% of a page"));
        // No: the edit is given up and the list returns.
        f.prompter.expectConfirm(S("Closing letter but do you want to save changes ?"), false);
        // With the answer No the editor closes and the stored letter keeps its old text.
        w.closeClicked();
        QVERIFY(!w.editingLetter());
        QVERIFY(w.button(S("Send Letter"))->isEnabled());
        QCOMPARE(f.s->first(S("System"))->text(S("MOT Letter")), S("Old text"));
        // Yes: kept.
        w.editLetter();
        w.letterEditor()->setPlainText(S("New text"));
        f.prompter.expectConfirm(S("Closing letter but do you want to save changes ?"), true);
        w.closeClicked();
        QCOMPARE(f.s->first(S("System"))->text(S("MOT Letter")), S("New text"));
        // One check covers both expected confirmations, so neither question may be skipped or
        // asked twice.
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldOpenTheDiaryOnANewQuoteAndAskBeforeClearing()
    {
        CustomerFixture f;
        customers::Diary diary(*f.s, f.clock);
        // Adding a quote and then removing it from the recent list leaves one past entry, which
        // shows only in the retained list.
        diary.removeRecent(diary.addQuote(S("JONES"))); // one past entry
        // Opening the window for SMITH adds a new quote for that name, and that quote is the
        // single entry listed. The JONES entry is not among the recent ones.
        desktop::AppointmentsWindow w(diary, f.prompter, S("SMITH"));
        QAbstractItemModelTester tester(w.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(w.windowTitle(), S("Appointments"));
        QCOMPARE(int(w.entries().size()), 1);
        QCOMPARE(w.model()->item(0, 3)->text(), S("SMITH-"));
        QCOMPARE(w.model()->item(0, 0)->text(), S("Wednesday"));
        QCOMPARE(w.grid()->currentIndex().column(), 4); // the Notes, left in edit
        QCOMPARE(w.deleteButton()->text(), S("Delete Quote"));
        // Notes typed in the grid are stored.
        w.model()->item(0, 4)->setText(S("Four tyres"));
        QCOMPARE(diary.recent().front().notes, S("Four tyres"));
        // The retained list and its clear button, answered No.
        w.showRetained(true);
        QCOMPARE(w.deleteButton()->text(), S("Clear old Quotes"));
        QCOMPARE(int(w.entries().size()), 1);
        f.prompter.expectConfirm(S("Are you sure ?"), false);
        // Answering No leaves the retained entry in the diary.
        w.deleteClicked();
        QCOMPARE(int(diary.retained().size()), 1);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldGuardTheEmployeesAndAddOne()
    {
        CustomerFixture f;
        // Labour tracking off: the menu answers and nothing opens.
        f.prompter.expectInform(S("Option to track labour has not selected"));
        desktop::OpenEmployees(nullptr, f.ctx);
        f.prompter.expectInform(S("Option to analyse labour has not been selected"));
        desktop::OpenLabourAnalysis(nullptr, f.ctx, {}, S("dd/MM/yyyy"), {});
        QCOMPARE(f.passwordAsked, 0);
        QVERIFY(f.prompter.verifyDone());

        // Turning the Labour option on lets the staff window open without the guard.
        f.s->update(S("System"), Row{{S("Labour"), true}}, {});
        desktop::StaffWindow w(f.ctx);
        QCOMPARE(w.windowTitle(), S("Current Employees"));
        w.addEmployee();
        QCOMPARE(int(w.employees().size()), 1);
        // Editing the name cell writes it to the Staff row.
        w.model()->item(0, 0)->setText(S("ALAN"));
        QCOMPARE(f.s->first(S("Staff"))->text(S("Name")), S("ALAN"));
        w.model()->item(0, 2)->setCheckState(Qt::Checked);
        // With the column-2 check set, the first toggle keeps the employee listed and the button
        // text stays "Current", while the second toggle empties the list.
        w.toggleAll();
        QCOMPARE(w.button(S("Current"))->text(), S("Current"));
        QCOMPARE(int(w.employees().size()), 1);
        w.toggleAll();
        QVERIFY(w.employees().empty());
    }
};

QTEST_MAIN(TestWorkshopWindows)
#include "tst_workshopwindows.moc"
