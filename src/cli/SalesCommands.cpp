// SPDX-License-Identifier: GPL-3.0-or-later
// Commands on sales documents: document list, show, new and set.
#include "AdminContext.h"
#include "AdminLog.h"

#include "app/ActivityLog.h"
#include "platform/SystemInfo.h"
#include "sales/InvoiceData.h"
#include "sales/InvoiceEditing.h"
#include "sales/OpenInvoiceList.h"
#include "store/Sessions.h"

#include <QDir>
#include <QJsonArray>

#include <unistd.h>

namespace lumora::cli {

namespace {

using S = QString;
using sales::Document;
using sales::LineValues;

QString money2(Money m)
{
    return m.toString(2);
}

/// A stored value for JSON: money as text with two places, dates as ISO text, empty as null.
QJsonValue jsonValue(const store::FieldDef &f, const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QJsonValue::Null;
    switch (f.type) {
    case store::FieldType::Money:
        return money2(v.value<Money>());
    case store::FieldType::Date:
        return v.toDate().toString(Qt::ISODate);
    case store::FieldType::Timestamp:
        return v.toDateTime().toString(Qt::ISODate);
    case store::FieldType::Logical:
        return v.toBool();
    case store::FieldType::Short:
    case store::FieldType::Long:
    case store::FieldType::AutoInc:
        return v.toLongLong();
    case store::FieldType::Number:
        return v.toDouble();
    default:
        return v.toString();
    }
}

QJsonObject jsonRow(const store::Store &s, const QString &table, const store::Row &row)
{
    QJsonObject o;
    for (const store::FieldDef &f : s.table(table).fields)
        o.insert(f.name, jsonValue(f, row.value(f.name)));
    return o;
}

QString number(double v)
{
    return QString::number(v, 'g', 12);
}

int cmdDocumentList(AdminContext &c)
{
    sales::ListFilter filter; // every open document, deleted ones included
    if (c.isSet(S("location"))) {
        const QString code = c.option(S("location")).trimmed().toUpper();
        if (code.size() != 1 || code.at(0) < QLatin1Char('A') || code.at(0) > QLatin1Char('Z'))
            return c.out->finish(Usage, S("--location takes a location code: one letter"));
        filter = code == QLatin1String("Z") ? sales::ListFilter::deleted() : sales::ListFilter::forLocation(code, true);
        c.out->object.insert(S("location"), code);
    }
    const std::vector<sales::OpenInvoiceRow> rows = sales::LoadOpenInvoices(*c.store, filter);
    QJsonArray docs;
    for (const sales::OpenInvoiceRow &r : rows) {
        docs.append(QJsonObject{{S("Invoice #"), r.invoiceNo},
                                {S("Customer ID"), r.customerId},
                                {S("CustomerName"), r.customerName},
                                {S("Reference"), r.reference},
                                {S("Location"), r.location}});
        c.out->line(S("%1  %2  %3  %4").arg(r.invoiceNo, 8).arg(r.location, 1).arg(r.customerName, -40).arg(r.reference));
    }
    c.out->object.insert(S("documents"), docs);
    c.out->object.insert(S("count"), int(rows.size()));
    c.out->line(S("%1 open documents").arg(rows.size()));
    return c.out->finish(Ok);
}

int cmdDocumentShow(AdminContext &c)
{
    bool ok = false;
    const int invoiceNo = c.args.size() == 3 ? c.args.at(2).toInt(&ok) : 0;
    if (!ok)
        return c.out->finish(Usage, S("usage: document show INVOICE#"));
    const platform::Clock &clock = *c.clock;
    sales::InvoiceData data(*c.store, clock);
    const std::optional<Document> d = data.load(invoiceNo);
    if (!d)
        return c.out->finish(Failed, S("There is no open document %1").arg(invoiceNo));

    QJsonObject header = jsonRow(*c.store, S("Invhead"), d->header);
    header.insert(S("Customer Name"), d->customerName);
    header.insert(S("CustTerms"), d->customer.termsCode);
    header.insert(S("TermsAdjFactor"), d->customer.adjustmentFactor);
    header.insert(S("ChargeVatLU"), d->customer.chargeVat);

    QJsonArray lines;
    for (std::size_t i = 0; i < d->lineRows.size(); ++i) {
        const LineValues &v = d->values[i];
        QJsonObject line = jsonRow(*c.store, S("InvLine"), d->lineRows[i]);
        line.insert(S("UnitPriceLU"), money2(v.unitPriceLU));
        line.insert(S("StockLU"), v.stockLU);
        line.insert(S("LineTotal"), money2(v.lineTotal));
        line.insert(S("LineVat"), money2(v.lineVat));
        line.insert(S("LineCost"), money2(v.lineCost));
        line.insert(S("LineWt"), v.lineWt);
        line.insert(S("VatRate"), v.vatRate);
        line.insert(S("ListLU"), v.listLU ? QJsonValue(money2(*v.listLU)) : QJsonValue(QJsonValue::Null));
        lines.append(line);
    }
    const sales::DocumentTotals &t = d->totals;
    const QJsonObject totals{{S("TotalExVat"), money2(t.totalExVat)},
                             {S("TotalVat"), money2(t.totalVat)},
                             {S("AmountPayable"), money2(t.amountPayable)},
                             {S("InvoiceCost"), money2(t.invoiceCost)},
                             {S("Invoice Wt"), t.invoiceWt}};
    c.out->object.insert(S("header"), header);
    c.out->object.insert(S("lines"), lines);
    c.out->object.insert(S("totals"), totals);
    c.out->object.insert(S("credit"), d->isCredit());
    c.out->object.insert(S("internalTransfer"), d->isInternalTransfer());

    c.out->line(S("Document %1  location %2  customer %3 %4  terms %5  reference %6")
                    .arg(invoiceNo)
                    .arg(d->header.text(S("Location")))
                    .arg(d->header.integer(S("Customer ID")))
                    .arg(d->customerName, d->customer.termsCode, d->header.text(S("Reference"))));
    for (std::size_t i = 0; i < d->lines.size(); ++i) {
        const sales::DocumentLine &l = d->lines[i];
        const LineValues &v = d->values[i];
        c.out->line(S("  %1 %2 %3 %4 x %5 = %6  VAT %7  cost %8")
                        .arg(number(l.lineNo), 6)
                        .arg(v.stockLU, -16)
                        .arg(l.description, -30)
                        .arg(number(l.quantity))
                        .arg(money2(v.unitPriceLU), money2(v.lineTotal), money2(v.lineVat), money2(v.lineCost)));
    }
    c.out->line(S("TotalExVat %1  TotalVat %2  AmountPayable %3  InvoiceCost %4  Invoice Wt %5%6")
                    .arg(money2(t.totalExVat), money2(t.totalVat), money2(t.amountPayable), money2(t.invoiceCost))
                    .arg(number(t.invoiceWt))
                    .arg(d->isCredit() ? S("  (credit)") : QString()));
    return c.out->finish(Ok);
}

/// What document new and set work with: this run's session (so documents and customers held
/// by a workstation are refused) and the activity log.
struct EditorRun {
    AdminContext &c;
    store::Sessions sessions;
    ActivityLog activityLog;
    QJsonArray logged;

    explicit EditorRun(AdminContext &admin)
        : c(admin),
          sessions(*admin.store,
                   {platform::ComputerName(), platform::NetUserName(), qint64(::getpid()), admin.clock->now()},
                   *admin.clock),
          activityLog(AdminLogConfig(admin), *admin.clock, *admin.waiter, [store = admin.store] {
              const auto system = store->first(S("System"));
              return system && system->logical(S("Log File"));
          })
    {
    }


    sales::EditorServices services()
    {
        sales::EditorServices s{*c.store, *c.prompter, *c.clock, *c.waiter};
        s.sessions = &sessions;
        s.registry = c.registry;
        s.log = [this](const QString &entry) {
            activityLog.write(entry);
            logged.append(entry);
        };
        return s;
    }
};

/// Applies the header options given; the first refusal ends it.
sales::Outcome applyHeaderOptions(AdminContext &c, sales::InvoiceEditing &ed)
{
    if (c.isSet(S("customer"))) {
        bool ok = false;
        const int id = c.option(S("customer")).toInt(&ok);
        if (!ok || !c.store->findKey(S("Customer"), {id}))
            return sales::Outcome::refused(S("There is no customer %1").arg(c.option(S("customer"))));
        const sales::Outcome chosen = ed.chooseCustomer(id, ed.customerId());
        if (!chosen.isDone())
            return chosen;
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
        bool ok = false;
        const int miles = c.option(S("mileage")).toInt(&ok);
        if (!ok || miles < 0)
            return sales::Outcome::refused(S("--mileage takes a whole number of miles"));
        ed.setMileage(miles);
    }
    return sales::Outcome::done();
}

/// Ends the editing headlessly: the close sequence as the idle timer runs it (no question; an
/// empty document is kept), then reports the document.
int finishEditing(AdminContext &c, EditorRun &run, sales::InvoiceEditing &ed, const sales::Outcome &applied)
{
    const int invoiceNo = ed.invoiceNo();
    if (ed.isOpen())
        ed.close(true);
    const std::optional<store::Row> h = c.store->findKey(S("Invhead"), {invoiceNo});
    c.out->object.insert(S("Invoice #"), invoiceNo);
    if (h) {
        c.out->object.insert(S("Customer ID"), h->integer(S("Customer ID")));
        c.out->object.insert(S("Reference"), h->text(S("Reference")));
        c.out->object.insert(S("Location"), h->text(S("Location")));
        c.out->object.insert(S("SaleType"), h->text(S("SaleType")));
        c.out->object.insert(S("Mileage"), h->isNull(S("Mileage")) ? QJsonValue() : QJsonValue(h->integer(S("Mileage"))));
        c.out->line(S("Document %1  location %2  customer %3  reference %4  sale type %5")
                        .arg(invoiceNo)
                        .arg(h->text(S("Location")))
                        .arg(h->integer(S("Customer ID")))
                        .arg(h->text(S("Reference")), h->text(S("SaleType"))));
    }
    c.out->object.insert(S("log"), run.logged);
    if (!applied.isDone())
        return c.out->finish(Refused, applied.message);
    return c.out->finish(Ok);
}

int cmdDocumentNew(AdminContext &c)
{
    if (c.args.size() != 2)
        return c.out->finish(Usage, S("usage: document new [--customer ID] [--location C] [--estimate]"));
    EditorRun run(c);
    sales::InvoiceEditing ed(run.services());
    QString location = S("A");
    if (c.isSet(S("estimate")))
        location = S("E");
    else if (c.isSet(S("location"))) {
        location = c.option(S("location")).trimmed().toUpper();
        if (location == QLatin1String("Z") || !c.store->findKey(S("Location"), {location}))
            return c.out->finish(Refused, S("Location %1 is not offered").arg(location));
    }
    if (!sales::CheckCapacity(*c.store, *c.prompter, sales::InvoiceData(*c.store, *c.clock).partPrefix()))
        return c.out->finish(Refused, sales::CapacityRefusalText());
    if (!ed.openNew(location)) {
        c.out->object.insert(S("log"), run.logged);
        return c.out->finish(Failed, S("No document number could be drawn"));
    }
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
        throw;
    }
    return finishEditing(c, run, ed, applied);
}

int cmdDocumentSet(AdminContext &c)
{
    bool ok = false;
    const int invoiceNo = c.args.size() == 3 ? c.args.at(2).toInt(&ok) : 0;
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
    if (h->text(S("Location")) == QLatin1String("Z"))
        return c.out->finish(Refused, S("Document %1 is deleted and cannot be changed").arg(invoiceNo));
    const sales::Outcome opened = ed.openExisting(invoiceNo);
    if (!opened.isDone())
        return c.out->finish(Refused, opened.message);
    ed.activate();
    return finishEditing(c, run, ed, applyHeaderOptions(c, ed));
}

int cmdDocument(AdminContext &c)
{
    const QString sub = c.args.size() > 1 ? c.args.at(1) : QString();
    if (sub == QLatin1String("list") && c.args.size() == 2)
        return cmdDocumentList(c);
    if (sub == QLatin1String("show"))
        return cmdDocumentShow(c);
    if (sub == QLatin1String("new"))
        return cmdDocumentNew(c);
    if (sub == QLatin1String("set"))
        return cmdDocumentSet(c);
    return c.out->finish(Usage, S("usage: document list [--location C] | document show INVOICE# | document new ... | "
                                  "document set INVOICE# ..."));
}


} // namespace

void registerSalesCommands(CommandTable &table)
{
    table.add({S("document"),
               S("  document list [--location C]       the open documents (of a location as the list shows it,\n"
                 "                                     estimates included; Z: the deleted documents)\n"
                 "  document show INVOICE#             a document's header, lines with their prices and totals\n"
                 "  document new [--customer ID] [--location C] [--estimate]\n"
                 "                                     a new document (an estimate with --estimate), as the\n"
                 "                                     editor makes it; an empty one is kept as \"#EMPTY#\"\n"
                 "  document set INVOICE# --customer ID | --reference R | --mileage M | --location C |\n"
                 "               --sale-type iN        changes the header by the editor's rules (--yes/--no\n"
                 "                                     answer its questions)"),
               cmdDocument});
    table.addOption({S("location"), S("Location code of the documents listed, or of the document."), S("C")});
    table.addOption({S("customer"), S("Customer ID of the document."), S("ID")});
    table.addOption({S("estimate"), S("Make the new document an estimate.")});
    table.addOption({S("reference"), S("The document's reference (vehicle registration)."), S("R")});
    table.addOption({S("mileage"), S("The vehicle's mileage."), S("M")});
    table.addOption({S("sale-type"), S("The document's sale type (i0 home, i1 EU, i2 export)."), S("iN")});
}

} // namespace lumora::cli
