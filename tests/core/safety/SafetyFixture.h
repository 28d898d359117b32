// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "TestStore.h"

#include "base/Money.h"
#include "app/ReferenceData.h"
#include "store/Store.h"

#include <QFile>
#include <QSqlQuery>
#include <QTest>

namespace lumora::test {

/// A small store whose books add up: three issued invoices (numbers 1 to 3) of one line each,
/// one open document holding 3 of part P1, and P1's stock agreeing with its movement trail.
struct SoundBooks {
    TestStore ts;
    std::unique_ptr<store::Store> s;

    SoundBooks() : s(ts.open())
    {
        InitializeStore(*s);
        using store::Row;
        const auto S = [](const char *t) { return QString::fromUtf8(t); };
        for (int i = 1; i <= 3; ++i) {
            s->insert(S("Histhead"), Row{{S("Invoice #"), 900 + i},
                                         {S("Invoice No"), i},
                                         {S("Invoice Date"), QDate(2026, 3, i)},
                                         {S("Invoice Goods Total"), QVariant::fromValue(Money::fromString(S("8.00")))},
                                         {S("Invoice Vat Total"), QVariant::fromValue(Money::fromString(S("1.60")))}});
            s->insert(S("HistLine"), Row{{S("Invoice #"), 900 + i},
                                         {S("Line #"), 1.0},
                                         {S("Quantity"), 2.0},
                                         {S("Unit Price"), QVariant::fromValue(Money::fromString(S("4.00")))},
                                         {S("Vat Rate Applied"), 20.0},
                                         {S("Part ID"), S("P1")},
                                         {S("Type #"), S("s1")}});
        }
        s->update(S("Sequence"), Row{{S("InvoiceNo"), 4}}, {});
        s->insert(S("Stock"), Row{{S("Part ID"), S("P1")}, {S("Stock In Hand"), 5.0}, {S("Allocated"), 3.0}});
        s->insert(S("Invhead"), Row{{S("Invoice #"), 950}, {S("Location"), S("A")}});
        s->insert(S("InvLine"), Row{{S("Invoice #"), 950}, {S("Line #"), 1.0}, {S("Quantity"), 3.0},
                                    {S("Part ID"), S("P1")}, {S("Type #"), S("s1")}});
        s->insert(S("tracer"), Row{{S("PartID"), S("P1")}, {S("Movement"), 10.0}, {S("TtlStock"), 14.0}});
        s->insert(S("tracer"), Row{{S("PartID"), S("P1")}, {S("Movement"), -6.0}, {S("TtlStock"), 8.0}});
    }

    /// Overwrites one leaf page of a table in the middle of its rows with garbage, as a disk
    /// fault would; the store is closed for it and opened again. False when the engine cannot
    /// tell where the table's pages are (SQLite built without its page statistics).
    bool damageTable(const QString &table)
    {
        int pageSize = 0;
        qint64 page = -1;
        {
            QSqlQuery q = s->exec(QStringLiteral("PRAGMA page_size"));
            q.next();
            pageSize = q.value(0).toInt();
            try {
                QSqlQuery p = s->exec(QStringLiteral("SELECT pageno FROM dbstat WHERE name = ? AND pagetype = 'leaf' "
                                                     "ORDER BY path"),
                                      {table});
                QList<qint64> leaves;
                while (p.next())
                    leaves << p.value(0).toLongLong();
                if (leaves.size() < 3)
                    return false;
                page = leaves.at(leaves.size() / 2);
            } catch (const store::StoreError &) {
                return false;
            }
        }
        s.reset(); // the last connection checkpoints the journal into the file
        QFile file(ts.location().sqliteFile());
        if (!file.open(QIODevice::ReadWrite) || !file.seek((page - 1) * pageSize))
            return false;
        file.write(QByteArray(pageSize, char(0xA5)));
        file.close();
        s = ts.open();
        return true;
    }
};

} // namespace lumora::test
