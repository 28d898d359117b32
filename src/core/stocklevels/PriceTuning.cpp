// SPDX-License-Identifier: GPL-3.0-or-later
#include "stocklevels/PriceTuning.h"

#include "app/FileHelpers.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "stock/PartRules.h"
#include "store/Store.h"

#include <QRegularExpression>

namespace lumora::stocklevels {

using print::Align;
using print::BandKind;
using store::Row;

namespace {

QString S(const char *text) { return QString::fromUtf8(text); }

print::FontSpec font(double size, bool bold)
{
    print::FontSpec f;
    f.family = S("Arial");
    f.pointSize = size;
    f.bold = bold;
    return f;
}

Money twoPlaces(Money m) { return Money::fromDouble(RoundMoney(2, m.toDouble())); }

/// A text field of the record cannot split it: its separators and line breaks become spaces.
QString oneField(QString text)
{
    // Built once and reused. Each comma, carriage return and line feed becomes its own space, so a
    // CR-LF pair turns into two spaces. Commas must go because DownTuneLine joins the fields with
    // commas.
    static const QRegularExpression breakers(QStringLiteral("[,\\r\\n]"));
    return text.replace(breakers, QStringLiteral(" "));
}

} // namespace

namespace tune_text {
QString caption() { return S("Tune the price and VAT"); }
QString noRecordCaption() { return S(" (NO part record)"); }
QString noRecordPanel()
{
    return S("There's no stock record for this part yet so there's no information to be displayed");
}
QString belowBase(Money price)
{
    // The price has two places and is padded on the left to eight characters, so 5.5 appears as "
    // 5.50".
    return S("You are setting BELOW your BASE price\r\nAre you sure you want to set to ")
        + QString::number(price.toDouble(), 'f', 2).rightJustified(8) + S(" ?");
}
QString belowCost()
{
    return S("Sorry, You cannot tune to a price BELOW your COST price\r\nWrite a discount to the invoice instead");
}
QString tunedReportTitle() { return S("TKV - The following prices has been tuned downwards !"); }
} // namespace tune_text

TuneCheck CheckTunedPrice(platform::Prompter &prompter, Money price, double quantity, Money basePrice, Money costPrice)
{
    // A price at or above base passes at once and is never compared with cost, and so does any
    // line of zero or negative quantity. When base is itself under cost, a price between the two
    // passes unasked.
    if (!(price < basePrice) || quantity <= 0)
        return TuneCheck::Pass;
    // The cost check is reached only after the user confirms the below-base price. Answering No
    // ends as Declined without a warning.
    if (!prompter.confirm(tune_text::belowBase(price)))
        return TuneCheck::Declined;
    if (price < costPrice) {
        prompter.warn(tune_text::belowCost());
        return TuneCheck::BelowCost;
    }
    return TuneCheck::Pass;
}

QString ShortestAmount(Money m)
{
    // Four places first, then trailing zeros and a bare point are stripped: 12.5 gives "12.5000"
    // and then "12.5", 3 gives "3." and then "3". Because there is always a decimal point, only
    // fractional zeros can go, so 10 stays "10".
    QString t = QString::number(m.toDouble(), 'f', 4);
    t.remove(QRegularExpression(QStringLiteral("0+$")));
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    // A tiny negative such as -0.00001 formats as "-0.0000" and strips down to "-0", which is
    // turned into a plain zero.
    if (t == QLatin1String("-0"))
        t = QStringLiteral("0");
    return t;
}

QString DownTuneLine(const QString &prefix, const QString &computer, const QDateTime &now, const QString &dateFormat,
                     int invoiceKey, const QString &customer, const QString &stockNo, Money before, Money after,
                     double quantity)
{
    // Positive for a reduction: 3 units tuned from 10.00 to 8.50 give 3 × 1.50 = 4.50, written as
    // "4.5". ApplyTunedPrice stores the same amount negated in the Tuned row.
    const Money value = Money::fromDouble(RoundMoney(2, quantity * (before - after).toDouble()));
    const QStringList fields{oneField(prefix),
                             oneField(computer),
                             now.toString(dateFormat + S(" hh:mm:ss")),
                             QString::number(invoiceKey),
                             oneField(customer),
                             oneField(stockNo),
                             ShortestAmount(before),
                             ShortestAmount(after),
                             ShortestAmount(value)};
    return fields.join(QLatin1Char(','));
}

TuningFacts ReadTuningFacts(StockLevelContext &ctx, const QString &partId)
{
    TuningFacts t;
    // The VAT codes are read before the part lookup, so they are filled even when the part has no
    // record.
    for (const Row &v : ctx.store.select(S("VAT"), {}, {{S("Vat Code")}}))
        t.vatCodes.emplace_back(v.text(S("Vat Code")), v.text(S("Vat Description")));
    // A blank or whitespace-only part ID skips the lookup, leaving found false and every price at
    // its default.
    const auto r = partId.trimmed().isEmpty() ? std::nullopt : ctx.store.findKey(S("Stock"), {partId});
    if (!r)
        return t;
    t.found = true;
    t.stockNo = r->text(S("Stock #"));
    t.retail = stock::MoneyOf(*r, S("Retail Price"));
    t.trade = stock::MoneyOf(*r, S("Trade Price"));
    t.web = stock::MoneyOf(*r, S("WebPrice"));
    t.base = stock::MoneyOf(*r, S("BasePrice"));
    t.cost = stock::MoneyOf(*r, S("Cost Price"));
    // Looked up for the record's Supplier # and Stock # at today's date.
    t.newCost = stock::DiscPriceOf(ctx.store, r->text(S("Supplier #")), t.stockNo, ctx.clock.today());
    return t;
}

TuneResult ApplyTunedPrice(StockLevelContext &ctx, const TuneRequest &request)
{
    store::Store &st = ctx.store;
    TuneResult r;
    // Both prices are rounded before any comparison, so 10.001 and 10.004 both become 10.00 and
    // count as unchanged. The line is still updated, but no Tuned row is written.
    r.before = twoPlaces(request.before);
    r.after = twoPlaces(request.after);
    // One timestamp serves both the Tuned row and the down-tune line, so the two carry the same
    // time.
    const QDateTime now = ctx.clock.now();
    {
        // The line update and the Tuned insert share one transaction, committed only after both
        // calls.
        store::Transaction tx(st);
        Row change{{S("Unit Price"), QVariant::fromValue(r.after)}};
        if (request.vatCode)
            change.set(S("Vat Code"), *request.vatCode);
        st.update(S("InvLine"), change,
                  {store::Equals(S("Invoice #"), request.invoiceKey), store::Equals(S("Line #"), request.lineNo)});
        if (r.after != r.before) {
            // The sign is opposite to the down-tune value: 3 units from 10.00 to 8.50 store -4.50,
            // while a rise stores a positive amount.
            const Money value = -Money::fromDouble(RoundMoney(2, (r.before - r.after).toDouble() * request.quantity));
            st.insert(S("Tuned"), Row{{S("Location"), ctx.computerName.left(64)},
                                      {S("Date"), now},
                                      {S("Customer"), request.customerName.left(40)},
                                      {S("PartNo"), request.stockNo},
                                      {S("FromPrice"), QVariant::fromValue(r.before)},
                                      {S("ToPrice"), QVariant::fromValue(r.after)},
                                      {S("Value"), QVariant::fromValue(value)},
                                      {S("Invoice#"), request.invoiceKey}});
            r.tunedRow = true;
        }
        tx.commit();
    }
    // Built after the commit, and only for a reduction on a positive quantity; a credit line or a
    // rise writes no down-tune record. downTune keeps what AppendDownTune returns.
    if (r.after < r.before && request.quantity > 0) {
        const auto system = st.first(S("System"));
        // Without a System row the prefix is empty, so the line starts with a comma.
        const QString prefix = system ? system->text(S("Part Prefix")) : QString();
        r.downTuneLine = DownTuneLine(prefix, ctx.computerName, now, ctx.dateFormat, request.invoiceKey,
                                      request.customerName, request.stockNo, r.before, r.after, request.quantity);
        r.downTune = AppendDownTune(ctx.netReportDirectory, r.downTuneLine);
    }
    return r;
}

const std::vector<TunedPeriod> &TunedPeriods()
{
    static const std::vector<TunedPeriod> all{{S("Today"), S("Tuned parts TODAY"), 1},
                                              {S("Last 7 days"), S("Tuned parts LAST 7 days"), 7},
                                              {S("Last 30 days"), S("Tuned parts LAST 30 days"), 30},
                                              {S("Last 60 days"), S("Tuned parts LAST 60 days"), 61}};
    return all;
}

std::vector<TunedItem> TunedItems(store::Store &store, QDate today, int days)
{
    std::vector<TunedItem> out;
    // The window starts at midnight `days` days before today, and only later dates are kept. On
    // day 10 with days 7, rows dated after midnight of day 3 are listed, ordered by Date.
    const QDateTime from(today.addDays(-days), QTime(0, 0));
    const auto rows = store.select(S("Tuned"), {{S("Date"), S(">"), from}}, {{S("Date")}});
    // Caches each document's issued invoice number by internal key, the empty result included, so
    // Histhead is read once per document however many tuned rows it has.
    QHash<int, std::optional<int>> issued;
    for (const Row &r : rows) {
        TunedItem t;
        t.computer = r.text(S("Location"));
        t.customer = r.text(S("Customer"));
        t.partNo = r.text(S("PartNo"));
        t.fromPrice = stock::MoneyOf(r, S("FromPrice"));
        t.toPrice = stock::MoneyOf(r, S("ToPrice"));
        t.value = stock::MoneyOf(r, S("Value"));
        t.date = r.value(S("Date")).toDateTime();
        t.invoiceKey = r.integer(S("Invoice#"));
        if (!issued.contains(t.invoiceKey)) {
            const auto head = store.first(S("Histhead"), {store::Equals(S("Invoice #"), t.invoiceKey)});
            issued.insert(t.invoiceKey, head ? std::optional<int>(head->integer(S("Invoice No"))) : std::nullopt);
        }
        t.invoiceNo = issued.value(t.invoiceKey);
        out.push_back(t);
    }
    return out;
}

print::Report TunedItemsReport(const QString &caption, const std::vector<TunedItem> &rows)
{
    print::Report r;
    r.name = caption;
    r.page.leftMm = r.page.rightMm = 10;
    r.page.topMm = r.page.bottomMm = 12;
    r.band(BandKind::Title, 20);
    r.addText(BandKind::Title, QRectF(0, 0, 0, 8), tune_text::tunedReportTitle(), Align::Centre).font = font(14, true);
    r.addText(BandKind::Title, QRectF(0, 10, 0, 6), r.name, Align::Centre).font = font(11, true);
    struct Column {
        const char *caption;
        const char *field;
        const char *mask;
        double left;
        double width;
        Align align;
    };
    // Each column pairs a header caption with the row key its detail field prints, and the money
    // columns use the 0.00 mask. These keys must match the ones set on each row below.
    const Column columns[] = {{"Computer", "Location", "", 0, 24, Align::Left},
                              {"Customer", "Customer", "", 25, 42, Align::Left},
                              {"Part", "PartNo", "", 68, 26, Align::Left},
                              {"From", "FromPrice", "0.00", 95, 16, Align::Right},
                              {"To", "ToPrice", "0.00", 112, 16, Align::Right},
                              {"Value", "Value", "0.00", 129, 16, Align::Right},
                              {"Date", "Date", "", 147, 26, Align::Left},
                              {"Invoice", "InvoiceNo", "", 174, 16, Align::Right}};
    r.band(BandKind::ColumnHeader, 7);
    r.band(BandKind::Detail, 5);
    for (const Column &c : columns) {
        r.addText(BandKind::ColumnHeader, QRectF(c.left, 1, c.width, 5), QString::fromLatin1(c.caption), c.align)
            .font = font(9, true);
        r.addField(BandKind::Detail, QRectF(c.left, 0.5, c.width, 4), QString::fromLatin1(c.field),
                   QString::fromLatin1(c.mask), c.align)
            .font = font(8, false);
    }
    // The date is printed without its time. A document without an issued number gives an empty
    // QVariant and a blank Invoice cell.
    for (const TunedItem &t : rows)
        r.rows.push_back(Row{{S("Location"), t.computer},
                             {S("Customer"), t.customer},
                             {S("PartNo"), t.partNo},
                             {S("FromPrice"), QVariant::fromValue(t.fromPrice)},
                             {S("ToPrice"), QVariant::fromValue(t.toPrice)},
                             {S("Value"), QVariant::fromValue(t.value)},
                             {S("Date"), t.date.date()},
                             {S("InvoiceNo"), t.invoiceNo ? QVariant(*t.invoiceNo) : QVariant()}});
    return r;
}

} // namespace lumora::stocklevels
