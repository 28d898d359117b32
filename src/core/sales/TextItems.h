// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace lumora::platform {
class Prompter;
}
namespace lumora::store {
class Store;
}

namespace lumora::sales {

/// A text item's owner: an open document (`InvLine` by `Invoice #`) or a job template
/// (`Jobline` by `Job #`).
struct TextItemOwner {
    enum class Kind { Invoice, Job };
    Kind kind = Kind::Invoice;
    int key = 0;
    static TextItemOwner invoice(int invoiceNo) { return {Kind::Invoice, invoiceNo}; }
    static TextItemOwner job(int jobNo) { return {Kind::Job, jobNo}; }
};

/// A text item as its window shows it: the text lines and the values of its last line. Values
/// are kept as typed; empty means not given.
struct TextItem {
    QStringList lines;
    QString quantity;
    QString partNo;
    QString unitPrice;
    QString costPrice;
    QString vatDescription; ///< the chosen "Vat Rate" text
};

/// A text item holds at most this many lines.
inline constexpr int kMaxTextLines = 99;
/// The text-item window closes and saves after this long without a key or mouse movement.
inline constexpr int kTextItemIdleMs = 180000;

/// The item a text line belongs to: the whole part of its `Line #` (4.57 belongs to item 4).
int TextItemStart(double lineNo);
/// The non-empty VAT descriptions, in code order, for the "Vat Rate" list.
QStringList VatDescriptions(store::Store &store);
/// A new item at x: a placeholder line (`Type #` "s8", `Vat Code` "v0", nothing else) saved at once.
void AppendTextPlaceholder(store::Store &store, const TextItemOwner &owner, int x);
/// The item whose lines lie in [x, x + 1), in line order. The stored lines are left as they are
/// until the item is saved.
TextItem LoadTextItem(store::Store &store, const TextItemOwner &owner, int x);
/// The checks of "Close": empty prices become "0"; a price below cost and a quantity without a
/// price ask to be confirmed. False: the window stays open on the unit price.
bool CheckTextItemClose(platform::Prompter &prompter, TextItem &item);
/// Replaces the item's stored lines by the window's, in one transaction: nothing is written when
/// the text and the unit price, part number and quantity are all empty (the item is gone).
void SaveTextItem(store::Store &store, const TextItemOwner &owner, int x, const TextItem &item);

/// The "sell below cost" question.
QString BelowCostQuestion();
QString QtyNoPriceQuestion();

} // namespace lumora::sales
