// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChar>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace lumora::platform {
class Prompter;
class Registry;
}
namespace lumora::store {
class Store;
}

namespace lumora {

/// The message of an entry whose window or service this program was started without (a
/// workstation or a test that wires only part of the system); every entry of the full program is
/// connected.
QString NotYetAvailableMessage();
/// NotYetAvailable: shows NotYetAvailableMessage().
void NotYetAvailable(platform::Prompter &prompter);

// ---- switchable settings of this workstation ----------------------------------------------

/// A menu switch over a workstation setting.
struct SwitchSetting {
    QString menuText;     ///< the menu entry as first shown
    QString key;
    QString name;
    bool defaultValue = false;
    bool needsPassword = false;   ///< asks AskSystemPassword before switching
    QString onCaption;            ///< caption at start-up when on (empty: menuText)
    QString offCaption;
    QString toggledOnCaption;     ///< caption after a switch, when it differs from the start-up one
    QString toggledOffCaption;
    bool textValue = false;       ///< stored as "true"/"false" text (Backup "Automated")
};

/// The switches of the Settings menu in order, by their menu text.
const std::vector<SwitchSetting> &SwitchSettings();
const SwitchSetting *FindSwitch(const QString &menuText);
/// The state of a switch as the registry holds it.
bool SwitchState(const platform::Registry &registry, const SwitchSetting &s);
/// Caption of the menu entry for a state, at start-up or after a switch.
QString SwitchCaption(const SwitchSetting &s, bool on, bool afterToggle = false);
/// Flips the switch: asks the password first where needed (a refusal changes nothing).
/// Returns the new state, or nullopt when the password was refused.
std::optional<bool> ToggleSwitch(platform::Registry &registry, const SwitchSetting &s,
                                 const std::function<bool()> &askPassword);

/// "Activated" of the activity-log menu: switches System "Log File".
void SetLogActivated(store::Store &store, bool on);
/// Whether System "Log File" is on.
bool LogActivated(store::Store &store);

// ---- first invoice number -----------------------------------------------------------------

inline const QString kFirstInvoiceCaption = QStringLiteral("Please enter your first invoice number");
inline const QString kFirstInvoiceMenu = QStringLiteral("Create the first invoice number to be used");

/// Whether "Create the first invoice number to be used" is offered: only while the sales
/// history is empty.
bool FirstInvoiceNumberAllowed(store::Store &store);
/// Stores the first invoice number in Sequence "InvoiceNo". Refused (false, with `why`) when the
/// text is not a positive whole number or invoices were issued already, since numbers below the
/// last one issued would be handed out twice.
bool SetFirstInvoiceNumber(store::Store &store, const QString &text, QString *why = nullptr);

// ---- locations ----------------------------------------------------------------------------

/// The name of a location code; empty when there is none.
QString LocationName(store::Store &store, const QString &code);

/// One row of the location panel.
struct LocationRow {
    QString code;
    QString name;
};

/// The location panel of the main window: a list of the locations (without "Z"), whose current
/// row can be renamed, added or deleted; closing it gives this workstation's location.
class LocationPanel {
public:
    LocationPanel(store::Store &store, platform::Prompter &prompter, std::function<bool()> askPassword);

    inline static const QString kInvalidCharacter = QStringLiteral("Invlaid character !");
    inline static const QString kNewCode = QStringLiteral("~");

    /// Opening: reads the locations and selects the row of this workstation's code.
    void open(const QString &currentCode);
    const QList<LocationRow> &rows() const { return m_rows; }
    int current() const { return m_current; }
    /// Moves to another row (the row left is posted first; false when that fails).
    bool setCurrent(int row);
    /// A reserved row ("A", "E", "Z") cannot be edited or deleted.
    bool isReadOnly() const;
    /// "Add new" on a reserved row, "Delete" on any other.
    QString buttonCaption() const;

    /// A key typed into the name: upper-cased; anything but letters, space and backspace shows
    /// "Invlaid character !" and gives nullopt.
    std::optional<QChar> filterKey(QChar typed);
    /// The current row's name as it is typed (upper case).
    void setName(const QString &name);
    /// "Add new": a row with code "~", made current, for the name to be typed.
    void addNew();
    /// "Delete": asks the password and deletes the current row; false when refused.
    bool deleteCurrent();
    /// "Close": posts the current row (a name gives its code by its first letter; a name that is
    /// only spaces deletes the row). Returns the code this workstation takes, or nullopt when the
    /// post failed (the message was shown; the panel stays open).
    std::optional<QString> close();

private:
    bool post();
    void reload(const QString &select);

    store::Store &m_store;
    platform::Prompter &m_prompter;
    std::function<bool()> m_askPassword;
    QList<LocationRow> m_rows;
    int m_current = -1;
    QString m_originalCode; ///< code of the current row as stored ("~" for a new one)
    bool m_dirty = false;
};

} // namespace lumora
