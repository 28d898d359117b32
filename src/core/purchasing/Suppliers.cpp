// SPDX-License-Identifier: GPL-3.0-or-later
#include "purchasing/Suppliers.h"

#include "platform/CardVault.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "stock/PartRules.h"
#include "store/RecordLock.h"
#include "store/Sequence.h"
#include "store/Store.h"

#include <stdexcept>

namespace lumora::purchasing {

using store::Row;
using store::Store;

namespace {
// Table and field names as the store knows them; each store call below passes these, and the store
// maps them to its own table and column names.
const QString kSupplier = QStringLiteral("Supplier");
const QString kCode = QStringLiteral("Supplier #");
const QString kName = QStringLiteral("Name");
const QString kId = QStringLiteral("SupplierID");
const QString kLogInPass = QStringLiteral("LogInPass");
const QString kPartNo = QStringLiteral("Part #");
const QString kPartId = QStringLiteral("Part ID");
const QString kStockNo = QStringLiteral("Stock #");
const QString kEq = QStringLiteral("=");
// Shown in place of a stored password: the same eight asterisks whatever the length of the sealed
// value.
const QString kMask = QStringLiteral("********");

/// Takes the locks of the stock records a write changes; on the first one held elsewhere the
/// user is told which, and the write must not go ahead (the locks taken so far go with `locks`).
bool lockStockRecords(store::RecordLocks &locks, store::Store &s, platform::Prompter &prompter,
                      const std::vector<store::Row> &records)
{
    // The records are locked in the order given, so a caller that wants a predictable message
    // should pass them in a stable order.
    for (const store::Row &r : records) {
        const QString id = r.text(kPartId);
        if (locks.take(QStringLiteral("Stock"), id))
            continue;
        // The Stock key is the Part ID; its Stock # is looked up only to name the record in the
        // warning, and the raw ID is shown when the record has gone.
        const auto record = s.findKey(QStringLiteral("Stock"), {id});
        prompter.warn(suppliertext::StockInUse(record ? record->text(kStockNo) : id));
        return false;
    }
    return true;
}
} // namespace

// ---- supplier search ------------------------------------------------------------------------

std::vector<SupplierEntry> SupplierList(Store &store)
{
    std::vector<SupplierEntry> out;
    // SupplierIDs 99 and below are left out; the rows come in Name order, then Code, which
    // NearestSupplier relies on.
    for (const Row &r : store.select(kSupplier, {{kId, QStringLiteral(">"), 99}}, {{kName}, {kCode}})) {
        SupplierEntry e;
        e.code = r.text(kCode);
        e.name = r.text(kName);
        e.supplierId = r.integer(kId);
        e.update = r.value(QStringLiteral("Update")).toDate();
        out.push_back(e);
    }
    return out;
}

void IncrementalSearch::key(QChar typed)
{
    const QChar c = typed.toUpper();
    // Backspace is tested on the raw character; chop(1) on empty text leaves it empty.
    if (typed == QChar(8)) {
        m_text.chop(1);
    } else if (c == QLatin1Char(' ') || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
               || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))) {
        // The 21st and later characters are dropped silently rather than clearing the text.
        if (m_text.size() < MaxLength)
            m_text += c;
    } else {
        m_text.clear();
    }
}

// Assumes `list` is in name order, as SupplierList returns it. Example: names ACME, BOLT, ZED and
// text "b" give 1 (BOLT compares at or after "b" ignoring case); "zz" matches none and gives 2,
// the last entry.
int NearestSupplier(const std::vector<SupplierEntry> &list, const QString &text)
{
    if (list.empty())
        return -1;
    for (int i = 0; i < int(list.size()); ++i)
        if (list[size_t(i)].name.compare(text, Qt::CaseInsensitive) >= 0)
            return i;
    return int(list.size()) - 1;
}

QString CodeFromName(const QString &name)
{
    // Example: "HARDWARE LTD" gives "HARDWA"; a name shorter than six characters is returned
    // whole.
    return name.left(6);
}

// ---- supplier record ------------------------------------------------------------------------

Outcome SupplierRecord::openExisting(int supplierId)
{
    const auto r = m_ctx.store.first(kSupplier, {{kId, kEq, supplierId}});
    if (!r)
        return Outcome::cancelled();
    m_record = *r;
    // The code as stored is kept apart from the editable one: save() updates the row found under
    // it, and codeTakenByAnother() lets the record keep its own code.
    m_storedCode = r->text(kCode);
    m_open = true;
    m_new = false;
    m_modified = false;
    return Outcome::done();
}

Outcome SupplierRecord::openNew()
{
    const int id = store::NextSequenceNumber(m_ctx.store, m_ctx.prompter, m_ctx.waiter, kCode, 1);
    if (id < 0)
        return Outcome::cancelled();
    // Both placeholders hold "#", so save() refuses the record until the user replaces the name
    // and the code.
    m_record = Row{{kCode, suppliertext::NewCode}, {kName, suppliertext::NewName}, {kId, id}};
    m_storedCode.clear();
    m_open = true;
    m_new = true;
    m_modified = false;
    return Outcome::done();
}

void SupplierRecord::setValue(const QString &field, const QVariant &value)
{
    // The check ignores case, so "loginpass" cannot reach the field in the clear either.
    if (field.compare(kLogInPass, Qt::CaseInsensitive) == 0)
        return; // only ever through setLogInPassword(), sealed
    const store::FieldDef &def = m_ctx.store.field(kSupplier, field);
    QVariant v = value;
    if (def.type == store::FieldType::Alpha) {
        QString text = value.toString();
        // def.name is the field's name as the store defines it, so these comparisons hold whatever
        // case the caller used.
        if (def.name == kName)
            text = text.toUpper();
        if (def.name == kCode) {
            if (refReadOnly())
                return;
            // Removing "#" keeps a typed code from ever looking like the "#NEW#" placeholder.
            // Example with width 6: "abc#defgh" becomes "ABCDEFGH", then "ABCDEF".
            text = text.toUpper().remove(QLatin1Char('#'));
        }
        v = text.left(def.width);
    }
    // Non-Alpha values are stored as given; the record counts as modified even when the value is
    // unchanged.
    m_record.set(def.name, v);
    m_modified = true;
}

int SupplierRecord::maxLength(const QString &field) const
{
    const store::FieldDef &def = m_ctx.store.field(kSupplier, field);
    return def.type == store::FieldType::Alpha ? def.width : 0;
}

bool SupplierRecord::refReadOnly() const
{
    const int id = supplierId();
    // Both ends inclusive: 100 and 119 are read-only, 120 is not.
    return id >= 100 && id <= 119;
}

void SupplierRecord::leaveField()
{
    // Runs only while the placeholder is still there; a name still "#NEW RECORD#" yields "#NEW R",
    // which save() refuses because it holds "#".
    if (code() == suppliertext::NewCode) {
        m_record.set(kCode, CodeFromName(m_record.text(kName)));
        m_modified = true;
    }
}

bool SupplierRecord::codeTakenByAnother(const QString &code)
{
    // An existing record keeping its stored code is no clash; a new record has no stored code, so
    // any existing row with the code counts.
    if (!m_new && code == m_storedCode)
        return false;
    return m_ctx.store.findKey(kSupplier, {code}).has_value();
}

Outcome SupplierRecord::leaveRef()
{
    const QString c = code();
    // Checked on the untrimmed code, so a code with a leading or trailing space is refused here
    // too.
    if (c.trimmed().isEmpty() || c.contains(QLatin1Char(' '))) {
        m_ctx.prompter.warn(suppliertext::RefEmpty);
        return Outcome::refused(suppliertext::RefEmpty, QStringLiteral("Ref"));
    }
    // The placeholder is allowed through so the user can leave Ref before leaveField() replaces
    // it.
    if (c != suppliertext::NewCode && codeTakenByAnother(c)) {
        m_ctx.prompter.inform(suppliertext::RefInUse);
        return Outcome::refused(suppliertext::RefInUse, QStringLiteral("Ref"));
    }
    return Outcome::done();
}

Outcome SupplierRecord::save()
{
    const QString name = m_record.text(kName).trimmed();
    if (name.isEmpty() || name == suppliertext::NewName) {
        m_ctx.prompter.warn(suppliertext::InvalidData);
        return Outcome::refused(suppliertext::InvalidData, kName);
    }
    const QString c = code().trimmed();
    // A code holding "#" is the placeholder of a new record, never a code.
    if (c.isEmpty() || c == QLatin1String("NEW") || c.contains(QLatin1Char('#'))) {
        m_ctx.prompter.warn(suppliertext::InvalidData);
        return Outcome::refused(suppliertext::InvalidData, QStringLiteral("Ref"));
    }
    if (codeTakenByAnother(c)) {
        m_ctx.prompter.warn(suppliertext::ExistingRef);
        // The clashing code is cleared so the user has to type a new one before saving again.
        m_record.set(kCode, QString());
        return Outcome::refused(suppliertext::ExistingRef, QStringLiteral("Ref"));
    }
    // A password kept in the clear by an older store is sealed as the record is saved.
    const QString pass = m_record.text(kLogInPass);
    // If sealing fails, the clear password is dropped rather than written back.
    if (!pass.isEmpty() && !platform::CardVault::isSealed(pass)) {
        if (!setLogInPassword(pass))
            m_record.set(kLogInPass, QVariant());
    }
    // The trimmed code is what is stored, and it becomes the new stored code below.
    m_record.set(kCode, c);
    Store &s = m_ctx.store;
    store::Transaction tx(s);
    if (m_new)
        s.insert(kSupplier, m_record);
    else
        s.update(kSupplier, m_record, {{kCode, kEq, m_storedCode}});
    tx.commit();
    m_storedCode = c;
    m_new = false;
    m_modified = false;
    return Outcome::done();
}

void SupplierRecord::cancel()
{
    // The record's values are kept; the next openExisting() or openNew() replaces them.
    m_open = false;
    m_modified = false;
}

bool SupplierRecord::hasLogInPassword() const
{
    return !m_record.text(kLogInPass).isEmpty();
}

QString SupplierRecord::maskedLogInPassword() const
{
    return hasLogInPassword() ? kMask : QString();
}

bool SupplierRecord::setLogInPassword(const QString &password)
{
    if (password.isEmpty()) {
        // An empty password clears the field; this needs no vault and always succeeds.
        m_record.set(kLogInPass, QVariant());
        m_modified = true;
        return true;
    }
    // With no vault or a failed seal, the field keeps whatever it held before.
    if (!m_ctx.vault)
        return false;
    try {
        m_record.set(kLogInPass, m_ctx.vault->seal(password));
    } catch (const std::runtime_error &) {
        return false; // no key: the password is not kept at all rather than in the clear
    }
    m_modified = true;
    return true;
}

Outcome SupplierRecord::deleteSupplier()
{
    const platform::Answer answer = m_ctx.prompter.ask(suppliertext::DeleteQuestion);
    if (answer == platform::Answer::Cancel)
        return Outcome::cancelled({}, kName);
    if (answer == platform::Answer::No) {
        // "No" saves instead of deleting; a blank code is filled from the name first so save() has
        // one to check.
        if (code().trimmed().isEmpty())
            m_record.set(kCode, CodeFromName(m_record.text(kName)));
        return save();
    }
    if (m_new) {
        // Never stored: there is nothing to delete, and the code it would take may be another's.
        cancel();
        return Outcome::done();
    }
    Store &s = m_ctx.store;
    const QString c = m_storedCode;
    // Its parts' stock records go to "NONE": none may be open in a stock window elsewhere.
    store::RecordLocks locks(m_ctx.sessions);
    // Every stock record of the supplier must be locked before the transaction starts; one held
    // elsewhere refuses the whole delete with nothing changed.
    if (!c.isEmpty()
        && !lockStockRecords(locks, s, m_ctx.prompter, s.select(QStringLiteral("Stock"), {{kCode, kEq, c}})))
        return Outcome::refused(QString(), kName);
    store::Transaction tx(s);
    if (!c.isEmpty()) {
        QStringList partIds;
        // Part IDs are collected before their Partnos rows go, since afterwards nothing links them
        // to this supplier.
        for (const Row &p : s.select(QStringLiteral("Partnos"), {{kCode, kEq, c}}))
            partIds << p.text(kPartId);
        s.remove(QStringLiteral("Partnos"), {{kCode, kEq, c}});
        // A part may have several numbers with this supplier, so each ID is checked once.
        partIds.removeDuplicates();
        for (const QString &id : partIds) {
            if (id.isEmpty())
                continue;
            // The notes belong to the part: they go only with its last number and its stock record.
            if (s.count(QStringLiteral("Partnos"), {{kPartId, kEq, id}}) == 0
                && !s.findKey(QStringLiteral("Stock"), {id}))
                s.remove(QStringLiteral("Notes"), {{kPartId, kEq, id}});
        }
        // Price rows go, while stock and order rows are kept and moved to the "NONE" supplier.
        s.remove(QStringLiteral("Source"), {{kCode, kEq, c}});
        s.update(QStringLiteral("Stock"), Row{{kCode, stock::kSupplierNone}}, {{kCode, kEq, c}});
        s.update(QStringLiteral("Orders"), Row{{kCode, stock::kSupplierNone}}, {{kCode, kEq, c}});
        s.remove(kSupplier, {{kCode, kEq, c}});
    } else {
        // A stored record with no code can only be found by its SupplierID.
        s.remove(kSupplier, {{kId, kEq, supplierId()}});
    }
    tx.commit();
    m_open = false;
    return Outcome::done();
}

Outcome SupplierRecord::extendPrices(int *count, const platform::Progress &progress)
{
    if (m_new || m_storedCode.isEmpty())
        return Outcome::cancelled();
    // Refused with no message when the access password has not been given in this context.
    if (!m_ctx.passwordGiven())
        return Outcome::refused(QString());
    // Example: SupplierID 119 dates its rows 350 days before today, 120 dates them 275 days back;
    // only the Date changes, and the prices stay.
    const int days = supplierId() < 120 ? 350 : 275;
    const QDate dated = m_ctx.clock.today().addDays(-days);
    Store &s = m_ctx.store;
    const auto rows = s.select(QStringLiteral("Source"), {{kCode, kEq, m_storedCode}}, {{kPartNo}});
    store::Transaction tx(s);
    // With no rows the loop does not run, so no division by zero occurs, and `count` gets 0.
    const int total = int(rows.size());
    for (int i = 0; i < total; ++i) {
        // The fraction goes from 0 towards 1 and the label counts down the rows left; the final
        // call below reports 1.0 and "0".
        progress(double(i) / total, QString::number(total - i));
        s.update(QStringLiteral("Source"), Row{{QStringLiteral("Date"), dated}},
                 {{kCode, kEq, m_storedCode}, {kPartNo, kEq, rows[size_t(i)].value(kPartNo)}});
    }
    tx.commit();
    progress(1.0, QStringLiteral("0"));
    if (count)
        *count = total;
    return Outcome::done();
}

int SupplierRecord::setNextSupplier(bool onlyWhereNone, const platform::Progress &progress)
{
    Store &s = m_ctx.store;
    // Picks the stock records whose Stock # is a part number in this supplier's price rows,
    // ordered by Stock # and then Part ID.
    const QString sql =
        QStringLiteral("SELECT * FROM %1 WHERE %2 IN (SELECT %3 FROM %4 WHERE %5 = ?) ORDER BY %2, %6")
            .arg(s.t(QStringLiteral("Stock")), s.f(QStringLiteral("Stock"), kStockNo),
                 s.f(QStringLiteral("Source"), kPartNo), s.t(QStringLiteral("Source")),
                 s.f(QStringLiteral("Source"), kCode), s.f(QStringLiteral("Stock"), kPartId));
    std::vector<Row> rows;
    for (Row &r : s.rows(sql, {m_storedCode}, QStringLiteral("Stock"))) {
        const QString current = r.text(kCode).trimmed();
        // With onlyWhereNone, a record whose supplier is blank after trimming, or "NONE", is
        // taken; every other record keeps its supplier.
        if (!onlyWhereNone || current.isEmpty() || current == stock::kSupplierNone)
            rows.push_back(std::move(r));
    }
    store::RecordLocks locks(m_ctx.sessions);
    // All chosen records are locked before the transaction; -1 tells the callers that nothing was
    // changed.
    if (!lockStockRecords(locks, s, m_ctx.prompter, rows))
        return -1;
    int changed = 0;
    store::Transaction tx(s);
    const int total = int(rows.size());
    for (int i = 0; i < total; ++i) {
        const Row &r = rows[size_t(i)];
        progress(double(i) / total, QString::number(total - i));
        // Each update targets one record by its Part ID, so `changed` always ends equal to
        // rows.size().
        s.update(QStringLiteral("Stock"), Row{{kCode, m_storedCode}}, {{kPartId, kEq, r.value(kPartId)}});
        ++changed;
    }
    tx.commit();
    progress(1.0, QStringLiteral("0"));
    return changed;
}

Outcome SupplierRecord::setAsDefault(int *count, const platform::Progress &progress)
{
    // A new or uncoded supplier has no stored code to write into stock records.
    if (m_new || m_storedCode.isEmpty())
        return Outcome::cancelled();
    const int n = setNextSupplier(false, progress);
    if (n < 0)
        return Outcome::refused(QString());
    if (count)
        *count = n;
    return Outcome::done();
}

Outcome SupplierRecord::setWhereNone(int *count, const platform::Progress &progress)
{
    if (m_new || m_storedCode.isEmpty())
        return Outcome::cancelled();
    const int n = setNextSupplier(true, progress);
    if (n < 0)
        return Outcome::refused(QString());
    if (count)
        *count = n;
    return Outcome::done();
}

// ---- price amendment ------------------------------------------------------------------------

PriceAmendment::PriceAmendment(PurchasingContext &context, QString supplier)
    : m_ctx(context), m_supplier(std::move(supplier))
{
    // The grid is filled at once, so rows() is valid right after construction.
    reload();
}

QString PriceAmendment::caption() const
{
    const auto sup = m_ctx.store.findKey(kSupplier, {m_supplier});
    // Falls back to the supplier code when no supplier row has that key.
    return QStringLiteral("Amend prices for ") + (sup ? sup->text(kName) : m_supplier);
}

void PriceAmendment::reload()
{
    m_rows.clear();
    // Rows come in Part # order, which nearest() relies on.
    for (const Row &r : m_ctx.store.select(QStringLiteral("Source"), {{kCode, kEq, m_supplier}}, {{kPartNo}})) {
        PriceRow p;
        p.partNo = r.text(kPartNo);
        p.price = stock::OptionalMoney(r, QStringLiteral("Price"));
        p.discount = r.text(QStringLiteral("Discount #"));
        p.date = r.value(QStringLiteral("Date")).toDate();
        p.type = r.text(QStringLiteral("Type"));
        m_rows.push_back(p);
    }
}

int PriceAmendment::nearest(const QString &typed) const
{
    if (m_rows.empty())
        return -1;
    // Unlike NearestSupplier this compare is case-sensitive; the numbers entered here are
    // upper-cased by enter().
    for (int i = 0; i < int(m_rows.size()); ++i)
        if (m_rows[size_t(i)].partNo.compare(typed) >= 0)
            return i;
    return int(m_rows.size()) - 1;
}

Outcome PriceAmendment::enter(const QString &typedText, int highlighted)
{
    QString typed = typedText.toUpper();
    // Example: ` ab"12" ` becomes "AB12"; input that is only quotes and spaces cancels.
    typed.remove(QLatin1Char('"')).remove(QLatin1Char(' '));
    if (typed.isEmpty())
        return Outcome::cancelled();
    Store &s = m_ctx.store;
    const QDate today = m_ctx.clock.today();
    const bool onRow = highlighted >= 0 && highlighted < int(m_rows.size()) && m_rows[size_t(highlighted)].partNo == typed;
    // Whether it was highlighted or only typed, a number this supplier already has a price row for
    // opens that row for editing.
    if (onRow || s.findKey(QStringLiteral("Source"), {m_supplier, typed})) {
        // An existing price row is edited, also when it was typed rather than highlighted.
        const int i = onRow ? highlighted : nearest(typed);
        m_pending = m_rows[size_t(i)];
        // The edit is stamped with today's date and type "m" up front; post() writes the same.
        m_pending.date = today;
        m_pending.type = QStringLiteral("m");
        m_pendingIsNew = false;
        m_editing = true;
        return Outcome::done();
    }
    QString partId;
    // A number any supplier already lists reuses that part's ID; only an unknown number takes a
    // new one from the counter.
    if (const auto p = s.first(QStringLiteral("Partnos"), {{kPartNo, kEq, typed}}, {{kCode}}))
        partId = p->text(kPartId);
    if (partId.isEmpty()) {
        const auto id = stock::NewPartId(s, m_ctx.prompter, m_ctx.waiter);
        if (!id)
            return Outcome::cancelled();
        partId = *id;
    }
    if (!s.findKey(QStringLiteral("Partnos"), {m_supplier, typed}))
        s.insert(QStringLiteral("Partnos"), Row{{kCode, m_supplier}, {kPartNo, typed}, {kPartId, partId}});
    m_pending = PriceRow{typed, std::nullopt, QString(), today, QStringLiteral("m")};
    m_pendingIsNew = true;
    m_editing = true;
    return Outcome::done();
}

Outcome PriceAmendment::post(Money price, const QString &discount)
{
    if (!m_editing)
        return Outcome::cancelled();
    // A price that rounds to zero abandons the edit, and nothing is written.
    const Money rounded = price.rounded(2);
    if (rounded.isZero()) {
        cancelEdit();
        return Outcome::cancelled();
    }
    Store &s = m_ctx.store;
    const QDate today = m_ctx.clock.today();
    Row values{{QStringLiteral("Price"), QVariant::fromValue(rounded)},
               {QStringLiteral("Date"), today},
               {QStringLiteral("Type"), QStringLiteral("m")}};
    // A null discount, the default, leaves the stored discount as it is; a given one is
    // upper-cased and cut to three characters.
    if (!discount.isNull())
        values.set(QStringLiteral("Discount #"), discount.toUpper().left(3));
    // The stock record of the number takes the new list price: not while it is open elsewhere.
    store::RecordLocks locks(m_ctx.sessions);
    // Stock records are matched on Stock # equal to the part number; one held elsewhere refuses
    // the post before the transaction starts.
    if (!lockStockRecords(locks, s, m_ctx.prompter,
                          s.select(QStringLiteral("Stock"), {{kStockNo, kEq, m_pending.partNo}})))
        return Outcome::refused(QString());
    store::Transaction tx(s);
    if (m_pendingIsNew) {
        values.set(kCode, m_supplier);
        values.set(kPartNo, m_pending.partNo);
        s.insert(QStringLiteral("Source"), values);
    } else {
        s.update(QStringLiteral("Source"), values, {{kCode, kEq, m_supplier}, {kPartNo, kEq, m_pending.partNo}});
    }
    // The stock record keeps the main agent's list price of its number.
    if (s.count(QStringLiteral("Stock"), {{kStockNo, kEq, m_pending.partNo}}) > 0) {
        // ListPrice always comes from the main agent's price row, whichever supplier was amended;
        // when the main agent has no row for the number, ListPrice is left alone.
        if (const auto main = s.findKey(QStringLiteral("Source"), {stock::kSupplierMain, m_pending.partNo}))
            s.update(QStringLiteral("Stock"), Row{{QStringLiteral("ListPrice"), main->value(QStringLiteral("Price"))}},
                     {{kStockNo, kEq, m_pending.partNo}});
    }
    tx.commit();
    m_editing = false;
    m_pendingIsNew = false;
    // Re-read so a new row appears in its place in part-number order.
    reload();
    return Outcome::done();
}

void PriceAmendment::cancelEdit()
{
    m_editing = false;
    m_pendingIsNew = false;
}

Outcome PriceAmendment::remove(int row)
{
    if (row < 0 || row >= int(m_rows.size()))
        return Outcome::cancelled();
    Store &s = m_ctx.store;
    const QString number = m_rows[size_t(row)].partNo;
    // The Partnos row decides the path: with it, the user confirms and the stock records are
    // locked; without it, only the price row goes, with no question asked.
    if (s.findKey(QStringLiteral("Partnos"), {m_supplier, number})) {
        if (!m_ctx.prompter.confirm(QStringLiteral("Deleting ") + number + QStringLiteral(" from this supplier\r\n")
                                    + QStringLiteral("Are you sure ?")))
            return Outcome::cancelled();
        store::RecordLocks locks(m_ctx.sessions);
        if (!lockStockRecords(locks, s, m_ctx.prompter,
                              s.select(QStringLiteral("Stock"), {{kCode, kEq, m_supplier}, {kStockNo, kEq, number}})))
            return Outcome::refused(QString());
        store::Transaction tx(s);
        s.remove(QStringLiteral("Partnos"), {{kCode, kEq, m_supplier}, {kPartNo, kEq, number}});
        s.remove(QStringLiteral("Source"), {{kCode, kEq, m_supplier}, {kPartNo, kEq, number}});
        // Only stock records of this number whose next supplier is this one are moved to "NONE".
        s.update(QStringLiteral("Stock"), Row{{kCode, stock::kSupplierNone}},
                 {{kCode, kEq, m_supplier}, {kStockNo, kEq, number}});
        tx.commit();
    } else {
        s.remove(QStringLiteral("Source"), {{kCode, kEq, m_supplier}, {kPartNo, kEq, number}});
    }
    reload();
    return Outcome::done();
}

} // namespace lumora::purchasing
