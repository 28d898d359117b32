// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers typed into the windows' boxes are read strictly: each window is opened as the menu
// opens it, the text is typed key by key and the window's own button (or Enter) is pressed. A
// refused value is named with its field, the window stays open with the focus back in the box,
// and nothing is stored.
#include "StockFixture.h"

#include "app/CompanyDetailsDialog.h"
#include "platform/CardVault.h"
#include "customers/MailSettings.h"
#include "customers/RemindersWindow.h"
#include "platform/Registry.h"
#include "prices/PriceWindows.h"
#include "print/PrintIni.h"
#include "print/PrintSettingsDialog.h"
#include "purchasing/PurchasingContext.h"
#include "purchasing/SupplierWindows.h"
#include "stock/PartNumberDialogs.h"
#include "stock/StockRecordWindow.h"
#include "stocklevels/StockLevelWindows.h"

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace lumora;
using lumora::test::StockFixture;
using store::Row;

namespace {
// S is shorthand for QStringLiteral in all the literals below.
#define S QStringLiteral

/// The box of a form row, found by the row's caption as the window shows it.
QLineEdit *boxLabelled(QWidget *window, const QString &caption)
{
    // Every form layout under the window is searched row by row. The first row whose label text
    // equals caption exactly wins, so a caption with a colon would not match "Port". Null comes
    // back when no row matches or the field is not a QLineEdit.
    for (QFormLayout *form : window->findChildren<QFormLayout *>()) {
        for (int row = 0; row < form->rowCount(); ++row) {
            QLayoutItem *label = form->itemAt(row, QFormLayout::LabelRole);
            QLayoutItem *field = form->itemAt(row, QFormLayout::FieldRole);
            auto *l = label ? qobject_cast<QLabel *>(label->widget()) : nullptr;
            if (l && field && l->text() == caption)
                return qobject_cast<QLineEdit *>(field->widget());
        }
    }
    return nullptr;
}

QPushButton *buttonCaptioned(QWidget *window, const QString &caption)
{
    // Mnemonic ampersands are removed before comparing, so "&Save" matches "Save". The first match
    // in findChildren order is returned, or null when there is none.
    for (QPushButton *b : window->findChildren<QPushButton *>())
        if (b->text().remove(QLatin1Char('&')) == caption)
            return b;
    return nullptr;
}

/// One window over a fresh store, with the box under test, the way to submit it and what was
/// stored of the box's value.
struct Counter {
    // The fixture supplies the store, prompter, clock and context that every window below is built
    // over.
    StockFixture f;
    platform::MemoryRegistry registry;
    // The vault sits over the same registry, so the mail port can be read back through both.
    platform::CardVault vault{registry};
    // These contexts are made only for the windows that need them, and they are owned here so they
    // outlive the window that refers to them.
    std::unique_ptr<prices::PriceContext> priceCtx;
    std::unique_ptr<stocklevels::StockLevelContext> levelCtx;
    std::unique_ptr<purchasing::PurchasingContext> purchaseCtx;
    std::unique_ptr<QDialog> window; // destroyed before the contexts it uses
    // box stays null when which names no known window, or when the stock record cannot be opened;
    // the test checks for that.
    QLineEdit *box = nullptr;
    // submit presses the window's own button or key. stored reads the box's value back from where
    // the window saves it, as text, so before and after can be compared.
    std::function<void()> submit;
    std::function<QString()> stored;

    explicit Counter(const QString &which)
    {
        // Every case starts from the same store: a part prefix in System and one part, LUM000001,
        // with base and cost prices.
        f.s->update(S("System"), Row{{S("Part Prefix"), S("LUM")}}, {});
        f.addPart(S("LUM000001"), S("BP100"),
                  Row{{S("BasePrice"), test::money("8")}, {S("Cost Price"), test::money("6")}});
        // click returns a closure that looks the button up only when submit runs. window is
        // assigned later in the same branch, so an earlier lookup would find nothing.
        const auto click = [this](const QString &caption) {
            return [this, caption] { buttonCaptioned(window.get(), caption)->click(); };
        };
        // For windows that add a record, stored is the table's row count, so a refused value shows
        // up as an unchanged count.
        const auto rows = [this](const QString &table) {
            return [this, table] { return QString::number(f.s->select(table).size()); };
        };
        if (which == S("mail")) {
            window = std::make_unique<desktop::MailSettingsDialog>(registry, vault, f.prompter);
            box = boxLabelled(window.get(), S("Port"));
            submit = click(S("Save"));
            stored = [this] { return QString::number(customers::ReadMailServer(registry, &vault).port); };
        } else if (which == S("printer")) {
            // d is kept as the concrete type for its accessors, and ownership passes to window by
            // reset straight after.
            auto *d = new desktop::PrintSettingsDialog(*f.s, registry, f.clock, f.prompter);
            window.reset(d);
            box = d->copiesEdit();
            submit = [d] { d->saveButton()->click(); };
            stored = [this] { return QString::number(print::InvoiceCopies(registry)); };
        } else if (which == S("company")) {
            window = std::make_unique<desktop::CompanyDetailsDialog>(*f.s, f.prompter, QString());
            // This box is found by its object name rather than by a form caption.
            box = window->findChild<QLineEdit *>(S("Minimum Profit"));
            submit = click(S("Close"));
            stored = [this] { return f.s->first(S("System"))->text(S("Minimum Profit")); };
        } else if (which.startsWith(S("source"))) {
            window = std::make_unique<desktop::NewSourceDialog>(f.ctx, S("LUM000001"), S("BP100"));
            // One window serves two data rows: "source uoi" tests the UOI box and any other
            // "source" name tests the Supplier's Price box.
            box = boxLabelled(window.get(), which == S("source uoi") ? S("UOI") : S("Supplier's Price"));
            submit = click(S("OK"));
            stored = rows(S("Source"));
        } else if (which == S("increase")) {
            // The braced list fills the context's fields in declaration order. Only the store,
            // prompter, clock and progress get real values.
            priceCtx = std::make_unique<prices::PriceContext>(
                prices::PriceContext{*f.s, f.prompter, f.clock, nullptr, {}, {}, {}, {}, platform::noProgress(), {}});
            priceCtx->dataDirectory = f.ts.dataDirectory();
            auto *d = new desktop::PriceIncreaseWindow(*priceCtx, false);
            window.reset(d);
            box = d->percentEdit();
            submit = click(S("Apply")); // the first Apply: all records
            // The price increase is checked on the Retail Price of the first Stock row, the only
            // part in the store.
            stored = [this] { return test::moneyText(*f.s->first(S("Stock")), S("Retail Price")); };
        } else if (which == S("tune")) {
            f.s->insert(S("InvLine"), Row{{S("Invoice #"), 12}, {S("Line #"), 1.0}, {S("Quantity"), 3.0},
                                          {S("Part ID"), S("LUM000001")}, {S("Type #"), S("s1")},
                                          {S("Vat Code"), S("v1")}, {S("Unit Price"), test::money("10")}});
            levelCtx = std::make_unique<stocklevels::StockLevelContext>(*f.s, f.prompter, f.clock);
            levelCtx->months = 12;
            levelCtx->computerName = S("BAY1");
            levelCtx->netReportDirectory = f.ctx.netReportDirectory;
            desktop::TuneLine line;
            line.invoiceKey = 12;
            line.lineNo = 1;
            line.quantity = 3;
            line.partId = S("LUM000001");
            line.vatCode = S("v1");
            line.customerName = S("J SMITH");
            line.unitPriceLU = Money::fromString(S("10"));
            auto *d = new desktop::PriceTuningDialog(*levelCtx, line);
            window.reset(d);
            box = d->priceEdit();
            // The tuning dialog has no submit button in this test; Enter in the price box submits
            // it.
            submit = [this] { QTest::keyClick(box, Qt::Key_Return); };
            stored = [this] { return test::moneyText(*f.s->first(S("InvLine")), S("Unit Price")); };
        } else if (which == S("stock record")) {
            desktop::StockWindowServices services;
            services.reportsDirectory = f.ts.dataDirectory();
            auto *d = new desktop::StockRecordWindow(f.ctx, services);
            window.reset(d);
            // If the part cannot be opened, returning here leaves box null, so the test fails on
            // its check rather than using a null box.
            if (!d->openForEdit(S("LUM000001"), 0))
                return;
            // fieldWidget gives a plain widget; the cast yields null if it is not a line edit.
            box = qobject_cast<QLineEdit *>(d->fieldWidget(S("Our Retail")));
            submit = [d] { d->closeAndSave(); };
            stored = [this] { return test::moneyText(f.stockRow(S("LUM000001")), S("Retail Price")); };
        } else if (which == S("supplier")) {
            purchaseCtx = std::make_unique<purchasing::PurchasingContext>(*f.s, f.prompter, f.clock, f.waiter);
            window = std::make_unique<desktop::SupplierRecordDialog>(*purchaseCtx);
            box = boxLabelled(window.get(), S("Lead days"));
            submit = click(S("Save"));
            stored = rows(S("Supplier"));
        }
    }
};

} // namespace

// One data-driven test types each value into its window and checks the warning, the focus and what
// was stored.
class TestTypedNumbers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shouldReadEveryTypedNumberStrictly_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal"); // empty: accepted
        QTest::addColumn<QString>("stored"); // of an accepted value; a refused one leaves what was

        // Letters never reach the port box; what is left is refused, never taken as port 25.
        QTest::newRow("mail port letters") << S("mail") << S("abc") << S("Port: \"\" is not a whole number") << QString();
        // 99999 passes the box's key filter, so it is the range check from 1 to 65535 that refuses
        // it.
        QTest::newRow("mail port beyond 65535")
            << S("mail") << S("99999") << S("Port: \"99999\" must be a whole number from 1 to 65535") << QString();
        QTest::newRow("mail port") << S("mail") << S("587") << QString() << S("587");

        // 0 is below the lower bound of 1 copy.
        QTest::newRow("no copies")
            << S("printer") << S("0")
            << S("No of Invoices to print on this computer: \"0\" must be a whole number from 1 to 99") << QString();
        QTest::newRow("copies") << S("printer") << S("2") << QString() << S("2");

        // 150 is above the 100 limit for a percentage.
        QTest::newRow("profit above 100%")
            << S("company") << S("150") << S("% minimum gross profit: \"150\" must be a number from 0 to 100")
            << QString();
        QTest::newRow("profit") << S("company") << S("25") << QString() << S("25");

        QTest::newRow("source price with two points")
            << S("source price") << S("1.2.3") << S("Supplier's Price: \"1.2.3\" is not a number") << QString();
        // 12.345 has three decimals, and money is refused beyond 2.
        QTest::newRow("source price in tenths of pence")
            << S("source price") << S("12.345") << S("Supplier's Price: \"12.345\" has more than 2 decimals")
            << QString();
        QTest::newRow("unit of issue nought")
            << S("source uoi") << S("0") << S("UOI: \"0\" must be a whole number from 1 to 9999") << QString();

        QTest::newRow("increase by points") << S("increase") << S("1..") << S("By: \"1..\" is not a number")
                                            << QString();

        QTest::newRow("tuned price with two points")
            << S("tune") << S("9.5.1") << S("Tune Price: \"9.5.1\" is not a number") << QString();
        QTest::newRow("tuned price in tenths of pence")
            << S("tune") << S("9.999") << S("Tune Price: \"9.999\" has more than 2 decimals") << QString();
        // An accepted "9" is stored as money text with two decimals, so it reads back as "9.00".
        QTest::newRow("tuned price") << S("tune") << S("9") << QString() << S("9.00");

        // The price boxes take digits and points only; what they let through is read strictly.
        QTest::newRow("retail with two points")
            << S("stock record") << S("12.5.0") << S("Retail Price: \"12.5.0\" is not a number") << QString();
        QTest::newRow("retail in tenths of pence")
            << S("stock record") << S("12.505") << S("Retail Price: \"12.505\" has more than 2 decimals") << QString();
        QTest::newRow("retail") << S("stock record") << S("45.50") << QString() << S("45.50");

        // The comma is neither a decimal point nor a thousands separator here, so the whole text
        // is refused.
        QTest::newRow("lead days with a comma")
            << S("supplier") << S("12,5") << S("Lead days: \"12,5\" is not a whole number") << QString();
        // Unlike the port box, this box lets letters through, and "nan" is then refused as not a
        // whole number.
        QTest::newRow("lead days not a number")
            << S("supplier") << S("nan") << S("Lead days: \"nan\" is not a whole number") << QString();
        QTest::newRow("lead days beyond range")
            << S("supplier") << S("1000") << S("Lead days: \"1000\" must be a whole number from 0 to 999") << QString();
    }

    void shouldReadEveryTypedNumberStrictly()
    {
        QFETCH(QString, window);
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        QFETCH(QString, stored);

        // GIVEN the window open over a fresh store
        Counter c(window);
        // This fails when the window name is unknown or the stock record did not open.
        QVERIFY(c.window && c.box);
        c.window->show();
        // The window must be exposed before focus and key clicks reach the box.
        QVERIFY(QTest::qWaitForWindowExposed(c.window.get()));

        // WHEN the number is typed into its box and the window is submitted
        const QString before = c.stored();
        c.box->setFocus();
        // Clearing removes any preset value first, so the typed text is the whole value read.
        c.box->clear();
        QTest::keyClicks(c.box, typed);
        if (!refusal.isEmpty())
            c.f.prompter.expectWarn(refusal);
        c.submit();

        // THEN a refusal names the field and the value, the window stays on the box and nothing
        // is stored; an accepted value is stored and the window closes
        QVERIFY(c.f.prompter.verifyDone());
        if (!refusal.isEmpty()) {
            QVERIFY(c.window->isVisible());
            // After a refusal the focus must be back in the box that was refused.
            QCOMPARE(c.window->focusWidget(), c.box);
            QCOMPARE(c.stored(), before);
        } else {
            // An accepted value closes the window.
            QVERIFY(!c.window->isVisible());
            QCOMPARE(c.stored(), stored);
        }
    }
};

QTEST_MAIN(TestTypedNumbers)
#include "tst_typednumbers.moc"
