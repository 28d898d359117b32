// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>

class QSettings;

namespace lumora::platform {

/// The two stores of workstation settings: the user's own and the machine-wide one.
enum class Hive { User, Machine };

/// Workstation settings under the program's key, addressed the way the system names them: a key
/// path below the program's key ("ThisComputer", "Backup", sub-keys joined by "\" or "/"; empty
/// for the program's key itself) and a value name ("Filter", "Last Invoice").
///
/// Key and value names are matched without regard to case, because the system writes some of
/// them both ways ("ShowLogo" and "Showlogo"). A value missing from the user hive is read from
/// the machine hive, where an administrator may set defaults for every user of the computer;
/// `contains` and the writes look at the named hive only.
class Registry {
public:
    virtual ~Registry() = default;

    /// The stored value, or `defaultValue` when there is none.
    virtual QVariant value(const QString &key, const QString &name,
                           const QVariant &defaultValue = {}, Hive hive = Hive::User) const = 0;
    /// Stores a value; false when the hive cannot be written.
    virtual bool setValue(const QString &key, const QString &name, const QVariant &value,
                          Hive hive = Hive::User) = 0;
    /// Whether the hive itself holds the value (the machine fallback does not count).
    virtual bool contains(const QString &key, const QString &name,
                          Hive hive = Hive::User) const = 0;
    /// Removes the value in every spelling; false when the hive cannot be written.
    virtual bool remove(const QString &key, const QString &name, Hive hive = Hive::User) = 0;

    /// The value as text.
    QString text(const QString &key, const QString &name, const QString &defaultValue = {},
                 Hive hive = Hive::User) const;
    /// The value as a logical: "true"/"false", "1"/"0"; the default when missing or not logical.
    bool flag(const QString &key, const QString &name, bool defaultValue,
              Hive hive = Hive::User) const;
    /// The value as an integer; `ok` is false (and the default returned) when it is missing or
    /// does not hold a whole number.
    int number(const QString &key, const QString &name, int defaultValue, bool *ok = nullptr,
               Hive hive = Hive::User) const;
};

/// Settings kept in INI files through QSettings: the user hive in the user's XDG configuration
/// directory, the machine hive in the system-wide one (normally read-only for users).
class QSettingsRegistry final : public Registry {
public:
    /// `userFile` and `machineFile` are the INI files of the two hives.
    explicit QSettingsRegistry(const QString &userFile = defaultUserFile(),
                               const QString &machineFile = defaultMachineFile());
    ~QSettingsRegistry() override;
    QSettingsRegistry(const QSettingsRegistry &) = delete;
    QSettingsRegistry &operator=(const QSettingsRegistry &) = delete;

    /// "$XDG_CONFIG_HOME/Lumora Software/Lumora4.conf".
    static QString defaultUserFile();
    /// "/etc/xdg/Lumora Software/Lumora4.conf".
    static QString defaultMachineFile();

    QVariant value(const QString &key, const QString &name, const QVariant &defaultValue = {},
                   Hive hive = Hive::User) const override;
    bool setValue(const QString &key, const QString &name, const QVariant &value,
                  Hive hive = Hive::User) override;
    bool contains(const QString &key, const QString &name, Hive hive = Hive::User) const override;
    bool remove(const QString &key, const QString &name, Hive hive = Hive::User) override;

private:
    QSettings &settings(Hive hive) const;

    std::unique_ptr<QSettings> m_user;
    std::unique_ptr<QSettings> m_machine;
};

/// Settings held in memory, for tests.
class MemoryRegistry final : public Registry {
public:
    QVariant value(const QString &key, const QString &name, const QVariant &defaultValue = {},
                   Hive hive = Hive::User) const override;
    bool setValue(const QString &key, const QString &name, const QVariant &value,
                  Hive hive = Hive::User) override;
    bool contains(const QString &key, const QString &name, Hive hive = Hive::User) const override;
    bool remove(const QString &key, const QString &name, Hive hive = Hive::User) override;

    /// Makes a hive refuse writes, as the machine hive does for an ordinary user.
    void setReadOnly(Hive hive, bool readOnly);

private:
    struct Hold {
        QHash<QString, QVariant> values; // by folded "key/name"
        bool readOnly = false;
    };
    const Hold &hold(Hive hive) const { return hive == Hive::User ? m_user : m_machine; }
    Hold &hold(Hive hive) { return hive == Hive::User ? m_user : m_machine; }

    Hold m_user;
    Hold m_machine;
};

} // namespace lumora::platform
