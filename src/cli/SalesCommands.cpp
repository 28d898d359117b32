// SPDX-License-Identifier: GPL-3.0-or-later
// Commands on sales documents: document list, show, new, set, their lines, issue and delete.
#include "AdminContext.h"

#include "AdminLog.h"
#include "base/Codes.h"
#include "base/StrictNumber.h"

#include "app/ActivityLog.h"
#include "app/Password.h"
#include "platform/SystemInfo.h"
#include "sales/InvoiceData.h"
#include "sales/InvoiceEditing.h"
#include "sales/InvoiceIssuing.h"
#include "sales/IssueFlow.h"
#include "sales/InvoiceLines.h"
#include "sales/OpenInvoiceList.h"
#include "sales/SalesSettings.h"
#include "stock/PartSearch.h"
#include "stock/StockContext.h"
#include "store/Sessions.h"

#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QTextStream>

#include <cmath>

#include <unistd.h>

namespace lumora::cli {

namespace {

using S = QString;
using sales::Document;
using sales::LineValues;

// Formats a Money value with two decimal places through Money::toString(2); every amount in both
// the JSON object and the text lines goes through it, so the two outputs always agree.
QString money2(Money m)
{
    return m.toString(2);
}

/// A stored value for JSON: money as text with two places, dates as ISO text, empty as null.
QJsonValue jsonValue(const store::FieldDef &f, const QVariant &v)
{
    // An invalid or null variant becomes JSON null before the type is considered, so an empty
    // stored field never turns into 0, false or an empty string by conversion.
    if (!v.isValid() || v.isNull())
        return QJsonValue::Null;
    // The branch is chosen by the field's declared store type, not by the variant's own type; for
    // example a Money field with 12.5 gives the text "12.50", and a Date field gives ISO text such
    // as yyyy-MM-dd.
    switch (f.type) {
    case store::FieldType::Money:
        return money2(v.value<Money>());
    case store::FieldType::Date:
        return v.toDate().toString(Qt::ISODate);
    case store::FieldType::Timestamp:
        return v.toDateTime().toString(Qt::ISODate);
    case store::FieldType::Logical:
        return v.toBool();
    // Short, Long and AutoInc are all written as 64-bit JSON integers; a non-integer variant would
    // convert through toLongLong.
    case store::FieldType::Short:
    case store::FieldType::Long:
    case store::FieldType::AutoInc:
        return v.toLongLong();
    case store::FieldType::Number:
        return v.toDouble();
    // Every remaining field type, text included, is written as the variant's string form.
    default:
        return v.toString();
    }
}

// Builds one JSON object for a stored row, with one key for each field the table definition lists,
// each value converted by jsonValue according to that field's type.
QJsonObject jsonRow(const store::Store &s, const QString &table, const store::Row &row)
{
    QJsonObject o;
    for (const store::FieldDef &f : s.table(table).fields)
        o.insert(f.name, jsonValue(f, row.value(f.name)));
    return o;
}

// Formats a double with up to 12 significant digits in 'g' form, so a line number of 3.0 prints as
// "3" and 2.5 as "2.5", without trailing zeros.
QString number(double v)
{
    return QString::number(v, 'g', 12);
}

int cmdDocumentList(AdminContext &c)
{
    // The filter is replaced below only when --location is given.
    sales::ListFilter filter; // every open document, deleted ones included
    if (c.isSet(S("location"))) {
        // The code is trimmed and upper-cased before the check, so " b" is taken as "B"; anything
        // longer than one character or outside A to Z is a usage error.
        const QString code = c.option(S("location")).trimmed().toUpper();
        if (code.size() != 1 || code.at(0) < QLatin1Char('A') || code.at(0) > QLatin1Char('Z'))
            return c.out->finish(Usage, S("--location takes a location code: one letter"));
        // Z is not a location of its own: it selects the deleted documents. Any other letter is
        // passed to forLocation with true, the same flag the header editing uses for location A.
        filter = code == QLatin1String("Z") ? sales::ListFilter::deleted() : sales::ListFilter::forLocation(code, true);
        c.out->object.insert(S("location"), code);
    }
    // Each row becomes both a JSON object with the listed keys and one aligned text line.
    const std::vector<sales::OpenInvoiceRow> rows = sales::LoadOpenInvoices(*c.store, filter);
    QJsonArray docs;
    for (const sales::OpenInvoiceRow &r : rows) {
        docs.append(QJsonObject{{S("Invoice #"), r.invoiceNo},
                                {S("Customer ID"), r.customerId},
                                {S("CustomerName"), r.customerName},
                                {S("Reference"), r.reference},
                                {S("Location"), r.location}});
        // Widths pad the text line: the invoice number right-aligned in 8 characters, the location
        // in 1, and the customer name left-aligned in 40 (a negative width pads on the right).
        c.out->line(S("%1  %2  %3  %4").arg(r.invoiceNo, 8).arg(r.location, 1).arg(r.customerName, -40).arg(r.reference));
    }
    c.out->object.insert(S("documents"), docs);
    // The count is the number of rows loaded, after the filter is applied.
    c.out->object.insert(S("count"), int(rows.size()));
    c.out->line(S("%1 open documents").arg(rows.size()));
    return c.out->finish(Ok);
}

int cmdDocumentShow(AdminContext &c)
{
    bool ok = false;
    // The command must be exactly "document show N". With any other argument count ok stays false,
    // and a non-numeric N makes toInt clear ok, so both cases reach the usage message.
    const int invoiceNo = c.args.size() == 3 ? c.args.at(2).toInt(&ok) : 0;
    if (!ok)
        return c.out->finish(Usage, S("usage: document show INVOICE#"));
    const platform::Clock &clock = *c.clock;
    sales::InvoiceData data(*c.store, clock);
    // load gives no value when the number names no open document, and that case is reported as
    // Failed rather than as a usage error.
    const std::optional<Document> d = data.load(invoiceNo);
    if (!d)
        return c.out->finish(Failed, S("There is no open document %1").arg(invoiceNo));

    // The header holds every Invhead field as stored, plus the customer's name, terms code,
    // adjustment factor and VAT flag from the loaded customer.
    QJsonObject header = jsonRow(*c.store, S("Invhead"), d->header);
    header.insert(S("Customer Name"), d->customerName);
    header.insert(S("CustTerms"), d->customer.termsCode);
    header.insert(S("TermsAdjFactor"), d->customer.adjustmentFactor);
    header.insert(S("ChargeVatLU"), d->customer.chargeVat);

    QJsonArray lines;
    // Rows and computed values are read with the same index, so values[i] is taken as the figures
    // of lineRows[i].
    for (std::size_t i = 0; i < d->lineRows.size(); ++i) {
        const LineValues &v = d->values[i];
        QJsonObject line = jsonRow(*c.store, S("InvLine"), d->lineRows[i]);
        // Each line adds its computed figures to the stored fields: money with two places, weight
        // and VAT rate as plain numbers.
        line.insert(S("UnitPriceLU"), money2(v.unitPriceLU));
        line.insert(S("StockLU"), v.stockLU);
        line.insert(S("LineTotal"), money2(v.lineTotal));
        line.insert(S("LineVat"), money2(v.lineVat));
        line.insert(S("LineCost"), money2(v.lineCost));
        line.insert(S("LineWt"), v.lineWt);
        line.insert(S("VatRate"), v.vatRate);
        // The list price is optional; when the line has none the key is present with a JSON null
        // rather than left out.
        line.insert(S("ListLU"), v.listLU ? QJsonValue(money2(*v.listLU)) : QJsonValue(QJsonValue::Null));
        lines.append(line);
    }
    const sales::DocumentTotals &t = d->totals;
    // Amounts are written as two-place text, but the weight is a plain JSON number.
    const QJsonObject totals{{S("TotalExVat"), money2(t.totalExVat)},
                             {S("TotalVat"), money2(t.totalVat)},
                             {S("AmountPayable"), money2(t.amountPayable)},
                             {S("InvoiceCost"), money2(t.invoiceCost)},
                             {S("Invoice Wt"), t.invoiceWt}};
    c.out->object.insert(S("header"), header);
    c.out->object.insert(S("lines"), lines);
    c.out->object.insert(S("totals"), totals);
    // The credit and internal-transfer flags are taken from the loaded document, not from any
    // stored field.
    c.out->object.insert(S("credit"), d->isCredit());
    c.out->object.insert(S("internalTransfer"), d->isInternalTransfer());

    // The last arg call takes three strings at once and fills %4, %5 and %6 in a single pass.
    c.out->line(S("Document %1  location %2  customer %3 %4  terms %5  reference %6")
                    .arg(invoiceNo)
                    .arg(d->header.text(S("Location")))
                    .arg(d->header.integer(S("Customer ID")))
                    .arg(d->customerName, d->customer.termsCode, d->header.text(S("Reference"))));
    // The text lines follow d->lines, while their figures come from d->values at the same index.
    for (std::size_t i = 0; i < d->lines.size(); ++i) {
        const sales::DocumentLine &l = d->lines[i];
        const LineValues &v = d->values[i];
        // The line number is right-aligned in 6 characters, and the stock code (16) and
        // description (30) are left-aligned, so the columns line up.
        c.out->line(S("  %1 %2 %3 %4 x %5 = %6  VAT %7  cost %8")
                        .arg(number(l.lineNo), 6)
                        .arg(v.stockLU, -16)
                        .arg(l.description, -30)
                        .arg(number(l.quantity))
                        .arg(money2(v.unitPriceLU), money2(v.lineTotal), money2(v.lineVat), money2(v.lineCost)));
    }
    // %6 is filled with "  (credit)" only for a credit document and is otherwise empty.
    c.out->line(S("TotalExVat %1  TotalVat %2  AmountPayable %3  InvoiceCost %4  Invoice Wt %5%6")
                    .arg(money2(t.totalExVat), money2(t.totalVat), money2(t.amountPayable), money2(t.invoiceCost))
                    .arg(number(t.invoiceWt))
                    .arg(d->isCredit() ? S("  (credit)") : QString()));
    return c.out->finish(Ok);
}

/// What document new and set work with: this run's session (so documents and customers held
/// by a workstation are refused) and the activity log.
struct EditorRun {
    // The command's context, used for the store, clock, waiter, prompter and registry the editor
    // services are built from.
    AdminContext &c;
    // The session is registered under this computer's name, the network user, this process id and
    // the current time, so other sessions can see what this run holds.
    store::Sessions sessions;
    ActivityLog activityLog;
    // Every entry written through the services' log is appended here as well, and commands report
    // it under "log".
    QJsonArray logged;

    // The services' log lambda captures this, so an EditorRun must stay in place (not copied or
    // moved) for as long as any services taken from it are in use.
    explicit EditorRun(AdminContext &admin)
        : c(admin),
          sessions(*admin.store,
                   {platform::ComputerName(), platform::NetUserName(), qint64(::getpid()), admin.clock->now()},
                   *admin.clock),
          activityLog(AdminLogConfig(admin), *admin.clock, *admin.waiter, [store = admin.store] {
              // Logging is decided by the first System row's "Log File" flag each time the lambda
              // runs; with no System row it is off.
              const auto system = store->first(S("System"));
              return system && system->logical(S("Log File"));
          })
    {
    }


    /// The editor's services; `prompter` stands in for the console's when given.
    sales::EditorServices services(platform::Prompter *prompter = nullptr)
    {
        // The given prompter replaces the context's one only for these services; every other
        // service comes from the context.
        sales::EditorServices s{*c.store, prompter ? *prompter : *c.prompter, *c.clock, *c.waiter};
        s.sessions = &sessions;
        s.registry = c.registry;
        // The second argument passed to log is ignored. Each entry goes both to the activity log
        // and to this run's logged array.
        s.log = [this](const QString &entry, bool) {
            activityLog.write(entry);
            logged.append(entry);
        };
        return s;
    }
};

/// Applies the header options given; the first refusal ends it.
sales::Outcome applyHeaderOptions(AdminContext &c, sales::InvoiceEditing &ed)
{
    // The options are tried in a fixed order: customer, location, sale type, reference, then
    // mileage. A refusal stops the later ones, while the earlier ones have already been made
    // through the editor.
    if (c.isSet(S("customer"))) {
        bool ok = false;
        const int id = c.option(S("customer")).toInt(&ok);
        // The id must parse as an integer and name an existing Customer record before the editor
        // is asked to take it.
        if (!ok || !c.store->findKey(S("Customer"), {id}))
            return sales::Outcome::refused(S("There is no customer %1").arg(c.option(S("customer"))));
        // The editor's current customer is passed as the previous one, so the editor can compare
        // the new choice with it.
        const sales::Outcome chosen = ed.chooseCustomer(id, ed.customerId());
        if (!chosen.isDone())
            return chosen;
        // After the customer is chosen, the customer box is left the way the editor leaves it,
        // with an empty first argument and the location A list filter.
        const sales::Outcome left = ed.leaveCustomerBox({}, sales::ListFilter::forLocation(S("A"), true));
        if (!left.isDone())
            return left;
    }
    if (c.isSet(S("location"))) {
        const sales::Outcome o = ed.chooseLocation(c.option(S("location")));
        if (!o.isDone())
            return o.isCancelled() ? sales::Outcome::refused(S("The estimate was not converted")) : o;
    }
    if (c.isSet(S("sale-type"))) {
        const sales::Outcome o = ed.chooseSaleType(c.option(S("sale-type")).trimmed());
        if (!o.isDone())
            return o;
    }
    if (c.isSet(S("reference"))) {
        const sales::Outcome o = ed.setReference(c.option(S("reference")));
        if (!o.isDone())
            return o;
    }
    if (c.isSet(S("mileage"))) {
        QString refusal;
        // The mileage must be a whole number from 0 to 9999999; on failure the parser's own
        // refusal text is returned.
        const auto miles = ParseFieldWholeNumber(S("--mileage"), c.option(S("mileage")), 0, 9999999, &refusal);
        if (!miles)
            return sales::Outcome::refused(refusal);
        ed.setMileage(int(*miles));
    }
    // Reached only when every option given was accepted, or when no option was given at all.
    return sales::Outcome::done();
}

/// Ends the editing headlessly: the close sequence as the idle timer runs it (no question; an
/// empty document is kept), then reports the document.
int finishEditing(AdminContext &c, EditorRun &run, sales::InvoiceEditing &ed, const sales::Outcome &applied)
{
    // The number is taken while the editor is still open, and the header is read back from the
    // store under that number.
    const int invoiceNo = ed.invoiceNo();
    // The document is closed only if the editor still has it open.
    if (ed.isOpen())
        ed.close(true);
    // The report comes from the stored header after closing, so it shows what was stored rather
    // than the editor's in-memory state.
    const std::optional<store::Row> h = c.store->findKey(S("Invhead"), {invoiceNo});
    c.out->object.insert(S("Invoice #"), invoiceNo);
    // If the header is gone after closing, only the invoice number and the log are reported.
    if (h) {
        c.out->object.insert(S("Customer ID"), h->integer(S("Customer ID")));
        c.out->object.insert(S("Reference"), h->text(S("Reference")));
        c.out->object.insert(S("Location"), h->text(S("Location")));
        c.out->object.insert(S("SaleType"), h->text(S("SaleType")));
        // A null mileage is written as JSON null (a default QJsonValue) instead of 0.
        c.out->object.insert(S("Mileage"), h->isNull(S("Mileage")) ? QJsonValue() : QJsonValue(h->integer(S("Mileage"))));
        c.out->line(S("Document %1  location %2  customer %3  reference %4  sale type %5")
                        .arg(invoiceNo)
                        .arg(h->text(S("Location")))
                        .arg(h->integer(S("Customer ID")))
                        .arg(h->text(S("Reference")), h->text(S("SaleType"))));
    }
    c.out->object.insert(S("log"), run.logged);
    // A refused option still returns the document's state and log; only the exit code and message
    // change.
    if (!applied.isDone())
        return c.out->finish(Refused, applied.message);
    return c.out->finish(Ok);
}

int cmdDocumentNew(AdminContext &c)
{
    // Only "document new" is accepted as positional text; everything else comes from options.
    if (c.args.size() != 2)
        return c.out->finish(Usage, S("usage: document new [--customer ID] [--location C] [--estimate]"));
    EditorRun run(c);
    sales::InvoiceEditing ed(run.services());
    // --estimate takes precedence over --location, and without either the document goes to
    // location A.
    QString location = S("A");
    if (c.isSet(S("estimate")))
        location = S("E");
    else if (c.isSet(S("location"))) {
        location = c.option(S("location")).trimmed().toUpper();
        // A location must exist as a Location record, and Z is always refused because it holds
        // deleted documents.
        if (location == QLatin1String("Z") || !c.store->findKey(S("Location"), {location}))
            return c.out->finish(Refused, S("Location %1 is not offered").arg(location));
    }
    // The capacity check runs before any number is drawn, using the part prefix from a temporary
    // InvoiceData.
    if (!sales::CheckCapacity(*c.store, *c.prompter, sales::InvoiceData(*c.store, *c.clock).partPrefix()))
        return c.out->finish(Refused, sales::CapacityRefusalText());
    // If no number can be drawn, the log is still reported with the failure.
    if (!ed.openNew(location)) {
        c.out->object.insert(S("log"), run.logged);
        return c.out->finish(Failed, S("No document number could be drawn"));
    }
    // Outcomes are stored here rather than returned at once, so that finishEditing still closes
    // and reports the new document when the customer is refused.
    sales::Outcome applied = sales::Outcome::done();
    const int invoiceNo = ed.invoiceNo();
    try {
        if (c.isSet(S("customer"))) {
            bool ok = false;
            const int id = c.option(S("customer")).toInt(&ok);
            if (!ok || !c.store->findKey(S("Customer"), {id}))
                applied = sales::Outcome::refused(S("There is no customer %1").arg(c.option(S("customer"))));
            else if (applied = ed.chooseCustomer(id, 1); applied.isDone())
                applied = ed.leaveCustomerBox({}, sales::ListFilter::forLocation(S("A"), true));
        }
    } catch (...) {
        // A question left unanswered: the new document, still empty, is not left behind.
        if (c.store->count(S("InvLine"), {{S("Invoice #"), S("="), invoiceNo}}) == 0)
            c.store->remove(S("Invhead"), {{S("Invoice #"), S("="), invoiceNo}});
        // The exception is rethrown after the cleanup, so the caller still sees the unanswered
        // question.
        throw;
    }
    return finishEditing(c, run, ed, applied);
}

int cmdDocumentSet(AdminContext &c)
{
    bool ok = false;
    const int invoiceNo = c.args.size() == 3 ? c.args.at(2).toInt(&ok) : 0;
    // At least one header option must be given; a bare "document set N" is a usage error.
    const bool any = c.isSet(S("customer")) || c.isSet(S("reference")) || c.isSet(S("mileage")) || c.isSet(S("location"))
        || c.isSet(S("sale-type"));
    if (!ok || !any)
        return c.out->finish(Usage, S("usage: document set INVOICE# --customer ID | --reference R | --mileage M | "
                                      "--location C | --sale-type iN"));
    EditorRun run(c);
    sales::InvoiceEditing ed(run.services());
    const std::optional<store::Row> h = c.store->findKey(S("Invhead"), {invoiceNo});
    if (!h)
        return c.out->finish(Failed, S("There is no open document %1").arg(invoiceNo));
    // A document at location Z is deleted and is refused before the editor tries to open it.
    if (h->text(S("Location")) == QLatin1String("Z"))
        return c.out->finish(Refused, sales::editor_text::deletedCannotChange(invoiceNo));
    // openExisting can refuse, for example when another session holds the document, and its
    // message is returned as the refusal.
    const sales::Outcome opened = ed.openExisting(invoiceNo);
    if (!opened.isDone())
        return c.out->finish(Refused, opened.message);
    // The editor is activated before any option is applied, mirroring the open-then-activate order
    // in OpenDocument::open.
    ed.activate();
    return finishEditing(c, run, ed, applyHeaderOptions(c, ed));
}

// ---- lines, issue and delete -----------------------------------------------------------------

/// Answers chosen questions itself and passes every other message on.
class RoutingPrompter final : public platform::Prompter {
public:
    // The wrapped prompter must outlive this one; every message and every unanswered question goes
    // to it.
    explicit RoutingPrompter(platform::Prompter &inner) : m_inner(inner) {}
    // Answers are keyed by the exact question text; a later answer for the same text replaces the
    // earlier one.
    void answer(const QString &question, platform::Answer a) { m_answers.insert(question, a); }

    // Messages are always forwarded, so they reach the console prompter whose messages() the
    // commands report.
    void inform(const QString &text) override { m_inner.inform(text); }
    void warn(const QString &text) override { m_inner.warn(text); }
    void error(const QString &text) override { m_inner.error(text); }
    bool confirm(const QString &text) override
    {
        const auto it = m_answers.constFind(text);
        // A stored answer confirms only when it is Yes; any other stored answer gives false
        // without asking the wrapped prompter.
        return it != m_answers.constEnd() ? *it == platform::Answer::Yes : m_inner.confirm(text);
    }
    platform::Answer ask(const QString &text) override
    {
        const auto it = m_answers.constFind(text);
        // A stored answer is returned as it is; questions without one go to the wrapped prompter.
        return it != m_answers.constEnd() ? *it : m_inner.ask(text);
    }
    std::optional<QString> askValue(const QString &text, const QString &initial) override
    {
        // Value, password and file or folder requests always pass through, because answers can
        // only be stored for yes/no style questions.
        return m_inner.askValue(text, initial);
    }
    std::optional<QString> askPassword(const QString &text) override { return m_inner.askPassword(text); }
    std::optional<QString> chooseFile(const QString &caption, const QString &directory, const QString &filter) override
    {
        return m_inner.chooseFile(caption, directory, filter);
    }
    std::optional<QString> chooseFolder(const QString &caption, const QString &directory) override
    {
        return m_inner.chooseFolder(caption, directory);
    }

private:
    platform::Prompter &m_inner;
    // Question text mapped to the answer to give in its place.
    QHash<QString, platform::Answer> m_answers;
};

/// The messages shown, one line each, for a refusal that has no text of its own.
QString lastMessage(AdminContext &c, const QString &fallback)
{
    const QStringList &m = c.prompter->messages();
    // Only the last message is used, with its CR LF breaks turned into spaces; the fallback is
    // used when no message was shown.
    return m.isEmpty() ? fallback : QString(m.last()).replace(S("\r\n"), S(" "));
}

/// A document to work on, held in use as the editor holds it, closed again at the end.
struct OpenDocument {
    // Declared before ed because ed is built from run's services in the constructor list and those
    // services point back into run; members are constructed in declaration order.
    EditorRun run;
    sales::InvoiceEditing ed;
    // Set by open; it stays 0 until a number has been parsed.
    int invoiceNo = 0;

    // A given prompter is used only by the services handed to the editor.
    OpenDocument(AdminContext &c, platform::Prompter *prompter = nullptr) : run(c), ed(run.services(prompter)) {}
    ~OpenDocument()
    {
        // The destructor body runs before the members are destroyed, so the editor closes while
        // run and its session still exist. A document already closed by the command is skipped.
        if (ed.isOpen()) {
            try {
                // Only store errors are caught here; any other exception from close still leaves
                // the destructor.
                ed.close(true);
            } catch (const store::StoreError &) {
                // Reported by the command that failed; the lock dies with the session.
            }
        }
    }

    /// Opens the document named by the argument; a message and an exit code when it cannot be.
    std::optional<int> open(AdminContext &c, const QString &argument)
    {
        QString refusal;
        // The number must be a whole number from 1 to INT32_MAX, so 0, negative numbers and text
        // are usage errors.
        const auto number = ParseFieldWholeNumber(S("INVOICE#"), argument, 1, INT32_MAX, &refusal);
        if (!number)
            return c.out->finish(Usage, refusal);
        // The number is kept even if a later check fails, though callers return as soon as an exit
        // code comes back.
        invoiceNo = int(*number);
        const std::optional<store::Row> h = c.store->findKey(S("Invhead"), {invoiceNo});
        if (!h)
            return c.out->finish(Failed, S("There is no open document %1").arg(invoiceNo));
        if (h->text(S("Location")) == QLatin1String("Z"))
            return c.out->finish(Refused, sales::editor_text::deletedCannotChange(invoiceNo));
        const sales::Outcome opened = ed.openExisting(invoiceNo);
        if (!opened.isDone())
            return c.out->finish(Refused, QString(opened.message).replace(S("\r\n"), S(" ")));
        ed.activate();
        // No value here means the document is open and active, and the caller goes on; a value is
        // the exit code to return.
        return std::nullopt;
    }

    // The estimate and stock-adjust flags are read from the editor each time lines() is called.
    sales::LinesDocument lines() const { return {invoiceNo, ed.isEstimate(), ed.stockAdjust()}; }
};

/// The document's lines and totals into the output, after a change of its lines.
void reportDocument(AdminContext &c, EditorRun &run, int invoiceNo)
{
    // The document is loaded again from the store, so the report shows the lines as stored after
    // the change.
    sales::InvoiceData data(*c.store, *c.clock);
    const std::optional<Document> d = data.load(invoiceNo);
    // The number, log and messages are written before loading, so they are reported even when the
    // document can no longer be loaded.
    c.out->object.insert(S("Invoice #"), invoiceNo);
    c.out->object.insert(S("log"), run.logged);
    c.out->object.insert(S("messages"), QJsonArray::fromStringList(c.prompter->messages()));
    if (!d)
        return;
    QJsonArray lines;
    for (std::size_t i = 0; i < d->lines.size(); ++i) {
        const sales::DocumentLine &l = d->lines[i];
        const LineValues &v = d->values[i];
        // Each line is reported with its stored fields plus its unit price and line total; the
        // show command's other computed figures are not included here.
        QJsonObject line = jsonRow(*c.store, S("InvLine"), d->lineRows[i]);
        line.insert(S("UnitPriceLU"), money2(v.unitPriceLU));
        line.insert(S("LineTotal"), money2(v.lineTotal));
        lines.append(line);
        // The text line adds the line type (2 characters) between the line number and the stock
        // code.
        c.out->line(S("  %1 %2 %3 %4 %5 x %6 = %7")
                        .arg(number(l.lineNo), 6)
                        .arg(l.type, 2)
                        .arg(v.stockLU, -16)
                        .arg(l.description, -30)
                        .arg(number(l.quantity), money2(v.unitPriceLU), money2(v.lineTotal)));
    }
    c.out->object.insert(S("lines"), lines);
    // The totals leave out the weight that document show reports.
    c.out->object.insert(S("totals"), QJsonObject{{S("TotalExVat"), money2(d->totals.totalExVat)},
                                                  {S("TotalVat"), money2(d->totals.totalVat)},
                                                  {S("AmountPayable"), money2(d->totals.amountPayable)},
                                                  {S("InvoiceCost"), money2(d->totals.invoiceCost)}});
    c.out->line(S("Document %1  TotalExVat %2  TotalVat %3  AmountPayable %4")
                    .arg(invoiceNo)
                    .arg(money2(d->totals.totalExVat), money2(d->totals.totalVat), money2(d->totals.amountPayable)));
}

/// --qty: a quantity; empty when it is missing or not a number.
std::optional<double> quantityOption(AdminContext &c)
{
    // A missing --qty gives no value; otherwise the strict parser's result is returned as it is.
    if (!c.isSet(S("qty")))
        return std::nullopt;
    return ParseStrictNumber(c.option(S("qty")));
}

/// --price: an amount; empty when it is not one.
std::optional<Money> priceOption(AdminContext &c)
{
    bool ok = false;
    // The option is read whether or not it was given, so callers check isSet themselves. The text
    // is trimmed and parsed by Money::fromString, and its ok flag decides the result.
    const Money m = Money::fromString(c.option(S("price")).trimmed(), &ok);
    if (!ok)
        return std::nullopt;
    return m;
}

int cmdDocumentAddPart(AdminContext &c)
{
    const QString usage = S("usage: document add-part INVOICE# PARTNO --qty Q [--price P] [--one-off]");
    // The positional form is "document add-part N PARTNO", four arguments in all.
    if (c.args.size() != 4)
        return c.out->finish(Usage, usage);
    const std::optional<double> qty = quantityOption(c);
    // Zero is refused along with a missing or non-numeric quantity.
    if (!qty || *qty == 0)
        return c.out->finish(Usage, S("--qty takes a quantity other than 0\n") + usage);
    std::optional<Money> price;
    // The assignment inside the condition stores the parsed price; a --price that is not an amount
    // is a usage error, and without --price, price stays empty.
    if (c.isSet(S("price")) && !(price = priceOption(c)))
        return c.out->finish(Usage, S("--price takes an amount such as 12.50"));
    // The part by its number: the stock record's own, else a number linked to it.
    const QString partNo = c.args.at(3).trimmed().toUpper();
    QString partId;
    // The typed number is trimmed and upper-cased, then matched against a stock record's own
    // number before the Partnos links are tried.
    if (const auto rec = c.store->first(S("Stock"), {{S("Stock #"), S("="), partNo}}))
        partId = rec->text(S("Part ID"));
    else if (const auto link = c.store->first(S("Partnos"), {{S("Part #"), S("="), partNo}}))
        partId = link->text(S("Part ID"));
    // A link may name a Part ID with no Stock record behind it, so the key is checked again before
    // the document is opened.
    if (partId.isEmpty() || !c.store->findKey(S("Stock"), {partId}))
        return c.out->finish(Failed, S("There is no stock record for part number %1").arg(partNo));

    OpenDocument doc(c);
    if (const auto code = doc.open(c, c.args.at(2)))
        return *code;
    sales::EditorServices es = doc.run.services();
    // The stock context shares the document run's session and log, so the stock side's entries
    // appear in this command's log.
    stock::StockContext sc{*c.store, *c.prompter, *c.clock, *c.waiter, &doc.run.sessions, es.log, {},
                           platform::ComputerName(), true, {}};
    stock::NoSearchWindows windows;
    stock::PartSearch search(sc, stock::ReadSearchSettings(*c.store), windows);
    // The part search is tied to the document's customer, and the caller carries the same customer
    // and the estimate flag.
    search.selectCustomer(doc.ed.customerId());
    stock::SearchCaller caller;
    caller.estimate = doc.ed.isEstimate();
    caller.customerId = doc.ed.customerId();
    // The quantity is passed to the search as the typed text; the parsed value above was used only
    // to check it.
    const QString qtyText = c.option(S("qty")).trimmed();
    const stock::PickOutcome picked =
        c.isSet(S("one-off")) ? search.oneOff(partId, qtyText, caller) : search.sell(partId, qtyText, caller);
    // When no part is picked, the unchanged document is still reported, with the last message
    // shown as the reason.
    if (picked.kind != stock::PickOutcome::Kind::Picked) {
        reportDocument(c, doc.run, doc.invoiceNo);
        return c.out->finish(Refused, lastMessage(c, S("The part was not picked")));
    }
    sales::InvoiceData data(*c.store, *c.clock);
    sales::InvoiceLines lines(data, es);
    lines.setComputerName(platform::ComputerName());
    // The line is added through the same path the editor uses for a pick, with this computer's
    // name set on InvoiceLines first.
    const sales::AddLineOutcome added = lines.addLine(doc.lines(), picked.pick);
    if (added.kind == sales::AddLineOutcome::Kind::Added && price) {
        // A price typed on the line, as the price-tuning window sets it.
        store::Row line = c.store->first(S("InvLine"), {{S("Invoice #"), S("="), doc.invoiceNo},
                                                        {S("Line #"), S(">"), added.lineNo - 0.005},
                                                        {S("Line #"), S("<"), added.lineNo + 0.005}})
                              .value_or(store::Row{});
        // If the line cannot be found the typed price is silently skipped, and the line keeps the
        // price it was added with.
        if (!line.isEmpty()) {
            line.set(S("Unit Price"), QVariant::fromValue(*price));
            data.postLine(line);
        }
    }
    // The line number is reported whatever the outcome.
    c.out->object.insert(S("Line #"), added.lineNo);
    reportDocument(c, doc.run, doc.invoiceNo);
    switch (added.kind) {
    case sales::AddLineOutcome::Kind::Added:
        return c.out->finish(Ok);
    case sales::AddLineOutcome::Kind::NotAdded:
        return c.out->finish(Failed, S("Nothing was added"));
    case sales::AddLineOutcome::Kind::Refused:
        return c.out->finish(Refused, lastMessage(c, S("The line was refused")));
    case sales::AddLineOutcome::Kind::Cancelled:
        return c.out->finish(Refused, S("The line was abandoned"));
    }
    // Reached only if the outcome has a kind other than the four handled above.
    return c.out->finish(Failed);
}

int cmdDocumentAddItem(AdminContext &c)
{
    const QString usage = S("usage: document add-item INVOICE# --type s0|s2|s8 --description TEXT --qty Q --price P "
                            "[--vat vN] [--staff S]");
    // The positional form is "document add-item N"; everything else comes from options.
    if (c.args.size() != 3)
        return c.out->finish(Usage, usage);
    // The type is lower-cased, so "S2" is taken as labour.
    const QString type = c.option(S("type")).trimmed().toLower();
    if (type != LineType::NonStocked && type != LineType::Labour && type != LineType::Text)
        return c.out->finish(Usage, S("--type takes s0 (item), s2 (labour) or s8 (text)\n") + usage);
    const QString description = c.option(S("description"));
    // At most 40 characters are allowed; --description given with empty text is accepted.
    if (!c.isSet(S("description")) || description.size() > 40)
        return c.out->finish(Usage, S("--description takes the line's text, at most 40 characters\n") + usage);
    const std::optional<double> qty = quantityOption(c);
    // Only a missing or non-numeric quantity is refused; zero and negative quantities pass.
    if (!qty)
        return c.out->finish(Usage, S("--qty takes a quantity\n") + usage);
    const std::optional<Money> price = priceOption(c);
    if (!c.isSet(S("price")) || !price)
        return c.out->finish(Usage, S("--price takes an amount such as 12.50\n") + usage);
    // Text is given no VAT unless told; items and labour the standard rate.
    const QString vat = c.isSet(S("vat")) ? c.option(S("vat")).trimmed().toLower()
                                          : (type == LineType::Text ? S("v0") : S("v1"));
    if (!c.store->findKey(S("VAT"), {vat}))
        return c.out->finish(Usage, S("There is no VAT code %1").arg(vat));
    std::optional<int> staff;
    if (c.isSet(S("staff"))) {
        bool ok = false;
        // The option is parsed before the type is checked, but --staff on a non-labour line is
        // refused whether or not it parsed.
        const int n = c.option(S("staff")).toInt(&ok);
        if (type != LineType::Labour)
            return c.out->finish(Usage, S("--staff is for labour lines (--type s2)"));
        const auto member = ok ? c.store->findKey(S("Staff"), {n}) : std::nullopt;
        // A staff member whose Left flag is set is treated as unknown.
        if (!member || member->logical(S("Left")))
            return c.out->finish(Usage, S("There is no member of staff %1").arg(c.option(S("staff"))));
        staff = n;
    }

    // The document is opened only after every option has been checked, so a usage error never
    // takes the document into use.
    OpenDocument doc(c);
    if (const auto code = doc.open(c, c.args.at(2)))
        return *code;
    sales::EditorServices es = doc.run.services();
    sales::InvoiceData data(*c.store, *c.clock);
    sales::InvoiceLines lines(data, es);
    double lineNo = 0;
    // Text lines go through addLine with a pick built here, so the line layer numbers and stores
    // them itself.
    if (type == LineType::Text) {
        sales::PickedPart pick;
        pick.valid = true;
        pick.lineType = type;
        pick.description = description;
        pick.quantity = *qty;
        pick.retail = *price;
        pick.vatCode = vat;
        const sales::AddLineOutcome added = lines.addLine(doc.lines(), pick);
        if (added.kind != sales::AddLineOutcome::Kind::Added) {
            reportDocument(c, doc.run, doc.invoiceNo);
            return c.out->finish(Refused, lastMessage(c, S("The line was not added")));
        }
        lineNo = added.lineNo;
    } else {
        // An item or labour without a stock record of its own: a line with its typed price.
        lineNo = lines.nextLineNumber(doc.invoiceNo);
        // The quantity is stored through RoundMoney(2, ...), and the cost price is an empty Money
        // value, since there is no stock record to supply one.
        store::Row line{{S("Invoice #"), doc.invoiceNo},   {S("Line #"), lineNo},
                        {S("Quantity"), RoundMoney(2, *qty)}, {S("Unit Price"), QVariant::fromValue(*price)},
                        {S("Type #"), type},                 {S("Description"), description},
                        {S("Vat Code"), vat},                {S("Cost Price"), QVariant::fromValue(Money())}};
        // Staff # is written only when --staff was given; otherwise the row has no such field set.
        if (staff)
            line.set(S("Staff #"), *staff);
        data.postLine(line);
    }
    c.out->object.insert(S("Line #"), lineNo);
    reportDocument(c, doc.run, doc.invoiceNo);
    return c.out->finish(Ok);
}

int cmdDocumentDeleteLine(AdminContext &c)
{
    const QString usage = S("usage: document delete-line INVOICE# LINE#");
    // The positional form is "document delete-line N LINE".
    if (c.args.size() != 4)
        return c.out->finish(Usage, usage);
    QString refusal;
    // The line number may have decimals, as line numbers are doubles; for example 2.5 is accepted.
    const auto parsedLine = ParseFieldNumber(S("LINE#"), c.args.at(3), &refusal);
    if (!parsedLine)
        return c.out->finish(Usage, refusal);
    const double lineNo = *parsedLine;
    OpenDocument doc(c);
    if (const auto code = doc.open(c, c.args.at(2)))
        return *code;
    if (!c.store->first(S("InvLine"), {{S("Invoice #"), S("="), doc.invoiceNo},
                                       {S("Line #"), S(">"), lineNo - 0.005},
                                       {S("Line #"), S("<"), lineNo + 0.005}}))
        return c.out->finish(Failed, S("Document %1 has no line %2").arg(doc.invoiceNo).arg(number(lineNo)));
    sales::EditorServices es = doc.run.services();
    sales::InvoiceData data(*c.store, *c.clock);
    sales::InvoiceLines lines(data, es);
    lines.setComputerName(platform::ComputerName());
    // deleteLine may ask questions through the services' prompter; the outcome is Kept when the
    // line stays.
    const sales::DeleteLineOutcome out = lines.deleteLine(doc.lines(), lineNo);
    // The document is reported whether or not the line was deleted.
    reportDocument(c, doc.run, doc.invoiceNo);
    if (out.kind == sales::DeleteLineOutcome::Kind::Kept)
        return c.out->finish(Refused, S("The line was kept"));
    return c.out->finish(Ok);
}

/// The issued invoice's history into the output.
void reportIssued(AdminContext &c, int invoiceNo)
{
    // The history header is looked up by the document number; if there is none, nothing is added
    // to the output.
    const auto head = c.store->findKey(S("Histhead"), {invoiceNo});
    if (!head)
        return;
    c.out->object.insert(S("history"), jsonRow(*c.store, S("Histhead"), *head));
    QJsonArray lines;
    // History lines are selected for the document and ordered by Line #.
    const auto rows = c.store->select(S("HistLine"), {{S("Invoice #"), S("="), invoiceNo}}, {{S("Line #")}});
    for (const store::Row &r : rows)
        lines.append(jsonRow(*c.store, S("HistLine"), r));
    c.out->object.insert(S("historyLines"), lines);
    // The text shows both numbers: the issued Invoice No first and the document number in
    // brackets.
    c.out->line(S("Invoice No %1 (document %2)  %3  payment %4  goods %5  VAT %6  cost %7")
                    .arg(head->integer(S("Invoice No")))
                    .arg(invoiceNo)
                    .arg(head->text(S("CustomerName")), head->text(S("Payment Code")),
                         money2(head->value(S("Invoice Goods Total")).value<Money>()),
                         money2(head->value(S("Invoice Vat Total")).value<Money>()),
                         money2(head->value(S("InvCost")).value<Money>())));
    for (const store::Row &r : rows)
        c.out->line(S("  %1 %2 %3 %4 %5 x %6  VAT %7%")
                        .arg(number(r.number(S("Line #"))), 6)
                        .arg(r.text(S("Type #")), 2)
                        .arg(r.text(S("Stock #")), -16)
                        .arg(r.text(S("Description")), -30)
                        .arg(number(r.number(S("Quantity"))), money2(r.value(S("Unit Price")).value<Money>()),
                             number(r.number(S("Vat Rate Applied")))));
}

int cmdDocumentIssue(AdminContext &c)
{
    const QString usage = S("usage: document issue INVOICE# [--payment p1..p6|account] [--direct] [--yes|--no]");
    // The positional form is "document issue N".
    if (c.args.size() != 3)
        return c.out->finish(Usage, usage);
    std::optional<int> chosenItem;
    bool account = false;
    if (c.isSet(S("payment"))) {
        const QString p = c.option(S("payment")).trimmed().toLower();
        if (p == QLatin1String("account")) {
            account = true;
        } else {
            bool ok = false;
            // Only p followed by a number from 1 to 8 is accepted, and the code must also exist as
            // a Payment record; for example "p3" passes as 3 when Payment p3 exists.
            const int n = p.startsWith(QLatin1Char('p')) ? p.mid(1).toInt(&ok) : 0;
            if (!ok || n < 1 || n > 8 || !c.store->findKey(S("Payment"), {p}))
                return c.out->finish(Usage, S("--payment takes a payment code (p1 to p6) or \"account\"\n") + usage);
            // The payment number becomes a zero-based item index, so p3 gives 2.
            chosenItem = n - 1;
        }
    }
    // The payment option is checked before the document is opened, so a usage error leaves the
    // document untouched.
    OpenDocument doc(c);
    if (const auto code = doc.open(c, c.args.at(2)))
        return *code;
    const int invoiceNo = doc.invoiceNo;
    sales::EditorServices es = doc.run.services();
    c.out->object.insert(S("Invoice #"), invoiceNo);
    // Each refusal reports the log and the messages gathered so far, with CR LF breaks in the
    // reason joined by spaces.
    auto refused = [&](const QString &why) {
        c.out->object.insert(S("log"), doc.run.logged);
        c.out->object.insert(S("messages"), QJsonArray::fromStringList(c.prompter->messages()));
        return c.out->finish(Refused, QString(why).replace(S("\r\n"), S(" ")));
    };

    // "&Issue" as the editor runs it.
    QString accountCash = doc.ed.accountCash();
    if (account || chosenItem) {
        // When the editor offers no account/cash choice, the request must match the current value;
        // for example a document fixed on "Account" refuses --payment p1, which asks for cash, but
        // accepts --payment account.
        if (!doc.ed.windowState().accountCashEnabled && (account != (accountCash == QLatin1String("Account"))))
            return refused(S("The customer of document %1 takes no choice of account or cash").arg(invoiceNo));
        accountCash = account ? S("Account") : S("Cash");
    }
    sales::IssueFlow flow(es, doc.ed);
    // Profit control is on only when a registry exists and ProfitControl reports it for that
    // registry.
    const sales::IssuePreparation prep = flow.start(c.registry && sales::ProfitControl(*c.registry), accountCash);
    // The one-off document number is reported only when preparation gives a positive one.
    if (prep.oneOffDocument > 0)
        c.out->object.insert(S("oneOffDocument"), prep.oneOffDocument);
    using Next = sales::IssuePreparation::Next;
    switch (prep.next) {
    case Next::Stop:
        // A stop in preparation gives the last message shown, with a fallback when there is none.
        return refused(lastMessage(c, S("Document %1 was not issued").arg(invoiceNo)));
    case Next::Close:
        // Of the results that close the editor, only the two issue results go on to the issue
        // itself.
        if (prep.result == sales::EditorResult::PrintEstimate)
            return refused(S("Document %1 is an estimate: it is printed, not issued").arg(invoiceNo));
        if (prep.result != sales::EditorResult::IssueAndPrint && prep.result != sales::EditorResult::IssueNoPrint)
            return refused(S("Document %1 was not issued").arg(invoiceNo));
        break;
    case Next::PaymentPage:
        // The payment page is confirmed with the chosen item when --payment named one, else with
        // the preparation's item when it is 0 or more, else with none; a refusal asks for a
        // payment method.
        if (!flow.confirmPage(chosenItem ? chosenItem
                                         : (prep.paymentItem >= 0 ? std::optional<int>(prep.paymentItem) : std::nullopt)))
            return refused(sales::issue_text::chooseMethodOfPayment());
        break;
    case Next::AccountPage:
        // The account page is confirmed with no item, and its result is not checked.
        flow.confirmPage(std::nullopt);
        break;
    }
    // The editor closes, then the issue runs.
    doc.ed.close(true);
    // --direct is passed straight to the issue.
    const sales::IssueResult issued = flow.issue(c.isSet(S("direct")));
    // A refused issue reports the outcome's own message; the editor is already closed by then, so
    // the destructor skips it.
    if (!issued.outcome.isDone())
        return refused(issued.outcome.message);
    // The issued invoice number is reported next to the document number and the history rows.
    c.out->object.insert(S("Invoice No"), issued.invoiceNumber);
    reportIssued(c, invoiceNo);
    c.out->object.insert(S("log"), doc.run.logged);
    c.out->object.insert(S("messages"), QJsonArray::fromStringList(c.prompter->messages()));
    return c.out->finish(Ok);
}

int cmdDocumentDelete(AdminContext &c)
{
    const QString usage = S("usage: document delete INVOICE# [--return|--write-off] [--yes|--no] [--password-stdin]");
    if (c.args.size() != 3)
        return c.out->finish(Usage, usage);
    bool ok = false;
    const int invoiceNo = c.args.at(2).toInt(&ok);
    // The number must parse and be greater than zero.
    if (!ok || invoiceNo <= 0)
        return c.out->finish(Usage, usage);
    if (c.isSet(S("return")) && c.isSet(S("write-off")))
        return c.out->finish(Usage, S("--return and --write-off cannot be given together"));
    // The routing prompter wraps the console prompter and answers only the put-stock-back
    // question. Without --return or --write-off, that question goes to the console prompter.
    RoutingPrompter prompter(*c.prompter);
    if (c.isSet(S("return")))
        prompter.answer(sales::delete_text::putStockBack(), platform::Answer::Yes);
    else if (c.isSet(S("write-off")))
        prompter.answer(sales::delete_text::putStockBack(), platform::Answer::No);
    // The run is created after the routing prompter, so its services, which refer to the prompter,
    // are destroyed first.
    EditorRun run(c);
    sales::EditorServices es = run.services(&prompter);
    // The password callback reads the access password from standard input, and only when the
    // deletion asks for it.
    const sales::DeleteDocumentResult result = sales::DeleteOpenDocument(
        es, invoiceNo, [&c] { return AccessPasswordFromStdin(c); }, platform::ComputerName());
    c.out->object.insert(S("Invoice #"), invoiceNo);
    c.out->object.insert(S("log"), run.logged);
    // The log and messages are reported before the outcome is examined, so every result carries
    // them.
    c.out->object.insert(S("messages"), QJsonArray::fromStringList(c.prompter->messages()));
    using R = sales::DeleteDocumentResult;
    switch (result) {
    case R::Nothing:
        c.out->object.insert(S("result"), S("nothing"));
        // Nothing means there was no open document under that number, which is reported as Failed.
        return c.out->finish(Failed, S("There is no open document %1").arg(invoiceNo));
    case R::Refused:
        c.out->object.insert(S("result"), S("refused"));
        return c.out->finish(Refused, lastMessage(c, S("Document %1 was not deleted").arg(invoiceNo)));
    case R::Cancelled:
        c.out->object.insert(S("result"), S("cancelled"));
        // Refused reports the last message shown, while Cancelled always gives the fixed text.
        return c.out->finish(Refused, S("Document %1 was not deleted").arg(invoiceNo));
    case R::Erased:
        c.out->object.insert(S("result"), S("erased"));
        c.out->line(S("Document %1 deleted").arg(invoiceNo));
        break;
    case R::MarkedDeleted:
        // The MarkedDeleted result is reported as "returned", matching the text line about parts
        // going back to stock.
        c.out->object.insert(S("result"), S("returned"));
        c.out->line(S("Document %1 deleted; its parts were returned to stock").arg(invoiceNo));
        break;
    case R::WrittenOff:
        c.out->object.insert(S("result"), S("written off"));
        c.out->line(S("Document %1 deleted; its parts were written off").arg(invoiceNo));
        break;
    }
    return c.out->finish(Ok);
}

int cmdDocument(AdminContext &c)
{
    // The sub-command is the second argument; with none, the empty string matches nothing and
    // leads to the usage message.
    const QString sub = c.args.size() > 1 ? c.args.at(1) : QString();
    // "list" is accepted only with no further argument; every other sub-command checks its own
    // argument count.
    if (sub == QLatin1String("list") && c.args.size() == 2)
        return cmdDocumentList(c);
    if (sub == QLatin1String("show"))
        return cmdDocumentShow(c);
    if (sub == QLatin1String("new"))
        return cmdDocumentNew(c);
    if (sub == QLatin1String("set"))
        return cmdDocumentSet(c);
    if (sub == QLatin1String("add-part"))
        return cmdDocumentAddPart(c);
    if (sub == QLatin1String("add-item"))
        return cmdDocumentAddItem(c);
    if (sub == QLatin1String("delete-line"))
        return cmdDocumentDeleteLine(c);
    if (sub == QLatin1String("issue"))
        return cmdDocumentIssue(c);
    if (sub == QLatin1String("delete"))
        return cmdDocumentDelete(c);
    return c.out->finish(Usage, S("usage: document list [--location C] | document show INVOICE# | document new ... | "
                                  "document set INVOICE# ... | document add-part|add-item|delete-line INVOICE# ... | "
                                  "document issue|delete INVOICE# ..."));
}


} // namespace

void registerSalesCommands(CommandTable &table)
{
    // Registers the "document" command with its help text, and cmdDocument handles every
    // sub-command.
    table.add({S("document"),
               S("  document list [--location C]       the open documents (of a location as the list shows it,\n"
                 "                                     estimates included; Z: the deleted documents)\n"
                 "  document show INVOICE#             a document's header, lines with their prices and totals\n"
                 "  document new [--customer ID] [--location C] [--estimate]\n"
                 "                                     a new document (an estimate with --estimate), as the\n"
                 "                                     editor makes it; an empty one is kept as \"#EMPTY#\"\n"
                 "  document set INVOICE# --customer ID | --reference R | --mileage M | --location C | --sale-type iN\n"
                 "                                     changes the header by the editor's rules (--yes/--no\n"
                 "                                     answer its questions)\n"
                 "  document add-part INVOICE# PARTNO --qty Q [--price P] [--one-off]\n"
                 "                                     sells a stocked part on the document (a one-off order with\n"
                 "                                     --one-off; --price types the line's price)\n"
                 "  document add-item INVOICE# --type s0|s2|s8 --description TEXT --qty Q --price P [--vat vN] [--staff S]\n"
                 "                                     an item, labour or text line (VAT v1, text v0, unless given)\n"
                 "  document delete-line INVOICE# LINE#\n"
                 "                                     deletes a line, its stock as --yes/--no answer\n"
                 "  document issue INVOICE# [--payment p1..p6|account] [--direct]\n"
                 "                                     issues the document as an invoice; the payment is the one\n"
                 "                                     given, else the default; --direct: goods supplied direct\n"
                 "  document delete INVOICE# [--return|--write-off] [--password-stdin]\n"
                 "                                     deletes an open document; a write-off asks for the access\n"
                 "                                     password on standard input"),
               cmdDocument});
    // Each option the sub-commands read is registered with its help text, plus a value name for
    // those that take a value.
    table.addOption({S("location"), S("Location code of the documents listed, or of the document."), S("C")});
    table.addOption({S("customer"), S("Customer ID of the document."), S("ID")});
    // The options registered without a value name (estimate, one-off, direct, return, write-off
    // and password-stdin) are tested with isSet alone in the commands above.
    table.addOption({S("estimate"), S("Make the new document an estimate.")});
    table.addOption({S("reference"), S("The document's reference (vehicle registration)."), S("R")});
    table.addOption({S("mileage"), S("The vehicle's mileage."), S("M")});
    table.addOption({S("sale-type"), S("The document's sale type (i0 home, i1 EU, i2 export)."), S("iN")});
    table.addOption({S("qty"), S("Quantity of a line."), S("Q")});
    table.addOption({S("price"), S("Unit price typed on a line."), S("P")});
    table.addOption({S("one-off"), S("Order the part as a one-off for the document.")});
    table.addOption({S("type"), S("Line type of an item: s0 item, s2 labour, s8 text."), S("sN")});
    table.addOption({S("description"), S("Text of a line."), S("TEXT")});
    table.addOption({S("vat"), S("VAT code of a line."), S("vN")});
    table.addOption({S("staff"), S("Member of staff of a labour line."), S("S")});
    table.addOption({S("payment"), S("Payment of an issued invoice: p1 to p6, or account."), S("pN")});
    table.addOption({S("direct"), S("Goods supplied direct from source: no movements, no release of allocation.")});
    table.addOption({S("return"), S("Deleting: put the stock items back into stock.")});
    table.addOption({S("write-off"), S("Deleting: write the stock items off (needs the access password).")});
    table.addOption({S("password-stdin"), S("Read the access password from standard input.")});
}

} // namespace lumora::cli
