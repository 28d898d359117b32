// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Outcome.h"
#include "store/RecordLock.h"

#include <QString>
#include <QStringList>

#include <QList>

#include <functional>
#include <optional>
#include <utility>

namespace lumora::store {
class Sessions;
}

namespace lumora::sales {

struct EditorServices;

/// The record locks one operation takes (the name code written before store::RecordLocks uses).
using HeldRecordLocks = store::RecordLocks;

/// The messages of issuing, character for character.
namespace issue_text {
QString nothingToIssue();
QString internalTransferPrint();
QString textWithoutCost();
QString profitTooLow();
QString mileageRequired();
QString oneOffTransfer();
QString onStop();
QString chooseMethodOfPayment();
QString clockTurnedBack();
QString partsEditedElsewhere();
QString sequenceFailedLog();
QString cannotIssue();
QString accountPageText();
/// The invoice number drawn is already in the history file: nothing was issued.
QString numberAlreadyIssued(int invoiceNumber);
} // namespace issue_text

/// The messages of deleting an open document, character for character.
namespace delete_text {
QString orderPlaced();
QString orderNotPlaced();
QString putStockBack();
QString partsBeingEdited();
QString areYouSureRecorded();
QString areYouSure();
QString alreadyDeleted(int invoiceNo);
} // namespace delete_text

/// What the editor knows of the document when "&Issue" is pressed.
struct IssueRequest {
    int invoiceNo = 0;
    bool estimateMode = false;   ///< the editor is in estimate mode
    bool profitControl = false;  ///< the workstation's "Profit Control" switch
    QString accountCash;         ///< the Account/Cash box: "Account" or "Cash"
};

/// Where pressing "&Issue" leads.
struct IssuePreparation {
    enum class Next {
        Stop,        ///< stopped, its message (if any) shown; `focus` names what takes the focus
        Close,       ///< the editor closes with `result` (101, 106, 108, or EditorResult::Closed when
                     ///< nothing is issued and the document stays open)
        PaymentPage, ///< the payment page, `paymentItem` preselected (-1: nothing chosen)
        AccountPage, ///< the account page
    };
    Next next = Next::Stop;
    int result = 0;
    int paymentItem = -1;
    QString focus;              ///< "grid" or "mileage"; empty: no change of focus
    int oneOffDocument = 0;     ///< the "#ORDER#" document the one-off lines moved to; 0: none
};

/// The payment page's radio items: the Pay Method names of the Payment rows after the first, in
/// code order. Item n stands for payment code "p" + (n + 1); the list ends before the first row
/// whose code breaks that rule (the internal-transfer row "p9" is never offered).
QStringList PaymentMethodNames(EditorServices &s);

/// The payment item the System setting Defpayment preselects: "CASH" or empty 0, "CHEQUE" 1,
/// "CREDIT CARD" 2, "DEBIT CARD" 3, "PAYPAL" 4, "BACS" 5; -1 (nothing chosen) for anything else.
int DefaultPaymentItem(const QString &defPayment);

/// The Payment Code of an issued invoice: "p9" for customer terms "t3", else "p1".."p8" for
/// payment item 0..7, else "p0" (account).
QString PaymentCode(const QString &customerTerms, std::optional<int> paymentItem);

/// "&Issue": the decision flow before the issue, asking its questions through the prompter.
/// May move one-off lines to a new "#ORDER#" document (one transaction).
IssuePreparation PrepareIssue(EditorServices &s, const IssueRequest &request);

/// "Print" on the payment or account page. On the payment page (`paymentPage`) without a chosen
/// item: "Please choose a method of payment" and false (the page stays). Otherwise a Reference of
/// "#ORDER#" is cleared and true: the editor closes with 101.
bool ConfirmPaymentPage(EditorServices &s, int invoiceNo, bool paymentPage, std::optional<int> paymentItem);

/// What the issue itself works with.
struct IssueOptions {
    int invoiceNo = 0;
    /// The payment item chosen (0..5 → "p1".."p6"); empty: an account sale ("p0"). A customer on
    /// terms "t3" always gets "p9".
    std::optional<int> paymentItem;
    /// "Goods supplied DIRECT from source (no effect on movement history)": no movements and no
    /// release of Allocated.
    bool directSupply = false;
};

/// What the issue came to.
struct IssueResult {
    Outcome outcome;      ///< Done when the invoice is in history and the open document is gone
    int invoiceNumber = 0; ///< the new Invoice No; 0 when none was kept
};

/// Issues the open document as a permanent invoice: history header and lines, the "C" movements
/// and the release of Allocated, the "ISSUED " log line, the open document deleted and the
/// month's Performance row, all in one transaction. On any failure nothing of it stays, no
/// number is used up and the document stays open; the reason has been shown through the
/// prompter. Refused first when the history holds an invoice dated after today, when another
/// workstation holds the document or one of its stock records, or when the number drawn is
/// already in the history (that number then stays used). A busy store is waited for and tried
/// again, as the counters are.
IssueResult IssueInvoice(EditorServices &s, const IssueOptions &options);

/// What deleting an open document came to.
enum class DeleteDocumentResult {
    Nothing,       ///< no such document
    Refused,       ///< a message said why; nothing changed
    Cancelled,     ///< the user stopped
    Erased,        ///< the document and its lines are gone
    MarkedDeleted, ///< stock returned; the document kept with Location "Z"
    WrittenOff,    ///< stock written off; the document kept with Location "Z"
};

/// The "Delete" command of the open-invoice list for one document: one-off order checks, then
/// return to stock or write-off (System password through `askSystemPassword`) for documents
/// with stocked lines, else "Are you sure?" and erase. `computerName` goes on write-off
/// movements in upper case. The document's record lock is taken first (refused when another
/// workstation holds it) and held to the end; every question comes before the first change, and
/// each way of deleting is one transaction, the unplaced one-off orders included. A storage
/// fault throws StoreError after the transaction rolled back.
DeleteDocumentResult DeleteOpenDocument(EditorServices &s, int invoiceNo,
                                        const std::function<bool()> &askSystemPassword,
                                        const QString &computerName);

} // namespace lumora::sales
