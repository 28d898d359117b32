// SPDX-License-Identifier: GPL-3.0-or-later
#include "SalesFixture.h"

#include "app/ReferenceData.h"
#include "base/Money.h"

namespace lumora::test {

using S = QString;
using store::Row;

namespace {

// Copies each field of `extra` into `row` by name, after the helper's own fields are already in
// it.
void merge(Row &row, const Row &extra)
{
    for (int i = 0; i < extra.size(); ++i)
        row.set(extra.nameAt(i), extra.valueAt(i));
}

} // namespace

// `s` can use `ts` here only because `ts` is declared before it; `clock` and `waiter` are built in
// declaration order after `s`.
SalesFixture::SalesFixture(const QDateTime &now) : s(ts.openWithSchema()), clock(now)
{
    // The reference rows go in before any session or service is made on the store.
    InitializeStore(*s);
    // This workstation's session is identity "host"/"user" with number 1, stamped with the fixed
    // clock's time.
    sessions = std::make_unique<store::Sessions>(*s, store::Sessions::Identity{S("host"), S("user"), 1, clock.now()}, clock);
    services = std::make_unique<sales::EditorServices>(*s, prompter, clock, waiter);
    // `services` does not own the session; it points at `sessions`, which is destroyed after it
    // because members go in reverse declaration order.
    services->sessions = sessions.get();
    // The bool passed with each entry is ignored; only the text is kept, in call order.
    services->log = [this](const QString &entry, bool) { log << entry; };
}

// Reverse declaration order destroys the services and both connections before `ts`, so the store
// is closed before its file or database is removed.
SalesFixture::~SalesFixture() = default;

void SalesFixture::openElsewhere()
{
    // No schema is created on this connection: it reaches the store `s` already set up. Calling
    // this again replaces both the connection and session.
    other = ts.open();
    elsewhere = std::make_unique<store::Sessions>(*other, store::Sessions::Identity{S("other"), S("user"), 2, clock.now()}, clock);
}

void SalesFixture::addCustomer(int id, const QString &name, const QString &terms, const Row &extra)
{
    Row r{{S("Customer ID"), id}, {S("Name"), name}, {S("Terms #"), terms}};
    merge(r, extra);
    s->insert(S("Customer"), r);
}

void SalesFixture::addPart(const QString &partId, const QString &stockNo, double inHand, double allocated,
                           const Row &extra)
{
    Row r{{S("Part ID"), partId}, {S("Stock #"), stockNo}, {S("Type #"), S("s1")}, {S("Supplier #"), S("NONE")},
          {S("Stock In Hand"), inHand}, {S("Allocated"), allocated}, {S("Minimum Stock"), 0}};
    merge(r, extra);
    s->insert(S("Stock"), r);
}

void SalesFixture::openDocument(int invoiceNo, int customerId, const QString &location, const Row &extra)
{
    Row r{{S("Invoice #"), invoiceNo}, {S("Customer ID"), customerId}, {S("Location"), location}, {S("SaleType"), S("i0")}};
    merge(r, extra);
    s->insert(S("Invhead"), r);
}

void SalesFixture::addLine(int invoiceNo, double lineNo, const QString &type, const QString &partId, double quantity,
                           const Row &extra)
{
    Row r{{S("Invoice #"), invoiceNo}, {S("Line #"), lineNo}, {S("Type #"), type}, {S("Quantity"), quantity},
          {S("Vat Code"), S("v1")}};
    // An empty part leaves Part ID unset, for lines that carry no part.
    if (!partId.isEmpty())
        r.set(S("Part ID"), partId);
    merge(r, extra);
    s->insert(S("InvLine"), r);
}

sales::IssueResult SalesFixture::issue(int invoiceNo, std::optional<int> paymentItem, bool directSupply)
{
    sales::IssueOptions o;
    o.invoiceNo = invoiceNo;
    o.paymentItem = paymentItem;
    o.directSupply = directSupply;
    return sales::IssueInvoice(*services, o);
}

Row SalesFixture::stockOf(const QString &partId) const
{
    // Looks up the primary key; a missing row gives a Row with no fields.
    return s->findKey(S("Stock"), {partId}).value_or(Row{});
}

Row SalesFixture::header(int invoiceNo) const
{
    return s->findKey(S("Invhead"), {invoiceNo}).value_or(Row{});
}

QVariant SalesFixture::money(const char *text)
{
    // Wraps the parsed amount so it can be stored as a Row field value.
    return QVariant::fromValue(Money::fromString(QString::fromLatin1(text)));
}

} // namespace lumora::test
