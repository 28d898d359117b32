// SPDX-License-Identifier: GPL-3.0-or-later
// Book-keeping commands: a new batch, a repeated batch and the daily report, each to a PDF and
// (for batches) to the accounts package's import files — a book-keeper's month-end run.
#include "AdminContext.h"
#include "AdminLog.h"

#include "accounts/AccountsBatch.h"
#include "app/ActivityLog.h"
#include "app/Helpers.h"
#include "print/PrintIni.h"
#include "print/PrintSettings.h"
#include "DocumentRender.h"
#include "sales/SalesSettings.h"

#include <QDir>
#include <QJsonArray>
#include <QLocale>

namespace lumora::cli {

namespace {

// Turns a Latin-1 literal into a QString; every option name, JSON key and message in this file
// goes through it.
QString S(const char *text) { return QString::fromLatin1(text); }

/// Everything an accounts command works with, kept alive for the command's run.
struct AccountsRun {
    // The admin context the command was started with; each command builds its AccountsRun on the
    // stack, so the run never outlives it.
    AdminContext &c;
    ActivityLog activityLog;
    // Every entry passed to ctx.log, in order, whether the activity log wrote it or not; finish
    // puts it under the "log" key.
    QJsonArray logged;
    history::HistoryContext ctx;
    print::PrintSettings settings;
    QString pdf;
    QString pdfError;
    int pages = 0;

    // The activity log gets a test that reads the "Log File" flag of the first System record, so
    // logging follows the store's own setting; with no System record the test gives false.
    explicit AccountsRun(AdminContext &admin)
        : c(admin),
          activityLog(AdminLogConfig(admin), *admin.clock, *admin.waiter,
                      [store = admin.store] {
                          const auto system = store->first(S("System"));
                          return system && system->logical(S("Log File"));
                      }),
          ctx(admin.services())
    {
        ctx.registry = admin.registry;
        // The lambda captures this, so the hook stays valid only while this run object lives where
        // it was built. An entry flagged always goes through writeAlways, any other through write,
        // and both kinds are kept in logged.
        ctx.log = [this](const QString &entry, bool always) {
            always ? activityLog.writeAlways(entry) : activityLog.write(entry);
            logged.append(entry);
        };
        // Only the first character of the locale's currency symbol is kept, and "$" stands in when
        // the locale has none: a locale whose symbol is "CHF" gives "C".
        const QString symbol = QLocale().currencySymbol();
        ctx.currencySymbol = symbol.isEmpty() ? S("$") : symbol.left(1);
        ctx.dateFormat = FourDigitYearDateFormat(QLocale().dateFormat(QLocale::ShortFormat));
    }

    /// The hooks from the options: --pdf prints the report into a PDF file, --export-dir names
    /// the export folder. Empty text, or why the options cannot be used.
    QString hooks(accounts::BatchHooks &h, accounts::BatchOutput *output, bool exportAllowed)
    {
        // Profit control is off when no registry was given, otherwise whatever the sales setting
        // reads from it.
        h.profitControl = c.registry && sales::ProfitControl(*c.registry);
        h.protect = c.store->location().protectedFiles();
        const bool printing = c.isSet(S("pdf"));
        const bool exporting = exportAllowed && c.isSet(S("export-dir"));
        // With neither option there is nothing to do. The daily report passes exportAllowed false,
        // so there only --pdf counts and its message names only --pdf.
        if (!printing && !exporting)
            return exportAllowed ? S("give --pdf FILE, --export-dir DIR or both") : S("give --pdf FILE");
        if (exporting) {
            const QString package = accounts::AccountsPackage(*c.store);
            // Checked before anything runs, so a package with no import files is refused as a
            // usage error rather than failing half-way through.
            if (!accounts::HasExport(package))
                return S("the accounts package is \"%1\": there is nothing to export").arg(package);
            // The folder is kept in cleaned form, e.g. "out//a/../b" becomes "out/b";
            // exportedFiles cleans it the same way when it lists the files.
            h.exportFolder = QDir::cleanPath(c.option(S("export-dir")));
        }
        if (printing) {
            const auto loaded = print::LoadPrintSettings(print::ReadPrintIni(*c.store), accounts::text::PrintSection);
            // A bad print setting is reported as its key and error under the [ACCOUNT] prefix, and
            // nothing is printed or exported.
            if (!loaded.ok())
                return S("[ACCOUNT] %1: %2").arg(loaded.key, loaded.error);
            settings = loaded.settings;
            pdf = c.option(S("pdf"));
            // Each report the batch code hands over is rendered into the one --pdf file. The
            // outcome is written into pdfError and pages on this run, which finish reads
            // afterwards.
            h.print = [this](const accounts::AccountReport &report) {
                const bool ok = render::RenderDocumentToPdf(
                    pdf, accounts::text::PrintJobName,
                    [&](print::Surface &surface) {
                        return accounts::LayOutAccountReport(report, surface, settings, ctx.currencySymbol, ctx.dateFormat);
                    },
                    &pdfError, &pages, c.store->location().protectedFiles());
                // finish spots a failed render only by a non-empty pdfError, so a failure that
                // gave no reason still gets a message here.
                if (!ok && pdfError.isEmpty())
                    pdfError = S("the report could not be written");
                return ok;
            };
        }
        *output = printing && exporting ? accounts::BatchOutput::Both
                  : printing            ? accounts::BatchOutput::Print
                                        : accounts::BatchOutput::Export;
        // Empty text means the hooks and *output are ready; the ternary above gives Both, Print
        // only, or Export only.
        return {};
    }

    // The log and the prompter's messages are added in every case. A PDF error turns the result
    // into Failed even when the batch itself was done. A page count is reported only when at least
    // one page was written.
    int finish(const Outcome &o)
    {
        c.out->object.insert(S("log"), logged);
        c.out->object.insert(S("messages"), QJsonArray::fromStringList(c.prompter->messages()));
        if (!pdf.isEmpty()) {
            if (!pdfError.isEmpty())
                return c.out->finish(Failed, S("cannot write %1: %2").arg(pdf, pdfError));
            if (pages > 0) {
                c.out->object.insert(S("pdf"), pdf);
                c.out->object.insert(S("pages"), pages);
                c.out->line(S("Report written to %1 (%2 pages)").arg(pdf).arg(pages));
            }
        }
        if (o.isDone())
            return c.out->finish(Ok);
        // An outcome that is not done ends as Refused, with its message on one line (each CR LF
        // becomes a space) or "Cancelled" when it gave none.
        const QString text = o.message.isEmpty() ? S("Cancelled") : QString(o.message).replace(S("\r\n"), S(" "));
        return c.out->finish(Refused, text);
    }
};

// Lists the files the accounts package names for this batch, joined to the --export-dir folder.
// With no --export-dir the list is empty. The names come from BatchExportFiles, not from a look at
// the folder.
QJsonArray exportedFiles(AdminContext &c, int batch)
{
    QJsonArray files;
    if (!c.isSet(S("export-dir")))
        return files;
    for (const accounts::ExportFile &f : accounts::BatchExportFiles(*c.store, batch, accounts::AccountsPackage(*c.store)))
        files.append(QDir(QDir::cleanPath(c.option(S("export-dir")))).filePath(f.name));
    return files;
}

int cmdBatch(AdminContext &c)
{
    AccountsRun run(c);
    accounts::BatchHooks hooks;
    // Only a starting value; run.hooks always sets it before RunNewBatch reads it.
    accounts::BatchOutput output = accounts::BatchOutput::Both;
    if (const QString why = run.hooks(hooks, &output, true); !why.isEmpty())
        return c.out->finish(Usage, S("usage: accounts batch [--pdf FILE] [--export-dir DIR] [--yes]: ") + why);
    int batch = 0;
    const Outcome o = accounts::RunNewBatch(run.ctx, output, hooks, &batch);
    // A batch number that was given is reported even when the run then stopped, but the file list
    // only once the outcome is done.
    if (batch > 0) {
        c.out->object.insert(S("batch"), batch);
        c.out->line(S("BATCH No %1").arg(batch));
        if (o.isDone())
            c.out->object.insert(S("files"), exportedFiles(c, batch));
    }
    return run.finish(o);
}

int cmdRepeat(AdminContext &c)
{
    bool ok = false;
    // args[0] is "accounts" and args[1] "repeat", so N is the third word; "0", "-2", "x" or no
    // word at all give the usage message.
    const int batch = c.args.value(2).toInt(&ok);
    if (!ok || batch < 1)
        return c.out->finish(Usage, S("usage: accounts repeat N [--pdf FILE] [--export-dir DIR]"));
    AccountsRun run(c);
    accounts::BatchHooks hooks;
    accounts::BatchOutput output = accounts::BatchOutput::Both;
    if (const QString why = run.hooks(hooks, &output, true); !why.isEmpty())
        return c.out->finish(Usage, S("usage: accounts repeat N [--pdf FILE] [--export-dir DIR]: ") + why);
    const Outcome o = accounts::RepeatBatch(run.ctx, batch, output, hooks);
    c.out->object.insert(S("batch"), batch);
    if (o.isDone())
        c.out->object.insert(S("files"), exportedFiles(c, batch));
    return run.finish(o);
}

int cmdDaily(AdminContext &c)
{
    // A missing --date gives empty text, which parses as an invalid date and ends in the usage
    // message.
    const QDate day = QDate::fromString(c.option(S("date")), Qt::ISODate);
    if (!day.isValid())
        return c.out->finish(Usage, S("usage: accounts daily --date YYYY-MM-DD --pdf FILE"));
    AccountsRun run(c);
    accounts::BatchHooks hooks;
    // Export is not allowed here, so run.hooks accepts only --pdf; output is filled in but
    // RunDailyReport is not given it.
    accounts::BatchOutput output = accounts::BatchOutput::Print;
    if (const QString why = run.hooks(hooks, &output, false); !why.isEmpty())
        return c.out->finish(Usage, S("usage: accounts daily --date YYYY-MM-DD --pdf FILE: ") + why);
    return run.finish(accounts::RunDailyReport(run.ctx, day, hooks));
}

int cmdAccounts(AdminContext &c)
{
    // Dispatches on the word after "accounts". "last" reads the store directly and needs no hooks,
    // PDF or log.
    const QString verb = c.args.value(1);
    if (verb == QLatin1String("batch"))
        return cmdBatch(c);
    if (verb == QLatin1String("repeat"))
        return cmdRepeat(c);
    if (verb == QLatin1String("daily"))
        return cmdDaily(c);
    if (verb == QLatin1String("last")) {
        const int last = accounts::LastBatchNumber(*c.store);
        c.out->object.insert(S("last"), last);
        c.out->object.insert(S("unbatched"), accounts::UnbatchedCount(*c.store));
        c.out->line(S("Last batch number: %1").arg(last));
        return c.out->finish(Ok);
    }
    return c.out->finish(Usage, S("usage: accounts batch|repeat|daily|last (see --help)"));
}

} // namespace

// Adds the accounts command with its help text, and the --pdf, --export-dir and --date options it
// reads through the context.
void registerAccountsCommands(CommandTable &table)
{
    table.add({S("accounts"),
               S("  accounts batch [--pdf FILE] [--export-dir DIR] [--yes]\n"
                 "                                     stamps every unbatched invoice with the next batch number,\n"
                 "                                     prints the accounts report and writes the accounts files\n"
                 "  accounts repeat N [--pdf FILE] [--export-dir DIR]\n"
                 "                                     the report and files of batch N again (nothing changes)\n"
                 "  accounts daily --date D --pdf FILE the daily invoice report of a day (nothing is batched)\n"
                 "  accounts last                      the last batch number and the invoices waiting\n"),
               cmdAccounts});
    table.addOption({S("pdf"), S("Write the report or printout to this PDF file."), S("FILE")});
    table.addOption({S("export-dir"), S("accounts: the folder the accounts files are written to."), S("DIR")});
    table.addOption({S("date"), S("The date to give."), S("YYYY-MM-DD")});
}

} // namespace lumora::cli
