// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TestStore.h"

#include "base/Money.h"
#include "store/Store.h"

#include <QTest>

namespace lumora::test {

// Parses the Latin-1 literal with Money::fromString and wraps the result in a QVariant so it can
// sit directly in a Row; callers pass amounts such as "8.00" or "50.004".
inline QVariant money(const char *text)
{
    return QVariant::fromValue(Money::fromString(QString::fromLatin1(text)));
}

/// A fresh store with helpers that write the rows the reports read.
struct ReportsFixture {
    // Declared before s, so the test database exists when s is initialised from it and outlives s,
    // since members are destroyed in reverse order.
    TestStore db;
    // The store every helper writes through; tests also call it directly for inserts and counts
    // the helpers do not cover.
    std::unique_ptr<store::Store> s = db.openWithSchema();

    /// A stock record: part number, stock in hand, cost, retail, bin; the rest by the row.
    void part(const QString &id, const QString &partNo, double inHand, const char *cost, const char *retail,
              const QString &bin = {}, store::Row more = {})
    {
        // The defaults make Trade Price equal to retail, BasePrice equal to cost and Minimum Stock
        // zero, so a part only differs on a price check when a test sets it through more.
        store::Row r{{QStringLiteral("Part ID"), id},
                     {QStringLiteral("Stock #"), partNo},
                     {QStringLiteral("Description"), QString(QStringLiteral("Part ") + partNo)},
                     {QStringLiteral("Type #"), QStringLiteral("s1")},
                     {QStringLiteral("Stock In Hand"), inHand},
                     {QStringLiteral("Minimum Stock"), QVariant(0)},
                     {QStringLiteral("Cost Price"), money(cost)},
                     {QStringLiteral("Retail Price"), money(retail)},
                     {QStringLiteral("Trade Price"), money(retail)},
                     {QStringLiteral("BasePrice"), money(cost)}};
        // A null bin leaves Bin unset, while an empty but non-null string such as u""_s stores an
        // empty bin; the review stock uses both forms to tell two no-location cases apart.
        if (!bin.isNull())
            r.set(QStringLiteral("Bin"), bin);
        // The extra fields are applied after the defaults, so a name already present, such as
        // BasePrice or Cost Price, takes the value from more; the base-versus-cost tests depend on
        // this to unset or change a price.
        for (int i = 0; i < more.size(); ++i)
            r.set(more.nameAt(i), more.valueAt(i));
        s->insert(QStringLiteral("Stock"), r);
    }

    /// The main agent's list row (the RRP) of a part number.
    void rrp(const QString &partNo, const char *price, const QString &discount = {})
    {
        // Every list row goes under the supplier "MAIN"; an empty discount code means the row
        // names no entry in the Discount table.
        s->insert(QStringLiteral("Source"), {{QStringLiteral("Supplier #"), QStringLiteral("MAIN")},
                                             {QStringLiteral("Part #"), partNo},
                                             {QStringLiteral("Price"), money(price)},
                                             {QStringLiteral("Discount #"), discount}});
    }

    /// A movement of the trail.
    void movement(const QString &partId, const QString &type, const char *value)
    {
        // Every movement gets the same fixed time of 10:00 on 5 January 2026, so the tests that
        // read the trail count movements by part and type, never by date.
        s->insert(QStringLiteral("tracer"), {{QStringLiteral("Date"), QDateTime(QDate(2026, 1, 5), QTime(10, 0))},
                                             {QStringLiteral("PartID"), partId},
                                             {QStringLiteral("Type"), type},
                                             {QStringLiteral("Transval"), money(value)}});
    }

    void customer(int id, const QString &terms)
    {
        // The name "C<id>" matches the CustomerName that invoice() writes for the same id.
        s->insert(QStringLiteral("Customer"), {{QStringLiteral("Customer ID"), id},
                                               {QStringLiteral("Terms #"), terms},
                                               {QStringLiteral("Name"), QStringLiteral("C%1").arg(id)}});
    }

    /// An issued invoice with one line of a part number.
    void invoice(int number, QDate date, int customerId, const char *goods, const char *cost, const QString &partNo = {},
                 const QString &payment = QStringLiteral("p1"), const QString &saleType = QStringLiteral("i0"))
    {
        // The number goes into both "Invoice #" and "Invoice No", and the name is built the same
        // way customer() builds it, so header and customer agree without a lookup.
        s->insert(QStringLiteral("Histhead"), {{QStringLiteral("Invoice #"), number},
                                               {QStringLiteral("Invoice No"), number},
                                               {QStringLiteral("Invoice Date"), date},
                                               {QStringLiteral("Customer ID"), customerId},
                                               {QStringLiteral("CustomerName"), QStringLiteral("C%1").arg(customerId)},
                                               {QStringLiteral("Invoice Goods Total"), money(goods)},
                                               {QStringLiteral("InvCost"), money(cost)},
                                               {QStringLiteral("Payment Code"), payment},
                                               {QStringLiteral("SaleType"), saleType}});
        // One line per invoice with quantity 1 and line number 1; with the default empty partNo
        // the line names no stock part.
        s->insert(QStringLiteral("HistLine"), {{QStringLiteral("Invoice #"), number},
                                               {QStringLiteral("Line #"), 1},
                                               {QStringLiteral("Quantity"), 1},
                                               {QStringLiteral("Stock #"), partNo},
                                               {QStringLiteral("Type #"), QStringLiteral("s1")}});
    }
};

} // namespace lumora::test
