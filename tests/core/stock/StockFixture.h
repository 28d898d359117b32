// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh store with the reference rows, a fixed clock, a scripted prompter and a recorded
// activity log, plus helpers that lay down stock records, sources and orders.
#pragma once

#include "ScriptedPrompter.h"
#include "TestStore.h"

#include "base/Money.h"
#include "app/ReferenceData.h"
#include "platform/Clock.h"
#include "stock/StockContext.h"
#include "store/Store.h"

#include <QDir>
#include <QTest>

namespace lumora::test {

// Wraps a Money parsed from Latin-1 text in a QVariant, so that prices can go straight into Row
// fields.
inline QVariant money(const char *text)
{
    return QVariant::fromValue(Money::fromString(QString::fromLatin1(text)));
}

/// Money read back from a row as two-place text ("" when empty).
inline QString moneyText(const store::Row &row, const QString &field)
{
    // Gives "" when the field is null, so tests can tell an empty price from "0.00".
    return row.isNull(field) ? QString() : row.value(field).value<Money>().toString(2);
}

inline bool skipWithoutServer()
{
    // True only when the environment selects PostgreSQL and no server can be reached. SQLite runs
    // never skip.
    return TestStore::backendFromEnvironment() == TestStore::Backend::PostgreSQL && !TestStore::postgresAvailable();
}

// Members are initialised in declaration order. `s` must come before `ctx`, which takes `*s`, and
// `clock` before `waiter`. Moving members around would hand `ctx` an unset store.
struct StockFixture {
    TestStore ts;
    std::unique_ptr<store::Store> s;
    // Fixing the time at 4 March 2026 09:30 makes dates that depend on it predictable. For
    // example, `addSource`'s default date is ten days earlier, 22 February 2026.
    platform::FixedClock clock{QDateTime(QDate(2026, 3, 4), QTime(9, 30))};
    platform::ClockWaiter waiter{clock};
    ScriptedPrompter prompter;
    QStringList log;
    bool passwordOk = true;
    int passwordAsked = 0;
    stock::StockContext ctx;

    // The context's log callback appends each line to `log` and ignores the flag. Its password
    // callback counts each call in `passwordAsked` and returns `passwordOk`, so a test can set
    // `passwordOk` false to refuse.
    StockFixture()
        : s(ts.openWithSchema()),
          ctx{*s, prompter, clock, waiter, nullptr,
              [this](const QString &line, bool) { log << line; },
              [this] {
                  ++passwordAsked;
                  return passwordOk;
              },
              QStringLiteral("bay1"), true, ts.dataDirectory() + QStringLiteral("/NetReport")}
    {
        InitializeStore(*s);
        // The net report directory is created under the test data directory before any test uses
        // the context.
        QDir().mkpath(ctx.netReportDirectory);
    }

    /// A stocked part with sensible prices; `extra` overrides any field.
    void addPart(const QString &partId, const QString &stockNo, const store::Row &extra = {})
    {
        // Default fields for a stocked part, with no stock in hand and prices 40, 30 and 20 for
        // retail, trade and cost.
        store::Row r{{QStringLiteral("Part ID"), partId},
                     {QStringLiteral("Supplier #"), QStringLiteral("ACME")},
                     {QStringLiteral("Stock #"), stockNo},
                     {QStringLiteral("Description"), QStringLiteral("BRAKE PAD SET")},
                     {QStringLiteral("Type #"), QStringLiteral("s1")},
                     {QStringLiteral("Stock In Hand"), 0.0},
                     {QStringLiteral("Minimum Stock"), 0},
                     {QStringLiteral("Buy in lots of"), 1},
                     {QStringLiteral("Retail Price"), money("40")},
                     {QStringLiteral("Trade Price"), money("30")},
                     {QStringLiteral("Cost Price"), money("20")},
                     {QStringLiteral("Vat Code"), QStringLiteral("v1")},
                     {QStringLiteral("Bin"), QStringLiteral("A12")},
                     {QStringLiteral("BasePrice"), money("22")},
                     {QStringLiteral("Lock"), false},
                     {QStringLiteral("SellQty"), 1},
                     {QStringLiteral("Allocated"), 0.0}};
        // Fields from `extra` are applied after the defaults, replacing any of them or adding new
        // ones.
        for (int i = 0; i < extra.size(); ++i)
            r.set(extra.nameAt(i), extra.valueAt(i));
        s->insert(QStringLiteral("Stock"), r);
    }

    /// A Source row and (unless `linkTo` is empty) its Partnos row.
    void addSource(const QString &supplier, const QString &partNo, const char *price, const QString &linkTo,
                   int uoi = 0, QDate date = {}, const QString &discount = {})
    {
        // A null `price` leaves Price empty. An invalid `date` falls back to ten days before the
        // clock's today.
        store::Row r{{QStringLiteral("Supplier #"), supplier},
                     {QStringLiteral("Part #"), partNo},
                     {QStringLiteral("Price"), price ? money(price) : QVariant()},
                     {QStringLiteral("Date"), date.isValid() ? date : clock.today().addDays(-10)},
                     {QStringLiteral("Re-order Quantity"), uoi}};
        // "Discount #" is set only when a discount is given.
        if (!discount.isEmpty())
            r.set(QStringLiteral("Discount #"), discount);
        s->insert(QStringLiteral("Source"), r);
        // The Partnos row ties the supplier's part number to the stock part `linkTo`.
        if (!linkTo.isEmpty())
            s->insert(QStringLiteral("Partnos"), store::Row{{QStringLiteral("Supplier #"), supplier},
                                                            {QStringLiteral("Part #"), partNo},
                                                            {QStringLiteral("Part ID"), linkTo}});
    }

    store::Row stockRow(const QString &partId)
    {
        const auto r = s->findKey(QStringLiteral("Stock"), {partId});
        // An empty Row stands for a part that is not in Stock.
        return r ? *r : store::Row();
    }

    std::vector<store::Row> movements(const QString &partId)
    {
        // Returns the tracer rows for the part, sorted on TracerNo.
        return s->select(QStringLiteral("tracer"), {{QStringLiteral("PartID"), QStringLiteral("="), partId}},
                         {{QStringLiteral("TracerNo"), false}});
    }

    QString reasonOf(const store::Row &tracer)
    {
        // The Reason row is keyed by the tracer's TracerNo. This gives "" when that tracer has no
        // reason.
        const auto r = s->findKey(QStringLiteral("Reason"), {tracer.value(QStringLiteral("TracerNo"))});
        return r ? r->text(QStringLiteral("Reason")) : QString();
    }
};

} // namespace lumora::test
