// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Money.h"
#include "base/Outcome.h"
#include "stock/StockContext.h"
#include "store/RecordLock.h"
#include "store/Row.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace lumora::stock {

/// Messages of the part number upkeep, character for character.
namespace numbertext {
inline const QString DelinkSelf = QStringLiteral(
    "Sorry, you are trying to de-link a part from itself\r\nPlease select the number to remove in the SOURCE window");
inline const QString NoPartNumber = QStringLiteral("This form must have a part number");
inline const QString NeedSupplierAndCost =
    QStringLiteral("To add a new source you must have a SUPPLIER and their COST for this part!");
inline const QString SourceExists = QStringLiteral("This part already has this source !\r\nWould you like to select another ?");
inline const QString EditPrice = QStringLiteral("So would you like to edit the price ?");
inline const QString AlreadyStocked =
    QStringLiteral("Sorry, cannot edit because you already\r\nhave a stock record for this part");
inline const QString NoEarlierNumbers = QStringLiteral("Sorry, no earlier numbers recorded");
inline const QString BinRangeTooLong = QStringLiteral(
    "This report is intended for short selections\r\nFor reports covering more than 50 locations \r\nplease use the all "
    "locations report");
inline const QString InUse = store::RecordInUseMessage();
QString CombineQuestion(const QString &number);
QString AlreadyLinked(const QString &number);
QString DelinkQuestion(const QString &number, const QString &stockNo);
QString DeleteSourceQuestion(const QString &number, const QString &supplier);
QString StockVariationQuestion(const QString &stockNo, const QString &number);
QString LinkVariationQuestion(const QString &number, const QString &stockNo);
} // namespace numbertext

/// How a part number operation ended, and the record to show afterwards (a combined record
/// is shown as the one it went into; a switched record under its new Part ID).
struct NumberOutcome {
    Outcome outcome;
    QString partId;
};

/// A new supplier source as the "New Source" dialog gathers it.
struct NewSource {
    QString partNo;
    QString supplier;           ///< the supplier's code
    std::optional<Money> price; ///< the supplier's price; empty when none was typed
    QString discountCode;
    int unitOfIssue = 0;        ///< 0: 1
};

/// One row of "VARIATIONS on this number".
struct Variation {
    QString partNo;
    Money price;
    QString discountCode;
    QString supplier;
    QString type;
    QString supplierName;
    QString partId;      ///< the Partnos row's Part ID
    Money cost;          ///< price less the discount, to four places (no age limit)
    double stock = 0;    ///< stock in hand of the record with this number and supplier
    QString stockPartId; ///< that record's Part ID; empty when there is none (grey row)
    bool stocked() const { return !stockPartId.isEmpty(); }
};

/// Supersession, linked numbers, combining records, supplier sources and variations.
///
/// Every question is asked before the writing starts; what an operation writes across tables
/// is one transaction under the records' locks. Stock figures move only through StockLevels.
class PartNumbers {
public:
    explicit PartNumbers(StockContext &context) : m_ctx(context) {}

    /// "Superceed this part number to a new one": the record takes `newNumber` (the old one stays
    /// linked and is kept in Previous with the bin); unplaced orders follow; a non-empty `note`
    /// replaces the part's note. A number held by another stock record offers to combine.
    NumberOutcome supersede(const QString &partId, const QString &newNumber, const std::optional<QString> &note = {});
    /// "Link old number into this record" (an earlier reference).
    NumberOutcome linkEarlier(const QString &partId, const QString &number);
    /// "Remove the selected part as a link": the number gets a new Part ID of its own.
    NumberOutcome removeLink(const QString &partId, const QString &number);
    /// Combines record `fromPartId` into `intoPartId` without asking: stock in hand and
    /// allocation add up, the note, numbers, open invoice and job lines, movements and orders
    /// move across, and `fromPartId` is deleted.
    NumberOutcome combine(const QString &fromPartId, const QString &intoPartId);
    /// "New Source": Refused keeps the dialog open (its field to focus in `outcome.field`:
    /// "partNo", "supplier" or "price"); Done and Cancelled close it.
    NumberOutcome addSource(const QString &partId, const NewSource &source);
    /// "Delete an existing source" for the number and supplier code of the selected row.
    NumberOutcome deleteSource(const QString &partId, const QString &number, const QString &supplier,
                               const QString &supplierName = {});
    /// The similar numbers of the supplier price lists (by the number up to its last digit).
    std::vector<Variation> variations(const QString &partId);
    /// A double click on a variation: move to its record, or switch to it, or link it in.
    NumberOutcome chooseVariation(const QString &partId, const Variation &variation);
    /// The record becomes the variation's number (and its Part ID when that differs).
    NumberOutcome switchToVariation(const QString &partId, const Variation &variation);
    /// The distinct numbers of the Part ID, in number order.
    QStringList linkedNumbers(const QString &partId);

private:
    struct Target;
    std::optional<store::Row> record(const QString &partId);
    std::optional<QString> stockedHolder(const QString &number, const QString &partId);
    void combineInTx(const QString &fromPartId, const QString &intoPartId, bool earlierReference,
                     const QString &number);
    void linkInTx(const QString &partId, const QString &number);
    void repoint(const QString &table, const QString &field, const QString &from, const QString &to);

    StockContext &m_ctx;
};

/// The distinct bin locations of the stock records, in order.
QStringList DistinctBins(store::Store &store);
/// The "To bin" entry a bin range may reach: not before "from" and at most 50 entries after it.
/// `tooLong` tells when the range was cut to 50.
int BinRangeEnd(int from, int to, bool *tooLong = nullptr);

} // namespace lumora::stock
