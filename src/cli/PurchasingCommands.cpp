// SPDX-License-Identifier: GPL-3.0-or-later
// Purchasing commands: the order manager's lines and the placing of a supplier's order, and the
// suppliers.
#include "PurchasingCommands.h"

#include "AdminLog.h"

#include "app/ActivityLog.h"
#include "base/Money.h"
#include "platform/SystemInfo.h"
#include "purchasing/OrderManager.h"
#include "purchasing/PurchasingContext.h"
#include "purchasing/Suppliers.h"
#include "store/Sessions.h"

#include <QDir>
#include <QJsonArray>

#include <unistd.h>

namespace lumora::cli {

namespace {

using purchasing::OrderLine;
using purchasing::OrderManager;
using store::Row;

QJsonValue jsonText(const QString &s)
{
    return s.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(s);
}

QJsonValue jsonDate(const QDate &d)
{
    return d.isValid() ? QJsonValue(d.toString(Qt::ISODate)) : QJsonValue(QJsonValue::Null);
}

QJsonObject lineJson(const OrderLine &l)
{
    QJsonObject o;
    o.insert(QStringLiteral("orderNo"), l.orderNo);
    o.insert(QStringLiteral("supplier"), l.supplier);
    o.insert(QStringLiteral("partNo"), l.partNo);
    o.insert(QStringLiteral("partId"), l.partId);
    o.insert(QStringLiteral("qty"), l.qty);
    o.insert(QStringLiteral("placed"), l.placed());
    o.insert(QStringLiteral("dateOrdered"), jsonDate(l.dateOrdered));
    o.insert(QStringLiteral("due"), jsonDate(l.due));
    o.insert(QStringLiteral("oneOff"), l.oneOff ? QJsonValue(*l.oneOff) : QJsonValue(QJsonValue::Null));
    // The invoice number is widened to qint64 before it goes into JSON.
    o.insert(QStringLiteral("invoice"), l.invoice ? QJsonValue(qint64(*l.invoice)) : QJsonValue(QJsonValue::Null));
    o.insert(QStringLiteral("orderNum"), qint64(l.orderNum));
    o.insert(QStringLiteral("partPrice"), l.partPrice ? QJsonValue(l.partPrice->toString(2)) : QJsonValue(QJsonValue::Null));
    o.insert(QStringLiteral("lineTotal"), l.lineTotal.toString(2));
    o.insert(QStringLiteral("description"), l.description);
    // The customer key appears only on lines tied to an invoice, and it is null when invoiceExists
    // is false. A reader can therefore tell a line with no invoice (no key) from a line whose
    // invoice has gone (null).
    if (l.invoice)
        o.insert(QStringLiteral("customer"), l.invoiceExists ? QJsonValue(l.customer) : QJsonValue(QJsonValue::Null));
    return o;
}

/// Everything a purchasing command works with, kept alive for the command's run.
struct PurchasingRun {
    // The admin context whose store, clock, waiter and services all the other members are built
    // from.
    AdminContext &c;
    // The session is registered under this computer's name, the network user, this process id and
    // the clock's current time.
    store::Sessions sessions;
    ActivityLog activityLog;
    // Each entry logged through ctx during the run, in the order written.
    QJsonArray logged;
    // The context is declared last and is built from admin.services(). The constructor body then
    // points it at sessions and at a lambda that captures this, so a PurchasingRun must stay where
    // it was built and must not be copied or moved.
    purchasing::PurchasingContext ctx;

    explicit PurchasingRun(AdminContext &admin)
        : c(admin),
          sessions(*admin.store,
                   {platform::ComputerName(), platform::NetUserName(), qint64(::getpid()), admin.clock->now()},
                   *admin.clock),
          activityLog(AdminLogConfig(admin), *admin.clock, *admin.waiter,
                      [store = admin.store] {
                          // The activity log writes only when a System row exists and its "Log
                          // File" field is true. With no System row, nothing is written.
                          const auto system = store->first(QStringLiteral("System"));
                          return system && system->logical(QStringLiteral("Log File"));
                      }),
          ctx(admin.services())
    {
        ctx.sessions = &sessions;
        // Each entry is written to the activity log and also appended to logged. The bool argument
        // is ignored.
        ctx.log = [this](const QString &entry, bool) {
            activityLog.write(entry);
            logged.append(entry);
        };
    }

};

QString supplierOption(AdminContext &c)
{
    // Codes are trimmed and upper-cased, so " abc " and "ABC" name the same supplier.
    return c.option(QStringLiteral("supplier")).trimmed().toUpper();
}

// Lists order lines as text and as JSON. With --supplier, only that supplier's lines are listed.
// Otherwise every supplier number found on Orders rows is listed, with repeats removed (the first
// occurrence keeps its place).
int cmdOrdersList(AdminContext &c)
{
    PurchasingRun run(c);
    OrderManager m(run.ctx);
    const bool unplacedOnly = c.isSet(QStringLiteral("unplaced"));
    QStringList suppliers;
    if (c.isSet(QStringLiteral("supplier"))) {
        suppliers << supplierOption(c);
    } else {
        for (const Row &r : c.store->select(QStringLiteral("Orders"), {}, {{QStringLiteral("Supplier #")}}))
            suppliers << r.text(QStringLiteral("Supplier #"));
        suppliers.removeDuplicates();
    }
    QJsonArray lines;
    for (const QString &s : suppliers) {
        for (const OrderLine &l : m.lines(s)) {
            // With --unplaced, lines that are already placed are skipped.
            if (unplacedOnly && l.placed())
                continue;
            lines.append(lineJson(l));
            // The order number is right-aligned in 6 columns. Supplier and part number are
            // left-aligned and padded to 6 and 16 columns, because a negative width in arg pads on
            // the right.
            c.out->line(QStringLiteral("%1 %2 %3 x%4 %5")
                            .arg(l.orderNo, 6)
                            .arg(l.supplier, -6)
                            .arg(l.partNo, -16)
                            .arg(l.qty)
                            .arg(l.placed() ? QStringLiteral("ordered ") + l.dateOrdered.toString(Qt::ISODate)
                                            : QStringLiteral("not ordered")));
        }
    }
    c.out->object.insert(QStringLiteral("lines"), lines);
    return c.out->finish(Ok);
}

int cmdOrdersMark(AdminContext &c)
{
    // Exactly "orders mark-ordered" is accepted, with a --supplier that is not blank once trimmed.
    // Further arguments, or "--supplier ' '", give the usage message.
    if (!c.isSet(QStringLiteral("supplier")) || supplierOption(c).isEmpty() || c.args.size() != 2)
        return c.out->finish(Usage, QStringLiteral("usage: orders mark-ordered --supplier CODE"));
    const QString code = supplierOption(c);
    // An unknown code fails before any PurchasingRun is built.
    if (!c.store->findKey(QStringLiteral("Supplier"), {code}))
        return c.out->finish(Failed, QStringLiteral("no supplier \"%1\"").arg(code));
    PurchasingRun run(c);
    OrderManager m(run.ctx);
    const auto sheet = m.markSupplierOrdered(code);
    // A null sheet means the supplier had no line to place, which is reported as Refused rather
    // than Failed.
    if (!sheet)
        return c.out->finish(Refused, QStringLiteral("nothing to order from %1").arg(code));
    QJsonArray placed;
    // Each line is read back by its order number after marking, so the output shows the stored
    // state. A line that can no longer be found is left out, and the printed count can then be
    // smaller than the sheet's line count.
    for (const OrderLine &l : sheet->lines)
        if (const auto now = m.line(l.orderNo))
            placed.append(lineJson(*now));
    c.out->object.insert(QStringLiteral("supplier"), code);
    c.out->object.insert(QStringLiteral("orderNumber"), sheet->orderNumber);
    c.out->object.insert(QStringLiteral("lines"), placed);
    c.out->line(QStringLiteral("%1 lines of %2 placed with order number %3")
                    .arg(placed.size())
                    .arg(code)
                    .arg(sheet->orderNumber));
    return c.out->finish(Ok);
}

int cmdSupplier(AdminContext &c)
{
    // A missing second argument gives an empty sub, which falls through to the usage message.
    const QString sub = c.args.value(1);
    if (sub == QLatin1String("list") && c.args.size() == 2) {
        QJsonArray list;
        for (const auto &e : purchasing::SupplierList(*c.store)) {
            QJsonObject o;
            o.insert(QStringLiteral("code"), e.code);
            o.insert(QStringLiteral("name"), e.name);
            o.insert(QStringLiteral("supplierId"), e.supplierId);
            o.insert(QStringLiteral("update"), jsonDate(e.update));
            list.append(o);
            // The supplier id is right-aligned in 5 columns and the code is left-aligned in 6.
            c.out->line(QStringLiteral("%1 %2 %3").arg(e.supplierId, 5).arg(e.code, -6).arg(e.name));
        }
        c.out->object.insert(QStringLiteral("suppliers"), list);
        return c.out->finish(Ok);
    }
    if (sub == QLatin1String("show") && c.args.size() == 3) {
        // The code is normalised as in the orders commands, but the error message echoes the
        // argument exactly as typed.
        const auto r = c.store->findKey(QStringLiteral("Supplier"), {c.args.at(2).trimmed().toUpper()});
        if (!r)
            return c.out->finish(Failed, QStringLiteral("no supplier \"%1\"").arg(c.args.at(2)));
        QJsonObject o;
        // Every field of the supplier row is emitted, in row order, under its own field name.
        for (int i = 0; i < r->size(); ++i) {
            const QString name = r->nameAt(i);
            const QVariant v = r->valueAt(i);
            QJsonValue j;
            // The password field is matched case-insensitively and never printed. It shows as
            // eight asterisks when set, and as null when null or empty.
            if (name.compare(QLatin1String("LogInPass"), Qt::CaseInsensitive) == 0)
                j = r->isNull(name) || v.toString().isEmpty() ? QJsonValue(QJsonValue::Null)
                                                              : QJsonValue(QStringLiteral("********"));
            else if (!v.isValid() || v.isNull())
                j = QJsonValue::Null;
            else if (v.metaType().id() == QMetaType::QDate)
                j = v.toDate().toString(Qt::ISODate);
            else if (v.metaType().id() == QMetaType::Int || v.metaType().id() == QMetaType::LongLong)
                j = v.toLongLong();
            else
                j = jsonText(v.toString());
            o.insert(name, j);
            // A null value prints as "name: " with nothing after it.
            c.out->line(name + QStringLiteral(": ") + (j.isNull() ? QString() : j.toVariant().toString()));
        }
        c.out->object.insert(QStringLiteral("supplier"), o);
        return c.out->finish(Ok);
    }
    return c.out->finish(Usage, QStringLiteral("usage: supplier list|show CODE"));
}


} // namespace

int runPurchasingOrders(AdminContext &c)
{
    const QString sub = c.args.value(1);
    // "list" takes no further arguments. "mark-ordered" checks its own arguments in cmdOrdersMark.
    if (sub == QLatin1String("list") && c.args.size() == 2)
        return cmdOrdersList(c);
    if (sub == QLatin1String("mark-ordered"))
        return cmdOrdersMark(c);
    return c.out->finish(Usage, QStringLiteral("usage: orders list [--supplier CODE] [--unplaced] | orders mark-ordered --supplier CODE"));
}

QString purchasingOrdersUsage()
{
    return QStringLiteral("  orders list [--supplier CODE] [--unplaced]\n"
                          "                                     order lines, with their values (all, or one supplier's)\n"
                          "  orders mark-ordered --supplier CODE\n"
                          "                                     place every unordered line of the supplier under one order number");
}

// Registers the "supplier" command and the --supplier and --unplaced options. The orders
// subcommands are reached through runPurchasingOrders, not through this table.
void registerPurchasingCommands(CommandTable &table)
{
    table.add({QStringLiteral("supplier"),
               QStringLiteral("  supplier list                      suppliers from 100 in name order\n"
                              "  supplier show CODE                 one supplier (the ordering password masked)"),
               cmdSupplier});
    table.addOption({QStringLiteral("supplier"), QStringLiteral("A supplier by its code."), QStringLiteral("CODE")});
    table.addOption({QStringLiteral("unplaced"), QStringLiteral("Only lines not yet ordered.")});
}

} // namespace lumora::cli
