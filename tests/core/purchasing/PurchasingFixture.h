// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh store with the reference rows, a fixed clock, a scripted prompter, a recorded log and
// shell, and helpers that lay down suppliers, stock records, prices and order lines.
#pragma once

#include "ScriptedPrompter.h"
#include "TestStore.h"

#include "base/Money.h"
#include "app/ReferenceData.h"
#include "platform/CardVault.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "purchasing/PurchasingContext.h"
#include "store/Store.h"

#include <QDir>
#include <QTest>

namespace lumora::test {

inline QVariant money(const char *text)
{
    // Parses the Latin-1 text into Money and wraps it for use as a row value.
    return QVariant::fromValue(Money::fromString(QString::fromLatin1(text)));
}

inline bool skipWithoutServer()
{
    // True only when the tests target PostgreSQL and no server answers, so callers can skip
    // instead of fail.
    return TestStore::backendFromEnvironment() == TestStore::Backend::PostgreSQL && !TestStore::postgresAvailable();
}

// Members are built in declaration order, so ts precedes s, s and clock precede ctx, clock
// precedes waiter and registry precedes vault; moving one above what it uses breaks construction.
struct PurchasingFixture {
    TestStore ts;
    std::unique_ptr<store::Store> s;
    // Friday 6 March 2026, 9:30
    platform::FixedClock clock{QDateTime(QDate(2026, 3, 6), QTime(9, 30))};
    platform::ClockWaiter waiter{clock};
    ScriptedPrompter prompter;
    platform::RecordingShell shell;
    platform::MemoryRegistry registry;
    platform::CardVault vault{registry};
    // Every line passed to ctx.log is appended here; its second argument is ignored.
    QStringList log;
    // passwordOk is the answer every password prompt gets, and passwordAsked counts the prompts.
    bool passwordOk = true;
    int passwordAsked = 0;
    purchasing::PurchasingContext ctx;

    PurchasingFixture() : s(ts.openWithSchema()), ctx(*s, prompter, clock, waiter)
    {
        // Lays down the reference rows in the freshly opened store before any test adds its own
        // rows.
        InitializeStore(*s);
        ctx.log = [this](const QString &line, bool) { log << line; };
        ctx.askPassword = [this] {
            ++passwordAsked;
            return passwordOk;
        };
        ctx.shell = &shell;
        ctx.vault = &vault;
        ctx.reportsDirectory = ts.dataDirectory() + QStringLiteral("/Reports");
        ctx.netReportDirectory = ts.dataDirectory() + QStringLiteral("/NetReport");
        ctx.company = QStringLiteral("HILLSIDE GARAGE");
        ctx.currencySymbol = QStringLiteral("£");
        ctx.historyMonths = 12;
        // Both report directories are created so that report output has a place to land.
        QDir().mkpath(ctx.reportsDirectory);
        QDir().mkpath(ctx.netReportDirectory);
    }

    void addSupplier(const QString &code, const QString &name, int id, int lead = 0)
    {
        s->insert(QStringLiteral("Supplier"), store::Row{{QStringLiteral("Supplier #"), code},
                                                         {QStringLiteral("Name"), name},
                                                         {QStringLiteral("SupplierID"), id},
                                                         {QStringLiteral("Lead"), lead},
                                                         {QStringLiteral("Phone1"), QStringLiteral("01234 567890")}});
    }

    // Lays down a stock record with defaults: no stock in hand, minimum or allocation, bought
    // singly, cost price 20; columns in extra override those defaults or add new ones.
    void addPart(const QString &partId, const QString &stockNo, const QString &supplier, const store::Row &extra = {})
    {
        store::Row r{{QStringLiteral("Part ID"), partId},
                     {QStringLiteral("Supplier #"), supplier},
                     {QStringLiteral("Stock #"), stockNo},
                     {QStringLiteral("Description"), QString(QStringLiteral("PART ") + stockNo)},
                     {QStringLiteral("Type #"), QStringLiteral("s1")},
                     {QStringLiteral("Stock In Hand"), 0.0},
                     {QStringLiteral("Minimum Stock"), 0},
                     {QStringLiteral("Buy in lots of"), 1},
                     {QStringLiteral("Cost Price"), money("20")},
                     {QStringLiteral("Allocated"), 0.0}};
        // extra is applied after the defaults, so its values win.
        for (int i = 0; i < extra.size(); ++i)
            r.set(extra.nameAt(i), extra.valueAt(i));
        s->insert(QStringLiteral("Stock"), r);
    }

    // Records the supplier's price for the part, dated ten days before the fixed clock's today;
    // when linkTo is given, a Partnos row also maps that supplier part number to the stock Part
    // ID.
    void addSource(const QString &supplier, const QString &partNo, const char *price, const QString &linkTo = {})
    {
        s->insert(QStringLiteral("Source"), store::Row{{QStringLiteral("Supplier #"), supplier},
                                                       {QStringLiteral("Part #"), partNo},
                                                       {QStringLiteral("Price"), money(price)},
                                                       {QStringLiteral("Date"), clock.today().addDays(-10)}});
        if (!linkTo.isEmpty())
            s->insert(QStringLiteral("Partnos"), store::Row{{QStringLiteral("Supplier #"), supplier},
                                                            {QStringLiteral("Part #"), partNo},
                                                            {QStringLiteral("Part ID"), linkTo}});
    }

    /// An order line; returns its Order #.
    int addLine(const QString &supplier, const QString &partNo, const QString &partId, int qty,
                const store::Row &extra = {})
    {
        store::Row r{{QStringLiteral("Supplier #"), supplier},
                     {QStringLiteral("Part #"), partNo},
                     {QStringLiteral("Part ID"), partId},
                     {QStringLiteral("Qty to Order"), qty}};
        // As in addPart, extra overrides or adds columns of the order line.
        for (int i = 0; i < extra.size(); ++i)
            r.set(extra.nameAt(i), extra.valueAt(i));
        s->insert(QStringLiteral("Orders"), r);
        // The number is read back from the store, relying on this ordering on Order # to pick the
        // row just inserted; the insert above ensures first() finds a row.
        return s->first(QStringLiteral("Orders"), {}, {{QStringLiteral("Order #"), true}})->integer(QStringLiteral("Order #"));
    }

    std::optional<store::Row> order(int orderNo)
    {
        // Looks the order line up by its Order # key; no matching row gives an empty optional.
        return s->findKey(QStringLiteral("Orders"), {orderNo});
    }

    /// An open invoice for a customer with a one-off ("s5") line for the part.
    void addInvoiceWithOneOff(qint64 invoice, const QString &customer, const QString &partId, const QString &partNo)
    {
        s->insert(QStringLiteral("Customer"), store::Row{{QStringLiteral("Customer ID"), 500 + invoice},
                                                         {QStringLiteral("Name"), customer}});
        s->insert(QStringLiteral("Invhead"), store::Row{{QStringLiteral("Invoice #"), invoice},
                                                        {QStringLiteral("Customer ID"), 500 + invoice},
                                                        {QStringLiteral("Location"), QStringLiteral("A")}});
        s->insert(QStringLiteral("InvLine"), store::Row{{QStringLiteral("Invoice #"), invoice},
                                                        {QStringLiteral("Line #"), 1.0},
                                                        {QStringLiteral("Quantity"), 1.0},
                                                        {QStringLiteral("Part ID"), partId},
                                                        {QStringLiteral("Stock #"), partNo},
                                                        {QStringLiteral("Type #"), QStringLiteral("s5")}});
    }
};

} // namespace lumora::test
