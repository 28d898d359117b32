// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "customers/CustomerContext.h"
#include "store/RecordLock.h"
#include "store/Row.h"

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace lumora::store {
class Store;
}

namespace lumora::customers {

/// Customer numbers below this belong to the system (cash sale, trade sale, returns…).
inline constexpr int kFirstCustomerId = 100;
/// An address box holds at most this many lines.
inline constexpr int kMaxAddressLines = 7;

/// Whether the accounts package (System "Tax String") is of the Sage family.
bool IsSageFamily(store::Store &store);
/// The System "Tax String" (the accounts package).
QString AccountsPackage(store::Store &store);
/// The terms the record window offers: codes up to "t4" with their descriptions, in code order.
QList<QPair<QString, QString>> TermsChoices(store::Store &store);
/// The company name (System "Company").
QString CompanyName(store::Store &store);
/// The number of customer records.
int CustomerCount(store::Store &store);
/// Whether the customer has a history invoice not yet batched for the accounts.
bool HasUnbatchedInvoice(store::Store &store, int customerId);
/// Whether the customer has an open invoice or estimate.
bool HasOpenInvoice(store::Store &store, int customerId);

/// The record-lock key of a customer.
QString CustomerLockKey(int customerId);

/// The tests made before a customer is opened for edit (record window, contact window): refused
/// when another workstation holds the record or holds one of the customer's open invoices
/// (other than `ownInvoice`, the caller's own document). The refusal is shown.
Outcome CheckCustomerFree(CustomerContext &ctx, int customerId, int ownInvoice = 0);

/// Whether a character may be typed into the name box.
bool NameKeyAllowed(QChar ch);
/// The search text after a key is typed in the search window: letters, digits, space, "&" and
/// "." are added upper-cased (at most 20 characters); Backspace takes the last one off; any
/// other key clears it.
QString SearchTextAfterKey(const QString &text, QChar key);

/// The customer being edited in the record window or the contact window: the record's values,
/// the record lock, and the rules the window applies as the user works.
class CustomerEditor {
public:
    explicit CustomerEditor(CustomerContext &ctx);
    /// Releases the record lock.
    ~CustomerEditor();
    CustomerEditor(const CustomerEditor &) = delete;
    CustomerEditor &operator=(const CustomerEditor &) = delete;

    /// Opens an existing customer: the concurrency tests, then the record lock. A system
    /// customer is refused with "This is a system file, edit not allowed !".
    Outcome openExisting(int customerId, int ownInvoice = 0);
    /// A new customer with the next Customer ID and the defaults; nothing is written before save.
    Outcome openNew();

    int customerId() const { return m_id; }
    bool isNew() const { return m_new; }
    bool isSystem() const { return m_id >= 0 && m_id < kFirstCustomerId; }
    const store::Row &record() const { return m_row; }
    QVariant value(const QString &field) const { return m_row.value(field); }
    QString text(const QString &field) const { return m_row.text(field); }
    /// Sets a field as the window's box holds it (names upper-cased, addresses cut to 7 lines).
    void setValue(const QString &field, const QVariant &value);
    QString nameAtOpening() const { return m_nameAtOpening; }

    /// Entering the name box: false (and the reason shown) when the name may not change.
    bool enterName();
    /// Leaving the name box: a blank name is refused; a missing account code is generated.
    Outcome leaveName();
    /// A terms code was chosen: fixes the sign and VAT; returns whether the sign box is enabled.
    bool chooseTerms(const QString &terms);
    /// Entering the account code box: true when the access password was given.
    bool enterAccountCode();
    /// Leaving the account code box with the typed code; returns the code the box then holds.
    QString leaveAccountCode(const QString &typed);

    /// The card number as shown: masked to its last four digits.
    QString maskedCardNumber();
    /// The card number in the clear, after the access password; nullopt when refused.
    std::optional<QString> revealCardNumber();
    /// A new card number typed by the user (kept only sealed).
    void setCardNumber(const QString &number);

    /// The record window's save: the checks in order, then one post. Refusals keep the window open.
    Outcome save();
    /// Posts the values as they are, without the record window's checks (contact window).
    void post();
    /// The record window closed itself after its idle time: a new customer is saved (a leading
    /// "#" taken off its name), an existing one's changes are abandoned.
    Outcome closeIdle();
    /// Releases the record; unsaved changes are dropped.
    void close();

private:
    void write();

    CustomerContext &m_ctx;
    store::Row m_row;
    int m_id = -1;
    bool m_new = false;
    store::RecordLock m_lock; ///< the record, held against other workstations while open
    QString m_nameAtOpening;
    QString m_codeAtEntry;
    std::optional<QString> m_newCard;
};

/// Deletes a customer from the search window: refused with an open invoice or an unbatched
/// history invoice; otherwise asked, logged, and the customer and its vehicles removed in one
/// transaction.
Outcome DeleteCustomer(CustomerContext &ctx, int customerId);

/// Splits an address memo into lines (CR LF or LF); a final line break adds no line.
QStringList AddressLines(const QString &memo);

/// The "mailto:" address for the contact window's e-mail, address and subject percent-encoded.
QString MailtoUrl(const QString &address, const QString &company);

} // namespace lumora::customers
