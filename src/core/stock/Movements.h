// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Money.h"

#include <QChar>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace lumora::platform {
class Clock;
}

namespace lumora::store {
class Store;
}

namespace lumora::stock {

/// Movement types of the trail.
namespace movement {
inline constexpr QChar Sale = u'C';
inline constexpr QChar GoodsIn = u'S';
inline constexpr QChar BulkReceipt = u'B';
inline constexpr QChar Adjustment = u'A';
inline constexpr QChar CostAdjustment = u'V';
} // namespace movement

/// Reasons a manual adjustment can be given, as the reason dialog lists them.
namespace reason {
inline const QString CountDifference = QStringLiteral("Count difference");
inline const QString Damaged = QStringLiteral("Damaged stock/packaging");
inline const QString InitialStock = QStringLiteral("Initial Stock");
inline const QString Other = QStringLiteral("Other");
inline const QString CostChange = QStringLiteral("Cost change");
inline const QString RecordDeleted = QStringLiteral("Record deleted");
inline const QString FullyDeleted = QStringLiteral("Fully deleted");
inline const QString InvoiceDeletion = QStringLiteral("Invoice deletion - NOT returned to stock");
/// The entries of the reason drop-down, in order.
inline QStringList Choices() { return {CountDifference, Damaged, InitialStock, Other}; }
/// Longest reason the Reason table holds.
inline constexpr int MaxLength = 60;
} // namespace reason

/// One row of the movement trail, with its reason when it has one.
struct Movement {
    QChar type;
    QString name;   ///< customer, supplier, or the computer name in upper case
    QString docNo;  ///< invoice or goods-in document; empty for adjustments
    QString partId;
    QString partNo;
    double quantity = 0; ///< + into stock, − out of stock
    Money value;         ///< two places
    /// Stock in hand + allocated after the movement; taken from the stock record when not given.
    std::optional<double> ttlStock;
    QString reason;      ///< a Reason row is written when not empty

    /// A sale on issue of an invoice: − quantity sold.
    static Movement sale(const QString &customer, const QString &invoiceNo, const QString &partId,
                         const QString &partNo, double quantitySold, Money value);
    /// Goods in from a supplier: + quantity, valued at the new cost.
    static Movement goodsIn(const QString &supplierName, const QString &documentNo, const QString &partId,
                            const QString &partNo, double quantity, Money newCost);
    /// Bulk receipt of an order: + quantity, valued at the supplier's discounted price.
    static Movement bulkReceipt(const QString &supplierName, const QString &orderNo, const QString &partId,
                                const QString &partNo, double quantity, Money discountedPrice);
    /// A manual change of stock in hand: new − old, valued at cost, with the chosen reason.
    static Movement manualAdjustment(const QString &computer, const QString &partId, const QString &partNo,
                                     double change, Money cost, const QString &reason);
    /// Parts of a deleted invoice written off instead of returned to stock.
    static Movement invoiceWriteOff(const QString &computer, const QString &partId, const QString &partNo,
                                    double lineQuantity, Money lineCost);
    /// The deletion of a stock record (movement 0, value 0, the record's allocation as total).
    static Movement recordDeleted(const QString &computer, const QString &partId, const QString &partNo,
                                  double allocated, bool fully);
    /// A cost change of a part with stock: no quantity, valued (new − old) × stock in hand.
    static Movement costChange(const QString &computer, const QString &partId, const QString &partNo,
                               Money oldCost, Money newCost, double inHand);
};

/// Appends rows to the movement trail. Every writer of movements goes through it, so each type
/// carries its name, document, sign, value and the stock total after the change.
class MovementWriter {
public:
    MovementWriter(store::Store &store, const platform::Clock &clock) : m_store(store), m_clock(clock) {}

    /// Appends the movement (and its reason). Call it after the stock record was changed, inside
    /// the same transaction. Returns the movement number.
    qint64 write(const Movement &m);

private:
    store::Store &m_store;
    const platform::Clock &m_clock;
};

/// A movement as the movements panel lists it.
struct MovementLine {
    qint64 tracerNo = 0;
    QDateTime date;
    QString docNo;
    QString name;
    double movement = 0;
    double ttlStock = 0;
    QChar type;
    Money value;
    QString reason;
};

/// The selector of the movements panel.
enum class MovementFilter { All, Sales, Purchases, QuantityAdjustments, CostAdjustments };

/// One line of an open invoice (not an estimate) that holds the part.
struct OpenInvoiceInstance {
    double quantity = 0;
    QString customer;
    QString reference;
};

/// The open invoices (location other than "E") holding the part number, by customer name,
/// reference and quantity.
std::vector<OpenInvoiceInstance> OpenInvoiceInstances(store::Store &store, const QString &stockNo);

/// The name of the text file a part's open-invoice instances are written to: the Part ID, made
/// safe as a file name (the prefix is site data), and ".txt".
QString InstancesFileName(const QString &partId);

/// Writes the instances file into the directory; returns its path, or an empty string when it
/// cannot be written.
QString WriteInstancesFile(const QString &directory, const QString &partId, const QString &stockNo, QDate today,
                           const std::vector<OpenInvoiceInstance> &instances);

/// The part's movements, oldest first, with their reasons.
std::vector<MovementLine> MovementsOfPart(store::Store &store, const QString &partId,
                                          MovementFilter filter = MovementFilter::All);

} // namespace lumora::stock
