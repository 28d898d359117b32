// SPDX-License-Identifier: GPL-3.0-or-later
#include "customers/CustomerRecord.h"

#include "app/Helpers.h"
#include "app/Workstations.h"
#include "base/Codes.h"
#include "customers/AccountCodes.h"
#include "platform/CardVault.h"
#include "platform/Prompter.h"
#include "store/RecordLock.h"
#include "store/Sequence.h"
#include "store/Sessions.h"
#include "store/Store.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QUrl>

namespace lumora::customers {

using store::Row;
using store::Store;

namespace {

const QString kCustomer = QStringLiteral("Customer");
const QString kName = QStringLiteral("Name");
const QString kId = QStringLiteral("Customer ID");
const QString kAccountRef = QStringLiteral("AccountRef");
const QString kCard = QStringLiteral("Credit Card");
const QString kSecurityCode = QStringLiteral("SecurityCode");

const QString kInUseElsewhere = QStringLiteral("Sorry, this customer is being edited by another user! - Please try later");
const QString kSystemFile = QStringLiteral("This is a system file, edit not allowed !");
const QString kBlankName = QStringLiteral("Customer's are indexed on NAME so a blank field is not wise !");

// Keeps only the first `lines` lines of an address, rejoined with the break style the text already
// uses. For example, "A\nB\nC" cut to 2 gives "A\nB". Text that already fits comes back unchanged,
// so a final line break it ends with is kept.
QString cutToLines(const QString &text, int lines)
{
    const QStringList all = AddressLines(text);
    if (all.size() <= lines)
        return text;
    // A text holding any CR LF is rejoined with CR LF throughout, because AddressLines has already
    // turned every break into LF.
    const QString sep = text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    return all.mid(0, lines).join(sep);
}

} // namespace

// ---- shared tests ------------------------------------------------------------------------

QString AccountsPackage(Store &store)
{
    const auto row = store.first(QStringLiteral("System"));
    return row ? row->text(QStringLiteral("Tax String")) : QString();
}

bool IsSageFamily(Store &store)
{
    return AccountsPackage(store).startsWith(QLatin1String("Sage"));
}

QList<QPair<QString, QString>> TermsChoices(Store &store)
{
    QList<QPair<QString, QString>> out;
    for (const Row &r : store.select(QStringLiteral("TERMS"), {{QStringLiteral("Terms #"), QStringLiteral("<="), Terms::Web}},
                                     {{QStringLiteral("Terms #")}}))
        out.append({r.text(QStringLiteral("Terms #")), r.text(QStringLiteral("Terms Description"))});
    return out;
}

QString CompanyName(Store &store)
{
    const auto row = store.first(QStringLiteral("System"));
    return row ? row->text(QStringLiteral("Company")) : QString();
}

int CustomerCount(Store &store)
{
    return int(store.count(kCustomer));
}

bool HasUnbatchedInvoice(Store &store, int customerId)
{
    // Only the batch column name is looked up here; the customer column and the table are resolved
    // inside the query text below.
    const QString batch = store.f(QStringLiteral("Histhead"), QStringLiteral("Account Batch"));
    // A history invoice counts as unbatched when its batch number is NULL or below 1. Any such row
    // for the customer makes the result true.
    QSqlQuery q = store.exec(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = ? AND (%3 IS NULL OR %3 < 1)")
                                 .arg(store.t(QStringLiteral("Histhead")),
                                      store.f(QStringLiteral("Histhead"), kId), batch),
                             {customerId});
    return q.next() && q.value(0).toLongLong() > 0;
}

bool HasOpenInvoice(Store &store, int customerId)
{
    return store.count(QStringLiteral("Invhead"), {{kId, QStringLiteral("="), customerId}}) > 0;
}

QString CustomerLockKey(int customerId)
{
    return QString::number(customerId);
}

Outcome CheckCustomerFree(CustomerContext &ctx, int customerId, int ownInvoice)
{
    // Without a sessions service there are no other workstations to clash with, so the customer is
    // always free.
    if (!ctx.sessions)
        return Outcome::done();
    if (ctx.sessions->isLockedElsewhere(kCustomer, CustomerLockKey(customerId))) {
        ctx.prompter.inform(kInUseElsewhere);
        return Outcome::refused(kInUseElsewhere);
    }
    // `ownInvoice` is passed on so that the caller's own open document does not count against it.
    if (!CheckCustomerInvoicesFree(ctx.store, *ctx.sessions, ctx.prompter, customerId, ownInvoice))
        return Outcome::refused(CustomerInvoiceOpenMessage());
    return Outcome::done();
}

bool NameKeyAllowed(QChar ch)
{
    // Letters, digits, space and Backspace are allowed, plus the punctuation listed below.
    if (ch == Backspace || ch.isLetterOrNumber() || ch == QLatin1Char(' '))
        return true;
    return QStringLiteral("&'()-.").contains(ch);
}

QString SearchTextAfterKey(const QString &text, QChar key)
{
    if (key == Backspace)
        return text.left(text.size() - 1);
    // For example, text "AB" with key 'c' gives "ABC". Once the text holds 20 characters further
    // keys leave it as it is, and a key outside this set returns an empty string, which clears the
    // search.
    if (key.isLetterOrNumber() || key == QLatin1Char(' ') || key == QLatin1Char('&') || key == QLatin1Char('.')) {
        if (text.size() >= 20)
            return text;
        return text + key.toUpper();
    }
    return {};
}

QStringList AddressLines(const QString &memo)
{
    // An empty memo gives no lines at all, not one empty line.
    if (memo.isEmpty())
        return {};
    QString t = memo;
    // Breaks are made uniform first, so that mixed CR LF and LF memos split the same way. A single
    // trailing break is dropped, so "A\r\nB\r\n" gives ["A", "B"].
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (t.endsWith(QLatin1Char('\n')))
        t.chop(1);
    return t.split(QLatin1Char('\n'));
}

QString MailtoUrl(const QString &address, const QString &company)
{
    // "@" is exempt from percent-encoding so the address keeps its form, while spaces and "&" in
    // the subject are encoded. For example, company "A & B" gives the subject
    // "Mail%20from%20A%20%26%20B".
    return QStringLiteral("mailto:")
        + QString::fromLatin1(QUrl::toPercentEncoding(address.trimmed(), "@"))
        + QStringLiteral("?subject=")
        + QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("Mail from ") + company));
}

// ---- the editor ---------------------------------------------------------------------------

CustomerEditor::CustomerEditor(CustomerContext &ctx) : m_ctx(ctx) {}

CustomerEditor::~CustomerEditor()
{
    // close() can throw a StoreError. A destructor must not let it escape, so it is caught and
    // only logged.
    try {
        close();
    } catch (const store::StoreError &e) {
        // The lock dies with the session; the next take-over clears it.
        qWarning("Customer lock not released: %s", qPrintable(e.message()));
    }
}

Outcome CustomerEditor::openExisting(int customerId, int ownInvoice)
{
    // Any record held before is released first, so one editor never holds two locks.
    close();
    const auto row = m_ctx.store.findKey(kCustomer, {customerId});
    if (!row) {
        const QString why = QStringLiteral("There is no customer %1").arg(customerId);
        m_ctx.prompter.error(why);
        return Outcome::refused(why);
    }
    // System customers exist in the store but are reported as cancelled, not refused.
    if (customerId < kFirstCustomerId) {
        m_ctx.prompter.inform(kSystemFile);
        return Outcome::cancelled(kSystemFile);
    }
    const Outcome free = CheckCustomerFree(m_ctx, customerId, ownInvoice);
    if (!free.isDone())
        return free;
    // Taking the lock can still fail after CheckCustomerFree passed, because another workstation
    // may have taken it in between. The lock is moved into the member only on success, so a failed
    // open leaves nothing held.
    store::RecordLock lock(m_ctx.sessions, kCustomer, CustomerLockKey(customerId));
    if (!lock) {
        m_ctx.prompter.inform(kInUseElsewhere);
        return Outcome::refused(kInUseElsewhere);
    }
    m_lock = std::move(lock);
    m_row = *row;
    m_id = customerId;
    m_new = false;
    // save() compares the name against this value to decide whether to log a name change.
    m_nameAtOpening = m_row.text(kName);
    m_newCard.reset();
    return Outcome::done();
}

Outcome CustomerEditor::openNew()
{
    close();
    // A negative number means no sequence number could be had. Nothing is reserved and no row is
    // built.
    const int id = store::NextSequenceNumber(m_ctx.store, m_ctx.prompter, m_ctx.waiter, QStringLiteral("Customer #"));
    if (id < 0)
        return Outcome::cancelled(store::SequenceBusyMessage());
    // A new customer takes no record lock: no other workstation can know its ID until write()
    // inserts it.
    m_row = Row{{kId, id},
                {kName, QStringLiteral("NEW RECORD")},
                {QStringLiteral("Terms #"), Terms::Retail},
                {QStringLiteral("+/-"), QStringLiteral("+")},
                {QStringLiteral("Adjustment %"), 0},
                {QStringLiteral("Account?"), false},
                {QStringLiteral("Charge Vat"), true}};
    m_id = id;
    m_new = true;
    m_nameAtOpening = m_row.text(kName);
    m_newCard.reset();
    return Outcome::done();
}

void CustomerEditor::setValue(const QString &field, const QVariant &value)
{
    // The field is resolved to its canonical name so that the special cases below match whichever
    // spelling the caller used.
    const QString canonical = m_ctx.store.field(kCustomer, field).name;
    if (canonical == kCard) {
        // Card numbers never go into the row here; they wait in m_newCard until write() seals
        // them.
        setCardNumber(value.toString());
        return;
    }
    if (canonical == kSecurityCode || canonical == kId)
        return; // never stored / never changed
    QVariant v = value;
    // For example, "jones & co" is stored as "JONES & CO".
    if (canonical == kName || canonical == QLatin1String("Ref") || canonical == kAccountRef)
        v = value.toString().toUpper();
    if (canonical == QLatin1String("Invoice Address") || canonical == QLatin1String("Shipping Address"))
        v = cutToLines(value.toString(), kMaxAddressLines);
    // An empty string is stored as a null value.
    if (v.metaType().id() == QMetaType::QString && v.toString().isEmpty())
        v = QVariant();
    m_row.set(canonical, v);
}

bool CustomerEditor::enterName()
{
    // An existing customer with an unbatched history invoice may not be renamed. A new customer is
    // exempt because it has no history.
    if (isSystem() || (!m_new && HasUnbatchedInvoice(m_ctx.store, m_id))) {
        m_ctx.prompter.inform(QStringLiteral("Edit name not possible since there's an unbatched invoice in History"));
        return false;
    }
    // Only an exact package string triggers the warning, and entry is still allowed after it.
    if (AccountsPackage(m_ctx.store) == QLatin1String("Quickbooks >2007"))
        m_ctx.prompter.warn(QStringLiteral("Changing the name may create a new customer in Quickbooks !\r\n"
                                           "Imports will FAIL if you have a customer name which is\r\n"
                                           "the same as an existing vendor within Quickbooks !"));
    return true;
}

Outcome CustomerEditor::leaveName()
{
    // RemoveSpaces is applied before the blank test, so a name of only spaces counts as blank.
    if (RemoveSpaces(m_row.text(kName)).isEmpty()) {
        m_ctx.prompter.inform(kBlankName);
        return Outcome::refused(kBlankName, kName);
    }
    // The account code is generated from the name only when none is set yet; an existing code is
    // never replaced here.
    if (m_row.text(kAccountRef).isEmpty()) {
        QString why;
        const auto code = GenerateAccountCode(m_ctx.store, m_row.text(kName), &why);
        if (!code) {
            m_ctx.prompter.error(why);
            // The refusal carries the field name, so the caller can point at the box that failed.
            return Outcome::refused(why, kAccountRef);
        }
        m_row.set(kAccountRef, *code);
    }
    return Outcome::done();
}

bool CustomerEditor::chooseTerms(const QString &terms)
{
    m_row.set(QStringLiteral("Terms #"), terms);
    // VAT is charged for every terms code except Cost.
    m_row.set(QStringLiteral("Charge Vat"), terms != Terms::Cost);
    // These three codes force the sign to "+" and return false, so the window disables the sign
    // box.
    if (terms == Terms::Base || terms == Terms::Cost || terms == Terms::Web) {
        m_row.set(QStringLiteral("+/-"), QStringLiteral("+"));
        return false;
    }
    return true;
}

bool CustomerEditor::enterAccountCode()
{
    // Remembered so that leaveAccountCode can tell whether the user changed anything.
    m_codeAtEntry = m_row.text(kAccountRef);
    return m_ctx.passwordGiven();
}

QString CustomerEditor::leaveAccountCode(const QString &typed)
{
    // Only letters and digits are kept, upper-cased and cut to 8. For example, " ab-12 cd9xyz"
    // becomes "AB12CD9X".
    QString code;
    for (QChar ch : typed)
        if (ch.isLetterOrNumber())
            code += ch.toUpper();
    code = code.left(8);
    // An unchanged code returns without asking anything.
    if (code == m_codeAtEntry)
        return code;
    if (!m_ctx.prompter.confirm(QStringLiteral("Changing this code could create a new account in Sage\r\n"
                                               "Are you sure you want to SAVE this change ?"))) {
        // Declining the prompt restores the code the box held on entry.
        setValue(kAccountRef, m_codeAtEntry);
        return m_codeAtEntry;
    }
    setValue(kAccountRef, code);
    // A blank code is never counted as a clash. The count leaves out this customer itself.
    const qint64 clashes = code.isEmpty() ? 0
                                          : m_ctx.store.count(kCustomer, {{kAccountRef, QStringLiteral("="), code},
                                                                          {kId, QStringLiteral("<>"), m_id}});
    if (clashes > 0
        && m_ctx.prompter.confirm(QStringLiteral("Sorry this code already exists. Would you like a system generated code ?"))) {
        QString why;
        const auto generated = GenerateAccountCode(m_ctx.store, m_row.text(kName), &why);
        // When generation fails the reason is shown, and the typed code stays even though it
        // clashes.
        if (generated)
            setValue(kAccountRef, *generated);
        else
            m_ctx.prompter.error(why);
    }
    return m_row.text(kAccountRef);
}

QString CustomerEditor::maskedCardNumber()
{
    // A number typed but not yet written takes precedence over the stored one.
    if (m_newCard)
        return platform::CardVault::mask(*m_newCard);
    const QString stored = m_row.text(kCard);
    if (stored.isEmpty())
        return {};
    // A stored number that is not sealed is masked as it stands.
    if (!platform::CardVault::isSealed(stored))
        return platform::CardVault::mask(stored);
    const auto plain = m_ctx.cards ? m_ctx.cards->open(stored) : std::nullopt;
    // A sealed number that cannot be opened, either because there is no vault or because opening
    // fails, shows as "****".
    return plain ? platform::CardVault::mask(*plain) : QStringLiteral("****");
}

std::optional<QString> CustomerEditor::revealCardNumber()
{
    // Without the access password nothing is revealed, not even a number that is not sealed.
    if (!m_ctx.passwordGiven())
        return std::nullopt;
    if (m_newCard)
        return m_newCard;
    const QString stored = m_row.text(kCard);
    if (!platform::CardVault::isSealed(stored))
        return stored;
    return m_ctx.cards ? m_ctx.cards->open(stored) : std::nullopt;
}

void CustomerEditor::setCardNumber(const QString &number)
{
    QString digits;
    // Only digits and spaces are kept, so "4111-1111 " becomes "41111111". An input with no digits
    // leaves an empty string, which write() turns into clearing the stored card.
    for (QChar ch : number)
        if (ch.isDigit() || ch == QLatin1Char(' '))
            digits += ch;
    m_newCard = digits.trimmed();
}

Outcome CustomerEditor::save()
{
    // The checks run in this order, and the first refusal stops the save. Each refusal names its
    // field, except the silent system-customer case.
    if (m_row.text(QStringLiteral("+/-")) == QLatin1String("-")
        && !m_ctx.prompter.confirm(QStringLiteral("Customer's terms are a LESS THAN value ! Are you sure ?")))
        return Outcome::refused({}, QStringLiteral("+/-"));
    if (isSystem())
        return Outcome::cancelled();
    const QString name = m_row.text(kName);
    if (RemoveSpaces(name).isEmpty()) {
        m_ctx.prompter.inform(kBlankName);
        return Outcome::refused(kBlankName, kName);
    }
    if (name.startsWith(QLatin1Char('#'))) {
        const QString why = QStringLiteral("Sorry, '#' is reserved for system names");
        m_ctx.prompter.inform(why);
        return Outcome::refused(why, kName);
    }
    if (name.startsWith(QLatin1Char(' '))) {
        const QString why = QStringLiteral("Sorry, there's a space in front of the name which will affect searching");
        m_ctx.prompter.inform(why);
        return Outcome::refused(why, kName);
    }
    if (name == QLatin1String("NEW RECORD")
        && !m_ctx.prompter.confirm(QStringLiteral("That name may be confusing !\r\nAre you sure ?")))
        return Outcome::refused({}, kName);
    // Turning VAT off needs confirmation, except under Cost terms, where chooseTerms turns it off
    // itself.
    if (!m_row.logical(QStringLiteral("Charge Vat")) && m_row.text(QStringLiteral("Terms #")) != Terms::Cost
        && !m_ctx.prompter.confirm(QStringLiteral(
            "         NO VAT to be charged ?\r\n\r\n"
            "This should ONLY be so for INTERNAL TRANSFERS, or\r\n"
            "EXPORT EU sales where the customer is a business AND\r\n"
            "the (foreign) VAT registration number of the customer\r\n"
            "is held, or EXPORT SALES to countries outside EU\r\n\r\n"
            "         Are you absolutely SURE ?")))
        return Outcome::refused({}, QStringLiteral("Charge Vat"));
    // For a package of that family the code must exist before saving. Uniqueness is checked only
    // in leaveAccountCode.
    if (IsSageFamily(m_ctx.store) && m_row.text(kAccountRef).isEmpty()) {
        const QString why = QStringLiteral("Your system is set to export to SAGE and therefore you need a unique Code");
        m_ctx.prompter.inform(why);
        return Outcome::refused(why, kAccountRef);
    }
    write();
    if (name != m_nameAtOpening)
        m_ctx.writeLog(QStringLiteral("CUST NAME CHANGE - ") + m_nameAtOpening + QStringLiteral(" to ") + name);
    // Updated after a successful save, so that a second save without a further rename logs
    // nothing.
    m_nameAtOpening = name;
    return Outcome::done();
}

void CustomerEditor::post()
{
    // Skipped when nothing was opened (m_id still -1) or when the customer is a system one.
    if (m_id < 0 || isSystem())
        return;
    write();
}

void CustomerEditor::write()
{
    // The card security code is never kept; the card number only sealed.
    m_row.set(kSecurityCode, QVariant());
    // A card number is written only if one was typed since the last write; otherwise the stored
    // value is left alone. An empty number, or no vault to seal it with, clears the stored card.
    if (m_newCard) {
        if (m_newCard->isEmpty() || !m_ctx.cards)
            m_row.set(kCard, QVariant());
        else
            m_row.set(kCard, m_ctx.cards->seal(*m_newCard));
    }
    store::Transaction tx(m_ctx.store);
    // The row is inserted the first time and updated by Customer ID afterwards.
    if (m_new) {
        m_ctx.store.insert(kCustomer, m_row);
    } else {
        Row values = m_row;
        m_ctx.store.update(kCustomer, values, {{kId, QStringLiteral("="), m_id}});
    }
    tx.commit();
    // These are reset only after commit. If the store throws, the record stays new and the typed
    // card is still pending, so a later write tries again.
    m_new = false;
    m_newCard.reset();
}

Outcome CustomerEditor::closeIdle()
{
    // A new customer is written without save()'s checks. The leading "#" is taken off first,
    // because save() reserves "#" for system names.
    if (m_new) {
        QString name = m_row.text(kName);
        if (name.startsWith(QLatin1Char('#')))
            name.remove(0, 1);
        m_row.set(kName, name);
        write();
        close();
        return Outcome::done();
    }
    // An existing customer's unsaved changes are simply dropped.
    close();
    return Outcome::cancelled();
}

void CustomerEditor::close()
{
    // For a new customer no lock was taken, so there is nothing to release.
    m_lock.release();
}

// ---- deleting --------------------------------------------------------------------------------

Outcome DeleteCustomer(CustomerContext &ctx, int customerId)
{
    const auto row = ctx.store.findKey(kCustomer, {customerId});
    // An unknown ID and a system customer get the same refusal.
    if (!row || customerId < kFirstCustomerId) {
        const QString why = QStringLiteral("Nothing to edit ! Try NEW to add a customer");
        ctx.prompter.inform(why);
        return Outcome::refused(why);
    }
    if (HasOpenInvoice(ctx.store, customerId)) {
        const QString why = QStringLiteral("This customer has an invoice open\r\nDELETE is not possible !");
        ctx.prompter.inform(why);
        return Outcome::refused(why);
    }
    if (HasUnbatchedInvoice(ctx.store, customerId)) {
        const QString why = QStringLiteral("This customer has a recent invoice which has yet to be batched\r\n"
                                           "Until you run a batch report DELETE is not possible !");
        ctx.prompter.inform(why);
        return Outcome::refused(why);
    }
    // A record held in another workstation's record window cannot go from under it.
    if (ctx.sessions && ctx.sessions->isLockedElsewhere(kCustomer, CustomerLockKey(customerId))) {
        ctx.prompter.inform(kInUseElsewhere);
        return Outcome::refused(kInUseElsewhere);
    }
    const QString name = row->text(kName);
    if (!ctx.prompter.confirm(QStringLiteral("Are you sure you want to delete ") + name + QStringLiteral("'s record ?")))
        return Outcome::cancelled();
    // The customer row and its vehicles are removed together, so a failure leaves both in place.
    // The log line is written only after commit.
    store::Transaction tx(ctx.store);
    ctx.store.remove(kCustomer, {{kId, QStringLiteral("="), customerId}});
    ctx.store.remove(QStringLiteral("Vehicles"), {{QStringLiteral("CustID"), QStringLiteral("="), customerId}});
    tx.commit();
    ctx.writeLog(QStringLiteral("USER DELETED - ") + name + QStringLiteral(", ID - ") + QString::number(customerId));
    return Outcome::done();
}

} // namespace lumora::customers
