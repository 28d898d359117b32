// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Money.h"
#include "purchasing/OrderManager.h"
#include "purchasing/PurchasingContext.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace lumora::purchasing {

/// Messages of goods in, character for character.
namespace goodsintext {
inline const QString Caption = QStringLiteral("Goods Inwards");
inline const QString NewPartWarning =
    QStringLiteral("Please take care !\r\nThis parts details have not been imported to this screen");
inline const QString DocumentRequired = QStringLiteral("Sorry, document numbers are required !");
inline const QString DescriptionRequired = QStringLiteral("Sorry, description is required !");
inline const QString CostRequired = QStringLiteral("Sorry, you must enter a cost price !");
inline const QString PriceLevels = QStringLiteral("Sorry, price levels are not correct !");
inline const QString PartInEdit =
    QStringLiteral("Sorry, this part is in edit elsewhere so cannot book it in at the moment");
inline const QString InvoiceNotFound =
    QStringLiteral("The Invoice for this order cannot be found\r\nAll parts have been booked into stock");
inline const QString InvoiceInUse = QStringLiteral("The invoice is in use, cannot do this now !\r\nNo changes made");
inline const QString AddToInvoice = QStringLiteral("Would you like to add to the invoice now ?");
inline const QString ByPass = QStringLiteral("OK, Do you want to by-pass the invoice and add it to stock ?");
inline const QString OneOffLineMissing = QStringLiteral(
    "The one off entry on the invoice could not be found\r\nAll parts have therefore been put into stock");
inline const QString DifferentNumber = QStringLiteral(
    "You're booking in this part under a different number\r\nDo you wish to use this number in your stock records ?");
inline const QString StockItInFuture = QStringLiteral(
    "This part has been ordered as a OneOff more than 3 times\r\nWould you like it to be stocked in future ?");
inline const QString RrpFallbackLabel = QStringLiteral("RRP !!");
inline const QString PartOrdered = QStringLiteral("[PART ORD]");
/// A receipt that could not be written leaves nothing booked.
inline const QString NothingBooked = QStringLiteral("The goods could not be booked in, nothing has been changed:\r\n");
/// The question for a part received as a one-off: fewer than ordered, or the whole order.
QString OneOffQuestion(int received, int oneOff, const QString &customer);
} // namespace goodsintext

/// The movement of a cost against the last one, as the window marks it.
enum class CostTrend { Same, Lower, Higher };

/// What the goods-in window shows on opening, from the highlighted placed line.
struct GoodsInForm {
    OrderLine line;
    QString supplierName;
    int receiving = 0;   ///< the line's Qty to Order
    Money thisCost;      ///< the line's PartPrice to two places
    Money rrp;           ///< 0 when the number is not listed
    bool rrpFallback = false; ///< found only without the trailing "." or "G" ("RRP !!", orange)
    QStringList vatDescriptions; ///< every VAT description that is not empty; the first is chosen
    bool recordExists = false;   ///< false: the "Please take care !" warning is shown
    Money lastCost;
    std::optional<Money> retail;
    std::optional<Money> trade;
    std::optional<Money> base;
    QString description;
    QString bin;
    QString vatDescription;
    std::optional<double> weight;
    double inHand = 0;
    bool locked = false;
    QString stockNo;
};

/// What Accept hands over.
struct GoodsReceipt {
    int orderNo = 0;
    QString documentNo;
    int received = 0;
    Money cost;
    std::optional<Money> retail;
    std::optional<Money> trade;
    std::optional<Money> base;
    QString description;
    QString bin;
    QString vatDescription;
    std::optional<double> weight;
    bool lock = false;
};

/// Which field Accept's check focuses.
enum class GoodsField { None, DocumentNo, Description, Cost, Retail };

struct GoodsCheck {
    GoodsField field = GoodsField::None;
    QString message;
    bool ok() const { return field == GoodsField::None; }
};

/// What a receipt booked, for the caller to show.
struct GoodsInResult {
    Outcome outcome;
    QString partId;
    QString stockNo;
    double inHand = 0;
    double allocated = 0;
    int booked = 0;         ///< the quantity booked into stock
    int toInvoice = 0;      ///< the quantity put onto the invoice
    bool recordCreated = false;
    bool lineDeleted = false;
    int lineQtyLeft = 0;    ///< Qty to Order left on the line when it stays
};

/// What goods in learns from the workstation and the order manager.
struct GoodsInSettings {
    bool orderTracking = true;
    /// The supplier selected in the order manager: given to a record whose supplier is "NONE" or empty.
    QString selectedSupplier;
};

/// Goods in: one placed line received into stock, onto a waiting invoice, with its cost and prices.
/// Every question is asked first; the receipt is then written in one transaction.
class GoodsIn {
public:
    GoodsIn(PurchasingContext &context, GoodsInSettings settings = {});

    /// The window's prefill of a line; nullopt when the line is gone.
    std::optional<GoodsInForm> open(int orderNo);

    /// This cost against the last cost.
    static CostTrend trend(Money thisCost, Money lastCost, bool recordExists);
    /// Leaving a field: an empty Base price, or one below This cost, becomes This cost.
    static Money baseAfterLeaving(std::optional<Money> base, Money thisCost);
    /// Accept's four checks in order, with the field each focuses.
    static GoodsCheck check(const GoodsReceipt &receipt);

    /// Books the receipt: the checks, the record held elsewhere, the one-off questions, then one
    /// transaction. Shows its messages through the prompter.
    GoodsInResult receive(const GoodsReceipt &receipt);

    /// Runs inside the receipt's transaction right after the stock record was written (tests
    /// inject a failure there).
    std::function<void()> afterStockWrite;
    /// Opens the part notes of a part whose notes are marked for purchasing.
    std::function<void(const QString &partId)> showPurchaseNotes;

private:
    PurchasingContext &m_ctx;
    GoodsInSettings m_settings;
};

/// The purchases statistics period of a date: year × 100 + month − 200000 (March 2024 is 2403).
int PurchasePeriod(QDate date);
/// Adds a receipt's value, in whole pounds, to the period's row of `Performance` under the
/// supplier's column (MAIN, VARN, BD, PREM, BM) or `Others`. Runs
/// inside the caller's transaction.
void AddPurchaseStatistics(store::Store &store, QDate date, const QString &supplier, Money value);
/// Counts a part received as a one-off: the row is created or gets one more and the quantity.
void CountOneOff(store::Store &store, const QString &partId, int quantity, QDate today);
/// The one-off count of the part (0 without a row).
int OneOffCount(store::Store &store, const QString &partId);
/// Appends lines to the goods received note, starting it with its heading when it is new.
bool AppendGoodsReceivedNote(const QString &directory, const QString &supplierName, const QString &today,
                             const QString &documentNo, const QStringList &lines);

} // namespace lumora::purchasing
