// SPDX-License-Identifier: GPL-3.0-or-later
// History commands: issued invoices (list, detail, payment correction), the history exports and
// the sales history of a part.
#include "AdminContext.h"
#include "AdminLog.h"

#include "app/ActivityLog.h"
#include "app/Helpers.h"
#include "app/Password.h"
#include "app/Startup.h"
#include "history/HistoryExports.h"
#include "history/InvoiceHistory.h"
#include "history/SalesHistory.h"
#include "platform/SafeFile.h"
#include "platform/SystemInfo.h"
#include "store/Sessions.h"
#include "store/Store.h"

#include <QDir>
#include <QJsonArray>
#include <QLocale>
#include <QTextStream>

#include <unistd.h>

namespace lumora::cli {

namespace {

using history::HistoryContext;
using store::Row;

// Builds a QString from a Latin-1 literal. Every literal in this file passes through it, so text
// written here must stay within Latin-1 to read as written.
QString S(const char *text) { return QString::fromLatin1(text); }

QJsonValue jsonDate(const QDate &d)
{
    // An invalid or null date becomes JSON null rather than an empty string, so a reader of the
    // output can tell "no date" apart from a date.
    return d.isValid() ? QJsonValue(d.toString(Qt::ISODate)) : QJsonValue(QJsonValue::Null);
}

/// Everything a history command works with, kept alive for the command's run.
struct HistoryRun {
    // The admin context the run borrows. It must outlive the run, because the lambdas stored in
    // ctx reach it through this.
    AdminContext &c;
    // A session registered under this computer's name, the network user, the process id and the
    // clock's current time, so the store can tell this run apart from other users.
    store::Sessions sessions;
    // The activity log's enable test reads the System row's "Log File" flag each time it is asked.
    // It is false when there is no System row. The store pointer is captured by value, so the test
    // does not depend on the run.
    ActivityLog activityLog;
    // Every entry passed to ctx.log, in order. finish reports them under "log".
    QJsonArray logged;
    // Declared last, so sessions and activityLog are already built when the constructor body
    // points ctx at them.
    HistoryContext ctx;

    explicit HistoryRun(AdminContext &admin)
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
        // ctx keeps pointers and lambdas into this object. The run must stay where it was built
        // for as long as ctx is used.
        ctx.sessions = &sessions;
        ctx.registry = admin.registry;
        // The store's own files. The exports and WriteFileSafely below refuse to write over them.
        ctx.protect = admin.store->location().protectedFiles();
        // An entry with always set goes to writeAlways, any other entry to write. Either way it is
        // appended to logged, so the command's JSON reports it whatever the activity log itself
        // does with it.
        ctx.log = [this](const QString &entry, bool always) {
            always ? activityLog.writeAlways(entry) : activityLog.write(entry);
            logged.append(entry);
        };
        // An editor that needs the access password reads it from standard input, which is what
        // --password-stdin offers.
        ctx.askPassword = [this] { return AccessPasswordFromStdin(c); };
        const QString symbol = QLocale().currencySymbol();
        // Only the first character of the locale's currency symbol is kept; for example "kr"
        // becomes "k". An empty symbol falls back to "$".
        ctx.currencySymbol = symbol.isEmpty() ? S("$") : symbol.left(1);
        // The locale's short date format after FourDigitYearDateFormat. It is used by the cheque
        // list below.
        ctx.dateFormat = FourDigitYearDateFormat(QLocale().dateFormat(QLocale::ShortFormat));
    }

    // Adds the collected log entries and the prompter's messages to the output before finishing,
    // so they appear whether the outcome was done or not.
    int finish(const Outcome &o)
    {
        c.out->object.insert(S("log"), logged);
        c.out->object.insert(S("messages"), QJsonArray::fromStringList(c.prompter->messages()));
        if (o.isDone())
            return c.out->finish(Ok);
        // A refusal's message is put on one line by turning CRLF into spaces. An empty message
        // reads "Cancelled".
        const QString text = o.message.isEmpty() ? S("Cancelled") : QString(o.message).replace(S("\r\n"), S(" "));
        return c.out->finish(Refused, text);
    }
};

// Returns nullopt when the option is absent. When the option is present but does not parse, it
// sets *error and still returns the invalid date, so callers must check error before using the
// value. The error is never cleared, and both calls in a command share one string: if --from and
// --to are both bad, the message names --to.
std::optional<QDate> dateOption(AdminContext &c, const QString &name, QString *error)
{
    if (!c.isSet(name))
        return std::nullopt;
    const QDate d = QDate::fromString(c.option(name), S("yyyy-MM-dd"));
    if (!d.isValid())
        *error = S("--%1 must be a date written YYYY-MM-DD").arg(name);
    return d;
}

// Amounts become strings with two decimals, so the JSON carries no rounding from doubles. Mileage
// and batch become null when absent. lineNo is only written when the row has one.
QJsonObject rowJson(const history::HistoryRow &r)
{
    QJsonObject o;
    o.insert(S("invoiceNo"), r.number);
    o.insert(S("document"), r.invoiceKey);
    o.insert(S("date"), jsonDate(r.date));
    o.insert(S("customerId"), r.customerId);
    o.insert(S("customerName"), r.customerName);
    o.insert(S("mileage"), r.mileage ? QJsonValue(*r.mileage) : QJsonValue(QJsonValue::Null));
    o.insert(S("reference"), r.reference);
    o.insert(S("amount"), r.amount.toString(2));
    o.insert(S("paymentCode"), r.paymentCode);
    o.insert(S("paidBy"), r.payMethod);
    o.insert(S("saleType"), r.saleType);
    o.insert(S("batch"), r.batch ? QJsonValue(*r.batch) : QJsonValue(QJsonValue::Null));
    if (r.lineNo)
        o.insert(S("lineNo"), *r.lineNo);
    return o;
}

void printRow(AdminContext &c, const history::HistoryRow &r)
{
    // A negative field width left-aligns. The customer name is padded to 30 and the reference to
    // 10, while the number (7) and amount (10) are right-aligned. Longer text is not cut, so
    // columns can shift.
    c.out->line(S("%1 %2 %3 %4 %5 %6 %7")
                    .arg(r.number, 7)
                    .arg(r.date.toString(Qt::ISODate))
                    .arg(r.customerName, -30)
                    .arg(r.reference, -10)
                    .arg(r.amount.toString(2), 10)
                    .arg(r.paymentCode)
                    .arg(r.payMethod));
}

// Both dates are parsed before the customer number, so a bad date is reported first. Rows appear
// in the JSON and on screen in the same order.
int cmdList(AdminContext &c)
{
    QString error;
    const auto from = dateOption(c, S("from"), &error);
    const auto to = dateOption(c, S("to"), &error);
    if (!error.isEmpty())
        return c.out->finish(Usage, error);
    std::optional<int> customer;
    if (c.isSet(S("customer"))) {
        bool ok = false;
        customer = c.option(S("customer")).toInt(&ok);
        if (!ok)
            return c.out->finish(Usage, S("--customer must be a customer number"));
    }
    QJsonArray rows;
    auto take = [&](const history::HistoryRow &r) {
        // The part path gets rows with no filtering, so every filter is applied here. On the table
        // path this repeats what the where clause already selected.
        if ((from && r.date < *from) || (to && r.date > *to) || (customer && r.customerId != *customer))
            return;
        rows.append(rowJson(r));
        printRow(c, r);
    };
    if (c.isSet(S("part"))) {
        // Part rows come only from the current history, so asking for the archive with --part is a
        // usage error.
        if (c.isSet(S("archive")))
            return c.out->finish(Usage, S("--part looks in the current history only"));
        for (const history::HistoryRow &r : history::PartSaleRows(*c.store, c.option(S("part"))))
            take(r);
    } else {
        const bool archive = c.isSet(S("archive"));
        const QString table = archive ? S("ArchHead") : S("Histhead");
        store::Where where;
        if (from)
            where.push_back({S("Invoice Date"), S(">="), *from});
        if (to)
            where.push_back({S("Invoice Date"), S("<="), *to});
        if (customer)
            where.push_back(store::Equals(S("Customer ID"), *customer));
        // The browser turns each header's "Invoice #" into a full row for the chosen source. A
        // header it cannot build a row for is skipped rather than failing the list.
        history::HistoryView view;
        view.source = archive ? history::HistorySource::Archive : history::HistorySource::Current;
        view.order = history::HistoryOrder::Date;
        view.customerId = customer;
        history::HistoryBrowser browser(*c.store, view);
        // Headers are read in invoice date order, then by invoice number, within the same date and
        // customer limits as the filter.
        for (const Row &h : c.store->select(table, where, {{S("Invoice Date")}, {S("Invoice No")}}))
            if (const auto r = browser.row(h.integer(S("Invoice #"))))
                take(*r);
    }
    c.out->object.insert(S("invoices"), rows);
    return c.out->finish(Ok);
}

// Reads the third argument. A missing argument gives an empty string, which fails toInt and
// returns Usage; *number is then 0.
int invoiceArgument(AdminContext &c, int *number)
{
    bool ok = false;
    *number = c.args.value(2).toInt(&ok);
    return ok ? Ok : Usage;
}

int cmdShow(AdminContext &c)
{
    int number = 0;
    if (c.args.size() != 3 || invoiceArgument(c, &number) != Ok)
        return c.out->finish(Usage, S("usage: history show INVOICE-NO"));
    history::HistorySource source = history::HistorySource::Current;
    // source starts as Current and is changed by the lookup when the number is found in the
    // archive. The "archive" field below reports which one held it.
    const auto key = history::InvoiceKeyOfNumber(*c.store, number, &source);
    const auto d = key ? history::ReadHistoryDetail(*c.store, *key, source) : std::nullopt;
    // Either no key for the number or no readable detail ends the command as Failed with the same
    // message.
    if (!d)
        return c.out->finish(Failed, S("no issued invoice %1").arg(number));
    QJsonObject o;
    o.insert(S("invoiceNo"), d->invoiceNumber);
    o.insert(S("document"), d->invoiceKey);
    o.insert(S("archive"), source == history::HistorySource::Archive);
    o.insert(S("date"), jsonDate(d->date));
    o.insert(S("customerId"), d->customerId);
    o.insert(S("customerName"), d->customerName);
    o.insert(S("invoiceAddress"), d->invoiceAddress);
    o.insert(S("shippingAddress"), d->shippingAddress);
    o.insert(S("reference"), d->reference);
    o.insert(S("mileage"), d->mileage ? QJsonValue(*d->mileage) : QJsonValue(QJsonValue::Null));
    o.insert(S("paymentCode"), d->paymentCode);
    o.insert(S("paidBy"), d->payMethod);
    o.insert(S("goods"), d->goods.toString(2));
    o.insert(S("vat"), d->vat.toString(2));
    o.insert(S("invoiced"), d->invoiced.toString(2));
    QJsonArray lines;
    // The first arg fills %1 with the invoice number. The three-string arg then fills %2 to %4 in
    // one pass.
    c.out->line(S("Invoice %1 of %2, %3 (%4)").arg(d->invoiceNumber).arg(d->date.toString(Qt::ISODate), d->customerName,
                                                                          d->payMethod));
    for (const history::HistoryDetailLine &l : d->lines) {
        QJsonObject lo;
        lo.insert(S("quantity"), l.quantity);
        lo.insert(S("stockNo"), l.stockNo);
        lo.insert(S("description"), l.description);
        lo.insert(S("unitPrice"), l.unitPrice.toString(2));
        lo.insert(S("lineTotal"), l.lineTotal.toString(2));
        lo.insert(S("type"), l.type);
        lo.insert(S("employee"), l.employee);
        lines.append(lo);
        // The quantity uses up to 15 significant digits, so 3 prints as "3" and 2.5 as "2.5",
        // right-aligned in 6 columns.
        c.out->line(S("  %1 %2 %3 %4 %5")
                        .arg(QString::number(l.quantity, 'g', 15), 6)
                        .arg(l.stockNo, -16)
                        .arg(l.description, -40)
                        .arg(l.unitPrice.toString(2), 10)
                        .arg(l.lineTotal.toString(2), 10));
    }
    o.insert(S("lines"), lines);
    c.out->line(S("Goods %1  VAT %2  Invoiced %3").arg(d->goods.toString(2), d->vat.toString(2), d->invoiced.toString(2)));
    c.out->object.insert(S("invoice"), o);
    return c.out->finish(Ok);
}

// Expects exactly four arguments: history, set-payment, the invoice number and the payment code.
// Only invoices still in Histhead are accepted, so an archived invoice is refused before any
// session is opened.
int cmdSetPayment(AdminContext &c)
{
    int number = 0;
    if (c.args.size() != 4 || invoiceArgument(c, &number) != Ok)
        return c.out->finish(Usage, S("usage: history set-payment INVOICE-NO pN [--password-stdin]"));
    const auto key = history::InvoiceKeyOfNumber(*c.store, number);
    if (!key || !c.store->findKey(S("Histhead"), {*key}))
        return c.out->finish(Failed, S("no invoice %1 in the current history").arg(number));
    HistoryRun run(c);
    history::HistoryEditor editor(run.ctx);
    const Outcome o = editor.setPayment(*key, c.args.at(3));
    // The payment code is read back after the edit whatever its outcome, so the JSON shows what
    // the store now holds even when the change was refused.
    if (const auto h = c.store->findKey(S("Histhead"), {*key}))
        c.out->object.insert(S("paymentCode"), h->text(S("Payment Code")));
    return run.finish(o);
}

int cmdExport(AdminContext &c)
{
    const QString kind = c.args.value(2);
    const QString usage = S("usage: history export marketing|part-sales|cheques [--from D --to D] --output FILE");
    if (c.args.size() != 3 || !c.isSet(S("output")))
        return c.out->finish(Usage, usage);
    // The path is cleaned first and passed by pointer, so the exports may change it. The "file"
    // field reports whatever it holds afterwards.
    QString output = QDir::cleanPath(c.option(S("output")));
    HistoryRun run(c);
    Outcome o;
    if (kind == QLatin1String("marketing")) {
        o = history::ExportMarketing(run.ctx, std::nullopt, false, &output);
    } else if (kind == QLatin1String("part-sales")) {
        o = history::ExportPartSales(run.ctx, false, &output);
    } else if (kind == QLatin1String("cheques")) {
        // Only the cheque list reads --from and --to; the other two exports ignore them.
        QString error;
        const auto from = dateOption(c, S("from"), &error);
        const auto to = dateOption(c, S("to"), &error);
        if (!error.isEmpty())
            return c.out->finish(Usage, error);
        const QDate today = c.clock->today();
        // With neither option set, the list runs from ChequeStart for today up to today.
        const QDate start = from.value_or(history::ChequeStart(c.registry, today));
        const QDate end = to.value_or(today);
        // The list is written where asked and kept; nothing is offered for viewing.
        const std::vector<history::ChequeRow> rows = history::ChequeRows(*c.store, start, end);
        QString err;
        if (!platform::WriteFileSafely(output,
                                       history::ChequeListText(rows, start, end, run.ctx.dateFormat,
                                                               run.ctx.currencySymbol),
                                       run.ctx.protect, &err))
            return c.out->finish(Failed, S("cannot write %1: %2").arg(output, err));
        // The number of cheque rows written, reported beside the file.
        c.out->object.insert(S("count"), int(rows.size()));
    } else {
        return c.out->finish(Usage, usage);
    }
    c.out->object.insert(S("file"), output);
    if (o.isDone())
        c.out->line(S("written to ") + output);
    return run.finish(o);
}

int cmdPartSales(AdminContext &c)
{
    if (c.args.size() != 3)
        return c.out->finish(Usage, S("usage: history part-sales PARTNO"));
    // The part number is trimmed and upper-cased. Stock is tried first by "Stock #", then Partnos
    // by "Part #"; the first match supplies the part ID.
    const QString partNo = c.args.at(2).trimmed().toUpper();
    QString partId;
    if (const auto s = c.store->first(S("Stock"), {store::Equals(S("Stock #"), partNo)}))
        partId = s->text(S("Part ID"));
    else if (const auto p = c.store->first(S("Partnos"), {store::Equals(S("Part #"), partNo)}))
        partId = p->text(S("Part ID"));
    // A matching row with an empty Part ID is treated the same as no match.
    if (partId.isEmpty())
        return c.out->finish(Failed, S("no part \"%1\"").arg(partNo));
    // The movement-history length in months, taken from the store for today. It is passed to
    // PartSalesHistory and reported as movementMonths.
    const int months = MovementHistoryMonths(*c.store, c.clock->today());
    const auto periods = history::PartSalesHistory(*c.store, partId, c.clock->today(), months);
    QJsonArray figures;
    c.out->line(history::salestext::Caption + partNo + S(" ") + history::salestext::Linked);
    for (const history::SalesPeriod &p : periods) {
        // Periods marked not visible are left out of both the printed lines and the JSON.
        if (!p.visible)
            continue;
        QJsonObject o;
        o.insert(S("label"), p.label);
        o.insert(S("quantity"), p.quantity);
        figures.append(o);
        c.out->line(S("  %1 %2").arg(p.label, -16).arg(p.quantity));
    }
    c.out->object.insert(S("partNo"), partNo);
    c.out->object.insert(S("partId"), partId);
    c.out->object.insert(S("movementMonths"), months);
    c.out->object.insert(S("periods"), figures);
    return c.out->finish(Ok);
}

int cmdHistory(AdminContext &c)
{
    // The subcommand is compared as typed, so the match is case-sensitive.
    const QString sub = c.args.value(1);
    if (sub == QLatin1String("list"))
        return cmdList(c);
    if (sub == QLatin1String("show"))
        return cmdShow(c);
    if (sub == QLatin1String("set-payment"))
        return cmdSetPayment(c);
    if (sub == QLatin1String("export"))
        return cmdExport(c);
    if (sub == QLatin1String("part-sales"))
        return cmdPartSales(c);
    if (sub == QLatin1String("redate"))
        return cmdHistoryRedate(c);
    return c.out->finish(Usage, S("usage: history list|show|set-payment|export|part-sales|redate"));
}

} // namespace

void registerHistoryCommands(CommandTable &table)
{
    // One "history" entry covers all subcommands. The help text is the block shown for it.
    table.add({S("history"),
               S("  history list [--from D] [--to D] [--customer ID] [--part PARTNO] [--archive]\n"
                 "                                     issued invoices (or the invoices a part was sold on)\n"
                 "  history show INVOICE-NO            an issued invoice with its lines\n"
                 "  history set-payment INVOICE-NO pN [--password-stdin]\n"
                 "                                     corrects how an invoice was paid (p0 to p6)\n"
                 "  history export marketing|part-sales|cheques [--from D --to D] --output FILE\n"
                 "  history part-sales PARTNO          quantity of a part sold in the last 1, 3, 6 and 12 months\n"
                 "  history redate INVOICE-NO --date D [--password-stdin]\n"
                 "                                     give an issued invoice another date (a wrong date that\n"
                 "                                     stops invoicing); logged"),
               cmdHistory});
    // The options are registered by name on the shared table. --from and --to are also read by the
    // cheque export.
    table.addOption({S("from"), S("First date taken (YYYY-MM-DD)."), S("D")});
    table.addOption({S("to"), S("Last date taken (YYYY-MM-DD)."), S("D")});
    table.addOption({S("customer"), S("Customer ID of the document."), S("ID")});
    table.addOption({S("part"), S("A part number."), S("PARTNO")});
    table.addOption({S("archive"), S("Look in the archive history.")});
    table.addOption({S("output"), S("Write to this file."), S("FILE")});
    table.addOption({S("password-stdin"), S("Read the access password from standard input.")});
}

} // namespace lumora::cli
