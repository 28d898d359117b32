// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Money.h"
#include "platform/Prompter.h"
#include "stock/StockContext.h"
#include "store/Row.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>

namespace lumora::platform {
class Waiter;
}

namespace lumora::store {
class Store;
}

namespace lumora::stock {

/// Reserved supplier codes.
inline const QString kSupplierNone = QStringLiteral("NONE");
inline const QString kSupplierMain = QStringLiteral("MAIN");
inline const QString kSupplierVarn = QStringLiteral("VARN");

/// A Part ID: the prefix right-aligned in three characters, then the counter as six digits
/// ("AB" and 42 give " AB000042").
QString FormatPartId(const QString &prefix, int counter);

/// A new Part ID from the System part prefix and the "Part ID" counter; nullopt when the
/// counter cannot be had (the counter has told the user). `drawn` receives the counter value.
std::optional<QString> NewPartId(store::Store &store, platform::Prompter &prompter,
                                 platform::Waiter &waiter, int *drawn = nullptr);

/// The discounted supplier price of a Source row: empty when the row has no price or its date
/// is more than 365 days before today (or missing); otherwise the price less the discount
/// percentage, to four places, when a percentage is given.
std::optional<Money> DiscPrice(const store::Row &source, std::optional<double> discountPercent, QDate today);

/// The discount percentage of a discount code; nullopt for an empty or unknown code.
std::optional<double> DiscountPercent(store::Store &store, const QString &code);

/// DiscPrice of the Source row (supplier, part number); empty when there is no such row.
std::optional<Money> DiscPriceOf(store::Store &store, const QString &supplier, const QString &partNo, QDate today);

/// The main agent's list price of a part number: its "MAIN" Source row's price, else the price
/// of the number with its trailing non-digit characters removed, else 0.
Money ListPriceOf(store::Store &store, const QString &partNo);

/// Whether the part number is in the main agent's nil-stock list ("NilStock.txt" in the
/// directory, one part number per line; the file name is found without regard to case).
bool IsInNilStockList(const QString &directory, const QString &partNo);

/// Deletes the Partnos rows whose supplier and part number are both empty; returns how many.
int RemoveBlankPartnos(store::Store &store);

/// What CheckSourcesAndPartnos repaired.
struct PartnosRepair {
    int partnosAdded = 0;
    int sourcesDeleted = 0;
    int sourcesAdded = 0;
    int partnosDeleted = 0;
    bool checked = false; ///< the counts differed, so the tables were compared
    int total() const { return partnosAdded + sourcesDeleted + sourcesAdded + partnosDeleted; }
};

/// The stock tables' check on opening: blank Partnos rows go; then, when Source and Partnos
/// hold different numbers of rows, every Source row gets its Partnos row (or goes, when no
/// stock record carries its number) and every Partnos row with a supplier gets its Source row
/// (or goes, when its stock record is gone). Each repair is logged with "DATA ERROR - ".
/// One transaction; log lines are written once it is committed.
PartnosRepair CheckSourcesAndPartnos(store::Store &store, const std::function<void(const QString &)> &log,
                                     const platform::Progress &progress = platform::noProgress());

/// The five stored prices of a stock record, each rounded to two places (empty stays empty).
void RoundStockPrices(store::Row &record);

/// The money fields of a stock record that are rounded before every post.
const QStringList &StockPriceFields();

/// How a stock record was posted.
enum class PostResult { Inserted, Updated, Deleted };

/// Posts a stock record: prices rounded to two places; a record whose Part ID or Stock # is
/// empty is deleted instead (by `storedPartId`, the identity it was read under). With `fields`
/// only those fields are written to an existing record.
PostResult PostStockRecord(store::Store &store, store::Row record, bool isNew,
                           const QString &storedPartId = {}, const QStringList &fields = {});

/// Text of a field that counts as empty when it is NULL or ''.
inline bool IsBlank(const store::Row &row, const QString &field)
{
    return row.text(field).trimmed().isEmpty();
}

/// A value as Money, whether it holds Money, text or a number (zero when empty).
Money ToMoney(const QVariant &value);

/// A money field, zero when empty.
inline Money MoneyOf(const store::Row &row, const QString &field)
{
    return ToMoney(row.value(field));
}

/// A money field, nullopt when empty.
inline std::optional<Money> OptionalMoney(const store::Row &row, const QString &field)
{
    if (row.isNull(field))
        return std::nullopt;
    return ToMoney(row.value(field));
}

} // namespace lumora::stock
