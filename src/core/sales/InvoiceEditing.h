// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "customers/CustomerContext.h"
#include "sales/InvoiceData.h"
#include "sales/OpenInvoiceList.h"
#include "store/RecordLock.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace lumora::platform {
class Clock;
class Prompter;
class Registry;
class Waiter;
}
namespace lumora::store {
class Sessions;
class Store;
}

namespace lumora::sales {

using customers::Outcome;

/// What the editor's rules work with. Nothing here is owned.
struct EditorServices : Services {
    explicit EditorServices(const Services &s) : Services(s) {}
    EditorServices(store::Store &st, platform::Prompter &p, const platform::Clock &c, platform::Waiter &w)
        : Services(st, p, c, w) {}

    /// Workstation settings (the print switches, "LastExpLine"); null: their defaults.
    platform::Registry *registry = nullptr;
    /// Draws the next document number; empty: the Sequence counter "Invoice #". -1 means failure.
    std::function<int()> drawInvoiceNumber;
    /// The stock level review of a part whose stock a document changed (customers other than 3),
    /// run inside the transaction before the part's order calculation; empty: no review.
    std::function<void(const QString &partId)> reviewStockLevel;
};

/// The editor's messages, character for character.
namespace editor_text {
QString sequenceFailedLog();
QString inUseElsewhere();
QString customerBeingEdited();
QString specialTerms();
QString cannotBeEstimate();
/// A change asked of a deleted document (which is only ever viewed).
QString deletedCannotChange(int invoiceNo);
QString convertQuote();
QString alreadyOpen(const QString &kind);
QString switchNotPossible(const QString &kind);
QString addItemsToPrevious(const QString &kind);
QString previousNotTransfer(const QString &kind);
QString deleteEmpty(const QString &kind);
QString cannotReturnToStock();
QString noNotes(const QString &customerName);
QString noVehicleData();
QString buildInvoiceFirst();
QString noPreviousInvoices();
QString selectClientFirst();
} // namespace editor_text

/// Colours of the editor's panels (Windows colour values, 00BBGGRR).
inline constexpr quint32 kEstimatePanelColour = 4227327;
inline constexpr quint32 kInvoicePanelColour = 16770017;
/// The editor closes itself after this long without a key or mouse movement.
inline constexpr int kEditorIdleMs = 400000;
/// The profit panel shows for this long.
inline constexpr int kProfitPanelMs = 2000;
/// The stock-adjust warning blinks at this interval.
inline constexpr int kBlinkMs = 650;

/// Everything the window shows that depends on the document, its customer and the view.
struct EditorWindowState {
    bool estimate = false;
    bool readOnly = false;          ///< the deleted-documents view
    QString caption;                ///< "Estimate created on …" / "Invoice created on …"
    quint32 panelColour = kInvoicePanelColour;
    QString issueCaption;           ///< "Print" for an estimate, else "Issue"
    bool issueEnabled = true;
    QString quickPrintCaption;      ///< "Returns Note" for customer 3, else "Pick &List - Job Sheet"
    bool termsEnabled = true;
    bool accountCashEnabled = true;
    QString accountCash;            ///< "Account" or "Cash"
    bool stockAdjust = true;
    bool blinkWarning = false;      ///< "Stock adjust is OFF" blinks
    bool reminderVisible = false;
    bool optionsEnabled = true;     ///< "Invoice &Options"
    bool printerDialogChecked = false;
    bool payMethodChecked = true;
    bool staffVisible = false;
    bool savePlaceVisible = false;
    QString column4;                ///< "List" or "Retail"
    QString column5;                ///< "Our Price" or "Trade"
    int customerId = 0;
    QString customerName;
    QString terms;                  ///< the customer's Terms #
};

/// One entry of the editor's choice lists: the text shown and the value stored.
struct EditorChoice {
    QString text;
    QVariant value;
};

/// The editor's choice lists: every customer by name (its Customer ID), the terms (Terms #), the
/// locations other than "Z" by code (Code; the location's name shown, else its code) and the
/// sale types (Sale #). The customers are read with their name and number only: a busy garage has
/// tens of thousands.
struct EditorChoices {
    std::vector<EditorChoice> customers, terms, locations, saleTypes;
};
EditorChoices ReadEditorChoices(store::Store &store);

/// The rules of the invoice editor for one document: opening, the header, the customer and
/// vehicle rules, the switch to an earlier document of the customer and the close sequence. The
/// window renders what these return; lumora-admin applies them headlessly.
///
/// While a document is open its record lock (table "Invhead", key the number as text) is held;
/// it is released when the document is closed or this object is destroyed.
class InvoiceEditing {
public:
    explicit InvoiceEditing(EditorServices services);
    ~InvoiceEditing();
    InvoiceEditing(const InvoiceEditing &) = delete;
    InvoiceEditing &operator=(const InvoiceEditing &) = delete;

    // ---- opening ----------------------------------------------------------------------------
    /// A new document at the location: draws its number and writes its header. False when the
    /// number could not be had (the failure is logged and no document exists).
    bool openNew(const QString &location);
    /// An existing document, held in use while open; refused when it is held elsewhere or gone.
    Outcome openExisting(int invoiceNo);
    /// A document whose header the caller has just written (a new document with a first part).
    Outcome adopt(int invoiceNo);
    /// The read-only deleted-documents view.
    void setDeletedView(bool on) { m_deletedView = on; }
    bool deletedView() const { return m_deletedView; }

    // ---- state ------------------------------------------------------------------------------
    int invoiceNo() const { return m_invoiceNo; }
    bool isOpen() const { return m_invoiceNo > 0; }
    bool isEstimate() const { return m_estimate; }
    bool stockAdjust() const { return m_stockAdjust; }
    void setStockAdjust(bool on) { m_stockAdjust = on; }
    bool directSupply() const { return m_directSupply; }
    void setDirectSupply(bool on) { m_directSupply = on; }
    bool closedByInactivity() const { return m_closedByInactivity; }
    /// The stored header; empty when the document is gone.
    store::Row header();
    /// The document with its lines and totals.
    std::optional<Document> document(bool listPriceOff = false);
    int customerId();
    int lineCount();
    /// The Account/Cash choice for this document ("Account" or "Cash"), read at issue.
    QString accountCash() const { return m_accountCash; }
    void setAccountCash(const QString &choice) { m_accountCash = choice; }

    /// The window gains focus: estimate mode from the location, a "#EMPTY#" reference cleared.
    void activate();
    /// What the window shows now.
    EditorWindowState windowState();

    // ---- header ------------------------------------------------------------------------------
    /// The customer box's list closed on a customer. `heldBefore` is the customer the document
    /// had when the box was entered, restored when the choice is refused.
    Outcome chooseCustomer(int customerId, int heldBefore);
    /// Leaving the customer box. `newCustomer` opens the customer record on a new customer (the
    /// saved customer's number, empty for Cancel); `listFilter` is what the open-invoice list
    /// shows. Returns the Outcome and may switch the editor to an earlier document.
    Outcome leaveCustomerBox(const std::function<std::optional<int>()> &newCustomer, const ListFilter &listFilter);
    /// Whether the customer's notes should be shown on leaving the customer box.
    bool showNotesOnLeaving();
    /// The terms list closed on a code.
    Outcome chooseTerms(const QString &terms);
    /// "Ref": upper case; a "#" is refused.
    Outcome setReference(const QString &reference);
    void setMileage(int mileage);
    /// The location list closed on a code. Leaving "E" converts the estimate into an invoice at
    /// this workstation's location (InvoiceLines::convertEstimate) once the user agrees.
    Outcome chooseLocation(const QString &code);
    Outcome chooseSaleType(const QString &code);
    /// The address memos: the customer's record, or for customers 1 to 3 the document's own.
    QString invoiceAddress();
    QString shippingAddress();
    void setInvoiceAddress(const QString &text);
    void setShippingAddress(const QString &text);

    /// Whether the document's customer has issued invoices ("View History").
    bool customerHasHistory();
    /// The customer's registration (`Ref`), which the vehicle window starts on.
    QString customerRef();

    /// The profit panel's text, or empty when the goods total is 0.
    QString profitText(const QString &currencySymbol = QStringLiteral("$"));

    // ---- closing ----------------------------------------------------------------------------
    enum class CloseResult { Kept, Deleted };
    /// The close sequence; releases the lock. `byInactivity`: closed by the idle timer.
    CloseResult close(bool byInactivity);

private:
    void writeLog(const QString &entry) const;
    void take(int invoiceNo);
    void release();
    void updateHeader(const store::Row &values);
    store::Row customer(int id);
    bool lockedByAnyone(const QString &table, const QString &key);
    bool systemFlag(const QString &field);
    QString kind() const;
    QString customerNameOf(int id);
    void refreshAccountCash();
    Outcome switchToEarlier(int earlier, int customerId);

    EditorServices m_s;
    InvoiceData m_data;
    int m_invoiceNo = 0;
    store::RecordLock m_lock; ///< the open document, held against other workstations
    bool m_estimate = false;
    bool m_stockAdjust = true;
    bool m_directSupply = false;
    bool m_deletedView = false;
    bool m_closedByInactivity = false;
    QString m_accountCash;
};

/// An address memo holds at most 7 lines: the eighth and later are dropped.
QString LimitAddressLines(const QString &text);

/// Returns the stocked lines of a document to stock (the stock record's `Stock In Hand` up,
/// `Allocated` down) and deletes all its lines, in one transaction. Refused without any change
/// when one of the stock records is held elsewhere.
Outcome ReturnAllLinesAndDelete(EditorServices &s, int invoiceNo);

} // namespace lumora::sales
