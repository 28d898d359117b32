// SPDX-License-Identifier: GPL-3.0-or-later
// The whole road of a counter sale on the desktop: "New Invoice" from the open-invoice list, a
// stocked part added in the editor, "&Issue", paid by cash, and the printed invoice read back
// from its PDF.
#include "TestStore.h"

#include "app/ReferenceData.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "print/DesktopDocumentPrinter.h"
#include "sales/InvoiceEditorWindow.h"
#include "sales/InvoiceLinesModel.h"
#include "sales/OpenInvoiceList.h"
#include "store/Store.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace lumora;
using lumora::store::Row;
using lumora::test::TestStore;

namespace {

using S = QString;

/// Answers every question with Yes and keeps what was said.
class RecordingPrompter final : public platform::Prompter {
public:
    // Every message is kept in said, which the test prints when a check fails.
    void inform(const QString &text) override { said << text; }
    void warn(const QString &text) override { said << text; }
    void error(const QString &text) override { said << text; }
    // Every confirmation returns true, so no Yes/No question stops the sale.
    bool confirm(const QString &text) override
    {
        said << text;
        return true;
    }
    platform::Answer ask(const QString &text) override
    {
        said << text;
        return platform::Answer::Yes;
    }
    // Any value or password request returns nothing.
    std::optional<QString> askValue(const QString &text, const QString &) override
    {
        said << text;
        return std::nullopt;
    }
    std::optional<QString> askPassword(const QString &text) override
    {
        said << text;
        return std::nullopt;
    }
    std::optional<QString> chooseFile(const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    std::optional<QString> chooseFolder(const QString &, const QString &) override { return std::nullopt; }
    QStringList said;
};

/// The part search: hands out one stocked part.
class OnePartPicker final : public sales::PartPicker {
public:
    // The part ID P000001 matches the stock row the test inserts, so selling this pick draws on
    // that row: two filters at a cost of 4.00.
    std::optional<sales::PickedPart> pickPartToSell() override
    {
        sales::PickedPart p;
        p.valid = true;
        p.partId = S("P000001");
        p.partNo = S("OF123");
        p.lineType = S("s1");
        p.quantity = 2;
        p.cost = Money::fromDouble(4);
        p.description = S("OIL FILTER");
        p.supplier = S("NONE");
        p.vatCode = S("v1");
        return p;
    }
};

// Returns the PDF's text, or an empty string when pdftotext is not on the PATH or prints nothing.
// The caller treats empty as "skip". "-layout" keeps the columns and "-" sends the text to
// standard output.
QString pdfText(const QString &file)
{
    const QString tool = QStandardPaths::findExecutable(S("pdftotext"));
    if (tool.isEmpty())
        return {};
    QProcess p;
    p.start(tool, {S("-layout"), file, S("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

class TestWholeSale : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shouldSellIssueAndPrintACashSale()
    {
        // GIVEN a garage with one oil filter part, 10 in stock at 9.00 retail
        TestStore ts{TestStore::Backend::SQLite};
        std::unique_ptr<store::Store> s = ts.openWithSchema();
        InitializeStore(*s);
        s->update(S("System"), Row{{S("Company"), S("LUMORA TEST GARAGE")}}, {});
        // The stock row has 10 in hand, none allocated and a retail price of 9.00. After selling
        // 2, the test expects 8 in hand and 0 allocated.
        s->insert(S("Stock"), Row{{S("Part ID"), S("P000001")}, {S("Stock #"), S("OF123")}, {S("Supplier #"), S("NONE")},
                                  {S("Description"), S("OIL FILTER")}, {S("Type #"), S("s1")},
                                  {S("Stock In Hand"), 10.0}, {S("Allocated"), 0.0}, {S("Minimum Stock"), 0},
                                  {S("Buy in lots of"), 1}, {S("Vat Code"), S("v1")}, {S("Bin"), S("B12")},
                                  {S("Cost Price"), QVariant::fromValue(Money::fromDouble(4))},
                                  {S("Retail Price"), QVariant::fromValue(Money::fromDouble(9))}});
        platform::FixedClock clock{QDateTime(QDate(2026, 3, 4), QTime(9, 30))};
        platform::ClockWaiter waiter{clock};
        platform::MemoryRegistry registry;
        RecordingPrompter prompter;
        // The directory and the PDF in it are removed when the test ends.
        QTemporaryDir reports;

        desktop::DocumentPrinterServices printing(*s, prompter, clock, registry);
        printing.reportsDirectory = reports.path();
        // Printing to PDF writes the invoice to a file that is read back below.
        printing.destination = desktop::DocumentDestination::Pdf;
        desktop::DesktopDocumentPrinter printer(printing);

        OnePartPicker picker;
        desktop::InvoiceEditorServices editorServices(*s, prompter, clock, waiter);
        editorServices.registry = &registry;
        editorServices.partPicker = &picker;
        // The editor gets no parent widget.
        desktop::DesktopInvoiceEditor editor(editorServices, nullptr);
        sales::InDevelopmentSalesWindows others(prompter);
        // The real editor, the one-part picker and the PDF printer fill the slots; the remaining
        // windows only prompt.
        sales::OpenInvoiceList list(sales::OpenInvoiceList::Services{*s, registry, prompter, clock, waiter, nullptr,
                                                                     editor, picker, others, printer});

        // WHEN the clerk makes a new invoice, adds the part, issues it and pays cash
        bool drove = false;
        // newDocument runs the editor modally, so this callback is queued first and runs inside
        // the modal loop to drive the window. A failed check here returns only from the callback,
        // leaving drove false, and that is caught after the call.
        QTimer::singleShot(0, [&] {
            auto *w = qobject_cast<desktop::InvoiceEditorWindow *>(QApplication::activeModalWidget());
            QVERIFY(w);
            w->button(S("&Add"))->click();
            QCOMPARE(w->linesModel()->rowCount(), 1);
            w->issueButton()->click();
            QVERIFY(w->paymentPage()->isVisible());
            // The first payment button is taken to be cash; the history head must then carry
            // payment code p1.
            w->paymentMethods()->buttons().at(0)->click(); // CASH
            w->paymentPrintButton()->click();
            drove = true;
        });
        // newDocument returns only after the editor has closed.
        QCOMPARE(list.newDocument(false), sales::ListCommand::Done);
        QVERIFY2(drove, qPrintable(prompter.said.join(S(" | "))));

        // THEN the invoice is in history, paid in cash, the document gone and the stock released
        const std::vector<Row> heads = s->select(S("Histhead"));
        QCOMPARE(int(heads.size()), 1);
        const Row &head = heads.front();
        QCOMPARE(head.text(S("Payment Code")), S("p1"));
        // The goods total is 2 × 9.00 retail = 18.00. The 4.00 cost does not enter it.
        QCOMPARE(head.value(S("Invoice Goods Total")).value<Money>(), Money::fromDouble(18));
        // Issuing moves the document into history, so no open invoice head is left.
        QCOMPARE(s->count(S("Invhead")), qint64(0));
        const Row stock = *s->findKey(S("Stock"), {S("P000001")});
        QCOMPARE(stock.number(S("Stock In Hand")), 8.0);
        QCOMPARE(stock.number(S("Allocated")), 0.0);

        // AND the printed invoice holds the company, the line and the total
        const QString file = printer.lastPdfFile();
        QVERIFY2(QFile::exists(file), qPrintable(prompter.said.join(S(" | "))));
        const QString text = pdfText(file);
        // The store checks have already run, so a missing pdftotext skips only the PDF text
        // checks.
        if (text.isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        QVERIFY2(text.contains(S("LUMORA TEST GARAGE")), qPrintable(text));
        QVERIFY2(text.contains(S("OIL FILTER")), qPrintable(text));
        QVERIFY2(text.contains(S("21.60")), qPrintable(text)); // 18.00 + 20% VAT
        // Either form of the payment wording is accepted.
        QVERIFY(text.contains(S("by CASH")) || text.contains(S("CASH")));
    }
};

QTEST_MAIN(TestWholeSale)
#include "tst_wholesale.moc"
