// SPDX-License-Identifier: GPL-3.0-or-later
// `report`: every printed list and export of the reports menu, for a manager's schedule.
#include "AdminContext.h"

#include "app/Conventions.h"
#include "customers/CustomerLists.h"
#include "print/PrintJob.h"
#include "purchasing/PurchasingContext.h"
#include "purchasing/PurchasingReports.h"
#include "reports/FieldExport.h"
#include "reports/Performance.h"
#include "reports/PriceList.h"
#include "reports/StockReview.h"
#include "reports/Valuation.h"
#include "stock/AdjustmentReport.h"
#include "store/Csv.h"
#include "DocumentRender.h"
#include "ReportRender.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QLocale>

#include <optional>

namespace lumora::cli {

namespace {

// Help texts hold UTF-8 characters such as "…", so they are decoded as UTF-8 rather than as
// Latin-1.
QString S(const char *text)
{
    return QString::fromUtf8(text);
}

struct ReportName {
    const char *name;
    const char *help;
};

// The names cmdReport accepts, printed by "report list" in this order. Any name not in this table
// is rejected before dispatch, which is why the final fall-through in cmdReport can only be
// "next-supplier".
const ReportName kReports[] = {
    {"graphs", "the performance graphs (--pdf); the figures are first filled from history when empty"},
    {"no-location", "parts with no location [--stocked]"},
    {"retail-over-rrp", "parts where retail is greater than RRP"},
    {"base-vs-cost", "parts where the base price is different to the cost price"},
    {"missing-rrp", "parts with no RRP"},
    {"locked", "parts with locked prices"},
    {"redundant", "redundant locations (nil stock, nil minimum, a bin)"},
    {"stock-by-location", "stock by location --from-bin B --to-bin B [--hide-quantity] [--include-nil]"},
    {"dead-stock", "dead stock --months 0|3|6|12 --limit C (unit cost above C)"},
    {"potential-increase", "margin improvement --mode 0-4 --percent X"},
    {"high-value", "high value stock holdings --limit V (0: all values)"},
    {"stockholdings", "basic stockholdings summary with work in hand"},
    {"price-list", "price list --order number|description|location [--cost]"},
    {"stock-export", "field-choice export of stock --fields F,F… [--filter all|in-stock|located] (--csv)"},
    {"history-export", "field-choice export of history headers --fields F,F… [--archive] (--csv)"},
    {"adjustments", "stock adjustment report [--order date|part] [--from D] [--to D]"},
    {"customers", "customer list --selection all|retail|trade (--csv)"},
    {"parts-on-order", "parts on order --supplier CODE"},
    {"parts-bought", "parts bought from --supplier CODE"},
    {"next-supplier", "parts where --supplier CODE is the next supplier"},
};

// State shared by one report run: the company name from the System row, and the date and currency
// conventions.
struct Run {
    AdminContext &c;
    QString company;
    Conventions conventions;
    // When no currency symbol is configured, "$" is used.
    QString symbol() const { return conventions.currencySymbol.isEmpty() ? QStringLiteral("$") : conventions.currencySymbol; }

    int usage(const QString &text) { return c.out->finish(Usage, S("usage: report ") + text); }

    // An unset option gives the fallback. A set value that is not an integer, or is negative, sets
    // *bad and yields nullopt. The flag is never cleared, so several calls can share one flag that
    // is checked once. For example, "--months 6" gives 6, while "--months six" or "--months -1"
    // sets bad.
    std::optional<int> number(const char *name, int fallback, bool *bad)
    {
        if (!c.isSet(S(name)))
            return fallback;
        bool ok = false;
        const int v = c.option(S(name)).toInt(&ok);
        if (!ok || v < 0) {
            *bad = true;
            return std::nullopt;
        }
        return v;
    }

    int pdf(const print::Report &report)
    {
        // An empty path means --pdf was not given. This happens, for example, with "report graphs
        // --csv out.csv", which passed the one-of check but can only be written as a PDF.
        const QString file = c.option(S("pdf"));
        if (file.isEmpty())
            return c.out->finish(Usage, S("this report is written with --pdf FILE"));
        // Rendering needs fonts, so a plain QCoreApplication is refused; a QGuiApplication
        // instance is required.
        if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            return c.out->finish(Failed, S("reports need fonts, but lumora-admin was started without its graphical "
                                           "application object"));
        print::ReportContext context;
        context.now = c.clock->now();
        // With no configured date format, dates print as dd/MM/yyyy.
        context.dateFormat = conventions.dateFormat.isEmpty() ? S("dd/MM/yyyy") : conventions.dateFormat;
        QString error;
        int pages = 0;
        // The store's protected file list is handed to the renderer along with the target path. A
        // failure returns the renderer's own error text.
        if (!render::RenderToPdf(report, file, context, &error, &pages, c.store->location().protectedFiles()))
            return c.out->finish(Failed, error);
        c.out->object.insert(S("file"), file);
        c.out->object.insert(S("pages"), pages);
        c.out->object.insert(S("rows"), int(report.rows.size()));
        c.out->line(S("%1: %2 rows written to %3 (%4 pages)").arg(report.name).arg(report.rows.size()).arg(file).arg(pages));
        return c.out->finish(Ok);
    }

    // Writes the given bytes to the --csv path. The lines count is only reported; it is not
    // checked against the bytes.
    int csv(const QByteArray &bytes, int lines)
    {
        const QString file = c.option(S("csv"));
        QString error;
        if (!platform::WriteFileSafely(file, bytes, c.store->location().protectedFiles(), &error))
            return c.out->finish(Failed, S("The report could not be written to ") + file + S(": ") + error);
        c.out->object.insert(S("file"), file);
        c.out->object.insert(S("rows"), lines);
        c.out->line(S("%1 lines written to %2").arg(lines).arg(file));
        return c.out->finish(Ok);
    }

    /// A review list as a CSV file (every field of its rows) or a PDF.
    int review(const reports::ReviewRequest &request)
    {
        // The list's caption and row count go into the JSON for both the CSV and the PDF output.
        const reports::ReviewList list = reports::RunReview(*c.store, request);
        c.out->object.insert(S("caption"), list.caption);
        c.out->object.insert(S("count"), int(list.rows.size()));
        if (c.isSet(S("csv"))) {
            QByteArray out;
            // The header row comes from the first row's field names. An empty list therefore gives
            // an empty file with 0 rows.
            if (!list.rows.empty())
                out += store::CsvLine(list.rows.front().names()).toUtf8() + "\r\n";
            for (const store::Row &r : list.rows) {
                QStringList values;
                for (const QVariant &v : r.values())
                    values << (v.metaType() == QMetaType::fromType<Money>() ? v.value<Money>().toString(2) : v.toString());
                out += store::CsvLine(values).toUtf8() + "\r\n";
            }
            return csv(out, int(list.rows.size()));
        }
        // Without --csv the only other possibility is --pdf, because cmdReport has already
        // required exactly one of the two.
        return pdf(reports::ReviewReport(list, company, symbol()));
    }
};

int cmdReport(AdminContext &c)
{
    // Only "report NAME" is accepted. Every other setting comes from options.
    if (c.args.size() != 2)
        return c.out->finish(Usage, S("usage: report list | report NAME [--option …] (--pdf FILE | --csv FILE)"));
    const QString name = c.args.at(1);
    if (name == QLatin1String("list")) {
        QJsonArray names;
        for (const ReportName &r : kReports) {
            // Names are left-aligned in 20 columns, followed by their help text.
            c.out->line(S("%1  %2").arg(S(r.name), -20).arg(S(r.help)));
            names.append(S(r.name));
        }
        c.out->object.insert(S("reports"), names);
        return c.out->finish(Ok);
    }
    bool known = false;
    for (const ReportName &r : kReports)
        known = known || name == QLatin1String(r.name);
    if (!known)
        return c.out->finish(Usage, S("unknown report \"") + name + S("\" (report list names them)"));
    // Exactly one of --pdf and --csv is required. Both, or neither, gives the usage message. Some
    // reports then also require the particular one they can write.
    if (c.isSet(S("pdf")) == c.isSet(S("csv")))
        return c.out->finish(Usage, S("give one of --pdf FILE and --csv FILE"));

    // The conventions are the company's settings laid over the current locale's. With no System
    // row, the company name stays empty.
    Run run{c, {}, CompanyConventions(*c.store, LocaleConventions(QLocale()))};
    if (const auto system = c.store->first(S("System")))
        run.company = system->text(S("Company"));
    bool bad = false;
    reports::ReviewRequest q;
    q.today = c.clock->today();
    q.currencySymbol = run.symbol();

    if (name == QLatin1String("graphs")) {
        // The performance figures are filled from history before they are read. This report exists
        // only as a PDF.
        reports::PopulatePerformance(*c.store);
        return run.pdf(reports::GraphsReport(reports::ReadPerformance(*c.store), run.company));
    }
    if (name == QLatin1String("no-location")) {
        q.kind = reports::ReviewKind::NoLocation;
        q.stockedOnly = c.isSet(S("stocked"));
        return run.review(q);
    }
    // These five reviews take no options, only their kind.
    const std::pair<const char *, reports::ReviewKind> plain[] = {
        {"retail-over-rrp", reports::ReviewKind::RetailvRRPs}, {"base-vs-cost", reports::ReviewKind::BasevCost},
        {"missing-rrp", reports::ReviewKind::MissingRRPs},     {"locked", reports::ReviewKind::LockedParts},
        {"redundant", reports::ReviewKind::RedundantLocations}};
    for (const auto &[n, kind] : plain)
        if (name == QLatin1String(n)) {
            q.kind = kind;
            return run.review(q);
        }
    if (name == QLatin1String("stock-by-location")) {
        q.kind = reports::ReviewKind::StockbyLocation;
        q.fromBin = c.option(S("from-bin"));
        q.toBin = c.option(S("to-bin"));
        q.hideQuantity = c.isSet(S("hide-quantity"));
        q.includeNil = c.isSet(S("include-nil"));
        // The caption is given by the caller here, as it is for the margin report below.
        q.callerCaption = S("Stock check -");
        return run.review(q);
    }
    if (name == QLatin1String("dead-stock")) {
        q.kind = reports::ReviewKind::DeadStock;
        // Both values default to 0. Any non-negative integer is accepted here, and a bad value in
        // either one gives the usage message.
        q.months = run.number("months", 0, &bad).value_or(0);
        q.limit = run.number("limit", 0, &bad).value_or(0);
        if (bad)
            return run.usage(S("dead-stock --months N --limit C"));
        return run.review(q);
    }
    if (name == QLatin1String("potential-increase")) {
        q.kind = reports::ReviewKind::PotentialIncrease;
        // The mode must be 0 to 4: number() rejects negatives and values above 4 are rejected
        // here, so "--mode 5" gives usage. An unset --percent is 0, and text that does not parse
        // as a number gives usage.
        q.mode = run.number("mode", 0, &bad).value_or(0);
        bool ok = true;
        q.percent = c.isSet(S("percent")) ? c.option(S("percent")).toDouble(&ok) : 0.0;
        if (bad || !ok || q.mode > 4)
            return run.usage(S("potential-increase --mode 0-4 --percent X"));
        q.callerCaption = S("Margin Improvement Report");
        return run.review(q);
    }
    if (name == QLatin1String("high-value")) {
        q.kind = reports::ReviewKind::HighValue;
        q.limit = run.number("limit", 0, &bad).value_or(0);
        if (bad)
            return run.usage(S("high-value --limit V"));
        return run.review(q);
    }
    if (name == QLatin1String("stockholdings")) {
        // The CSV form is the summary's text lines joined with CRLF plus a final CRLF, and the
        // reported row count is the number of lines.
        const reports::StockHoldings h = reports::BasicStockholdings(*c.store);
        const QString format = run.conventions.dateFormat.isEmpty() ? S("dd/MM/yyyy") : run.conventions.dateFormat;
        if (c.isSet(S("csv"))) {
            const QStringList lines = reports::StockholdingsLines(h, run.company, q.today, format, QString(run.symbol()));
            return run.csv((lines.join(S("\r\n")) + S("\r\n")).toUtf8(), int(lines.size()));
        }
        return run.pdf(reports::StockholdingsReport(h, run.company, q.today, format, QString(run.symbol())));
    }
    if (name == QLatin1String("price-list")) {
        // The order defaults to "number". Its position in orders is cast to PriceOrder (number 0,
        // description 1, location 2), so this list must keep the enum's order. Only --pdf is
        // accepted; --csv gives usage.
        const QString order = c.isSet(S("order")) ? c.option(S("order")) : S("number");
        const QStringList orders{S("number"), S("description"), S("location")};
        if (!orders.contains(order) || !c.isSet(S("pdf")))
            return run.usage(S("price-list --order number|description|location [--cost] --pdf FILE"));
        // --cost selects cost prices; without it, retail prices are used.
        const auto kind = c.isSet(S("cost")) ? reports::PriceKind::Cost : reports::PriceKind::Retail;
        const auto o = reports::PriceOrder(orders.indexOf(order));
        const std::vector<store::Row> rows = reports::PriceListRows(*c.store, kind, o);
        reports::PriceListPage page;
        page.settings = reports::PriceListSettings(*c.store);
        if (const auto system = c.store->first(S("System")))
            page.company = print::CompanyLetterhead::fromSystem(*system);
        page.today = q.today;
        page.dateFormat = run.conventions.dateFormat.isEmpty() ? S("dd/MM/yyyy") : run.conventions.dateFormat;
        page.currencySymbol = QString(run.symbol());
        const QString file = c.option(S("pdf"));
        QString error;
        int pages = 0;
        // The page is drawn through a callback. The callback reports success only when
        // PrintPriceList returns more than zero.
        if (!render::RenderDocumentToPdf(
                file, S("Price List"),
                [&](print::Surface &surface) { return reports::PrintPriceList(surface, rows, kind, o, page) > 0; }, &error,
                &pages, c.store->location().protectedFiles()))
            return c.out->finish(Failed, error);
        c.out->object.insert(S("file"), file);
        c.out->object.insert(S("pages"), pages);
        c.out->object.insert(S("rows"), int(rows.size()));
        c.out->line(S("Price list: %1 parts written to %2 (%3 pages)").arg(rows.size()).arg(file).arg(pages));
        return c.out->finish(Ok);
    }
    if (name == QLatin1String("stock-export") || name == QLatin1String("history-export")) {
        const bool stock = name == QLatin1String("stock-export");
        // Stock exports read stock. History exports read the archive history with --archive, and
        // the current history otherwise.
        const auto source = stock ? reports::ExportSource::Stock
                                  : (c.isSet(S("archive")) ? reports::ExportSource::ArchiveHistory
                                                           : reports::ExportSource::CurrentHistory);
        // The filter's position in this list is cast to StockFilter, so the list must keep that
        // enum's order.
        const QStringList filters{S("all"), S("in-stock"), S("located")};
        const QString filter = c.isSet(S("filter")) ? c.option(S("filter")) : S("all");
        if (!c.isSet(S("csv")) || !filters.contains(filter))
            return run.usage(name + S(" --fields F,F… [--filter all|in-stock|located] --csv FILE"));
        QStringList fields;
        // Field names are split on commas, empty pieces are dropped and each name is trimmed, so
        // "a,,b" gives a and b.
        for (const QString &f : c.option(S("fields")).split(QLatin1Char(','), Qt::SkipEmptyParts))
            fields << f.trimmed();
        int lines = 0;
        const QByteArray bytes =
            reports::FieldExportCsv(*c.store, source, fields, reports::StockFilter(filters.indexOf(filter)), &lines);
        return run.csv(bytes, lines);
    }
    if (name == QLatin1String("adjustments")) {
        stock::StockContext sc{*c.store, *c.prompter, *c.clock, *c.waiter, nullptr, {}, {}, {}, true, {}};
        stock::AdjustmentReportRequest request;
        // "--order part" selects part order. Any other value, or none at all, means date order
        // rather than a usage error.
        request.order = c.option(S("order")) == QLatin1String("part") ? stock::AdjustmentOrder::Part
                                                                      : stock::AdjustmentOrder::Date;
        if (c.isSet(S("from")))
            request.from = QDate::fromString(c.option(S("from")), S("yyyy-MM-dd"));
        if (c.isSet(S("to")))
            request.to = QDate::fromString(c.option(S("to")), S("yyyy-MM-dd"));
        request.company = run.company;
        request.currencySymbol = run.symbol();
        const auto report = stock::StockAdjustmentReport(sc, request);
        // With no adjustments to show, the report's own message is returned as Refused.
        if (!report)
            return c.out->finish(Refused, stock::adjustmentreport::NoAdjustments);
        return run.pdf(*report);
    }
    if (name == QLatin1String("customers")) {
        const QStringList selections{S("all"), S("retail"), S("trade")};
        const QString selection = c.isSet(S("selection")) ? c.option(S("selection")) : S("all");
        if (!selections.contains(selection) || !c.isSet(S("csv")))
            return run.usage(S("customers --selection all|retail|trade --csv FILE"));
        // The selection's position in selections is cast to CustomerSelection, so the list must
        // keep that enum's order. Only --csv is accepted.
        const auto rows = customers::SelectCustomers(*c.store, customers::CustomerSelection(selections.indexOf(selection)));
        return run.csv(customers::CustomerCsv(rows), int(rows.size()));
    }
    // The order reports of a supplier.
    const QString supplier = c.option(S("supplier")).trimmed().toUpper();
    // The three supplier reports are all that remain here. Each needs a --supplier code that is
    // not blank once trimmed and upper-cased.
    if (supplier.isEmpty())
        return run.usage(name + S(" --supplier CODE --pdf FILE"));
    // The date format is passed on as configured, even when empty. The paths above instead fall
    // back to dd/MM/yyyy.
    purchasing::PurchasingContext pc(c.services());
    pc.company = run.company;
    pc.currencySymbol = QString(run.symbol());
    pc.dateFormat = run.conventions.dateFormat;
    if (name == QLatin1String("parts-on-order"))
        return run.pdf(purchasing::PartsOnOrderReport(pc, supplier));
    if (name == QLatin1String("parts-bought"))
        return run.pdf(purchasing::PartsBoughtReport(pc, supplier));
    // Only "next-supplier" can reach this line, because every other known name has returned above.
    return run.pdf(purchasing::NextSupplierReport(pc, supplier));
}

} // namespace

void registerReportCommands(CommandTable &table)
{
    QString help = S("  report list                        the reports that can be written\n"
                     "  report NAME [--option …] (--pdf FILE | --csv FILE)\n"
                     "                                     write a report, e.g. report dead-stock --months 6 --limit 20 "
                     "--pdf dead.pdf");
    table.add({S("report"), help, cmdReport});
    // These options are shared by all reports. Each report reads only the few it uses.
    table.addOption({S("csv"), S("Write the report or export to this CSV file."), S("FILE")});
    table.addOption({S("pdf"), S("Write the report or printout to this PDF file."), S("FILE")});
    table.addOption({S("limit"), S("A value limit in whole currency units."), S("N")});
    table.addOption({S("months"), S("Months of inactivity."), S("N")});
    table.addOption({S("mode"), S("The margin report's mode (0-4)."), S("N")});
    table.addOption({S("percent"), S("A percentage."), S("X")});
    table.addOption({S("stocked"), S("Only parts in stock.")});
    table.addOption({S("from-bin"), S("First bin location."), S("BIN")});
    table.addOption({S("to-bin"), S("Last bin location."), S("BIN")});
    table.addOption({S("hide-quantity"), S("Leave the quantities out.")});
    table.addOption({S("include-nil"), S("Take parts with no stock too.")});
    table.addOption({S("order"), S("The order of a list."), S("ORDER")});
    table.addOption({S("cost"), S("The cost price list instead of retail.")});
    table.addOption({S("fields"), S("Fields to export, comma-separated."), S("F,F")});
    table.addOption({S("filter"), S("Which stock records an export takes: all, in-stock or located."), S("FILTER")});
    table.addOption({S("selection"), S("Which customers: all, retail or trade."), S("WHICH")});
    table.addOption({S("archive"), S("Look in the archive history.")});
    table.addOption({S("supplier"), S("A supplier by its code."), S("CODE")});
    table.addOption({S("from"), S("First date taken (YYYY-MM-DD)."), S("D")});
    table.addOption({S("to"), S("Last date taken (YYYY-MM-DD)."), S("D")});
    // Each report takes its own few of these ("report NAME" without them shows its usage).
    table.findMutable(S("report"))->options
        = {S("csv"), S("pdf"), S("limit"), S("months"), S("mode"), S("percent"), S("stocked"), S("from-bin"),
           S("to-bin"), S("hide-quantity"), S("include-nil"), S("order"), S("cost"), S("fields"), S("filter"),
           S("selection"), S("archive"), S("supplier"), S("from"), S("to")};
}

} // namespace lumora::cli
