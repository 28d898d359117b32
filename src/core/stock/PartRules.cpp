// SPDX-License-Identifier: GPL-3.0-or-later
#include "stock/PartRules.h"

#include "stock/StockLevels.h"

#include "app/Helpers.h"
#include "platform/SystemInfo.h"
#include "store/Sequence.h"
#include "store/Store.h"

#include <QFile>
#include <QTextStream>

namespace lumora::stock {

using store::Cond;
using store::Row;
using store::Store;
using store::Where;

namespace {
const QString kStock = QStringLiteral("Stock");
const QString kSource = QStringLiteral("Source");
const QString kPartnos = QStringLiteral("Partnos");
const QString kSupplierNo = QStringLiteral("Supplier #");
const QString kPartNo = QStringLiteral("Part #");
const QString kPartId = QStringLiteral("Part ID");
const QString kStockNo = QStringLiteral("Stock #");
} // namespace

// Turns a stored value into Money: an invalid or null value gives an empty Money, a Money value is
// taken as is, a string is parsed, and any other type goes through its double value.
Money ToMoney(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.metaType() == QMetaType::fromType<Money>())
        return value.value<Money>();
    if (value.metaType().id() == QMetaType::QString)
        return Money::fromString(value.toString());
    return Money::fromDouble(value.toDouble());
}

// The prefix is right-aligned in three characters and the counter zero-padded to six digits, so
// prefix "AB" and counter 42 give " AB000042"; a prefix longer than three characters is kept whole
// and lengthens the ID.
QString FormatPartId(const QString &prefix, int counter)
{
    return QString::asprintf("%3s%6.6d", prefix.toLatin1().constData(), counter);
}

// Builds the next Part ID from the trimmed "Part Prefix" of the first System row (an empty prefix
// when there is none) and the next "Part ID" sequence number; a negative number from the sequence
// means no ID, and `drawn` receives the number used.
std::optional<QString> NewPartId(Store &store, platform::Prompter &prompter, platform::Waiter &waiter, int *drawn)
{
    const auto system = store.first(QStringLiteral("System"));
    const QString prefix = system ? system->text(QStringLiteral("Part Prefix")).trimmed() : QString();
    const int n = store::NextSequenceNumber(store, prompter, waiter, kPartId);
    if (n < 0)
        return std::nullopt;
    if (drawn)
        *drawn = n;
    return FormatPartId(prefix, n);
}

// A blank code, a code with no Discount row, or a row with a null "Discount %" all give no
// percentage.
std::optional<double> DiscountPercent(Store &store, const QString &code)
{
    if (code.trimmed().isEmpty())
        return std::nullopt;
    const auto row = store.findKey(QStringLiteral("Discount"), {code});
    if (!row || row->isNull(QStringLiteral("Discount %")))
        return std::nullopt;
    return row->number(QStringLiteral("Discount %"));
}

// A source with an invalid date, a date more than 365 days before `today`, or a null price gives
// no price; a blank discount code or missing percentage gives the plain price, otherwise a price
// of 20.00 with 15% gives 17.00.
std::optional<Money> DiscPrice(const Row &source, std::optional<double> discountPercent, QDate today)
{
    const QDate date = source.value(QStringLiteral("Date")).toDate();
    if (!date.isValid() || date.daysTo(today) > 365 || source.isNull(QStringLiteral("Price")))
        return std::nullopt;
    const Money price = MoneyOf(source, QStringLiteral("Price"));
    if (IsBlank(source, QStringLiteral("Discount #")) || !discountPercent)
        return price;
    return Money::fromDouble(price.toDouble() * (100.0 - *discountPercent) / 100.0);
}

// The Source row is keyed by supplier code, then part number.
std::optional<Money> DiscPriceOf(Store &store, const QString &supplier, const QString &partNo, QDate today)
{
    const auto row = store.findKey(kSource, {supplier, partNo});
    if (!row)
        return std::nullopt;
    return DiscPrice(*row, DiscountPercent(store, row->text(QStringLiteral("Discount #"))), today);
}

// Looks for the number under kSupplierMain first; failing that, trailing non-digits are cut off
// and the shorter number is tried, so "AB123X" falls back to "AB123". No row either way gives an
// empty Money.
Money ListPriceOf(Store &store, const QString &partNo)
{
    if (auto row = store.findKey(kSource, {kSupplierMain, partNo}))
        return MoneyOf(*row, QStringLiteral("Price"));
    QString trimmed = partNo;
    while (!trimmed.isEmpty() && !trimmed.back().isDigit())
        trimmed.chop(1);
    if (!trimmed.isEmpty() && trimmed != partNo)
        if (auto row = store.findKey(kSource, {kSupplierMain, trimmed}))
            return MoneyOf(*row, QStringLiteral("Price"));
    return {};
}

// Reports whether any line of NilStock.txt, trimmed, matches the trimmed number regardless of
// case; a blank number, a missing file or one that will not open all count as not listed.
bool IsInNilStockList(const QString &directory, const QString &partNo)
{
    const QString wanted = partNo.trimmed();
    if (wanted.isEmpty())
        return false;
    const QString path = platform::FindFile(directory, QStringLiteral("NilStock.txt"));
    if (path.isEmpty())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    while (!in.atEnd())
        if (in.readLine().trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Deletes the Partnos rows whose supplier and part number are both null or empty, and returns how
// many went.
int RemoveBlankPartnos(Store &store)
{
    const QString sql = QStringLiteral("DELETE FROM %1 WHERE COALESCE(%2, '') = '' AND COALESCE(%3, '') = ''")
                            .arg(store.t(kPartnos), store.f(kPartnos, kSupplierNo), store.f(kPartnos, kPartNo));
    return store.exec(sql).numRowsAffected();
}

// Everything runs in one transaction. Blank Partnos rows go first; when Source and Partnos then
// hold the same number of rows the check stops there and `checked` stays false.
PartnosRepair CheckSourcesAndPartnos(Store &store, const std::function<void(const QString &)> &log, const platform::Progress &progress)
{
    PartnosRepair r;
    QStringList lines;
    store::Transaction tx(store);
    RemoveBlankPartnos(store);
    if (store.count(kSource) == store.count(kPartnos)) {
        tx.commit();
        return r;
    }
    r.checked = true;
    const QString source = store.t(kSource), partnos = store.t(kPartnos);
    const QString sSup = store.f(kSource, kSupplierNo), sPart = store.f(kSource, kPartNo);
    const QString pSup = store.f(kPartnos, kSupplierNo), pPart = store.f(kPartnos, kPartNo);
    const QString pId = store.f(kPartnos, kPartId);

    // Source rows without their Partnos row.
    const auto lonelySources = store.rows(
        QStringLiteral("SELECT s.%1, s.%2 FROM %3 s WHERE NOT EXISTS "
                       "(SELECT 1 FROM %4 p WHERE p.%5 = s.%1 AND p.%6 = s.%2) ORDER BY s.%1, s.%2")
            .arg(sSup, sPart, source, partnos, pSup, pPart),
        {}, kSource);
    // Partnos rows with a supplier and without their Source row.
    const auto lonelyPartnos = store.rows(
        QStringLiteral("SELECT p.%1, p.%2, p.%3 FROM %4 p WHERE COALESCE(p.%1, '') <> '' AND NOT EXISTS "
                       "(SELECT 1 FROM %5 s WHERE s.%6 = p.%1 AND s.%7 = p.%2) ORDER BY p.%1, p.%2")
            .arg(pSup, pPart, pId, partnos, source, sSup, sPart),
        {}, kPartnos);
    // Kept as a double so each progress call gets a fraction; with no lonely rows neither loop
    // runs, so nothing is divided by zero.
    const double steps = double(lonelySources.size() + lonelyPartnos.size());
    int done = 0;

    for (const Row &s : lonelySources) {
        const QString sup = s.text(kSupplierNo), part = s.text(kPartNo);
        progress(done++ / steps, QStringLiteral("Checking sources"));
        const auto owner = store.first(kStock, {{kStockNo, QStringLiteral("="), part}});
        // A Source row is kept when a stock record has its part number as Stock #, and gains a
        // Partnos row under that record's Part ID; otherwise it is deleted.
        if (owner) {
            store.insert(kPartnos, Row{{kSupplierNo, sup}, {kPartNo, part}, {kPartId, owner->text(kPartId)}});
            lines << QStringLiteral("DATA ERROR - tblPartNos couldn't append tblSource Record - ") + sup + QLatin1Char(',') + part;
            ++r.partnosAdded;
        } else {
            store.remove(kSource, {{kSupplierNo, QStringLiteral("="), sup}, {kPartNo, QStringLiteral("="), part}});
            lines << QStringLiteral("DATA ERROR - Deleting from Source - ") + sup + QLatin1Char(',') + part;
            ++r.sourcesDeleted;
        }
    }
    for (const Row &p : lonelyPartnos) {
        const QString sup = p.text(kSupplierNo), part = p.text(kPartNo);
        progress(done++ / steps, QStringLiteral("Checking part numbers"));
        // The row belongs to its stock record by Part ID; only a row whose record is gone is an orphan.
        const bool owned = store.count(kStock, {{kPartId, QStringLiteral("="), p.text(kPartId)}}) > 0;
        // A Partnos row whose Part ID still has a stock record gets a Source row with only
        // supplier and number; otherwise it is deleted.
        if (owned) {
            store.insert(kSource, Row{{kSupplierNo, sup}, {kPartNo, part}});
            lines << QStringLiteral("DATA ERROR - tblSource couldn't append tblPartNos Record - ") + sup + QLatin1Char(',') + part;
            ++r.sourcesAdded;
        } else {
            store.remove(kPartnos, {{kSupplierNo, QStringLiteral("="), sup}, {kPartNo, QStringLiteral("="), part}});
            lines << QStringLiteral("DATA ERROR - Deleting from PartNos ") + part + QStringLiteral(", ") + sup;
            ++r.partnosDeleted;
        }
    }
    tx.commit();
    progress(1.0, QString());
    // The log lines are sent only after the commit, so nothing is logged when the transaction
    // fails before that point.
    if (log)
        for (const QString &l : lines)
            log(l);
    return r;
}

// The list is built once, on first call, and shared by every caller.
const QStringList &StockPriceFields()
{
    static const QStringList fields{QStringLiteral("Retail Price"), QStringLiteral("Trade Price"),
                                    QStringLiteral("Cost Price"), QStringLiteral("BasePrice"),
                                    QStringLiteral("WebPrice")};
    return fields;
}

// Only price fields present in the row and not null are rounded, to two places, so 12.3456 is
// stored as 12.35.
void RoundStockPrices(Row &record)
{
    for (const QString &f : StockPriceFields())
        if (record.contains(f) && !record.isNull(f))
            record.set(f, QVariant::fromValue(MoneyOf(record, f).rounded(2)));
}

PostResult PostStockRecord(Store &store, Row record, bool isNew, const QString &storedPartId, const QStringList &fields)
{
    // A record without a Part ID or Stock # is not saved: an existing one is removed under its
    // stored Part ID and the result is Deleted either way.
    if (IsBlank(record, kPartId) || IsBlank(record, kStockNo)) {
        if (!isNew && !storedPartId.isEmpty())
            store.remove(kStock, {{kPartId, QStringLiteral("="), storedPartId}});
        return PostResult::Deleted;
    }
    RoundStockPrices(record);
    if (isNew) {
        // A new record with no Lock value is stored unlocked.
        if (!record.contains(QStringLiteral("Lock")) || record.isNull(QStringLiteral("Lock")))
            record.set(QStringLiteral("Lock"), false);
        // The typed "Stock In Hand" becomes the opening stock passed to StockLevels, which creates
        // the record.
        const double opening = record.number(QStringLiteral("Stock In Hand"));
        StockLevels::createRecord(store, record, opening);
        return PostResult::Inserted;
    }
    Row values;
    for (int i = 0; i < record.size(); ++i) {
        const QString &name = record.nameAt(i);
        // The stock figures are changed only through StockLevels, never by posting a record.
        if (name.compare(QLatin1String("Stock In Hand"), Qt::CaseInsensitive) == 0
            || name.compare(QLatin1String("Allocated"), Qt::CaseInsensitive) == 0)
            continue;
        // An empty `fields` list posts every column; otherwise only the named columns, compared
        // without case.
        if (fields.isEmpty() || fields.contains(name, Qt::CaseInsensitive))
            values.set(name, record.valueAt(i));
    }
    // The row is found by the stored Part ID when one is given, so a new Part ID in the posted
    // values can replace it.
    store.update(kStock, values, {{kPartId, QStringLiteral("="), storedPartId.isEmpty() ? record.text(kPartId) : storedPartId}});
    return PostResult::Updated;
}

} // namespace lumora::stock
