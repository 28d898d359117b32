// SPDX-License-Identifier: GPL-3.0-or-later
#include "sales/TextItems.h"

#include "base/Codes.h"
#include "base/Money.h"
#include "platform/Prompter.h"
#include "store/Store.h"

#include <cmath>

namespace lumora::sales {

namespace {
using S = QString;
using store::Row;

struct OwnerNames {
    QString table;
    QString key;
    QString partId;
};

// Job owners map to Jobline; every other kind maps to InvLine. The part field's spelling differs
// between the two tables.
OwnerNames namesOf(const TextItemOwner &owner)
{
    if (owner.kind == TextItemOwner::Kind::Job)
        return {S("Jobline"), S("Job #"), S("Part Id")};
    return {S("InvLine"), S("Invoice #"), S("Part ID")};
}

/// Line numbers are kept to two places, as the item's steps are.
double lineNumber(int x, int i)
{
    // For example, x = 4 and i = 7 give 407 / 100 = 4.07. Rounding drops float drift such as
    // 4.0700000001.
    return std::round((x + 0.01 * i) * 100.0) / 100.0;
}

store::Where itemRange(const OwnerNames &n, const TextItemOwner &owner, int x)
{
    // For x = 4 the range is [3.999, 4.999). It takes 4, 4.01 … 4.99, and a 4 stored as 3.99999….
    // A 5 stored as 4.99999… is left to item 5.
    return {{n.key, S("="), owner.key}, {S("Line #"), S(">="), double(x) - 0.001}, {S("Line #"), S("<"), double(x) + 0.999}};
}

QString vatCodeFor(store::Store &store, const QString &description)
{
    // An empty description, and also one with no matching VAT row, both give "v0".
    if (description.isEmpty())
        return S("v0");
    const auto row = store.first(S("VAT"), {{S("Vat Description"), S("="), description}});
    return row ? row->text(S("Vat Code")) : S("v0");
}

QString moneyText(const QVariant &v)
{
    // A missing or null price gives an empty string, so it shows as not given rather than as 0.00.
    if (!v.isValid() || v.isNull())
        return {};
    return v.value<Money>().toString(2);
}
} // namespace

QString BelowCostQuestion()
{
    return S("The unit price is below the cost price\r\nDo you want to sell below cost ?");
}

QString QtyNoPriceQuestion()
{
    return S("You have entered a Qty but NO PRICE !\r\nAre you sure ?");
}

int TextItemStart(double lineNo)
{
    // Lines are stored as floating point: 4.99 may read as 4.98999…, and 5 as 4.99999…, so the
    // whole part is taken of the value to two places.
    return int(std::floor(std::round(lineNo * 100.0) / 100.0));
}

QStringList VatDescriptions(store::Store &store)
{
    QStringList out;
    for (const Row &r : store.select(S("VAT"), {}, {{S("Vat Code")}}))
        if (!r.text(S("Vat Description")).isEmpty())
            out << r.text(S("Vat Description"));
    return out;
}

void AppendTextPlaceholder(store::Store &store, const TextItemOwner &owner, int x)
{
    const OwnerNames n = namesOf(owner);
    store.insert(n.table, Row{{n.key, owner.key}, {S("Line #"), double(x)}, {S("Type #"), LineType::Text}, {S("Vat Code"), S("v0")}});
}

TextItem LoadTextItem(store::Store &store, const TextItemOwner &owner, int x)
{
    const OwnerNames n = namesOf(owner);
    const auto rows = store.select(n.table, itemRange(n, owner, x), {{S("Line #")}});
    TextItem item;
    QString vatCode;
    for (const Row &r : rows) {
        const QString d = r.text(S("Description"));
        // A lone empty row, such as a fresh placeholder, loads as no lines. With several rows
        // every description is kept, so blank lines between text survive.
        if (!d.isEmpty() || rows.size() > 1)
            item.lines << d;
        // Each row overwrites these values, so they end up holding the last line's values, which
        // is where SaveTextItem writes them.
        item.partNo = r.text(S("Stock #"));
        item.quantity = r.isNull(S("Quantity")) ? QString() : QString::number(r.number(S("Quantity")));
        // The price shown is the line's own: text lines have no stock record to derive one from.
        item.unitPrice = moneyText(r.value(S("Unit Price")));
        item.costPrice = moneyText(r.value(S("Cost Price")));
        vatCode = r.text(S("Vat Code"));
    }
    // A code with no VAT row leaves the description empty.
    if (!vatCode.isEmpty()) {
        const auto vat = store.findKey(S("VAT"), {vatCode});
        if (vat)
            item.vatDescription = vat->text(S("Vat Description"));
    }
    return item;
}

bool CheckTextItemClose(platform::Prompter &prompter, TextItem &item)
{
    // Blank prices are written back into the item as "0", so the window shows what was checked.
    if (item.unitPrice.trimmed().isEmpty())
        item.unitPrice = S("0");
    if (item.costPrice.trimmed().isEmpty())
        item.costPrice = S("0");
    const Money price = Money::fromString(item.unitPrice);
    const Money cost = Money::fromString(item.costPrice);
    // The below-cost question comes first. When it applies, the quantity-without-price question is
    // not asked: price 0 with cost 5 asks only about selling below cost.
    if (price < cost)
        return prompter.confirm(BelowCostQuestion());
    if (!item.quantity.trimmed().isEmpty() && price.isZero())
        return prompter.confirm(QtyNoPriceQuestion());
    return true;
}

void SaveTextItem(store::Store &store, const TextItemOwner &owner, int x, const TextItem &item)
{
    const OwnerNames n = namesOf(owner);
    bool allTextEmpty = true;
    for (const QString &l : item.lines)
        if (!l.isEmpty())
            allTextEmpty = false;
    // The cost price and VAT choice do not count here, so an item holding only a cost price is
    // removed.
    const bool nothing = allTextEmpty && item.unitPrice.trimmed().isEmpty() && item.partNo.trimmed().isEmpty()
        && item.quantity.trimmed().isEmpty();

    QString saleType;
    if (owner.kind == TextItemOwner::Kind::Invoice) {
        // Only invoice owners have a sale type; job templates leave it empty, so the export rule
        // below never applies to them.
        const auto h = store.findKey(S("Invhead"), {owner.key});
        saleType = h ? h->text(S("SaleType")) : QString();
    }

    // Removing the old lines and inserting the new ones happen together. The item is rewritten in
    // full even when unchanged.
    store::Transaction tx(store);
    // The old lines go first, so a shorter item leaves no stale lines behind.
    store.remove(n.table, itemRange(n, owner, x));
    if (!nothing) {
        QStringList lines = item.lines;
        // Trailing empty lines are dropped but one line is always kept: ["A", "", "B", "", ""]
        // becomes ["A", "", "B"].
        while (lines.size() > 1 && lines.last().isEmpty())
            lines.removeLast();
        if (lines.isEmpty())
            lines << QString();
        // At most 99 lines are kept, numbered x.00 to x.98, so they stay below x + 1 and inside
        // the item's range.
        if (lines.size() > kMaxTextLines)
            lines = lines.mid(0, kMaxTextLines);
        const int count = int(lines.size());
        for (int i = 0; i < count; ++i) {
            Row r{{n.key, owner.key}, {S("Vat Code"), S("v0")}, {S("Type #"), LineType::Text}, {S("Line #"), lineNumber(x, i)}};
            if (!lines.at(i).isEmpty())
                r.set(S("Description"), lines.at(i).toUpper().left(40));
            if (i == count - 1) {
                if (!item.quantity.trimmed().isEmpty())
                    r.set(S("Quantity"), RoundMoney(2, item.quantity.toDouble()));
                if (!item.unitPrice.trimmed().isEmpty()) {
                    r.set(S("Unit Price"), QVariant::fromValue(Money::fromDouble(RoundMoney(2, item.unitPrice.toDouble()))));
                    // A VAT code other than "v0" is set only when a unit price is given.
                    r.set(S("Vat Code"), vatCodeFor(store, item.vatDescription));
                }
                if (!item.costPrice.trimmed().isEmpty())
                    r.set(S("Cost Price"), QVariant::fromValue(Money::fromDouble(RoundMoney(2, item.costPrice.toDouble()))));
                const QString part = item.partNo.trimmed().toUpper();
                if (!part.isEmpty())
                    r.set(S("Stock #"), part);
                // Export sales carry the part-number text on the line in every case.
                if (!saleType.isEmpty() && saleType != SaleType::Home)
                    r.set(S("Stock #"), part.isEmpty() ? QVariant(QString()) : QVariant(part));
            }
            store.insert(n.table, r);
        }
    }
    tx.commit();
}

} // namespace lumora::sales
