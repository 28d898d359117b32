// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Outcome.h"
#include "sales/InvoiceEditor.h"
#include "store/Row.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace lumora::store {
class RecordLock;
class RecordLocks;
class Store;
}

namespace lumora::stock {
class StockLevels;
enum class WriteOffKind;
}

namespace lumora::sales {

class InvoiceData;
struct EditorServices;

/// The lines panel's messages, character for character.
namespace lines_text {
QString stockLockRefused();
QString returnLockRefused();
QString putBackIntoStock(const QString &partNo, const QString &bin);
QString areYouSureRecorded();
QString deleteLockRefused();
QString creditAdjustment();
QString creditReallySure();
QString creditLockRefused();
QString speciallyOrderedItem();
QString speciallyOrderedNotStocked();
QString oneOffNotPlaced();
QString oneOffPlaced();
QString nilStockResource();
QString oneOffExistingOrder(const QString &orderSupplier, QDate ordered, QDate due, const QString &lineSupplier);
QString commodityCode();
QString countryOfOrigin();
QString oneOffNotEditable();
} // namespace lines_text

/// A quantity as the activity log shows it: up to two places, no trailing zeros ("2", "2.5").
QString QuantityText(double quantity);

/// Line numbers are kept to two places; two numbers are the same line when they agree there.
bool SameLineNumber(double a, double b);
/// A line number rounded to the nearest whole number.
int WholeLineNumber(double lineNo);
/// The number the next line gets: 0 on an empty document; in insert mode the current line's
/// number rounded to a whole number; otherwise the last line's rounded number plus 1.
double NextLineNumber(const std::vector<double> &lineNos, std::optional<double> insertBefore);

/// Makes a stock record from a returned line whose part has none: the line's number (or the
/// part's first recorded number), description, VAT code and type, its price as retail and trade
/// price, its cost as cost and base price, and its quantity in hand. Inside the caller's
/// transaction.
void MakeStockRecordFromLine(store::Store &store, const store::Row &line);

/// Gives a stocked line's quantity back to its stock record (see stock::StockLevels::returnToStock,
/// the line's cost taken over when nothing was in hand) and adds the " - DELETED from INVOICE - "
/// log line to `log`. Inside the caller's transaction and under the record's lock; the caller
/// runs the stock level review and the order calculation afterwards.
void GiveLineBackToStock(stock::StockLevels &levels, int invoiceNo, const store::Row &line, QStringList &log);

/// The document the lines belong to, as the editor holds it.
struct LinesDocument {
    int invoiceNo = 0;
    bool estimate = false;
    bool stockAdjust = true;
};

/// What adding a line came to.
struct AddLineOutcome {
    enum class Kind {
        Added,     ///< the line (and any note lines) is posted
        NotAdded,  ///< the pick names no part and is no text item
        Refused,   ///< the stock record is held elsewhere: nothing was written
        Cancelled, ///< the user abandoned the one-off order: nothing was written
    };
    Kind kind = Kind::NotAdded;
    double lineNo = 0;
    bool focusStaff = false; ///< a labour line: the staff box takes the focus
};

/// What deleting a line came to.
struct DeleteLineOutcome {
    enum class Kind {
        Deleted,     ///< the line is gone
        Kept,        ///< the user declined, or a rule or a lock kept the line
        CloseWindow, ///< an empty or deleted document: the editor closes instead
    };
    Kind kind = Kind::Kept;
};

/// A member of staff a labour line can be booked to.
struct StaffMember {
    int number = 0;
    QString name;
};

/// The staff who have not left, by name: the choices of the staff box.
std::vector<StaffMember> CurrentStaff(store::Store &store);

/// A part, labour or non-stocked line taken off the document while the part search is open to
/// replace it. The stock it held is back in stock; its stock record stays locked by this
/// workstation until the edit is finished or cancelled, so that the line can always be put back.
struct LineEdit {
    store::Row original;       ///< the line as it was stored
    double lineNo = 0;         ///< the number the replacement gets: the line's, rounded to a whole number
    QString partId;            ///< the part the search starts on
    int staffPreset = -1;      ///< the line's Staff #, -1 for none
    /// The stock record's lock, held from the return until the edit ends; empty for none.
    std::shared_ptr<store::RecordLock> held;
};

/// What pressing "&Edit" on a line came to.
struct BeginEditOutcome {
    enum class Kind {
        Returned,    ///< the line is off the document: open the part search (`edit` is set)
        TextItem,    ///< a text line: open the text-item window on item `textItem`
        NotEditable, ///< a one-off line: the message has been shown
        Refused,     ///< the stock could not be returned (message shown): the line stays as it was
        NoLine,      ///< there is no such line
    };
    Kind kind = Kind::NoLine;
    std::optional<LineEdit> edit;
    int textItem = 0;
};

/// Adds, renumbers and deletes the lines of an open document and moves the stock they hold
/// between in hand and allocated. Each operation is one transaction covering the lines, the
/// stock record, its movement and the order calculation; the stock record is locked against
/// other workstations before anything is written and released once the work is committed.
class InvoiceLines {
public:
    InvoiceLines(InvoiceData &data, EditorServices &services);

    /// This computer's name; write-off movements carry it in upper case.
    void setComputerName(const QString &name) { m_computerName = name; }
    /// Where the main agent's nil-stock list arrives.
    void setNetReportDirectory(const QString &directory) { m_netReportDirectory = directory; }
    /// Called for a part whose stock level review should run (customers other than 3), inside
    /// the transaction that changed its stock and before its order calculation; empty: no review.
    /// Replaces the services' `reviewStockLevel`.
    void setStockLevelReview(std::function<void(const QString &partId)> review) { m_review = std::move(review); }
    /// Opens the order manager on a supplier and part number after the user chose to re-source.
    void setResource(std::function<void(const QString &supplier, const QString &partNo)> open)
    {
        m_resource = std::move(open);
    }

    /// The number the next line gets (see NextLineNumber).
    double nextLineNumber(int invoiceNo, std::optional<double> insertBefore = std::nullopt);

    /// Adds the picked line. With `insertBefore` (insert mode) the line takes that line's
    /// whole number and every line from there on moves up by 1; otherwise the line is numbered
    /// after the last one, unless the pick carries `lineNo` and `useOwnNumber` is set.
    /// `updating` (an export sale's part line being replaced) rewrites the two note lines that
    /// follow the line instead of adding new ones.
    AddLineOutcome addLine(const LinesDocument &doc, const PickedPart &pick,
                           std::optional<double> insertBefore = std::nullopt, bool useOwnNumber = false,
                           bool updating = false);

    /// Makes room for a line that another window writes (a text item) and returns its number:
    /// in insert mode the lines from `insertBefore` on move up by 1 first.
    double openLineNumber(int invoiceNo, std::optional<double> insertBefore);

    /// "&Edit": a text line is edited in its own window; a one-off line cannot be edited; any
    /// other line gives its stock back and leaves the document until the edit ends. A refused
    /// return keeps the line as it was.
    BeginEditOutcome beginEdit(const LinesDocument &doc, double lineNo);
    /// The part search closed on a pick: it is added at the edited line's number with the line's
    /// staff. When the pick cannot be added the original line is put back.
    AddLineOutcome finishEdit(const LinesDocument &doc, const LineEdit &edit, const PickedPart &pick);
    /// The part search was cancelled: the original line is put back with all its values (a typed
    /// price included) and takes its stock again.
    void cancelEdit(const LinesDocument &doc, const LineEdit &edit);

    /// Books a labour line to a member of staff (empty: to nobody).
    void setStaff(int invoiceNo, double lineNo, std::optional<int> staff);
    /// The first labour line without staff; empty when there is none.
    std::optional<double> firstLabourLineWithoutStaff(int invoiceNo);
    /// The description on a part's stock record (shown for a one-off line); empty without one.
    QString stockDescription(const QString &partId);

    /// Turns an estimate into an invoice at `newLocation`, in one transaction with its log lines:
    /// each part line is served from stock when there is enough in hand, otherwise it becomes a
    /// one-off line on an order raised, split off or assigned for the quantity rounded up to a
    /// whole number. With a part prefix starting "ROV" only the location changes. Refused, with
    /// nothing changed, when one of the stock records is held elsewhere.
    Outcome convertEstimate(int invoiceNo, const QString &newLocation);

    /// Deletes the line, asking what to do with the stock it holds.
    DeleteLineOutcome deleteLine(const LinesDocument &doc, double lineNo);

    /// Gives the stock the line holds back (creating a stock record for a part without one) and
    /// deletes the line; false when the stock record is held elsewhere (the line stays).
    bool returnAndDeleteLine(const LinesDocument &doc, double lineNo);

private:
    /// How a one-off line gets its order.
    struct OneOffPlan {
        bool abandoned = false;
        bool fixedPrice = false; ///< a main agent's part without a stock record: its price is fixed
        double orderQty = 0;
        int oneOff = 0;
        QVariant useOrder;       ///< the Order # to assign; invalid: a new order
        bool raiseTo = false;    ///< the assigned order is raised to the order quantity
    };
    OneOffPlan planOneOff(const PickedPart &pick);
    void applyOneOff(int invoiceNo, const PickedPart &pick, const OneOffPlan &plan);
    std::optional<store::Row> findLine(int invoiceNo, double lineNo);
    void renumberFrom(int invoiceNo, int fromWhole, int step);
    store::RecordLock lockStock(const QString &partId);
    stock::StockLevels levels();
    /// The stock level review (when asked and set) and then the order calculation of a part.
    void afterStockChange(const QString &partId, bool review, bool calculate, QStringList &logLines);
    /// Whether the document's customer has its stock levels reviewed (all but customer 3).
    bool reviewsFor(int invoiceNo);
    /// Whether giving the line back puts stock on a shelf (a stocked part on an invoice that
    /// adjusts stock): its record must be locked first.
    bool holdsShelfStock(const LinesDocument &doc, const store::Row &line);
    /// Returns the line's stock inside the caller's transaction (a part without a record gets one
    /// made from the line); true when stock went back on the shelf. `locked`: the record is held.
    bool returnToStock(const LinesDocument &doc, const store::Row &line, bool locked, QStringList &logLines);
    /// Deletes the line without giving its stock back, once every question is answered.
    DeleteLineOutcome writeOffLine(const LinesDocument &doc, const store::Row &line, const QString &partNo,
                                   stock::WriteOffKind kind, const QString &lockRefused);
    void flush(const QStringList &logLines);
    /// Puts an edited line back as it was, taking its stock again (the edit's lock is held).
    void restoreLine(const LinesDocument &doc, const LineEdit &edit);
    /// Moves one estimate line onto stock or onto an order.
    void convertLine(int invoiceNo, const store::Row &line, const store::RecordLocks &locks, QStringList &logLines);

    InvoiceData &m_data;
    EditorServices &m_services;
    QString m_computerName;
    QString m_netReportDirectory;
    std::function<void(const QString &)> m_review;
    std::function<void(const QString &, const QString &)> m_resource;
};

} // namespace lumora::sales
