// SPDX-License-Identifier: GPL-3.0-or-later
// Goods in: one placed order line received, or an order number received in bulk.
#include "AdminContext.h"
#include "AdminLog.h"

#include "base/StrictNumber.h"
#include "app/ActivityLog.h"
#include "base/Money.h"
#include "app/Settings.h"
#include "platform/Registry.h"
#include "platform/SystemInfo.h"
#include "purchasing/BulkReceipt.h"
#include "purchasing/GoodsIn.h"
#include "purchasing/PurchasingContext.h"
#include "store/Sessions.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QStandardPaths>

#include <unistd.h>

namespace lumora::cli {

namespace {

// A short macro for QStringLiteral. It is undefined before the namespace closes so it does not
// leak into other code.
#define S QStringLiteral

// Uses --reports-dir when given. Otherwise it takes the program root from the registry, falling
// back to InstallationRoot when there is no registry or the value is empty.
QString reportsDirectory(AdminContext &c)
{
    if (c.isSet(S("reports-dir")))
        return QDir::cleanPath(c.option(S("reports-dir")));
    QString root = c.registry ? c.registry->text(setting::kPaths, setting::kProgramRoot) : QString();
    if (root.isEmpty())
        root = InstallationRoot(QCoreApplication::applicationDirPath(),
                                QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    return Directories::form(root, c.store->location().dataDirectory).reports;
}

/// Everything a goods command works with, kept alive for the command's run.
struct GoodsRun {
    AdminContext &c;
    store::Sessions sessions;
    ActivityLog activityLog;
    QJsonArray logged;
    purchasing::PurchasingContext ctx;

    explicit GoodsRun(AdminContext &admin)
        : c(admin),
          sessions(*admin.store,
                   {platform::ComputerName(), platform::NetUserName(), qint64(::getpid()), admin.clock->now()},
                   *admin.clock),
          activityLog(AdminLogConfig(admin), *admin.clock, *admin.waiter,
                      [store = admin.store] {
                          const auto system = store->first(S("System"));
                          return system && system->logical(S("Log File"));
                      }),
          ctx(admin.services())
    {
        ctx.sessions = &sessions;
        // Each entry goes to the activity log and is also kept in logged, which the commands add
        // to their JSON output under "log".
        ctx.log = [this](const QString &entry, bool) {
            activityLog.write(entry);
            logged.append(entry);
        };
        ctx.reportsDirectory = reportsDirectory(admin);
    }
};

// Returns nullopt when the option is absent. When it is given but unparsable or negative, it sets
// *bad yet still returns a value, so callers must check bad. bad is only ever set, never cleared.
std::optional<Money> moneyOption(AdminContext &c, const QString &name, bool *bad)
{
    if (!c.isSet(name))
        return std::nullopt;
    bool ok = false;
    const Money m = Money::fromString(c.option(name).trimmed(), &ok);
    if (!ok || m < Money())
        *bad = true;
    return m;
}

int cmdReceive(AdminContext &c)
{
    const QString usage =
        S("usage: goods receive --order-line ID --qty Q --cost C --document D [--retail R --trade T --base B] [--yes|--no]");
    bool bad = false;
    QString refusal;
    // The quantity is parsed only once the order line parsed. refusal keeps the range message of
    // whichever parse failed.
    const auto orderLine = c.isSet(S("order-line"))
        ? ParseFieldWholeNumber(S("--order-line"), c.option(S("order-line")), 1, INT32_MAX, &refusal)
        : std::nullopt;
    const auto qtyGiven = orderLine && c.isSet(S("qty"))
        ? ParseFieldWholeNumber(S("--qty"), c.option(S("qty")), 1, INT32_MAX, &refusal)
        : std::nullopt;
    if (!refusal.isEmpty())
        return c.out->finish(Usage, refusal);
    const auto cost = moneyOption(c, S("cost"), &bad);
    // The order line, quantity, cost and document are all required, and exactly the two words
    // "goods receive".
    if (!orderLine || !qtyGiven || !cost || bad || !c.isSet(S("document")) || c.args.size() != 2)
        return c.out->finish(Usage, usage);
    const int orderNo = int(*orderLine);
    const int qty = int(*qtyGiven);
    GoodsRun run(c);
    purchasing::GoodsInSettings settings;
    // Order tracking is on when there is no registry, and defaults to on when the flag is absent.
    settings.orderTracking = !c.registry || c.registry->flag(S("ThisComputer"), S("Order Tracking"), true);
    purchasing::GoodsIn goods(run.ctx, settings);
    // This first GoodsIn only loads the form. The receipt is made by a second GoodsIn, built after
    // selectedSupplier has been set in settings.
    const auto form = goods.open(orderNo);
    if (!form)
        return c.out->finish(Failed, S("no order line %1").arg(orderNo));
    if (!form->line.placed())
        return c.out->finish(Refused, purchasing::ordertext::NotYetOrdered);
    purchasing::GoodsReceipt r;
    r.orderNo = orderNo;
    r.documentNo = c.option(S("document")).trimmed();
    // A document number holding a double quote is refused before anything is received.
    if (r.documentNo.contains(u'"'))
        return c.out->finish(Usage, S("a document number cannot hold a double quote"));
    r.received = qty;
    r.cost = *cost;
    // A price given on the command line replaces the form's value. An invalid or negative one sets
    // bad and stops the command below.
    r.retail = c.isSet(S("retail")) ? moneyOption(c, S("retail"), &bad) : form->retail;
    r.trade = c.isSet(S("trade")) ? moneyOption(c, S("trade"), &bad) : form->trade;
    r.base = c.isSet(S("base")) ? moneyOption(c, S("base"), &bad) : form->base;
    if (bad)
        return c.out->finish(Usage, usage);
    // A given description is trimmed and cut to 40 characters; otherwise the form's description is
    // used.
    r.description = c.isSet(S("description")) ? c.option(S("description")).trimmed().left(40) : form->description;
    r.bin = form->bin;
    r.vatDescription = form->vatDescription;
    r.weight = form->weight;
    r.lock = form->locked;
    settings.selectedSupplier = form->line.supplier;
    const auto result = purchasing::GoodsIn(run.ctx, settings).receive(r);
    c.out->object.insert(S("log"), run.logged);
    // Entries logged so far are already in the output. The exit code separates a refusal from a
    // failure, and an empty message is replaced by "nothing received".
    if (!result.outcome.isDone())
        return c.out->finish(result.outcome.isRefused() ? Refused : Failed,
                             result.outcome.message.isEmpty() ? S("nothing received") : result.outcome.message);
    QJsonObject o;
    o.insert(S("orderLine"), orderNo);
    o.insert(S("partId"), result.partId);
    o.insert(S("stockNo"), result.stockNo);
    o.insert(S("booked"), result.booked);
    o.insert(S("toInvoice"), result.toInvoice);
    o.insert(S("inHand"), result.inHand);
    o.insert(S("allocated"), result.allocated);
    o.insert(S("recordCreated"), result.recordCreated);
    o.insert(S("lineDeleted"), result.lineDeleted);
    o.insert(S("lineQtyLeft"), result.lineQtyLeft);
    o.insert(S("cost"), cost->toString(2));
    c.out->object.insert(S("received"), o);
    // The last part reads ", order line closed" when the line was deleted, and otherwise gives the
    // quantity still on order.
    c.out->line(S("Received %1 x %2 on %3: in hand %4, allocated %5%6%7")
                    .arg(result.stockNo)
                    .arg(result.booked)
                    .arg(r.documentNo)
                    .arg(result.inHand)
                    .arg(result.allocated)
                    .arg(result.toInvoice ? S(", %1 onto the invoice").arg(result.toInvoice) : QString())
                    .arg(result.lineDeleted ? S(", order line closed")
                                            : S(", %1 still on order").arg(result.lineQtyLeft)));
    return c.out->finish(Ok);
}

// Receives an order number's lines in one pass. --received overrides the received quantity of the
// rows whose part number matches.
int cmdBulk(AdminContext &c)
{
    const QString usage =
        S("usage: goods bulk --order-number N --kind all|stock|oneoffs [--received PARTNO=Q ...] [--yes|--no]");
    bool okNum = false;
    const qint64 orderNum = c.option(S("order-number")).toLongLong(&okNum);
    const QString kindText = c.option(S("kind")).trimmed().toLower();
    // An unknown kind maps to All here but is then rejected by the check below. A missing or
    // unparsable order number also ends with the usage text.
    const purchasing::BulkKind kind = kindText == QLatin1String("stock")     ? purchasing::BulkKind::Stock
                                      : kindText == QLatin1String("oneoffs") ? purchasing::BulkKind::OneOffs
                                                                             : purchasing::BulkKind::All;
    if (!okNum || orderNum <= 0 || !QStringList{S("all"), S("stock"), S("oneoffs")}.contains(kindText) || c.args.size() != 2)
        return c.out->finish(Usage, usage);
    GoodsRun run(c);
    purchasing::BulkReceipt bulk(run.ctx);
    auto rows = bulk.rows(orderNum, kind);
    if (rows.empty())
        return c.out->finish(Failed, S("no lines on order number %1").arg(orderNum));
    // Each --received must be PARTNO=Q with Q in [0, INT32_MAX]. The part number is compared
    // case-insensitively and sets every matching row. An unknown part number fails before process
    // runs, so nothing is received.
    for (const QString &given : c.parser->values(S("received"))) {
        const QString partNo = given.section(u'=', 0, 0).trimmed().toUpper();
        if (!given.contains(u'='))
            return c.out->finish(Usage, usage);
        QString refusal;
        const auto received = ParseFieldWholeNumber(S("--received ") + partNo, given.section(u'=', 1), 0, INT32_MAX,
                                                    &refusal);
        if (!received)
            return c.out->finish(Usage, refusal);
        const int q = int(*received);
        bool found = false;
        for (auto &row : rows)
            if (row.partNo.compare(partNo, Qt::CaseInsensitive) == 0) {
                row.qtyRec = q;
                found = true;
            }
        if (!found)
            return c.out->finish(Failed, S("%1 is not on order number %2").arg(partNo).arg(orderNum));
    }
    const auto result = bulk.process(orderNum, rows);
    c.out->object.insert(S("log"), run.logged);
    if (!result.outcome.isDone())
        return c.out->finish(result.outcome.isRefused() ? Refused : Failed, result.outcome.message);
    QJsonArray lines;
    for (const auto &row : rows) {
        QJsonObject o;
        o.insert(S("partNo"), row.partNo);
        o.insert(S("ordered"), row.qtyOrd);
        o.insert(S("received"), row.qtyRec);
        lines.append(o);
    }
    c.out->object.insert(S("lines"), lines);
    c.out->object.insert(S("report"), result.reportPath);
    c.out->object.insert(S("reportLines"), QJsonArray::fromStringList(result.reportLines));
    for (const QString &l : result.reportLines)
        c.out->line(l);
    c.out->line(S("Report: ") + result.reportPath);
    return c.out->finish(Ok);
}

// Dispatches on the second word; anything else prints the usage text.
int cmdGoods(AdminContext &c)
{
    const QString sub = c.args.value(1);
    if (sub == QLatin1String("receive"))
        return cmdReceive(c);
    if (sub == QLatin1String("bulk"))
        return cmdBulk(c);
    return c.out->finish(Usage, S("usage: goods receive ... | goods bulk ..."));
}

#undef S

} // namespace

// Registers the goods command and its options. Only goods is given --reports-dir.
void registerGoodsCommands(CommandTable &table)
{
    table.add({QStringLiteral("goods"),
               QStringLiteral(
                   "  goods receive --order-line ID --qty Q --cost C --document D [--retail R --trade T --base B]\n                                     [--description TEXT]\n"
                   "                                     receive a placed order line into stock (--yes/--no answer\n"
                   "                                     the one-off questions)\n"
                   "  goods bulk --order-number N --kind all|stock|oneoffs [--received PARTNO=Q ...]\n"
                   "                                     receive an order number's lines at once and write its report"),
               cmdGoods});
    table.addOption({QStringLiteral("order-line"), QStringLiteral("An order line by its Order #."), QStringLiteral("ID")});
    table.addOption({QStringLiteral("qty"), QStringLiteral("A quantity."), QStringLiteral("Q")});
    table.addOption({QStringLiteral("cost"), QStringLiteral("The cost price received at."), QStringLiteral("C")});
    table.addOption({QStringLiteral("document"), QStringLiteral("The supplier's document number."), QStringLiteral("D")});
    table.addOption({QStringLiteral("retail"), QStringLiteral("Retail price."), QStringLiteral("R")});
    table.addOption({QStringLiteral("trade"), QStringLiteral("Trade price."), QStringLiteral("T")});
    table.addOption({QStringLiteral("base"), QStringLiteral("Base price."), QStringLiteral("B")});
    table.addOption({QStringLiteral("order-number"), QStringLiteral("An order number."), QStringLiteral("N")});
    table.addOption({QStringLiteral("kind"), QStringLiteral("Which lines: all, stock or oneoffs."), QStringLiteral("KIND")});
    table.addOption({QStringLiteral("received"), QStringLiteral("Quantity received of a part number (repeatable)."),
                     QStringLiteral("PARTNO=Q")});
    table.addOption({QStringLiteral("description"), QStringLiteral("Description (a new part needs one)."), QStringLiteral("TEXT")});
    table.addOption({QStringLiteral("reports-dir"), QStringLiteral("Reports folder for files written."), QStringLiteral("DIR")});
    // The goods commands write their reports into the reports folder.
    table.findMutable(QStringLiteral("goods"))->options << QStringLiteral("reports-dir");
}

} // namespace lumora::cli
