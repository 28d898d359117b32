// SPDX-License-Identifier: GPL-3.0-or-later
// Job templates: the job library, a job priced at retail, trade or cost, a job poured into an
// open document, a template made from an issued invoice, the quotation and the menu price list.
#include "AdminContext.h"
#include "AdminLog.h"

#include "DocumentRender.h"
#include "ReportRender.h"
#include "app/ActivityLog.h"
#include "app/Conventions.h"
#include "app/Settings.h"
#include "jobs/JobQuotation.h"
#include "jobs/JobTemplates.h"
#include "jobs/JobToDocument.h"
#include "platform/Registry.h"
#include "platform/SafeFile.h"
#include "platform/SystemInfo.h"
#include "store/Sequence.h"
#include "store/Sessions.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>

#include <unistd.h>

namespace lumora::cli {

namespace {

// Unlike the Latin-1 helper in the history commands, literals here are read as UTF-8.
QString S(const char *text) { return QString::fromUtf8(text); }

/// Everything a job command works with, kept alive for the command's run.
struct JobRun {
    // The context the run borrows. It must outlive the run, since ctx.log reaches the activity log
    // through this.
    AdminContext &c;
    store::Sessions sessions;
    ActivityLog activityLog;
    jobs::JobContext ctx;

    // Built like the history commands' run: sessions and the activity log are initialized before
    // ctx, which then points at them.
    explicit JobRun(AdminContext &admin)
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
        ctx.registry = admin.registry;
        ctx.computerName = platform::ComputerName();
        // The second argument is ignored, so every entry goes through write. Nothing is collected
        // for the output.
        ctx.log = [this](const QString &entry, bool) { activityLog.write(entry); };
    }
};

QString moneyText(Money m)
{
    // Goes through a double and prints two decimals, so 12.5 becomes "12.50".
    return QString::number(m.toDouble(), 'f', 2);
}

std::optional<jobs::JobTerms> termsOption(AdminContext &c)
{
    // With no --terms, jobs are priced at retail.
    if (!c.isSet(S("terms")))
        return jobs::JobTerms::Retail;
    // Trimmed and lower-cased, so " Trade " matches. Any other value, such as "t2", returns
    // nullopt and the caller reports a usage error.
    const QString t = c.option(S("terms")).trimmed().toLower();
    if (t == QLatin1String("retail") || t == QLatin1String("t0"))
        return jobs::JobTerms::Retail;
    if (t == QLatin1String("trade") || t == QLatin1String("t1"))
        return jobs::JobTerms::Trade;
    if (t == QLatin1String("cost"))
        return jobs::JobTerms::Cost;
    return std::nullopt;
}

/// The PDF file a command writes: not a folder, in a folder that exists, never a store file.
QString pdfProblem(AdminContext &c, const QString &file)
{
    const QFileInfo target(file);
    if (file.trimmed().isEmpty())
        return S("give the PDF file's name with --pdf FILE");
    if (target.isDir())
        return S("%1 is a folder; give the PDF file's name").arg(file);
    if (!target.absoluteDir().exists())
        return S("The folder %1 does not exist; the PDF file was not written")
            .arg(QDir::toNativeSeparators(target.absoluteDir().absolutePath()));
    if (const QString problem = platform::ProtectedOutputProblem(file, c.store->location().protectedFiles());
        !problem.isEmpty())
        return problem;
    // Rendering the PDF needs fonts, which this check ties to a QGuiApplication instance. With
    // only a core application the command stops here.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return S("printing needs fonts, but lumora-admin was started without its graphical application object "
                 "(QGuiApplication)");
    return {};
}

int jobList(AdminContext &c)
{
    JobRun run(c);
    jobs::JobLibrary library(run.ctx);
    QJsonArray list;
    for (const jobs::JobHead &j : library.jobs()) {
        QJsonObject o;
        o.insert(S("job"), j.jobNo);
        o.insert(S("description"), j.description);
        o.insert(S("priceListItem"), j.menuItem);
        // The line count asks the library for each job's lines, one lookup per listed job.
        o.insert(S("lines"), int(library.lines(j.jobNo).size()));
        list.append(o);
        c.out->line(S("%1  %2%3").arg(j.jobNo, 5).arg(j.description, j.menuItem ? S("  (price list)") : QString()));
    }
    c.out->object.insert(S("jobs"), list);
    return c.out->finish(Ok);
}

int jobShow(AdminContext &c)
{
    if (c.args.size() != 3)
        return c.out->finish(Usage, S("usage: job show NAME|NUMBER [--terms retail|trade|cost]"));
    // The terms are checked before the run and the library are built.
    const auto terms = termsOption(c);
    if (!terms)
        return c.out->finish(Usage, S("--terms takes retail, trade or cost"));
    JobRun run(c);
    jobs::JobLibrary library(run.ctx);
    const auto job = library.find(c.args.at(2));
    if (!job)
        return c.out->finish(Failed, S("There is no job %1").arg(c.args.at(2)));
    // The lines are priced at the chosen terms, and the totals are summed from those priced lines,
    // so ex-VAT and with-VAT totals follow the terms.
    const auto lines = library.priced(job->jobNo, *terms);
    const jobs::JobTotals totals = jobs::SumJobLines(lines);
    QJsonArray list;
    c.out->line(S("Job %1: %2").arg(job->jobNo).arg(job->description));
    for (const jobs::PricedJobLine &l : lines) {
        QJsonObject o;
        o.insert(S("line"), l.line.lineNo);
        o.insert(S("quantity"), l.line.quantity);
        o.insert(S("partNo"), l.partNo);
        o.insert(S("description"), l.description);
        o.insert(S("type"), l.line.type);
        o.insert(S("vatCode"), l.line.vatCode);
        o.insert(S("unitPrice"), moneyText(l.unitPrice));
        o.insert(S("goods"), moneyText(l.goods));
        o.insert(S("vat"), moneyText(l.vat));
        list.append(o);
        c.out->line(S("%1 %2 %3 %4 %5")
                        .arg(l.line.quantity, 7)
                        .arg(l.partNo, -16)
                        .arg(l.description, -40)
                        .arg(moneyText(l.unitPrice), 10)
                        .arg(moneyText(l.goods), 10));
    }
    c.out->line(S("Job Totals (ex VAT) %1  (with VAT) %2").arg(moneyText(totals.exVat), moneyText(totals.withVat)));
    c.out->object.insert(S("job"), job->jobNo);
    c.out->object.insert(S("description"), job->description);
    c.out->object.insert(S("notes"), job->notes);
    c.out->object.insert(S("priceListItem"), job->menuItem);
    c.out->object.insert(S("lines"), list);
    c.out->object.insert(S("exVat"), moneyText(totals.exVat));
    c.out->object.insert(S("withVat"), moneyText(totals.withVat));
    return c.out->finish(Ok);
}

int jobAddToDocument(AdminContext &c)
{
    bool ok = false;
    // The document number is parsed before the argument count is checked; a missing argument reads
    // as empty, fails toInt, and gives the usage message. Zero and negative numbers are rejected
    // too.
    const int document = c.args.value(3).toInt(&ok);
    if (c.args.size() != 4 || !ok || document <= 0)
        return c.out->finish(Usage, S("usage: job add-to-document JOB DOCUMENT [--yes|--no]"));
    JobRun run(c);
    jobs::JobLibrary library(run.ctx);
    const auto job = library.find(c.args.at(2));
    if (!job)
        return c.out->finish(Failed, S("There is no job %1").arg(c.args.at(2)));
    // The advice is a question: --yes orders and continues, --no (or no answer) adds nothing.
    auto advise = [&c](const jobs::AvailabilityAdvice &advice) {
        return c.prompter->confirm(jobs::job_text::availabilityCaption() + S(": ") + jobs::job_text::availabilityLabel()
                                   + S("\r\n") + advice.lines.join(S("\r\n")));
    };
    const jobs::AddJobResult r = jobs::AddJobToDocument(run.ctx, job->jobNo, document, advise);
    QJsonArray short_;
    // The shortage lines are reported whatever the outcome, so a refusal still shows which parts
    // were short.
    for (const QString &l : r.advice.lines) {
        short_.append(l.trimmed());
        c.out->line(S("short: ") + l.trimmed());
    }
    c.out->object.insert(S("short"), short_);
    // A cancelled outcome comes from the shortage question being answered no or not at all. Any
    // other outcome that is not done fails with its own message.
    if (r.outcome.isCancelled())
        return c.out->finish(Refused, S("Nothing was added: the parts short of stock were not accepted"));
    if (!r.outcome.isDone())
        return c.out->finish(Failed, r.outcome.message);
    c.out->object.insert(S("document"), r.invoiceNo);
    c.out->object.insert(S("linesAdded"), r.linesAdded);
    c.out->line(S("Job %1 added to document %2 (%3 lines)").arg(job->description).arg(r.invoiceNo).arg(r.linesAdded));
    return c.out->finish(Ok);
}

int jobFromInvoice(AdminContext &c)
{
    bool ok = false;
    const int invoiceNo = c.args.value(2).toInt(&ok);
    // --name must be present and not blank. The invoice number must be an integer.
    if (c.args.size() != 3 || !ok || !c.isSet(S("name")) || c.option(S("name")).trimmed().isEmpty())
        return c.out->finish(Usage, S("usage: job from-invoice INVOICE-NO --name NAME [--notes TEXT]"));
    JobRun run(c);
    // The invoice by the number printed on it, in the current history or the archive.
    QString lineTable;
    int key = 0;
    // The current history is searched before the archive, so if both hold the number, the current
    // one is used. The line table is chosen to match the header table that held it.
    if (const auto h = c.store->first(S("Histhead"), {store::Equals(S("Invoice No"), invoiceNo)})) {
        lineTable = S("HistLine");
        key = h->integer(S("Invoice #"));
    } else if (const auto a = c.store->first(S("ArchHead"), {store::Equals(S("Invoice No"), invoiceNo)})) {
        lineTable = S("ArchLine");
        key = a->integer(S("Invoice #"));
    } else {
        return c.out->finish(Failed, S("There is no issued invoice %1").arg(invoiceNo));
    }
    jobs::JobLibrary library(run.ctx);
    const auto job = library.makeFromInvoice(lineTable, key, c.option(S("name")), c.option(S("notes")));
    // An empty result is reported with the sequence-busy message.
    if (!job)
        return c.out->finish(Failed, store::SequenceBusyMessage());
    c.out->object.insert(S("job"), *job);
    c.out->object.insert(S("lines"), int(library.lines(*job).size()));
    c.out->line(S("Job %1 made from invoice %2").arg(*job).arg(invoiceNo));
    return c.out->finish(Ok);
}

int jobQuote(AdminContext &c)
{
    const QString usage = S("usage: job quote JOB [--customer ID] --pdf FILE [--pro-forma]");
    if (c.args.size() != 3 || !c.isSet(S("pdf")))
        return c.out->finish(Usage, usage);
    std::optional<int> customer;
    if (c.isSet(S("customer"))) {
        bool ok = false;
        customer = c.option(S("customer")).toInt(&ok);
        // A customer value that is not an integer gives the usage text, not a separate message.
        if (!ok)
            return c.out->finish(Usage, usage);
    }
    const QString file = c.option(S("pdf"));
    if (const QString problem = pdfProblem(c, file); !problem.isEmpty())
        return c.out->finish(Failed, problem);
    JobRun run(c);
    jobs::JobLibrary library(run.ctx);
    const auto job = library.find(c.args.at(2));
    if (!job)
        return c.out->finish(Failed, S("There is no job %1").arg(c.args.at(2)));
    // A given customer must exist before anything is prepared or drawn.
    if (customer && !c.store->findKey(S("Customer"), {*customer}))
        return c.out->finish(Failed, S("There is no customer %1").arg(*customer));
    const QString title = c.isSet(S("pro-forma")) ? jobs::job_text::proFormaTitle() : jobs::job_text::estimateTitle();
    QStringList problems;
    jobs::JobQuotation quotation(run.ctx, SharedStockDirectory(c.store->location().dataDirectory,
                                                               c.registry->text(setting::kPaths, setting::kStockShare)),
                                 QString(CompanyConventions(*c.store, LocaleConventions(QLocale())).currencySymbol),
                                 [&problems](const QString &l) { problems << l; });
    // prepare must succeed before draw is used and before quotation() is read below. A failed
    // prepare stops the command with its message.
    if (const Outcome o = quotation.prepare(job->jobNo, title, customer); !o.isDone())
        return c.out->finish(Failed, o.message);
    QString error;
    int pages = 0;
    if (!render::RenderDocumentToPdf(file, title, [&](print::Surface &s) { return quotation.draw(s); }, &error, &pages,
                                     c.store->location().protectedFiles()))
        return c.out->finish(Failed, error);
    for (const QString &p : std::as_const(problems))
        c.out->line(p);
    const auto &q = *quotation.quotation();
    c.out->object.insert(S("file"), file);
    c.out->object.insert(S("pages"), pages);
    c.out->object.insert(S("title"), title);
    c.out->object.insert(S("goods"), moneyText(q.goods));
    c.out->object.insert(S("vat"), moneyText(q.vat));
    c.out->line(S("%1 for job %2 written to %3 (%4 page%5)")
                    .arg(title, job->description, file)
                    .arg(pages)
                    .arg(pages == 1 ? QString() : S("s")));
    return c.out->finish(Ok);
}

int jobPriceList(AdminContext &c)
{
    if (c.args.size() != 2 || !c.isSet(S("pdf")))
        return c.out->finish(Usage, S("usage: job price-list --pdf FILE"));
    const QString file = c.option(S("pdf"));
    if (const QString problem = pdfProblem(c, file); !problem.isEmpty())
        return c.out->finish(Failed, problem);
    JobRun run(c);
    jobs::JobLibrary library(run.ctx);
    const auto rows = library.menuPrices();
    // The report is built from the same rows that are listed afterwards, so the PDF and the JSON
    // hold the same prices.
    const print::Report report = library.menuPriceReport(rows);
    print::ReportContext context;
    context.now = c.clock->now();
    QString error;
    int pages = 0;
    // If rendering fails, the command ends before anything is listed.
    if (!render::RenderToPdf(report, file, context, &error, &pages, c.store->location().protectedFiles()))
        return c.out->finish(Failed, error);
    QJsonArray list;
    for (const jobs::MenuPrice &m : rows) {
        QJsonObject o;
        o.insert(S("job"), m.description);
        o.insert(S("price"), moneyText(m.price));
        o.insert(S("priceIncVat"), moneyText(m.total));
        list.append(o);
        c.out->line(S("%1 %2 %3").arg(m.description, -40).arg(moneyText(m.price), 10).arg(moneyText(m.total), 10));
    }
    c.out->object.insert(S("jobs"), list);
    c.out->object.insert(S("file"), file);
    c.out->object.insert(S("pages"), pages);
    return c.out->finish(Ok);
}

int cmdJob(AdminContext &c)
{
    // The subcommand is lower-cased, so "LIST" works. list also needs exactly two arguments;
    // otherwise it falls through to the usage text.
    const QString what = c.args.value(1).toLower();
    if (what == QLatin1String("list") && c.args.size() == 2)
        return jobList(c);
    if (what == QLatin1String("show"))
        return jobShow(c);
    if (what == QLatin1String("add-to-document"))
        return jobAddToDocument(c);
    if (what == QLatin1String("from-invoice"))
        return jobFromInvoice(c);
    if (what == QLatin1String("quote"))
        return jobQuote(c);
    if (what == QLatin1String("price-list"))
        return jobPriceList(c);
    return c.out->finish(Usage, S("usage: job list | show | add-to-document | from-invoice | quote | price-list"));
}

} // namespace

void registerJobCommands(CommandTable &table)
{
    // One "job" entry covers all subcommands, with the help text shown for it.
    table.add({S("job"),
               S("  job list                        the job templates by name\n"
                 "  job show JOB [--terms retail|trade|cost]\n"
                 "                                  a job's lines priced at the terms, with its totals\n"
                 "  job add-to-document JOB DOCUMENT [--yes|--no]\n"
                 "                                  the job's lines added to an open invoice or estimate\n"
                 "                                  (--yes orders parts short of stock, --no adds nothing then)\n"
                 "  job from-invoice INVOICE-NO --name NAME [--notes TEXT]\n"
                 "                                  a job template made from an issued invoice\n"
                 "  job quote JOB [--customer ID] --pdf FILE [--pro-forma]\n"
                 "                                  the job's estimate (or pro-forma invoice) as a PDF file\n"
                 "  job price-list --pdf FILE       the menu price list of the jobs marked Price List Item"),
               cmdJob});
    // Registered by name on the shared table. --customer is also registered by the history
    // commands with the same text.
    table.addOption({S("terms"), S("Terms: a code (t0-t4), or for jobs retail, trade or cost."), S("TERMS")});
    table.addOption({S("name"), S("Name of a new record."), S("NAME")});
    table.addOption({S("notes"), S("Notes of a new record."), S("TEXT")});
    table.addOption({S("customer"), S("Customer ID of the document."), S("ID")});
    table.addOption({S("pro-forma"), S("job quote: a pro-forma invoice instead of an estimate.")});
    table.addOption({S("pdf"), S("Write the report or printout to this PDF file."), S("FILE")});
}

} // namespace lumora::cli
