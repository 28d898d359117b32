// SPDX-License-Identifier: GPL-3.0-or-later
// Book-keeping batches: numbering and stamping, the outputs of a batch run and the daily report.
#include "accounts/AccountsBatch.h"

#include "app/Settings.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "store/Store.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFileInfo>

namespace lumora::accounts {

namespace {

QString S(const char *text) { return QString::fromLatin1(text); }

const QString kHisthead = S("Histhead");
const QString kBatch = S("Account Batch");

/// "empty or below 1": not batched.
QString unbatchedCondition(store::Store &store)
{
    // NULL or a number below 1 counts as unbatched. UnbatchedCount and StampNewBatch share this
    // same condition, so the invoices counted are the ones that get stamped.
    const QString b = store.f(kHisthead, kBatch);
    return QStringLiteral("(%1 IS NULL OR %1 < 1)").arg(b);
}

} // namespace

QString AccountsPackage(store::Store &store)
{
    // Reads the trimmed Tax String of the first System row. The result is "None" when that field
    // is blank or there is no System row.
    const auto system = store.first(S("System"));
    const QString package = system ? system->text(S("Tax String")).trimmed() : QString();
    return package.isEmpty() ? S("None") : package;
}

void EnsureAccountsPackage(store::Store &store)
{
    const auto system = store.first(S("System"));
    // Writes "None" only when a System row exists and its Tax String is blank.
    if (system && system->text(S("Tax String")).trimmed().isEmpty())
        store.update(S("System"), store::Row{{S("Tax String"), S("None")}}, {});
}

// Any package whose name begins with "Sage", in any letter case, counts as Sage.
bool IsSagePackage(const QString &package) { return package.startsWith(S("Sage"), Qt::CaseInsensitive); }

bool IsQuickBooksPackage(const QString &package)
{
    return package.compare(S("Quickbooks >2007"), Qt::CaseInsensitive) == 0
           || package.compare(S("Quickbooks 2001"), Qt::CaseInsensitive) == 0;
}

// Only these four package names have export files. Any other package, including other Sage names,
// can only print.
bool HasExport(const QString &package)
{
    return package.compare(S("Sage Line 50"), Qt::CaseInsensitive) == 0
           || package.compare(S("Sage 2012"), Qt::CaseInsensitive) == 0 || IsQuickBooksPackage(package);
}

int LastBatchNumber(store::Store &store)
{
    // MAX over no rows, or over all-NULL rows, reads as 0, and a negative maximum is raised to 0.
    // The first batch is therefore numbered 1.
    QSqlQuery q = store.exec(QStringLiteral("SELECT MAX(%1) FROM %2").arg(store.f(kHisthead, kBatch), store.t(kHisthead)));
    const int last = q.next() ? q.value(0).toInt() : 0;
    store.finishRead(q);
    return std::max(0, last);
}

qint64 UnbatchedCount(store::Store &store)
{
    QSqlQuery q = store.exec(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(store.t(kHisthead), unbatchedCondition(store)));
    const qint64 n = q.next() ? q.value(0).toLongLong() : 0;
    store.finishRead(q);
    return n;
}

bool BatchExists(store::Store &store, int batch)
{
    // Numbers below 1 never exist as batches, even if some headers hold them.
    return batch >= 1 && store.count(kHisthead, {store::Equals(kBatch, batch)}) > 0;
}

std::optional<int> StampNewBatch(store::Store &store)
{
    store::Transaction tx(store);
    // The number and the stamp belong together: SQLite's write lock is taken as the transaction
    // begins; PostgreSQL is told to queue every other writer of the history headers until this
    // commits, so a second batch sees this one's number and stamps.
    if (store.isPostgreSQL())
        store.exec(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(store.t(kHisthead)));
    // The next number is the highest existing batch plus one; for example, after batch 41 comes
    // 42.
    const int next = LastBatchNumber(store) + 1;
    // run returns the number of stamped rows. Zero means another writer stamped them all first.
    const int stamped = store.run(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3")
                                      .arg(store.t(kHisthead), store.f(kHisthead, kBatch), unbatchedCondition(store)),
                                  {next});
    if (stamped == 0)
        return std::nullopt; // the transaction rolls back: nothing was changed
    tx.commit();
    return next;
}

QString AccountPath(const history::HistoryContext &ctx)
{
    return ctx.registry ? ctx.registry->text(setting::kThisComputer, S("Account Path")) : QString();
}

namespace {

/// The start folder of the export: the remembered folder while it exists, else the reports folder.
QString startFolder(const history::HistoryContext &ctx)
{
    // A remembered folder that no longer exists falls back to the reports folder.
    const QString remembered = AccountPath(ctx);
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir())
        return remembered;
    return ctx.reportsDirectory;
}

struct Plan {
    bool print = false;
    bool exporting = false;
    QString package;
    QString folder; ///< empty: no folder chosen, nothing is exported
};

/// The questions before anything is written: which outputs, and the export folder.
std::optional<Plan> plan(history::HistoryContext &ctx, BatchOutput output, const BatchHooks &hooks)
{
    Plan p;
    p.package = AccountsPackage(ctx.store);
    // Printing needs both an output other than Export and a print hook. Exporting needs an output
    // other than Print and a package that has export files.
    p.print = output != BatchOutput::Export && hooks.print;
    p.exporting = output != BatchOutput::Print && HasExport(p.package);
    if (!p.exporting)
        return p;
    // A folder given in advance must exist. If it does not, the whole run is cancelled before
    // anything is stamped. A cancelled folder dialog instead leaves folder empty, and produce
    // reports that as "nothing exported".
    if (hooks.exportFolder) {
        p.folder = *hooks.exportFolder;
        if (!QFileInfo(p.folder).isDir()) {
            const QString why = S("The folder %1 does not exist").arg(QDir::toNativeSeparators(p.folder));
            ctx.prompter.error(why);
            return std::nullopt;
        }
    } else if (const auto chosen = ctx.prompter.chooseFolder(text::ChooseFolder, startFolder(ctx))) {
        p.folder = *chosen;
    }
    return p;
}

/// The outputs of a stamped batch: the report, then the export files.
Outcome produce(history::HistoryContext &ctx, int batch, const Plan &p, const BatchHooks &hooks)
{
    if (p.print) {
        // The report is built after stamping, so it reads the batch's headers under the new
        // number. A batch with no headers prints nothing and raises no message.
        if (const auto report = BatchReport(ctx.store, batch, ctx.clock.today(), hooks.profitControl))
            hooks.print(*report);
    }
    if (!p.exporting)
        return Outcome::done();
    if (p.folder.isEmpty()) {
        ctx.prompter.inform(text::NothingExported);
        return Outcome::cancelled(text::NothingExported);
    }
    // If the export fails, the error is shown and logged, and the batch stays stamped, so
    // RepeatBatch can produce its outputs again.
    const Outcome written = WriteExportFiles(BatchExportFiles(ctx.store, batch, p.package), p.folder, hooks.protect);
    if (!written.isDone()) {
        ctx.prompter.error(written.message);
        ctx.writeLog(S("DATA ERROR - accounts export of batch %1: %2").arg(batch).arg(written.message), true);
        return written;
    }
    // The folder is remembered only after a successful export.
    if (ctx.registry)
        ctx.registry->setValue(setting::kThisComputer, S("Account Path"), p.folder);
    ctx.writeLog(S("Accounts export of BATCH No %1 (%2) to %3").arg(batch).arg(p.package, p.folder), true);
    ctx.prompter.inform(text::ExportedTo + QDir::toNativeSeparators(p.folder));
    return Outcome::done();
}

void writeLog(const history::HistoryContext &ctx, const QString &line)
{
    ctx.writeLog(line);
}

} // namespace

Outcome RunNewBatch(history::HistoryContext &ctx, BatchOutput output, const BatchHooks &hooks, int *batchNumber)
{
    // The order is count, confirm when fewer than ten invoices wait, plan, stamp, then produce.
    // All the questions come before stamping, so cancelling leaves the invoices unbatched.
    const qint64 waiting = UnbatchedCount(ctx.store);
    if (waiting == 0) {
        ctx.prompter.inform(text::NoInvoicesToBatch);
        return Outcome::refused(text::NoInvoicesToBatch);
    }
    if (waiting < 10 && !ctx.prompter.confirm(text::FewerThanTen))
        return Outcome::cancelled();
    const auto p = plan(ctx, output, hooks);
    if (!p)
        return Outcome::cancelled();
    const std::optional<int> batch = StampNewBatch(ctx.store);
    if (!batch) { // another workstation batched them meanwhile
        ctx.prompter.inform(text::NoInvoicesToBatch);
        return Outcome::refused(text::NoInvoicesToBatch);
    }
    // The batch number is written out only when the caller passes somewhere to put it.
    if (batchNumber)
        *batchNumber = *batch;
    writeLog(ctx, S("BATCH No %1 started").arg(*batch));
    const Outcome o = produce(ctx, *batch, *p, hooks);
    writeLog(ctx, S("BATCH No %1 finished").arg(*batch));
    return o;
}

// Nothing is stamped here: the outputs of an existing batch are produced again, under the same
// plan rules.
Outcome RepeatBatch(history::HistoryContext &ctx, int batch, BatchOutput output, const BatchHooks &hooks)
{
    if (!BatchExists(ctx.store, batch)) {
        ctx.prompter.inform(text::BatchNotFound);
        return Outcome::refused(text::BatchNotFound);
    }
    const auto p = plan(ctx, output, hooks);
    if (!p)
        return Outcome::cancelled();
    const Outcome o = produce(ctx, batch, *p, hooks);
    writeLog(ctx, S("BATCH No %1 re printed").arg(batch));
    return o;
}

Outcome RunDailyReport(history::HistoryContext &ctx, QDate day, const BatchHooks &hooks)
{
    // The daily report neither stamps nor exports. It covers every invoice dated that day, whether
    // batched or not.
    const auto report = DailyReport(ctx.store, day, ctx.clock.today(), hooks.profitControl);
    if (!report) {
        ctx.prompter.inform(text::NoInvoicesToday);
        return Outcome::refused(text::NoInvoicesToday);
    }
    if (hooks.print)
        hooks.print(*report);
    return Outcome::done();
}

} // namespace lumora::accounts
