// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/SystemSettings.h"
#include "base/Money.h"
#include "stock/OrderCalculation.h"
#include "stock/Movements.h"
#include "stock/StockContext.h"
#include "stock/StockLevels.h"
#include "store/RecordLock.h"
#include "store/Row.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace lumora::stock {

/// The adjustment handed to the reason dialog.
struct PendingAdjustment {
    double movement = 0;
    double value = 0;
    QChar type;
    QString preselected; ///< reason selected on opening; empty for the first entry
    bool costMode = false;
};

/// Texts of the reason dialog.
namespace reasontext {
inline const QString Recorded = QStringLiteral("     A manual stock edit is recorded");
inline const QString Select = QStringLiteral("You must select a reason for this change");
inline const QString CostRecorded =
    QStringLiteral("A COST edit affecting stock valuation is recorded\r\n    You must accept or abort this change");
inline const QString OtherLabel = QStringLiteral("You have selected \"Other\" please describe");
} // namespace reasontext

/// Asks the reason for an adjustment: the reason text, or nullopt when the user aborts.
using ReasonAsker = std::function<std::optional<QString>(const PendingAdjustment &)>;

/// Fields of the stock record window that an operation may hand the focus to.
enum class StockField {
    None, Description, InHand, Retail, Trade, Cost, Base, Bin, NextSupplier, Minimum, BuyIn, SellIn,
    VatCode, Close
};

/// Result of an action on the record.
enum class StockResult { Done, Refused, Cancelled };

/// What saving the record came to.
struct SaveOutcome {
    enum class Kind {
        Saved,     ///< posted and the order recalculated; the window closes
        Abandoned, ///< a rule refused; the window stays open at `focus`
        Resource,  ///< the user chose to choose another source; the window stays open
    };
    Kind kind = Kind::Abandoned;
    StockField focus = StockField::None;
    OrderCalculation order;
};

/// One of the part's sources, as the window lists them.
struct SourceLine {
    QString supplier;
    QString supplierName;
    QString partNo;
    std::optional<Money> cost; ///< discounted price; empty when older than a year
    int unitOfIssue = 0;
};

/// The main agent's list entry of the part.
struct MainAgentEntry {
    bool exists = false;
    QString discountCode;
    std::optional<double> percent;
    int unitOfIssue = 0;
    Money price;
};

/// Messages of the stock record, character for character.
namespace stocktext {
inline const QString NotFound = QStringLiteral("Part Not Found");
inline const QString InUse = store::RecordInUseMessage();
inline const QString FeatureInDevelopment = NotYetAvailableMessage();
inline const QString Restricted = QStringLiteral("     -    Restricted editing");
inline const QString AddingNew = QStringLiteral(" Adding NEW PART RECORD");
inline const QString Caption = QStringLiteral("Stock Records of Parts");
/// Asked before a part number operation re-reads a record that holds unsaved changes.
inline const QString SaveBeforeNumbers =
    QStringLiteral("You have changed this part record.\r\nSave your changes before you go on ?");
} // namespace stocktext

/// One edit of a stock record: what the stock record window shows and does, without widgets.
///
/// The record is held under the record lock from opening until close(). Edits of fields stay in
/// memory until save(), which applies the pricing rules in order and posts the record; a
/// change of stock in hand or of the cost of a part with stock is written at once, together
/// with its movement and reason, in one transaction.
class StockRecordEditor {
public:
    enum class Open { Opened, NotFound, InUse, Abandoned };

    explicit StockRecordEditor(StockContext &context);
    ~StockRecordEditor();
    StockRecordEditor(const StockRecordEditor &) = delete;
    StockRecordEditor &operator=(const StockRecordEditor &) = delete;

    /// Opens the record for edit: "Part Not Found" when it does not exist, "Sorry, Record already
    /// being edited !" when another workstation holds it.
    Open openForEdit(const QString &partId);
    /// Opens a new record for a part number (and supplier): the Part ID already linked to the
    /// number, or a new one from the counter. When the linked Part ID already has its stock
    /// record, the user is told which and that record opens for edit (isNewPart() is false).
    Open openNew(const QString &partNo, const QString &supplier = {});
    /// Ends the edit: releases the lock; an unsaved new part gives its counter number back.
    void close();

    bool isOpen() const { return m_open; }
    bool isNewPart() const { return m_new; }
    bool isSaved() const { return m_saved; }
    /// Whether the record in memory differs from the stored one (a new part that was never
    /// saved always does). Stock in hand and the allocation are written at once and never count.
    bool hasUnsavedChanges() const;
    const store::Row &record() const { return m_record; }
    QString partId() const;
    QString stockNo() const;
    double inHand() const;
    QVariant value(const QString &field) const { return m_record.value(field); }
    /// A plain field edit (Description, Bin and part numbers are upper-cased).
    void setValue(const QString &field, const QVariant &value);

    // ---- what the window shows ---------------------------------------------------------
    bool isLocked() const;
    QString vatDescription() const;
    MainAgentEntry mainAgent() const;
    QString brand() const;
    QString rrpReference() const;
    bool restoreAvailable() const;
    std::vector<SourceLine> sources() const;
    /// "s0", "s1", and "s2" when the System's labour analysis is on.
    QStringList stockTypesOffered() const;
    /// The offered stock types with their captions, in code order.
    std::vector<std::pair<QString, QString>> stockTypeChoices() const;
    /// Every VAT code with its description, in code order.
    std::vector<std::pair<QString, QString>> vatChoices() const;

    // ---- actions -----------------------------------------------------------------------
    /// Leaving In Hand: a changed quantity is an "A" movement with a reason.
    StockResult changeStockInHand(double newQuantity, const ReasonAsker &askReason);
    /// Leaving Cost: a changed cost with stock in hand is a "V" movement ("Cost change").
    StockResult changeCost(Money newCost, const ReasonAsker &askReason);
    /// Makes another source the next supplier (double click on a source, Next Supplier).
    StockResult switchSource(const QString &supplier, const QString &partNo);
    /// Puts the prices the part had before it was switched to the main agent's list back.
    StockResult restore();
    /// Leaving "RRP Ref No".
    StockResult setRrpReference(const QString &number);
    /// Leaving the main agent "%": changes the discount code's percentage for every part.
    StockResult setMainAgentPercent(double percent);
    /// "Record locked": needs the access password.
    StockResult setRecordLock(bool locked);
    /// Choosing a stock type, with its explanation.
    void chooseStockType(const QString &code);
    /// Close button: the save rules in order, the post, the order calculation.
    SaveOutcome save();
    /// Delete button, with the refusals and the optional removal of every reference.
    StockResult deleteRecord(StockField *focus = nullptr);

private:
    bool lock(const QString &partId);
    void postPendingMovements();

    StockContext &m_ctx;
    store::Row m_record;
    QString m_storedPartId; ///< identity the record is stored under (empty while new)
    store::RecordLock m_lock; ///< the record, held from opening until close()
    bool m_open = false;
    bool m_new = false;
    bool m_saved = false;
    int m_drawnNumber = -1; ///< counter value drawn for a new part
    Money m_costAtEntry;
    std::vector<Movement> m_pending; ///< movements of a new part, written with its first post
};

/// The outcome of a manual adjustment outside the window (lumora-admin).
struct AdjustmentResult {
    StockResult result = StockResult::Refused;
    QString message;
    double movement = 0;
    OrderCalculation order;
};

/// The manual adjustment path: holds the record lock, sets stock in hand with its "A" movement
/// and reason in one transaction, then recalculates the part's order.
AdjustmentResult AdjustStockInHand(StockContext &context, const QString &partId, double newQuantity,
                                   const QString &reason);

} // namespace lumora::stock
