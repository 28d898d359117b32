// SPDX-License-Identifier: GPL-3.0-or-later
// A small issued-invoice history: two customers and the cash customer, five invoices (one paid
// by cheque, one batched, one internal transfer with no goods, one without a registration), their
// lines, two stock records and a scripted prompter, a recorded log and a memory registry.
#pragma once

#include "ScriptedPrompter.h"
#include "TestStore.h"

#include "base/Money.h"
#include "app/ReferenceData.h"
#include "history/HistoryContext.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "store/Store.h"

#include <QDir>
#include <QTest>

namespace lumora::test {

// Builds a Money from decimal text such as "5.50", wrapped in a QVariant for a Row field.
inline QVariant money(const char *text)
{
    return QVariant::fromValue(Money::fromString(QString::fromLatin1(text)));
}

// True only when PostgreSQL is the chosen backend and no server answers; other backends never
// skip.
inline bool skipWithoutServer()
{
    return TestStore::backendFromEnvironment() == TestStore::Backend::PostgreSQL && !TestStore::postgresAvailable();
}

// Builds the history store and a HistoryContext whose callbacks record into the fields below, so
// tests can check what the code logged, asked and showed.
struct HistoryFixture {
    TestStore ts;
    // Members are built in declaration order, so s, prompter and clock exist before ctx takes them
    // in the constructor.
    std::unique_ptr<store::Store> s;
    // Friday 6 March 2026, 9:30
    platform::FixedClock clock{QDateTime(QDate(2026, 3, 6), QTime(9, 30))};
    ScriptedPrompter prompter;
    platform::MemoryRegistry registry;
    QStringList log;
    QStringList viewed;
    // Answer given to every password prompt; passwordAsked counts the prompts.
    bool passwordOk = true;
    int passwordAsked = 0;
    history::HistoryContext ctx;

    HistoryFixture() : s(ts.openWithSchema()), ctx(*s, prompter, clock)
    {
        InitializeStore(*s);
        // Only the entries written whatever the log switch says.
        ctx.log = [this](const QString &line, bool always) {
            if (always)
                log << line;
        };
        ctx.askPassword = [this] {
            ++passwordAsked;
            return passwordOk;
        };
        // Paths the code asks to show are recorded instead of opened.
        ctx.view = [this](const QString &path) { viewed << path; };
        ctx.registry = &registry;
        // Reports go under the test store's data directory, created here so writers find it.
        ctx.reportsDirectory = ts.dataDirectory() + QStringLiteral("/Reports");
        QDir().mkpath(ctx.reportsDirectory);
        ctx.currencySymbol = QStringLiteral("£");
        ctx.dateFormat = QStringLiteral("dd/MM/yyyy");
        fill();
    }

    // Telephone and mobile embed the ID: ID 100 gives 01935 1100 and 07700 9100.
    void customer(int id, const QString &name, const QString &ref, const QString &address)
    {
        s->insert(QStringLiteral("Customer"),
                  store::Row{{QStringLiteral("Customer ID"), id},
                             {QStringLiteral("Name"), name},
                             {QStringLiteral("Ref"), ref},
                             {QStringLiteral("Telephone 1"), QStringLiteral("01935 1%1").arg(id)},
                             {QStringLiteral("Mobile"), QStringLiteral("07700 9%1").arg(id)},
                             {QStringLiteral("Invoice Address"), address},
                             {QStringLiteral("Terms #"), QStringLiteral("t0")}});
    }

    // goods, vat and cost are decimal text for money(); a null name or reference is stored as a
    // null field, a non-null empty one as an empty string.
    struct Head {
        int key;
        int number;
        QDate date;
        int customerId;
        QString name;
        QString reference;
        QVariant mileage;
        const char *goods;
        const char *vat;
        QString payment;
        QVariant batch;
        const char *cost;
    };
    // Every header gets SaleType i0, Location A and the address "somewhere"; the table argument
    // lets the same row go to another header table.
    void header(const Head &h, const QString &table = QStringLiteral("Histhead"))
    {
        s->insert(table, store::Row{{QStringLiteral("Invoice #"), h.key},
                                    {QStringLiteral("Invoice No"), h.number},
                                    {QStringLiteral("Invoice Date"), h.date},
                                    {QStringLiteral("Customer ID"), h.customerId},
                                    {QStringLiteral("CustomerName"), h.name.isNull() ? QVariant() : QVariant(h.name)},
                                    {QStringLiteral("Reference"), h.reference.isNull() ? QVariant() : QVariant(h.reference)},
                                    {QStringLiteral("Mileage"), h.mileage},
                                    {QStringLiteral("Invoice Goods Total"), money(h.goods)},
                                    {QStringLiteral("Invoice Vat Total"), money(h.vat)},
                                    {QStringLiteral("Payment Code"), h.payment},
                                    {QStringLiteral("Account Batch"), h.batch},
                                    {QStringLiteral("SaleType"), QStringLiteral("i0")},
                                    {QStringLiteral("InvCost"), money(h.cost)},
                                    {QStringLiteral("Location"), QStringLiteral("A")},
                                    {QStringLiteral("Invoice Address"), QStringLiteral("somewhere")}});
    }
    // Every line has VAT rate 20; staff defaults to a null field.
    void line(int key, double lineNo, double qty, const QString &stockNo, const QString &partId, const char *price,
              const QString &type, const QString &description, QVariant staff = {},
              const QString &table = QStringLiteral("HistLine"))
    {
        s->insert(table, store::Row{{QStringLiteral("Invoice #"), key},
                                    {QStringLiteral("Line #"), lineNo},
                                    {QStringLiteral("Quantity"), qty},
                                    {QStringLiteral("Stock #"), stockNo},
                                    {QStringLiteral("Part ID"), partId},
                                    {QStringLiteral("Unit Price"), money(price)},
                                    {QStringLiteral("Type #"), type},
                                    {QStringLiteral("Description"), description},
                                    {QStringLiteral("Staff #"), staff},
                                    {QStringLiteral("Vat Rate Applied"), 20.0}});
    }
    // Stock records are all of type s1.
    void stock(const QString &partId, const QString &stockNo, const QString &description, const char *cost,
               const char *retail)
    {
        s->insert(QStringLiteral("Stock"), store::Row{{QStringLiteral("Part ID"), partId},
                                                      {QStringLiteral("Stock #"), stockNo},
                                                      {QStringLiteral("Description"), description},
                                                      {QStringLiteral("Cost Price"), money(cost)},
                                                      {QStringLiteral("Retail Price"), money(retail)},
                                                      {QStringLiteral("Type #"), QStringLiteral("s1")}});
    }

    // Header totals agree with their lines at 20%: invoice 1001 has 1 × 5.50 plus 2.5 × 37.80,
    // that is 5.50 + 94.50 = 100.00 goods and 20.00 VAT, and 1004 has 4 × 5.00 plus a 0.00 line,
    // 20.00 goods and 4.00 VAT.
    void fill()
    {
        customer(100, QStringLiteral("ALAN SMITH"), QStringLiteral("SMI001"),
                 QStringLiteral("1 High Street\r\nYeovil\r\n\r\nBA20 1AA"));
        customer(101, QStringLiteral("BETTY JONES"), QStringLiteral("JON002"), QStringLiteral("The Mill, Sherborne"));
        s->insert(QStringLiteral("Staff"), store::Row{{QStringLiteral("Staff #"), 7}, {QStringLiteral("Name"), QStringLiteral("DAVE")}});
        stock(QStringLiteral("LUM000001"), QStringLiteral("FILTER-1"), QStringLiteral("OIL FILTER"), "3.00", "6.00");
        stock(QStringLiteral("LUM000002"), QStringLiteral("PAD-9"), QStringLiteral("BRAKE PADS"), "30.00", "55.00");
        // Invoice 1000 is for customer 1, with no reference, no mileage and no batch.
        header({1000, 501, QDate(2026, 3, 2), 1, QStringLiteral("#CASH SALE#"), QString(), {}, "10.00", "2.00",
                QStringLiteral("p1"), {}, "6.00"});
        header({1001, 502, QDate(2026, 3, 3), 100, QStringLiteral("ALAN SMITH"), QStringLiteral("AB12CDE"), 45000,
                "100.00", "20.00", QStringLiteral("p2"), {}, "60.00"});
        header({1002, 503, QDate(2026, 3, 3), 101, QStringLiteral("BETTY JONES"), QStringLiteral("XY99ZZZ"), 12000,
                "50.00", "10.00", QStringLiteral("p2"), 3, "30.00"});
        // Invoice 1003 has zero totals and is given no lines below.
        header({1003, 504, QDate(2026, 3, 4), 100, QStringLiteral("ALAN SMITH"), QStringLiteral("AB12CDE"), 45500,
                "0.00", "0.00", QStringLiteral("p9"), {}, "0.00"});
        // Invoice 1004 has no reference and batch 4; 1002 above has batch 3.
        header({1004, 505, QDate(2026, 3, 5), 101, QStringLiteral("BETTY JONES"), QString(), {}, "20.00", "4.00",
                QStringLiteral("p0"), 4, "12.00"});
        line(1000, 1, 2, QStringLiteral("FILTER-1"), QStringLiteral("LUM000001"), "5.00", QStringLiteral("s1"),
             QStringLiteral("OIL FILTER"));
        line(1001, 1, 1, QStringLiteral("FILTER-1"), QStringLiteral("LUM000001"), "5.50", QStringLiteral("s1"),
             QStringLiteral("OIL FILTER"));
        // A labour line with no Part ID, naming staff 7, the one Staff row inserted above.
        line(1001, 2, 2.5, QStringLiteral("LAB"), QString(), "37.80", QStringLiteral("s2"), QStringLiteral("SERVICE"), 7);
        line(1002, 1, 1, QStringLiteral("PAD-9"), QStringLiteral("LUM000002"), "50.00", QStringLiteral("s1"),
             QStringLiteral("BRAKE PADS"));
        line(1004, 1, 4, QStringLiteral("FILTER-1"), QStringLiteral("LUM000001"), "5.00", QStringLiteral("s1"),
             QStringLiteral("OIL FILTER"));
        // A type s0 line with no Part ID and a zero price.
        line(1004, 2, 1, QStringLiteral("WIPER"), QString(), "0.00", QStringLiteral("s0"), QStringLiteral("WIPER BLADE"));
    }

    // The findKey result is dereferenced without a check, so the key must exist in the table.
    store::Row head(int key, const QString &table = QStringLiteral("Histhead")) { return *s->findKey(table, {key}); }
};

} // namespace lumora::test
