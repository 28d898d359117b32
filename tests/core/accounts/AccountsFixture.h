// SPDX-License-Identifier: GPL-3.0-or-later
// One batch's worth of issued invoices, none batched yet: an account sale, a credit on account,
// a cash refund, a zero-value invoice, an internal transfer ("p9"), an EU sale without and with
// VAT and an export outside the EU; four customers (one with a comma and six address lines, one
// EU customer not charged VAT) and the cash customer.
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

// The text is parsed as Latin-1 into Money and wrapped in a QVariant, so the row fields get a
// Money value.
inline QVariant money(const char *text) { return QVariant::fromValue(Money::fromString(QString::fromLatin1(text))); }

// This is true only for the PostgreSQL backend when no server can be reached; other backends never
// skip.
inline bool skipWithoutServer()
{
    return TestStore::backendFromEnvironment() == TestStore::Backend::PostgreSQL && !TestStore::postgresAvailable();
}

// Members are built in declaration order, so the store, prompter and clock exist before ctx, which
// is declared last, binds to them.
struct AccountsFixture {
    TestStore ts;
    std::unique_ptr<store::Store> s;
    // Sunday 13 December 2026, 10:00
    platform::FixedClock clock{QDateTime(QDate(2026, 12, 13), QTime(10, 0))};
    ScriptedPrompter prompter;
    platform::MemoryRegistry registry;
    // log collects the lines sent with always false, and logAlways collects the lines sent with
    // always true.
    QStringList log;
    QStringList logAlways;
    history::HistoryContext ctx;

    // s must be opened with the schema before ctx is built, because ctx takes *s in its
    // constructor.
    AccountsFixture() : s(ts.openWithSchema()), ctx(*s, prompter, clock)
    {
        // The store is initialised before fill inserts any rows.
        InitializeStore(*s);
        ctx.log = [this](const QString &line, bool always) { (always ? logAlways : log) << line; };
        ctx.registry = &registry;
        // The reports folder sits under the test store's data directory and is created up front.
        ctx.reportsDirectory = ts.dataDirectory() + QStringLiteral("/Reports");
        QDir().mkpath(ctx.reportsDirectory);
        ctx.currencySymbol = QStringLiteral("£");
        ctx.dateFormat = QStringLiteral("dd/MM/yyyy");
        fill();
    }

    // This rewrites the System table's "Tax String" field with the given value.
    void setPackage(const QString &package)
    {
        s->update(QStringLiteral("System"), store::Row{{QStringLiteral("Tax String"), package}}, {});
    }

    // Phone numbers are built from the id; for example, id 100 gives "01935 1100" and "01935
    // 2100". Only customer 101 has a fax, and every customer gets terms "t0".
    void customer(int id, const QString &name, const QString &ref, const QString &address, bool chargeVat)
    {
        s->insert(QStringLiteral("Customer"),
                  store::Row{{QStringLiteral("Customer ID"), id},
                             {QStringLiteral("Name"), name},
                             {QStringLiteral("AccountRef"), ref},
                             {QStringLiteral("Contact 1"), QStringLiteral("Contact %1").arg(id)},
                             {QStringLiteral("Contact 2"), QStringLiteral("Deputy")},
                             {QStringLiteral("Telephone 1"), QStringLiteral("01935 1%1").arg(id)},
                             {QStringLiteral("Telephone 2"), QStringLiteral("01935 2%1").arg(id)},
                             {QStringLiteral("Fax"), id == 101 ? QStringLiteral("01935 999") : QString()},
                             {QStringLiteral("Invoice Address"), address},
                             {QStringLiteral("Charge Vat"), chargeVat},
                             {QStringLiteral("Terms #"), QStringLiteral("t0")}});
    }

    // key fills "Invoice #", while number fills the separate "Invoice No". The money fields are
    // given as text and parsed by money().
    struct Head {
        int key;
        int number;
        QDate date;
        int customerId;
        QString name;
        QString reference;
        const char *goods;
        const char *vat;
        const char *cost;
        QString payment;
        QString saleType;
        QString location;
    };
    // The batch defaults to a null QVariant, so every invoice that fill adds starts unbatched.
    void header(const Head &h, QVariant batch = {})
    {
        s->insert(QStringLiteral("Histhead"),
                  store::Row{{QStringLiteral("Invoice #"), h.key},
                             {QStringLiteral("Invoice No"), h.number},
                             {QStringLiteral("Invoice Date"), h.date},
                             {QStringLiteral("Customer ID"), h.customerId},
                             {QStringLiteral("CustomerName"), h.name},
                             {QStringLiteral("Reference"), h.reference.isNull() ? QVariant() : QVariant(h.reference)},
                             {QStringLiteral("Invoice Goods Total"), money(h.goods)},
                             {QStringLiteral("Invoice Vat Total"), money(h.vat)},
                             {QStringLiteral("InvCost"), money(h.cost)},
                             {QStringLiteral("Payment Code"), h.payment},
                             {QStringLiteral("SaleType"), h.saleType},
                             {QStringLiteral("Location"), h.location},
                             {QStringLiteral("Account Batch"), batch}});
    }
    // The line number is a double, and the VAT rate is given separately from the VAT code.
    void line(int key, double lineNo, double qty, const char *price, const QString &type, const QString &vatCode,
              double rate, const QString &description)
    {
        s->insert(QStringLiteral("HistLine"), store::Row{{QStringLiteral("Invoice #"), key},
                                                         {QStringLiteral("Line #"), lineNo},
                                                         {QStringLiteral("Quantity"), qty},
                                                         {QStringLiteral("Unit Price"), money(price)},
                                                         {QStringLiteral("Type #"), type},
                                                         {QStringLiteral("Vat Code"), vatCode},
                                                         {QStringLiteral("Vat Rate Applied"), rate},
                                                         {QStringLiteral("Description"), description}});
    }

    void fill()
    {
        // In the lines below, v1 is always paired with a rate of 20 and v0 with a rate of 0.
        const QString v1 = QStringLiteral("v1"), v0 = QStringLiteral("v0");
        customer(100, QStringLiteral("ALAN SMITH"), QStringLiteral("SMI001"),
                 QStringLiteral("1 High Street\r\nYeovil\r\n\r\nBA20 1AA"), true);
        customer(101, QStringLiteral("JONES, BETTY"), QStringLiteral("JON002"),
                 QStringLiteral("The Mill\r\nMill Lane\r\nSherborne\r\nDorset\r\nDT9 3AA\r\nUK"), true);
        customer(102, QStringLiteral("HANS \"EU\" MULLER"), QStringLiteral("MUL001"),
                 QStringLiteral("Hauptstrasse 1\r\nKoeln"), false);
        // This address uses a bare \n, while the other customers use \r\n.
        customer(103, QStringLiteral("ACME EXPORTS"), QStringLiteral("ACM001"), QStringLiteral("PO Box 9\nDubai"), false);
        // The invoices are spread from d to d plus 3 days.
        const QDate d(2026, 12, 10);
        // An account sale: a part, labour at a price of four places and a text line.
        header({2001, 601, d, 100, QStringLiteral("ALAN SMITH"), QStringLiteral("AB12CDE"), "100.00", "20.00", "60.00",
                QStringLiteral("p0"), QStringLiteral("i0"), QStringLiteral("A")});
        // The goods total is 2 × 25.00 + 1.5 × 33.3333 = 99.99995, which the header gives as
        // 100.00; VAT is 20 % of that, 20.00.
        line(2001, 1, 2, "25.00", QStringLiteral("s1"), v1, 20, QStringLiteral("BRAKE PADS"));
        line(2001, 2, 1.5, "33.3333", QStringLiteral("s2"), v1, 20, QStringLiteral("LABOUR"));
        // The text line has zero quantity, a zero price and a null VAT code.
        line(2001, 3, 0, "0", QStringLiteral("s8"), QString(), 0, QStringLiteral("CHECKED BRAKES, OK"));
        // A credit on account.
        header({2002, 602, d, 100, QStringLiteral("ALAN SMITH"), QString(), "-10.00", "-2.00", "-6.00", QStringLiteral("p0"),
                QStringLiteral("i0"), QStringLiteral("W")});
        // The credit has a negative quantity: -1 × 10.00 gives goods of -10.00 and VAT of -2.00.
        line(2002, 1, -1, "10.00", QStringLiteral("s1"), v1, 20, QStringLiteral("RETURNED FILTER"));
        // A cash refund to the cash customer.
        header({2003, 603, d.addDays(1), 1, QStringLiteral("#CASH SALE#"), QString(), "-5.50", "-1.10", "-3.00",
                QStringLiteral("p1"), QStringLiteral("i0"), QStringLiteral("A")});
        // Customer ID 1 is the cash customer: -1 × 5.50 gives -5.50, with -1.10 VAT at 20 %.
        line(2003, 1, -1, "5.50", QStringLiteral("s0"), v1, 20, QStringLiteral("WIPER"));
        // A zero-value invoice paid by card.
        header({2004, 604, d.addDays(1), 101, QStringLiteral("JONES, BETTY"), QStringLiteral("XY99ZZZ"), "0.00", "0.00",
                "0.00", QStringLiteral("p3"), QStringLiteral("i0"), QStringLiteral("A")});
        // The line has a quantity of 1 at a price of 0, so the invoice totals are all zero.
        line(2004, 1, 1, "0", QStringLiteral("s0"), v1, 20, QStringLiteral("FREE CHECK"));
        // An internal transfer.
        header({2005, 605, d.addDays(1), 100, QStringLiteral("ALAN SMITH"), QString(), "12.50", "0.00", "12.50",
                QStringLiteral("p9"), QStringLiteral("i0"), QStringLiteral("W")});
        // The code is v0 at rate 0, so there is no VAT, and the cost equals the goods total of
        // 12.50.
        line(2005, 1, 1, "12.50", QStringLiteral("s1"), v0, 0, QStringLiteral("OIL"));
        // An EU sale without VAT, by BACS, and one with VAT, by cheque.
        header({2006, 606, d.addDays(2), 102, QStringLiteral("HANS \"EU\" MULLER"), QString(), "200.00", "0.00", "150.00",
                QStringLiteral("p6"), QStringLiteral("i1"), QStringLiteral("S")});
        // 4 × 50.00 = 200.00 with no VAT, for customer 102, who is not charged VAT.
        line(2006, 1, 4, "50.00", QStringLiteral("s1"), v0, 0, QStringLiteral("ALLOY WHEEL"));
        header({2007, 607, d.addDays(2), 102, QStringLiteral("HANS \"EU\" MULLER"), QStringLiteral("K-AB 123"), "40.00",
                "8.00", "20.00", QStringLiteral("p2"), QStringLiteral("i1"), QStringLiteral("A")});
        // Customer 102 is billed again, this time with VAT: 20 % of 40.00 is 8.00.
        line(2007, 1, 1, "40.00", QStringLiteral("s1"), v1, 20, QStringLiteral("MIRROR"));
        // An export outside the EU, by PayPal.
        header({2008, 608, d.addDays(3), 103, QStringLiteral("ACME EXPORTS"), QStringLiteral("EXP 1"), "75.25", "0.00",
                "50.00", QStringLiteral("p5"), QStringLiteral("i2"), QStringLiteral("A")});
        // 7 × 10.75 = 75.25 with no VAT; the description holds double quotes, like customer 102's
        // name.
        line(2008, 1, 7, "10.75", QStringLiteral("s5"), v0, 0, QStringLiteral("BULB \"H7\""));
    }

    int batchOf(int key)
    {
        // The invoice header is looked up by its "Invoice #" key.
        const auto row = s->findKey(QStringLiteral("Histhead"), {key});
        // If no header has that key, the result is -1.
        return row ? row->integer(QStringLiteral("Account Batch")) : -1;
    }
};

} // namespace lumora::test
