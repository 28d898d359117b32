// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SystemSettings.h"

#include "app/Helpers.h"
#include "app/Settings.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "store/Store.h"

namespace lumora {

using S = QString;

QString NotYetAvailableMessage()
{
    return S("This function is not available on this workstation");
}

void NotYetAvailable(platform::Prompter &prompter)
{
    prompter.inform(NotYetAvailableMessage());
}

// ---- switches -----------------------------------------------------------------------------

namespace {
// Empty captions are allowed: SwitchCaption then falls back to the on/off captions or to the menu
// text. textValue selects a "true"/"false" text value instead of a flag.
SwitchSetting makeSwitch(const QString &menu, const QString &key, const QString &name, bool defaultValue,
                         bool needsPassword, const QString &on = {}, const QString &off = {},
                         const QString &toggledOn = {}, const QString &toggledOff = {}, bool textValue = false)
{
    SwitchSetting s;
    s.menuText = menu;
    s.key = key;
    s.name = name;
    s.defaultValue = defaultValue;
    s.needsPassword = needsPassword;
    s.onCaption = on;
    s.offCaption = off;
    s.toggledOnCaption = toggledOn;
    s.toggledOffCaption = toggledOff;
    s.textValue = textValue;
    return s;
}
} // namespace

// Every switch after the first is stored under the this-computer key; Automatic Backup alone uses
// the backup key and keeps its state as text. The list is built once on the first call, so the
// pointers FindSwitch returns stay valid for the rest of the run.
const std::vector<SwitchSetting> &SwitchSettings()
{
    const QString tc = setting::kThisComputer;
    static const std::vector<SwitchSetting> switches = {
        makeSwitch(S("Automatic Backup"), setting::kBackup, S("Automated"), true, false, S("Automatic Backup is ON"),
                   S("Automatic Backup is OFF !"), {}, {}, true),
        makeSwitch(S("MANUAL stock adjust"), tc, S("Manual Stock Adjust"), true, true,
                   S("Manual Stock Adjustment is ON"), S("Manual Stock Adjustment is OFF"),
                   S("Manual Stock Edit is ALLOWED"), S("Manual Stock Edit is NOT allowed")),
        makeSwitch(S("Order Tracking"), tc, S("Order Tracking"), true, true, S("Order Tracking is ON"),
                   S("Order Tracking is OFF")),
        makeSwitch(S("Profit Control"), tc, S("Profit Control"), false, true, S("Profit Control is ON"),
                   S("Profit Control is OFF")),
        makeSwitch(S("Price the Picklist/Jobcard"), tc, S("Price Pick List"), false, true),
        makeSwitch(S("Batch total in History"), tc, S("Batch Visible"), true, true, S("Batch Total in History is ON"),
                   S("Batch Total in History is OFF")),
        makeSwitch(S("Colourize grids"), tc, S("Colourize"), false, false),
        makeSwitch(S("Display Logo"), tc, S("ShowLogo"), true, false),
        makeSwitch(S("Sticky open invoice listing"), tc, S("StickyInvoice"), false, false),
    };
    return switches;
}

// Linear search by exact menu text; the first match wins, and nullptr means no switch has that
// text.
const SwitchSetting *FindSwitch(const QString &menuText)
{
    for (const SwitchSetting &s : SwitchSettings())
        if (s.menuText == menuText)
            return &s;
    return nullptr;
}

bool SwitchState(const platform::Registry &registry, const SwitchSetting &s)
{
    // The default is written out as "true" or "false", and only an exact, case-sensitive "true"
    // reads as on, so a stored "TRUE" or "1" counts as off.
    if (s.textValue)
        return registry.text(s.key, s.name, s.defaultValue ? S("true") : S("false")) == QLatin1String("true");
    return registry.flag(s.key, s.name, s.defaultValue);
}

// Precedence: the toggled captions (only when a toggled-on caption exists and afterToggle is set),
// then the on/off captions, then the menu text. Example: Manual Stock Adjust just switched on
// gives "Manual Stock Edit is ALLOWED".
QString SwitchCaption(const SwitchSetting &s, bool on, bool afterToggle)
{
    if (afterToggle && !s.toggledOnCaption.isEmpty())
        return on ? s.toggledOnCaption : s.toggledOffCaption;
    if (!s.onCaption.isEmpty())
        return on ? s.onCaption : s.offCaption;
    return s.menuText;
}

std::optional<bool> ToggleSwitch(platform::Registry &registry, const SwitchSetting &s,
                                 const std::function<bool()> &askPassword)
{
    // A switch that needs a password is refused when the callback is empty or returns false;
    // nullopt means the registry was not touched.
    if (s.needsPassword && !(askPassword && askPassword()))
        return std::nullopt;
    // The new state is the inverse of what SwitchState reads, defaults included, and is written
    // back in the same form (text or flag) it is read in.
    const bool on = !SwitchState(registry, s);
    if (s.textValue)
        registry.setValue(s.key, s.name, on ? S("true") : S("false"));
    else
        registry.setValue(s.key, s.name, on);
    return on;
}

void SetLogActivated(store::Store &store, bool on)
{
    store::Transaction tx(store);
    // The update is given an empty condition list and runs inside its own committed transaction.
    store.update(S("System"), {{S("Log File"), on}}, {});
    tx.commit();
}

bool LogActivated(store::Store &store)
{
    // Only the first System row is read; no row at all reads as off.
    const auto system = store.first(S("System"));
    return system && system->logical(S("Log File"));
}

// ---- first invoice number -----------------------------------------------------------------

bool FirstInvoiceNumberAllowed(store::Store &store)
{
    // The first invoice number can be set only while Histhead has no rows.
    return store.count(S("Histhead")) == 0;
}

bool SetFirstInvoiceNumber(store::Store &store, const QString &text, QString *why)
{
    bool ok = false;
    const QString digits = text.trimmed();
    const qlonglong n = digits.toLongLong(&ok);
    // toLongLong alone would accept a sign, so every character must also be a digit. Example: "
    // 0042 " trims to "0042" and gives 42, while "+5" or "-3" are refused.
    bool onlyDigits = !digits.isEmpty();
    for (QChar c : digits)
        onlyDigits = onlyDigits && c.isDigit();
    // The upper bound keeps int(n) below exact for a 32-bit int.
    if (!ok || !onlyDigits || n < 1 || n > 2147483647LL) {
        if (why)
            *why = S("The first invoice number must be a whole number of 1 or more");
        return false;
    }
    store::Transaction tx(store);
    // The Histhead check is repeated after the transaction starts, so the check and the write
    // belong to the same transaction; a refused call returns without committing.
    if (!FirstInvoiceNumberAllowed(store)) {
        if (why)
            *why = S("Invoices have been issued already; the invoice numbers go on from the last one");
        return false;
    }
    // Existing Sequence rows are updated. When the update touches none, a single row is inserted.
    if (store.update(S("Sequence"), {{S("InvoiceNo"), int(n)}}, {}) == 0)
        store.insert(S("Sequence"), {{S("InvoiceNo"), int(n)}});
    tx.commit();
    return true;
}

// ---- locations ----------------------------------------------------------------------------

QString LocationName(store::Store &store, const QString &code)
{
    // Returns an empty name when no location has this code.
    const auto row = store.findKey(S("Location"), {code});
    return row ? row->text(S("Location")) : QString();
}

namespace {
bool isReserved(const QString &code)
{
    // Codes A, E and Z are reserved: a row holding one of them is read-only in the panel, and
    // reload leaves Z out entirely.
    return code == QLatin1String("A") || code == QLatin1String("E") || code == QLatin1String("Z");
}
} // namespace

LocationPanel::LocationPanel(store::Store &store, platform::Prompter &prompter, std::function<bool()> askPassword)
    : m_store(store), m_prompter(prompter), m_askPassword(std::move(askPassword))
{
}

// Rows are read ordered by Code, without Z. The selection is the last row whose code equals
// select, otherwise the first row, or -1 when there are none. m_originalCode keeps the stored key
// that post later updates or deletes by.
void LocationPanel::reload(const QString &select)
{
    m_rows.clear();
    const auto rows = m_store.select(S("Location"), {{S("Code"), S("<>"), S("Z")}}, {{S("Code")}});
    for (const store::Row &r : rows)
        m_rows.append({r.text(S("Code")), r.text(S("Location"))});
    m_current = m_rows.isEmpty() ? -1 : 0;
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).code == select)
            m_current = i;
    m_originalCode = m_current >= 0 ? m_rows.at(m_current).code : QString();
    m_dirty = false;
}

void LocationPanel::open(const QString &currentCode)
{
    reload(currentCode);
}

bool LocationPanel::isReadOnly() const
{
    // Judged by the code the row had when it was loaded, not by an edited name.
    return m_current < 0 || isReserved(m_originalCode);
}

QString LocationPanel::buttonCaption() const
{
    return isReadOnly() ? S("Add new") : S("Delete");
}

std::optional<QChar> LocationPanel::filterKey(QChar typed)
{
    // Keys other than letters and space are refused with a message and dropped; accepted keys come
    // back upper-cased.
    if (!KeyAllowed(KeyFilter::LettersAndSpace, typed)) {
        m_prompter.inform(kInvalidCharacter);
        return std::nullopt;
    }
    return typed.toUpper();
}

void LocationPanel::setName(const QString &name)
{
    if (isReadOnly())
        return;
    m_rows[m_current].name = name.toUpper();
    m_dirty = true;
}

bool LocationPanel::post()
{
    // Nothing to write counts as success, so callers can go on.
    if (m_current < 0 || isReserved(m_originalCode))
        return true;
    const LocationRow row = m_rows.at(m_current);
    const bool isNew = m_originalCode == kNewCode;
    if (!m_dirty && !isNew)
        return true;
    try {
        store::Transaction tx(m_store);
        // A blank name deletes an existing row; an unsaved new row is simply dropped, and the
        // reload then selects the first row.
        if (RemoveSpaces(row.name).isEmpty()) {
            if (!isNew)
                m_store.remove(S("Location"), {{S("Code"), S("="), m_originalCode}});
            tx.commit();
            reload({});
            return true;
        }
        // The code is the name's first letter, so a name beginning with a space gets a space.
        const QString code = row.name.left(1);
        // Renaming to a name whose first letter is another existing code is refused. Example:
        // renaming BAY (code B) to CELLAR while C exists raises a key violation, which is shown
        // below and leaves the row selected.
        if (code != m_originalCode && m_store.findKey(S("Location"), {code}))
            throw store::StoreError(S("Key violation: a location with the code \"%1\" exists already").arg(code),
                                    store::StoreError::Kind::KeyViolation);
        if (isNew)
            m_store.insert(S("Location"), {{S("Code"), code}, {S("Location"), row.name}});
        else
            m_store.update(S("Location"), {{S("Code"), code}, {S("Location"), row.name}},
                           {{S("Code"), S("="), m_originalCode}});
        tx.commit();
        reload(code);
        return true;
    } catch (const store::StoreError &e) {
        m_prompter.error(e.message());
        return false;
    }
}

bool LocationPanel::setCurrent(int row)
{
    if (row < 0 || row >= m_rows.size() || row == m_current)
        return true;
    // The target is remembered by code because post may reload and reorder the rows. When no row
    // has that code afterwards, the selection stays where the reload put it.
    const QString target = m_rows.at(row).code;
    if (!post())
        return false;
    for (int i = 0; i < m_rows.size(); ++i)
        if (m_rows.at(i).code == target)
            m_current = i;
    m_originalCode = m_current >= 0 ? m_rows.at(m_current).code : QString();
    m_dirty = false;
    return true;
}

void LocationPanel::addNew()
{
    if (!post())
        return;
    // The placeholder row carries kNewCode and starts dirty, so the next post inserts it, or drops
    // it when its name is still blank.
    m_rows.append({kNewCode, QString()});
    m_current = int(m_rows.size()) - 1;
    m_originalCode = kNewCode;
    m_dirty = true;
}

bool LocationPanel::deleteCurrent()
{
    if (isReadOnly())
        return false;
    // Deleting always needs the password; an empty callback refuses.
    if (!(m_askPassword && m_askPassword()))
        return false;
    // An unsaved new row exists only in memory, so the reload alone removes it.
    if (m_originalCode != kNewCode) {
        store::Transaction tx(m_store);
        m_store.remove(S("Location"), {{S("Code"), S("="), m_originalCode}});
        tx.commit();
    }
    reload({});
    return true;
}

std::optional<QString> LocationPanel::close()
{
    // nullopt keeps the panel open after a failed post; with no rows the panel answers "A".
    if (!post())
        return std::nullopt;
    if (m_current < 0)
        return S("A");
    return m_rows.at(m_current).code;
}

} // namespace lumora
