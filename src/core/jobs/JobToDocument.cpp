// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/JobToDocument.h"

#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "sales/InvoiceData.h"
#include "sales/InvoiceEditing.h"
#include "sales/InvoiceLines.h"
#include "store/RecordLock.h"
#include "store/Sequence.h"
#include "store/Store.h"

#include <QDir>
#include <QSaveFile>

#include <cmath>

namespace lumora::jobs {

namespace {

using S = QString;
using store::Row;

// Quantities pass through this helper both in the shortage check and on the written line, so the
// amount claimed against the shelf is the same value that is written to the document.
double two(double v)
{
    return RoundMoney(2, v);
}

/// What the job's lines need of their stock, read before anything is written.
struct PlannedLine {
    JobLine line;
    // Read once while planning and reused when writing, so the lines written match the shortages
    // the user was shown.
    JobStockFacts stock;
    QString description; ///< the computed description
    bool viaEditor = false; ///< a stocked part on an invoice: the editor's line logic adds it
    bool oneOff = false;    ///< short, and this computer tracks orders: a one-off order line
};

} // namespace

QString AvailabilityLine(const QString &partNo, const QString &description)
{
    // Both parts are padded and also cut to their width (the third argument truncates), so every
    // advice line is exactly 58 characters; for example part "AB1" becomes "AB1" plus 14 spaces,
    // followed by the description padded or cut to 41.
    return partNo.leftJustified(17, QLatin1Char(' '), true) + description.leftJustified(41, QLatin1Char(' '), true);
}

QString JobFailText(const QDate &today, const AvailabilityAdvice &advice)
{
    QStringList out;
    // The date follows the heading with no space between them, then comes an empty line.
    out << S("AVAILABILITY ADVICE") + today.toString(S("dd/MM/yyyy")) << QString();
    // The message chosen here must agree with whether short parts really became one-off orders,
    // which is the orderTracking flag set by AddJobToDocument.
    out << (advice.orderTracking ? S("You have insufficient stock of these items. One off orders have been created")
                                 : S("You have insufficient stock of these items."));
    out << QString();
    out << advice.lines;
    // Lines are joined with CRLF, and a final CRLF ends the last part line.
    return out.join(S("\r\n")) + S("\r\n");
}

QString WriteJobFail(const QString &directory, const QDate &today, const AvailabilityAdvice &advice)
{
    // The result of mkpath is ignored; a directory that cannot be made shows up as the open below
    // failing.
    QDir().mkpath(directory);
    const QString path = QDir(directory).filePath(S("Jobfail.txt"));
    // QSaveFile writes to a temporary file and replaces Jobfail.txt only on commit, so an earlier
    // list is replaced whole or left as it was; any failed step returns an empty path.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(JobFailText(today, advice).toUtf8()) < 0 || !f.commit())
        return {};
    return path;
}

// The order of steps matters: the job is looked up, the document is locked and read, every line is
// planned and the shortages are put to `advise`, the stock records are locked, a number is drawn
// only for a new estimate, and only then is anything written. Each refusal before the transaction
// therefore leaves the store untouched.
AddJobResult AddJobToDocument(JobContext &ctx, int jobNo, std::optional<int> invoiceNo,
                              const AdviseAvailability &advise, bool stockAdjust)
{
    AddJobResult result;
    store::Store &st = ctx.store;
    JobLibrary library(ctx);
    const auto head = library.job(jobNo);
    if (!head) {
        // An unknown job is refused before any lock is taken.
        ctx.prompter.inform(job_text::noJobs());
        result.outcome = Outcome::refused(job_text::noJobs());
        return result;
    }

    // The document is held against other workstations while the job goes in.
    store::RecordLock documentLock;
    bool estimate = true;
    if (invoiceNo) {
        // The lock is taken before the header is read, so the Location read below belongs to a
        // document this workstation holds.
        documentLock = store::RecordLock(ctx.sessions, S("Invhead"), QString::number(*invoiceNo));
        if (!documentLock) {
            ctx.prompter.error(job_text::documentInUse());
            result.outcome = Outcome::refused(job_text::documentInUse());
            return result;
        }
        const auto header = st.findKey(S("Invhead"), {*invoiceNo});
        if (!header) {
            result.outcome = Outcome::refused(S("There is no open document %1").arg(*invoiceNo));
            ctx.prompter.error(result.outcome.message);
            return result;
        }
        // Only a Location of "E" (trimmed, in any case) counts as an estimate; any other value is
        // handled as an invoice. With no document number, estimate stays true because a new
        // estimate is made.
        estimate = header->text(S("Location")).trimmed().toUpper() == QLatin1String("E");
    }

    // Every question first: which parts are short, and whether to go on.
    const bool tracking = library.orderTracking();
    std::vector<PlannedLine> plan;
    QHash<QString, double> claimed;
    for (const JobLine &l : library.lines(jobNo)) {
        PlannedLine p;
        p.line = l;
        p.stock = library.stockFacts(l.partId);
        // The job line's own description wins; the stock description is used only when the job
        // line has none.
        p.description = !l.description.isEmpty() ? l.description : p.stock.description;
        // Going through the editor needs an invoice, a part id and a stock record that was found.
        p.viaEditor = !estimate && !l.partId.isEmpty() && p.stock.found;
        if (p.viaEditor && p.stock.type == job_code::kStocked) {
            // Two lines of one part draw on the same shelf.
            const double available = p.stock.inHand - claimed.value(l.partId, 0);
            if (available < two(l.quantity)) {
                result.advice.lines << AvailabilityLine(p.stock.partNo, p.description);
                // A short line becomes a one-off only when tracking and stock adjustment are both
                // on; otherwise it is listed but still goes to the editor.
                p.oneOff = tracking && stockAdjust;
            }
            // One-off lines are ordered rather than taken from the shelf, so they claim nothing
            // and later lines of the part can still use the stock.
            if (!p.oneOff)
                claimed[l.partId] += two(l.quantity);
        }
        plan.push_back(p);
    }
    result.advice.orderTracking = tracking && stockAdjust;
    // The advice is offered only when something is short and a callback was given; with no
    // callback the job goes in anyway. A false answer returns before any stock lock or new number
    // is taken.
    if (!result.advice.lines.isEmpty() && advise && !advise(result.advice)) {
        result.outcome = Outcome::cancelled();
        return result;
    }

    // The stock records the job allocates from, before anything is written.
    store::RecordLocks locks(ctx.sessions);
    if (stockAdjust) {
        for (const PlannedLine &p : plan) {
            // Every stocked line bound for the editor is locked, including those that became
            // one-off. One record that cannot be locked refuses the whole job before a number is
            // drawn.
            if (p.viaEditor && p.stock.type == job_code::kStocked && !locks.take(S("Stock"), p.line.partId)) {
                ctx.prompter.error(job_text::stockInUse());
                result.outcome = Outcome::refused(job_text::stockInUse());
                return result;
            }
        }
    }

    int number = invoiceNo.value_or(0);
    if (!invoiceNo) {
        // The number is drawn only after every check, so a cancel or refusal uses no number; a
        // negative result means no number could be had.
        number = store::NextSequenceNumber(st, ctx.prompter, ctx.waiter, S("Invoice #"));
        if (number < 0) {
            ctx.writeLog(sales::editor_text::sequenceFailedLog());
            result.outcome = Outcome::refused(store::SequenceBusyMessage());
            return result;
        }
        // The new estimate is locked under its own number before its header is written.
        documentLock = store::RecordLock(ctx.sessions, S("Invhead"), QString::number(number));
    }

    sales::InvoiceData data(st, ctx.clock);
    sales::EditorServices services(ctx.services());
    services.reviewStockLevel = ctx.stockLevelReview;
    sales::InvoiceLines editorLines(data, services);
    editorLines.setComputerName(ctx.computerName);
    // The editor receives the number, whether the document is an estimate and whether stock is
    // adjusted.
    const sales::LinesDocument doc{number, estimate, stockAdjust};
    QStringList logLines;
    {
        // Header, lines and orders are written in this one transaction; a throw anywhere in the
        // loop leaves it without commit.
        store::Transaction tx(st);
        if (!invoiceNo) {
            // A new document is always made as an estimate, Location "E".
            st.insert(S("Invhead"), data.newHeader(number, S("E")));
            logLines << S("NEW ESTIMATE ") + QString::number(number);
        }
        for (const PlannedLine &p : plan) {
            const JobLine &l = p.line;
            const double qty = two(l.quantity);
            if (p.viaEditor && !p.oneOff) {
                sales::PickedPart pick;
                pick.valid = true;
                pick.partId = l.partId;
                pick.partNo = p.stock.partNo;
                pick.lineType = p.stock.type.isEmpty() ? l.type : p.stock.type;
                pick.quantity = qty;
                pick.retail = p.stock.retail;
                pick.trade = p.stock.trade;
                pick.cost = p.stock.cost;
                // Descriptions on document lines are cut to 40 characters.
                pick.description = p.description.left(40);
                pick.supplier = p.stock.supplier;
                pick.vatCode = l.vatCode;
                const auto added = editorLines.addLine(doc, pick);
                // Throwing abandons the transaction, so no partial job is left on the document.
                if (added.kind != sales::AddLineOutcome::Kind::Added)
                    throw store::StoreError(S("The line of part %1 could not be added").arg(p.stock.partNo));
                ++result.linesAdded;
                continue;
            }
            // Lines that do not go through the editor are written directly under the next line
            // number the editor gives.
            const double lineNo = editorLines.nextLineNumber(number);
            Row line{{S("Invoice #"), number}, {S("Line #"), lineNo}, {S("Quantity"), qty},
                     {S("Vat Code"), l.vatCode}, {S("Type #"), l.type}};
            if (p.oneOff) {
                // Short, and this computer tracks orders: the part is ordered for this document.
                const double whole = std::trunc(qty);
                // The order count rounds a fractional quantity up: 2.5 gives a whole part of 2 and
                // n = 3; 3 gives 3; 0 gives 0, and no order row is written.
                const int n = int(whole) + (qty != whole ? 1 : 0);
                int reorder = 1;
                // The re-order quantity from the supplier's Source record appears only in the
                // line's text; it stays 1 when the record, the value or a positive value is
                // missing.
                if (const auto src = st.findKey(S("Source"), {p.stock.supplier, p.stock.partNo});
                    src && !src->isNull(S("Re-order Quantity")) && src->integer(S("Re-order Quantity")) > 0)
                    reorder = src->integer(S("Re-order Quantity"));
                const QString text = QString(S("ORDERED ") + ctx.clock.today().toString(S("dd/MM/yyyy")) + S(" - ")
                                             + p.stock.supplier + S(" (") + QString::number(reorder) + S(")"))
                                         .left(40);
                line.set(S("Part ID"), l.partId);
                line.set(S("Stock #"), p.stock.partNo);
                line.set(S("Description"), text);
                // This overrides the job line's type set above, so the line is stored as a
                // one-off.
                line.set(S("Type #"), job_code::kOneOff);
                line.set(S("Cost Price"), QVariant::fromValue(p.stock.cost));
                data.storeLine(line);
                if (n > 0)
                    st.insert(S("Orders"), Row{{S("Part ID"), l.partId}, {S("Supplier #"), p.stock.supplier},
                                               {S("Part #"), p.stock.partNo}, {S("Qty to Order"), n},
                                               {S("OneOff"), n}, {S("Invoice #"), number}});
                logLines << S("%1 - ONE OFF ORDERED from JOB - %2 x %3")
                                .arg(number)
                                .arg(p.stock.partNo, sales::QuantityText(qty));
                ++result.linesAdded;
                continue;
            }
            // Part lines written directly are those on an estimate or whose stock record was not
            // found; only stocked types carry a cost price.
            if (!l.partId.isEmpty()) {
                line.set(S("Part ID"), l.partId);
                line.set(S("Description"), p.description.left(40));
                if (l.type == job_code::kStocked)
                    line.set(S("Cost Price"), QVariant::fromValue(p.stock.cost));
            } else {
                // Lines without a part keep their own stock number, description (not cut here) and
                // unit price; only text lines carry a cost price.
                line.set(S("Stock #"), l.stockNo);
                line.set(S("Description"), l.description);
                line.set(S("Unit Price"), QVariant::fromValue(l.unitPrice));
                if (l.type == job_code::kText)
                    line.set(S("Cost Price"), QVariant::fromValue(l.costPrice));
            }
            data.storeLine(line);
            ++result.linesAdded;
        }
        tx.commit();
    }
    // Stock locks are given up only after the commit. The log is written afterwards, so a failed
    // transaction logs nothing.
    locks.releaseAll();
    logLines << S("JOB %1 (%2) ADDED to %3").arg(jobNo).arg(head->description).arg(number);
    for (const QString &entry : std::as_const(logLines))
        ctx.writeLog(entry);
    result.invoiceNo = number;
    // created is true only when no document was passed in, that is, when a new estimate was made.
    result.created = !invoiceNo;
    result.outcome = Outcome::done();
    return result;
}

} // namespace lumora::jobs
