// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Money.h"
#include "store/Row.h"

#include <QHash>
#include <QString>

#include <optional>

namespace lumora::platform {
class Clock;
}

namespace lumora::store {
class Store;
}

namespace lumora::stock {

struct Movement;

/// A quantity as the activity log shows it: up to two places, no trailing zeros ("2", "2.5").
QString QuantityText(double quantity);

/// A part's two stock figures.
struct Levels {
    double inHand = 0;    ///< `Stock In Hand`
    double allocated = 0; ///< `Allocated`: held by open documents
    /// In hand + allocated: the `TtlStock` of a movement.
    double total() const { return inHand + allocated; }
};

/// What one change of a part's stock figures came to.
struct LevelChange {
    bool found = false; ///< false: the part has no stock record and nothing was changed
    QString stockNo;    ///< the record's `Stock #`
    Levels before;
    Levels after;
    QString log;        ///< the activity log line of the change; empty when it logs nothing
};

/// How a document line's allocation is dropped without the stock going back on the shelf.
enum class WriteOffKind {
    LineDeleted,       ///< a line deleted "NOT TO STOCK": written off with an "A" movement
    CreditLineDeleted, ///< a credit line deleted without its stock adjustment: the part stays on
                       ///< the shelf, recorded by an "A" movement of the credited quantity
    DocumentDeleted,   ///< a line of a whole document deleted without returning stock
};

/// The only code that changes `Stock In Hand` and `Allocated`.
///
/// Every operation runs inside the caller's transaction with the record's lock held (see
/// store::RecordLock): it reads the record afresh, applies the one rounding rule (two places),
/// writes the figures and the movement that goes with the change, and returns the log line.
/// Callers never compute stock figures themselves. A part without a stock record is left alone
/// (`found` is false).
class StockLevels {
public:
    /// `computerName` names the workstation on adjustment and write-off movements.
    StockLevels(store::Store &store, const platform::Clock &clock, const QString &computerName = {});

    /// The one rounding rule for stock figures: two places.
    static double round(double quantity);

    /// Creates a stock record with its opening stock in hand (nothing allocated), inside the
    /// caller's transaction. Any stock figures in `record` are replaced.
    static void createRecord(store::Store &store, store::Row record, double inHand);

    /// Figures already read under the lock in this transaction (one query for many parts); the
    /// next operations on those parts start from them instead of reading each record again.
    void useFigures(const QHash<QString, store::Row> &stockRecords);

    /// The part's figures as stored now; nullopt without a stock record.
    std::optional<Levels> read(const QString &partId);

    /// A document line takes stock: in hand − qty (never below nil), allocated + qty.
    /// Log: "<doc> - INVOICE ADDED - <part no> x <qty> = <in hand>", or " from NIL STOCK POSITION".
    LevelChange allocate(const QString &partId, double qty, const QString &docNo, const QString &partNo);
    /// An estimate line served from stock when it becomes an invoice: in hand − qty, allocated + qty.
    /// Log: "<doc>- INVOICE ADDED (Convert) - <part no> x <qty> = <in hand>".
    LevelChange allocateConverted(const QString &partId, double qty, const QString &docNo);
    /// A line's quantity goes back on the shelf: in hand + qty, allocated − qty; the line's cost
    /// becomes the record's when nothing was in hand. Log: "<doc> - DELETED from INVOICE - …".
    LevelChange returnToStock(const QString &partId, double qty, const QString &docNo,
                              std::optional<Money> lineCost = std::nullopt);
    /// An issued line's allocation leaves: allocated − qty (never below nil, or below minus what
    /// open credit lines of the part hold), and the sale
    /// movement `sale` (its quantity is − the quantity sold) is written with the new total.
    LevelChange releaseOnIssue(const QString &partId, const Movement &sale);
    /// A line's allocation is dropped without returning to hand: allocated − qty. Line and
    /// document deletions write an "A" movement valued at the line's cost.
    LevelChange writeOff(WriteOffKind kind, const QString &partId, double qty, const QString &docNo,
                         const QString &partNo, Money lineCost);
    /// Goods received: in hand + qty, the record's cost becomes `newCost` when given, and the
    /// receipt movement ("S" goods in or "B" bulk receipt) is written with the new total.
    /// Log: "STOCK INCREASE - <stock no> from <old> to <new> - Goodsin" (goods in only).
    LevelChange bookIn(const Movement &receipt, std::optional<Money> newCost = std::nullopt);
    /// A manual stock take of one part: in hand := `newInHand`, and an "A" movement of the
    /// difference from what is stored, valued at `cost`, with its reason.
    LevelChange adjust(const QString &partId, double newInHand, Money cost, const QString &reason);
    /// The start-of-day recount: allocated := what the open documents hold.
    /// Log: "<stock no> - <allocated>" (a line of the allocation report).
    LevelChange recount(const QString &partId, double allocated);
    /// Supersession and combining: `intoPartId` takes `fromPartId`'s in hand and allocation, and
    /// `fromPartId` is left with none. Both records must be locked. Log: "STOCK MERGE - <from> into <into>".
    LevelChange merge(const QString &fromPartId, const QString &intoPartId);
    /// The stock level review's change of a part's re-order levels: `Minimum Stock` and
    /// `Buy in lots of` (whole numbers within the fields' range). False without a stock record.
    bool setReorderLevels(const QString &partId, int minimum, int lots);
    /// Combining two records whose movements were moved onto `intoPartId`: merge(), then a
    /// movement of nothing on `intoPartId` that records the combined total, so its trail adds up.
    LevelChange combine(const QString &fromPartId, const QString &intoPartId);

private:
    struct Record {
        QString stockNo;
        Levels levels;
        Money cost;
        bool costEmpty = true;
    };
    std::optional<Record> fetch(const QString &partId);
    /// What the open documents' credit lines of the part hold (a positive quantity).
    double openCredits(const QString &partId);
    void write(const QString &partId, const Levels &levels, const store::Row &extra = {});

    store::Store &m_store;
    const platform::Clock &m_clock;
    QString m_computerName;
    QHash<QString, Record> m_known;
};

} // namespace lumora::stock
