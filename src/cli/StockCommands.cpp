// SPDX-License-Identifier: GPL-3.0-or-later
// Commands on parts and stock: show a stock record, adjust stock in hand, recalculate orders.
#include "AdminContext.h"

#include "base/StrictNumber.h"
#include "PurchasingCommands.h"

#include "platform/Registry.h"
#include "platform/SystemInfo.h"
#include "stock/OrderCalculation.h"
#include "stock/PartRules.h"
#include "stock/PartSearch.h"
#include "stock/StockRecordEditor.h"
#include "store/Sessions.h"

#include <QDir>
#include <QJsonArray>

#include <algorithm>

#include <unistd.h>

namespace lumora::cli {

namespace {

using store::Row;
using store::Store;

// Converts one QVariant into a JSON value. Invalid and null variants both become JSON null. Bool,
// Int and LongLong keep their JSON type, with both integer kinds widened to long long. Dates and
// date-times become ISO 8601 text, and any other type falls back to QVariant::toString.
QJsonValue jsonValue(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QJsonValue::Null;
    // Money is tested before the switch because its type id belongs to a registered custom type,
    // not one of the fixed QMetaType cases. Money is written as text with two decimals, so for
    // example 12.5 comes out as "12.50".
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>().toString(2);
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
        return v.toLongLong();
    case QMetaType::Double:
        return v.toDouble();
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(Qt::ISODate);
    default:
        return v.toString();
    }
}

// Builds one JSON key per column, using the row's own column names and order. If two columns share
// a name, QJsonObject::insert keeps the value of the later column.
QJsonObject jsonRow(const Row &r)
{
    QJsonObject o;
    for (int i = 0; i < r.size(); ++i)
        o.insert(r.nameAt(i), jsonValue(r.valueAt(i)));
    return o;
}

// Writes an absent amount as JSON null and a present one as two-decimal text, the same form
// jsonValue gives Money.
QJsonValue jsonMoney(const std::optional<Money> &m)
{
    return m ? QJsonValue(m->toString(2)) : QJsonValue(QJsonValue::Null);
}

/// The session this command runs as, so that record locks of workstations are respected.
std::unique_ptr<store::Sessions> openSession(AdminContext &c)
{
    // The identity is built from the computer name, the network user name, this process id and the
    // clock's current time. The caller owns the returned Sessions and must keep it alive for as
    // long as any StockContext built from its raw pointer is in use.
    return std::make_unique<store::Sessions>(
        *c.store, store::Sessions::Identity{platform::ComputerName(), platform::NetUserName(), qint64(::getpid()), c.clock->now()},
        *c.clock);
}

/// The Part ID named by --id, or that of the stock record with the part number. Empty when there is none.
QString resolvePart(AdminContext &c, const QString &number, QString *error)
{
    // --id wins over the part number. The id is returned even when no Stock record has that key,
    // with the error set, so callers must test the error before using the id. The error is only
    // written on failure, so callers pass in an empty string.
    if (c.isSet(QStringLiteral("id"))) {
        const QString id = c.option(QStringLiteral("id"));
        if (!c.store->findKey(QStringLiteral("Stock"), {id}))
            *error = stock::stocktext::NotFound;
        return id;
    }
    // The number is trimmed and upper-cased before the exact match, so " ab12 " finds "AB12". The
    // rows come back ordered on Part ID.
    const auto rows = c.store->select(QStringLiteral("Stock"),
                                      {{QStringLiteral("Stock #"), QStringLiteral("="), number.trimmed().toUpper()}},
                                      {{QStringLiteral("Part ID"), false}});
    if (rows.empty()) {
        *error = stock::stocktext::NotFound;
        return {};
    }
    // A part number shared by several records is refused rather than guessed. The message lists
    // every matching Part ID, e.g. "AB12 is the number of several stock records (7, 19); name one
    // with --id".
    if (rows.size() > 1) {
        QStringList ids;
        for (const Row &r : rows)
            ids << r.text(QStringLiteral("Part ID"));
        *error = QStringLiteral("%1 is the number of several stock records (%2); name one with --id")
                     .arg(number, ids.join(QStringLiteral(", ")));
        return {};
    }
    return rows.front().text(QStringLiteral("Part ID"));
}

// The log callback captures both log and c by reference, so the returned context must not outlive
// either of them. Each log line is appended to the JSON array and also echoed with a "log: "
// prefix; the callback's bool argument is ignored. The manual-adjust flag is read from the
// registry with a default of true, and the NetReport path sits under the store's data directory.
stock::StockContext makeContext(AdminContext &c, store::Sessions *sessions, QJsonArray &log)
{
    return stock::StockContext{
        *c.store,
        *c.prompter,
        *c.clock,
        *c.waiter,
        sessions,
        [&log, &c](const QString &line, bool) {
            log.append(line);
            c.out->line(QStringLiteral("log: ") + line);
        },
        // Protected actions are not offered here; no password is ever taken as given.
        [] { return false; },
        platform::ComputerName(),
        c.registry->flag(QStringLiteral("ThisComputer"), QStringLiteral("Manual Stock Adjust"), true),
        QDir(c.store->location().dataDirectory).filePath(QStringLiteral("NetReport")),
    };
}

QJsonObject orderJson(const stock::OrderCalculation &r)
{
    // Indexed by int(r.action), so this list must keep the same order as the action values of
    // OrderCalculation.
    static const char *const names[] = {"no record", "nothing", "updated", "appended", "deleted"};
    QJsonObject o;
    o.insert(QStringLiteral("action"), QString::fromLatin1(names[int(r.action)]));
    o.insert(QStringLiteral("partNo"), r.partNo);
    o.insert(QStringLiteral("supplier"), r.supplier);
    o.insert(QStringLiteral("unitOfIssue"), r.unitOfIssue);
    o.insert(QStringLiteral("need"), r.need);
    o.insert(QStringLiteral("linesDeleted"), r.linesDeleted);
    return o;
}

/// "stock search TEXT": the part search's nearest (or description) search with the customer's price.
int cmdStockSearch(AdminContext &c)
{
    // The argument list must be exactly "stock search TEXT". Any text with spaces has to arrive as
    // a single quoted argument.
    const QString usage =
        QStringLiteral("usage: stock search TEXT [--by number|description|wild|word] [--limit N] [--customer ID]");
    if (c.args.size() != 3)
        return c.out->finish(Usage, usage);
    // The --by value is lower-cased, so "--by Wild" is accepted. When --by is absent the search
    // runs by number.
    const QString by = c.isSet(QStringLiteral("by")) ? c.option(QStringLiteral("by")).toLower() : QStringLiteral("number");
    if (by != QLatin1String("number") && by != QLatin1String("description") && by != QLatin1String("wild")
        && by != QLatin1String("word"))
        return c.out->finish(Usage, usage);
    // --limit defaults to 25. Values such as "0", "501" or "abc" are all refused as usage errors
    // before the store is touched.
    int limit = 25;
    if (c.isSet(QStringLiteral("limit"))) {
        bool ok = false;
        limit = c.option(QStringLiteral("limit")).toInt(&ok);
        if (!ok || limit < 1 || limit > 500)
            return c.out->finish(Usage, QStringLiteral("--limit must be a whole number from 1 to 500"));
    }
    QJsonArray log;
    // No session is passed to the context, so this command takes no record lock.
    stock::StockContext ctx = makeContext(c, nullptr, log);
    stock::NoSearchWindows windows;
    stock::PartSearch search(ctx, stock::ReadSearchSettings(*c.store), windows);
    QJsonValue customer = QJsonValue::Null;
    if (c.isSet(QStringLiteral("customer"))) {
        bool ok = false;
        const int id = c.option(QStringLiteral("customer")).toInt(&ok);
        if (!ok)
            return c.out->finish(Usage, QStringLiteral("--customer must be a Customer ID"));
        // An unknown customer is not an error. A line is printed, customer stays JSON null, and
        // the search goes on without customer prices.
        if (search.selectCustomer(id)) {
            QJsonObject o;
            o.insert(QStringLiteral("id"), id);
            o.insert(QStringLiteral("name"), search.customer().name);
            o.insert(QStringLiteral("terms"), search.customer().termsCode);
            o.insert(QStringLiteral("adjustmentFactor"), search.customer().adjustmentFactor);
            o.insert(QStringLiteral("chargeVat"), search.customer().chargeVat);
            customer = o;
        } else {
            c.out->line(QStringLiteral("Customer %1 not found: no customer prices").arg(id));
        }
    }
    const QString text = c.args.value(2);
    std::vector<stock::StockLine> rows;
    int current = -1;
    bool exact = false;
    // Number and description searches go through nearest(), which also reports the current row and
    // whether the key matched exactly. Wild and word searches always order by description, with
    // the word flag set only for "word". In that branch an empty result leaves no rows, current is
    // 0 when rows exist and -1 otherwise, and exact stays false.
    if (by == QLatin1String("number") || by == QLatin1String("description")) {
        const stock::StockPage page = search.nearest(
            by == QLatin1String("number") ? stock::SearchOrder::PartNumber : stock::SearchOrder::Description, text, limit);
        rows = page.rows;
        current = page.current;
        exact = page.exact;
    } else {
        const auto found = search.wildSearch(stock::SearchOrder::Description, text, by == QLatin1String("word"), limit);
        if (found)
            rows = *found;
        current = rows.empty() ? -1 : 0;
    }
    QJsonArray out;
    for (const stock::StockLine &l : rows) {
        const stock::StockRecord &r = l.record;
        QJsonObject o;
        // The same fixed set of fields is written for every row. Each goes through jsonValue, so
        // money fields come out as two-decimal text.
        for (const char *f : {"Part ID", "Stock #", "Description", "Supplier #", "Type #", "Stock In Hand", "Allocated",
                              "Bin", "Retail Price", "Trade Price", "BasePrice", "WebPrice", "ListPrice", "Vat Code"})
            o.insert(QString::fromLatin1(f), jsonValue(r.value(QString::fromLatin1(f))));
        o.insert(QStringLiteral("VatRate"), l.vatRate);
        // The customer price fields are only written when the row carries prices. A JSON reader
        // must therefore treat them as optional.
        if (l.prices) {
            o.insert(QStringLiteral("Displayprice"), l.prices->displayPrice.toString(2));
            o.insert(QStringLiteral("DisplayInclVat"), l.prices->displayInclVat.toString(2));
            o.insert(QStringLiteral("ListpriceIncl"), jsonMoney(l.prices->listPriceIncl));
        }
        out.append(o);
        // out.size() - 1 is the index of the row just appended, so ">" marks the current row. The
        // negative widths left-align and pad the part number to 16 characters and the description
        // to 40.
        c.out->line(QStringLiteral("%1 %2 %3 %4 in hand %5%6")
                        .arg(out.size() - 1 == current ? QStringLiteral(">") : QStringLiteral(" "))
                        .arg(r.text(QStringLiteral("Stock #")), -16)
                        .arg(r.text(QStringLiteral("Description")), -40)
                        .arg(r.text(QStringLiteral("Part ID")))
                        .arg(r.number(QStringLiteral("Stock In Hand")))
                        .arg(l.prices ? QStringLiteral("  price %1 incl VAT %2")
                                            .arg(l.prices->displayPrice.toString(2), l.prices->displayInclVat.toString(2))
                                      : QString()));
    }
    c.out->object.insert(QStringLiteral("by"), by);
    c.out->object.insert(QStringLiteral("text"), text);
    c.out->object.insert(QStringLiteral("customer"), customer);
    c.out->object.insert(QStringLiteral("current"), current);
    c.out->object.insert(QStringLiteral("exact"), exact);
    c.out->object.insert(QStringLiteral("rows"), out);
    return c.out->finish(Ok);
}

int cmdStock(AdminContext &c)
{
    // Dispatches on the first argument after "stock". An unknown or missing subcommand falls
    // through to the combined usage message at the end.
    const QString sub = c.args.value(1);
    if (sub == QLatin1String("search"))
        return cmdStockSearch(c);
    if (sub == QLatin1String("show")) {
        // Exactly one of PARTNO or --id is accepted. "stock show" with neither is refused, and so
        // is "stock show AB12 --id 7", which has three arguments and --id set.
        if ((c.args.size() != 3 && !c.isSet(QStringLiteral("id"))) || (c.args.size() > 2 && c.isSet(QStringLiteral("id"))))
            return c.out->finish(Usage, QStringLiteral("usage: stock show PARTNO | stock show --id ID"));
        QString error;
        const QString id = resolvePart(c, c.args.value(2), &error);
        if (!error.isEmpty())
            return c.out->finish(Failed, error);
        QJsonArray log;
        stock::StockContext ctx = makeContext(c, nullptr, log);
        stock::StockRecordEditor view(ctx); // looked at, never saved, so no lock is taken
        // Any outcome other than Opened is reported with the same not-found text, whatever the
        // reason.
        if (view.openForEdit(id) != stock::StockRecordEditor::Open::Opened)
            return c.out->finish(Failed, stock::stocktext::NotFound);
        const Row &rec = view.record();
        c.out->object.insert(QStringLiteral("record"), jsonRow(rec));

        const stock::MainAgentEntry main = view.mainAgent();
        QJsonObject derived;
        derived.insert(QStringLiteral("VatDescription"), view.vatDescription());
        derived.insert(QStringLiteral("DiscountCode"), main.discountCode);
        // DiscountPercent is null when the main agent entry has no percent. uoiLU is null when no
        // main agent entry exists, rather than carrying a default unit.
        derived.insert(QStringLiteral("DiscountPercent"), main.percent ? QJsonValue(*main.percent) : QJsonValue());
        derived.insert(QStringLiteral("uoiLU"), main.exists ? QJsonValue(main.unitOfIssue) : QJsonValue());
        derived.insert(QStringLiteral("BrandLU"), view.brand());
        derived.insert(QStringLiteral("RrpRefNo"), view.rrpReference());
        derived.insert(QStringLiteral("RestoreAvailable"), view.restoreAvailable());
        derived.insert(QStringLiteral("Locked"), view.isLocked());
        c.out->object.insert(QStringLiteral("derived"), derived);

        QJsonArray sources;
        for (const stock::SourceLine &s : view.sources()) {
            QJsonObject o;
            o.insert(QStringLiteral("supplier"), s.supplier);
            o.insert(QStringLiteral("from"), s.supplierName);
            o.insert(QStringLiteral("partNo"), s.partNo);
            o.insert(QStringLiteral("cost"), jsonMoney(s.cost));
            o.insert(QStringLiteral("uoi"), s.unitOfIssue);
            sources.append(o);
        }
        c.out->object.insert(QStringLiteral("sources"), sources);

        QJsonArray orders;
        // Lists every order line for the part, ordered on Order #.
        for (const Row &o : c.store->select(QStringLiteral("Orders"), {{QStringLiteral("Part ID"), QStringLiteral("="), id}},
                                            {{QStringLiteral("Order #"), false}}))
            orders.append(jsonRow(o));
        c.out->object.insert(QStringLiteral("orders"), orders);

        c.out->line(QStringLiteral("%1  %2  %3").arg(rec.text(QStringLiteral("Part ID")), rec.text(QStringLiteral("Stock #")),
                                                     rec.text(QStringLiteral("Description"))));
        c.out->line(QStringLiteral("Supplier %1   In hand %2   Allocated %3   Minimum %4   Buy in %5")
                        .arg(rec.text(QStringLiteral("Supplier #")))
                        .arg(rec.number(QStringLiteral("Stock In Hand")))
                        .arg(rec.number(QStringLiteral("Allocated")))
                        .arg(rec.integer(QStringLiteral("Minimum Stock")))
                        .arg(rec.integer(QStringLiteral("Buy in lots of"))));
        // Reuses jsonValue's formatting for one record field and then takes its string form. Money
        // prints as two-decimal text and a null field prints empty.
        const auto m = [&rec](const char *f) { return jsonValue(rec.value(QString::fromLatin1(f))).toString(); };
        c.out->line(QStringLiteral("Retail %1   Trade %2   Cost %3   Base %4   Web %5   RRP %6")
                        .arg(m("Retail Price"), m("Trade Price"), m("Cost Price"), m("BasePrice"), m("WebPrice"),
                             m("ListPrice")));
        // Prints from the JSON built above, so a missing cost, stored there as null, is shown as
        // "-".
        for (const QJsonValue &s : sources) {
            const QJsonObject o = s.toObject();
            c.out->line(QStringLiteral("  source %1 %2 cost %3 uoi %4")
                            .arg(o.value(QStringLiteral("supplier")).toString(), o.value(QStringLiteral("partNo")).toString(),
                                 o.value(QStringLiteral("cost")).isNull() ? QStringLiteral("-")
                                                                          : o.value(QStringLiteral("cost")).toString())
                            .arg(o.value(QStringLiteral("uoi")).toInt()));
        }
        for (const QJsonValue &v : orders) {
            const QJsonObject o = v.toObject();
            c.out->line(QStringLiteral("  order %1 %2 x %3 %4")
                            .arg(o.value(QStringLiteral("Supplier #")).toString(), o.value(QStringLiteral("Part #")).toString())
                            .arg(o.value(QStringLiteral("Qty to Order")).toInt())
                            .arg(o.value(QStringLiteral("Date Ordered")).isNull()
                                     ? QStringLiteral("not placed")
                                     : QStringLiteral("placed ") + o.value(QStringLiteral("Date Ordered")).toString()));
        }
        return c.out->finish(Ok);
    }

    if (sub == QLatin1String("adjust")) {
        // Requires a part (PARTNO or --id), --qty and --reason. If both a PARTNO and --id are
        // given, resolvePart uses --id.
        if ((c.args.size() != 3 && !c.isSet(QStringLiteral("id"))) || !c.isSet(QStringLiteral("qty"))
            || !c.isSet(QStringLiteral("reason")))
            return c.out->finish(Usage, QStringLiteral("usage: stock adjust PARTNO|--id ID --qty N --reason TEXT"));
        QString bad;
        // The quantity is parsed strictly, and the parser's own complaint is passed on after
        // "--qty: ".
        const std::optional<double> parsed = ParseStrictNumber(c.option(QStringLiteral("qty")), &bad);
        if (!parsed)
            return c.out->finish(Usage, QStringLiteral("--qty: ") + bad);
        const double qty = *parsed;
        // The reason is trimmed before both checks, so a reason of only spaces is refused. The
        // length limit is measured on the trimmed text.
        const QString why = c.option(QStringLiteral("reason")).trimmed();
        if (why.isEmpty())
            return c.out->finish(Usage, QStringLiteral("--reason must not be empty"));
        if (why.size() > stock::reason::MaxLength)
            return c.out->finish(Usage, QStringLiteral("--reason holds at most %1 characters").arg(stock::reason::MaxLength));
        QString error;
        const QString id = resolvePart(c, c.args.value(2), &error);
        if (!error.isEmpty())
            return c.out->finish(Failed, error);
        // The session is only opened once every argument has been checked. It stays in scope until
        // return because ctx holds its pointer.
        auto sessions = openSession(c);
        QJsonArray log;
        stock::StockContext ctx = makeContext(c, sessions.get(), log);
        // The per-computer registry flag is checked before any stock value is read or changed.
        if (!ctx.manualStockEditAllowed)
            return c.out->finish(Refused, QStringLiteral("Manual Stock Edit is NOT allowed on this computer"));
        // The old stock in hand is read before the adjustment; a record that cannot be found
        // counts as 0. --qty is the new total, not a delta: with 12 in hand, --qty 9 gives a
        // movement of 9 - 12 = -3.
        const double before = [&] {
            const auto r = c.store->findKey(QStringLiteral("Stock"), {id});
            return r ? r->number(QStringLiteral("Stock In Hand")) : 0.0;
        }();
        const stock::AdjustmentResult r = stock::AdjustStockInHand(ctx, id, qty, why);
        c.out->object.insert(QStringLiteral("partId"), id);
        // The part id and the log go into the output even when the adjustment is refused, so the
        // log lines explain the refusal.
        c.out->object.insert(QStringLiteral("log"), log);
        if (r.result != stock::StockResult::Done)
            return c.out->finish(Refused, r.message.isEmpty() ? QStringLiteral("The adjustment was not made") : r.message);
        c.out->object.insert(QStringLiteral("before"), before);
        c.out->object.insert(QStringLiteral("inHand"), qty);
        c.out->object.insert(QStringLiteral("movement"), qty - before);
        c.out->object.insert(QStringLiteral("reason"), why);
        c.out->object.insert(QStringLiteral("order"), orderJson(r.order));
        // The text line shows the old and new totals and the reason. The movement appears only in
        // the JSON.
        c.out->line(QStringLiteral("%1: stock in hand %2 -> %3 (%4)").arg(id).arg(before).arg(qty).arg(why));
        return c.out->finish(Ok);
    }
    return c.out->finish(Usage, QStringLiteral("usage: stock show PARTNO|--id ID | stock adjust PARTNO|--id ID --qty N --reason TEXT"
                                               " | stock search TEXT [--by number|description|wild|word] [--limit N] [--customer ID]"));
}

// "list" and "mark-ordered" are handed over whole; only "recalc" is handled here.
int cmdOrders(AdminContext &c)
{
    // Listing and placing orders belong to the order manager.
    if (c.args.value(1) == QLatin1String("list") || c.args.value(1) == QLatin1String("mark-ordered"))
        return runPurchasingOrders(c);
    // Exactly one of a PARTNO argument or --all/--id is allowed. "orders recalc AB12" and "orders
    // recalc --all" pass, while "orders recalc" alone or "orders recalc AB12 --all" make the two
    // sides equal and get usage.
    if (c.args.value(1) != QLatin1String("recalc")
        || (c.args.size() == 3) == (c.isSet(QStringLiteral("all")) || c.isSet(QStringLiteral("id")))
        || c.args.size() > 3)
        return c.out->finish(Usage, QStringLiteral("usage: orders recalc PARTNO|--id ID|--all"));
    QStringList ids;
    // --all takes precedence when --id is also set. It selects only records whose Type # is "s1",
    // ordered on Part ID.
    if (c.isSet(QStringLiteral("all"))) {
        for (const Row &r : c.store->select(QStringLiteral("Stock"), {{QStringLiteral("Type #"), QStringLiteral("="), QStringLiteral("s1")}},
                                            {{QStringLiteral("Part ID"), false}}))
            ids << r.text(QStringLiteral("Part ID"));
    } else {
        QString error;
        // A failed lookup stops the command here, before any order is calculated.
        ids << resolvePart(c, c.args.value(2), &error);
        if (!error.isEmpty())
            return c.out->finish(Failed, error);
    }
    QJsonArray log, results;
    for (int i = 0; i < ids.size(); ++i) {
        // Parts are calculated one at a time, in list order. Each part's log lines are both
        // collected and echoed as they happen.
        const stock::OrderCalculation r = stock::CalculateOrder(*c.store, ids.at(i), [&](const QString &line) {
            log.append(line);
            c.out->line(QStringLiteral("log: ") + line);
        });
        QJsonObject o = orderJson(r);
        o.insert(QStringLiteral("partId"), ids.at(i));
        results.append(o);
        // A single part prints a one-line summary. Larger runs print progress every 500 parts: for
        // 1200 parts, lines at 500 and 1000, then the total at the end.
        if (ids.size() == 1)
            c.out->line(QStringLiteral("%1 %2: %3, need %4 from %5")
                            .arg(ids.at(i), r.partNo, o.value(QStringLiteral("action")).toString())
                            .arg(r.need)
                            .arg(r.supplier));
        else if ((i + 1) % 500 == 0)
            c.out->line(QStringLiteral("%1 of %2 parts").arg(i + 1).arg(ids.size()));
    }
    c.out->object.insert(QStringLiteral("parts"), results);
    c.out->object.insert(QStringLiteral("log"), log);
    // The total line also covers an --all run that matched no part, which prints "0 parts
    // recalculated".
    if (ids.size() != 1)
        c.out->line(QStringLiteral("%1 parts recalculated").arg(ids.size()));
    return c.out->finish(Ok);
}

} // namespace

// Registers the stock and orders commands with their help text, then the options they read. The
// orders help ends with the purchasing order manager's own usage lines.
void registerStockCommands(CommandTable &table)
{
    table.add({QStringLiteral("stock"),
               QStringLiteral("  stock show PARTNO|--id ID           a stock record, its derived values, sources and orders\n"
                              "  stock adjust PARTNO|--id ID --qty N --reason TEXT\n"
                              "                                     set stock in hand to N with its movement and reason\n"
                              "  stock search TEXT [--by number|description|wild|word] [--limit N] [--customer ID]\n"
                              "                                     the part search's rows from the nearest key, with the customer's price"),
               cmdStock});
    table.add({QStringLiteral("orders"),
               QStringLiteral("  orders recalc PARTNO|--id ID|--all  run the order calculation for a part or every stocked part\n")
                   + purchasingOrdersUsage(),
               cmdOrders});
    // These four options are added unconditionally.
    table.addOption({QStringLiteral("id"), QStringLiteral("A stock record by its Part ID."), QStringLiteral("ID")});
    table.addOption({QStringLiteral("qty"), QStringLiteral("New stock in hand."), QStringLiteral("N")});
    table.addOption({QStringLiteral("reason"), QStringLiteral("Reason for a stock adjustment."), QStringLiteral("TEXT")});
    table.addOption({QStringLiteral("all"), QStringLiteral("Every stocked part.")});
    // The search options are added only when no option with the same full list of names is already
    // registered. This avoids registering a name twice when other commands declare the same
    // option.
    for (const QCommandLineOption &o :
         {QCommandLineOption(QStringLiteral("by"), QStringLiteral("stock search: number, description, wild or word."), QStringLiteral("INDEX")),
          QCommandLineOption(QStringLiteral("limit"), QStringLiteral("stock search: rows to show (default 25)."), QStringLiteral("N")),
          QCommandLineOption(QStringLiteral("customer"), QStringLiteral("stock search: show this customer's prices."), QStringLiteral("ID"))}) {
        const bool known = std::any_of(table.options().begin(), table.options().end(),
                                       [&o](const QCommandLineOption &k) { return k.names() == o.names(); });
        if (!known)
            table.addOption(o);
    }
}

} // namespace lumora::cli
