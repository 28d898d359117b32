// SPDX-License-Identifier: GPL-3.0-or-later
// Commands on sales documents: document list, document show.
#include "AdminContext.h"

#include "sales/InvoiceData.h"
#include "sales/OpenInvoiceList.h"

#include <QJsonArray>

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

int cmdDocument(AdminContext &c)
{
    const QString sub = c.args.size() > 1 ? c.args.at(1) : QString();
    if (sub == QLatin1String("list") && c.args.size() == 2)
        return cmdDocumentList(c);
    if (sub == QLatin1String("show"))
        return cmdDocumentShow(c);
    return c.out->finish(Usage, S("usage: document list [--location C] | document show INVOICE#"));
}

} // namespace

void registerSalesCommands(CommandTable &table)
{
    table.add({S("document"),
               S("  document list [--location C]       the open documents (of a location as the list shows it,\n"
                 "                                     estimates included; Z: the deleted documents)\n"
                 "  document show INVOICE#             a document's header, lines with their prices and totals"),
               cmdDocument});
    table.addOption({S("location"), S("Location code of the documents listed."), S("C")});
}

} // namespace lumora::cli
