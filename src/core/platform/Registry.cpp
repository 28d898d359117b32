// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Registry.h"

#include <QSettings>
#include <QStandardPaths>

namespace lumora::platform {

namespace {

/// "ThisComputer\Sub" + "Name" → "ThisComputer/Sub/Name", the form QSettings uses.
QString settingsPath(const QString &key, const QString &name)
{
    // Backslashes become slashes and empty segments are dropped: key "ThisComputer\Sub" with name
    // "Filter" gives "ThisComputer/Sub/Filter", and "\A\\B" gives "A/B/Filter"; an empty key gives
    // the name alone.
    QString k = key;
    k.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = k.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? name : parts.join(QLatin1Char('/')) + QLatin1Char('/') + name;
}

bool sameName(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

/// Every stored spelling of a path, the exact spelling first when it is among them.
QStringList storedSpellings(QSettings &settings, const QString &path)
{
    QStringList found;
    // allKeys lists every key in the file, so each lookup scans the whole hive.
    const QStringList keys = settings.allKeys();
    for (const QString &stored : keys) {
        if (!sameName(stored, path))
            continue;
        // The exact spelling goes first so a reader prefers it over a case variant.
        if (stored == path)
            found.prepend(stored);
        else
            found.append(stored);
    }
    return found;
}

} // namespace

// ---- Registry ---------------------------------------------------------------------------------

QString Registry::text(const QString &key, const QString &name, const QString &defaultValue,
                       Hive hive) const
{
    const QVariant v = value(key, name, QVariant(), hive);
    // An invalid variant means the value is missing in both hives, so the default applies.
    return v.isValid() ? v.toString() : defaultValue;
}

bool Registry::flag(const QString &key, const QString &name, bool defaultValue, Hive hive) const
{
    const QVariant v = value(key, name, QVariant(), hive);
    if (!v.isValid())
        return defaultValue;
    // A stored bool is used as is; anything else is read as text, so " TRUE " gives true, while
    // "yes" or "2" give the default.
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString t = v.toString().trimmed();
    if (sameName(t, QStringLiteral("true")) || t == QLatin1String("1"))
        return true;
    if (sameName(t, QStringLiteral("false")) || t == QLatin1String("0"))
        return false;
    return defaultValue;
}

int Registry::number(const QString &key, const QString &name, int defaultValue, bool *ok,
                     Hive hive) const
{
    const QVariant v = value(key, name, QVariant(), hive);
    bool converted = false;
    // The text is trimmed before conversion, so " 42 " gives 42, while "4.5" or a missing value
    // leave converted false and return the default.
    const int n = v.isValid() ? v.toString().trimmed().toInt(&converted) : 0;
    if (ok)
        *ok = converted;
    return converted ? n : defaultValue;
}

// ---- QSettingsRegistry ------------------------------------------------------------------------

QSettingsRegistry::QSettingsRegistry(const QString &userFile, const QString &machineFile)
    : m_user(std::make_unique<QSettings>(userFile, QSettings::IniFormat))
    , m_machine(std::make_unique<QSettings>(machineFile, QSettings::IniFormat))
{
}

QSettingsRegistry::~QSettingsRegistry() = default;

QString QSettingsRegistry::defaultUserFile()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/Lumora Software/Lumora4.conf");
}

QString QSettingsRegistry::defaultMachineFile()
{
    return QStringLiteral("/etc/xdg/Lumora Software/Lumora4.conf");
}

QSettings &QSettingsRegistry::settings(Hive hive) const
{
    return hive == Hive::User ? *m_user : *m_machine;
}

QVariant QSettingsRegistry::value(const QString &key, const QString &name,
                                  const QVariant &defaultValue, Hive hive) const
{
    const QString path = settingsPath(key, name);
    QSettings &s = settings(hive);
    // The sync comes before the key scan so the spellings listed match the file on disk.
    s.sync(); // picks up changes made by another program since the last read
    const QStringList spellings = storedSpellings(s, path);
    // The exact spelling when stored, otherwise the first case variant allKeys listed.
    if (!spellings.isEmpty())
        return s.value(spellings.first());
    // A value missing from the user hive is looked up in the machine hive; in the machine hive the
    // recursion stops and the default is returned.
    if (hive == Hive::User)
        return value(key, name, defaultValue, Hive::Machine);
    return defaultValue;
}

bool QSettingsRegistry::setValue(const QString &key, const QString &name, const QVariant &value,
                                 Hive hive)
{
    QSettings &s = settings(hive);
    // QSettings keeps a refused change in memory, so the file is checked before it is touched.
    if (!s.isWritable())
        return false;
    const QString path = settingsPath(key, name);
    // Every spelling, the exact one included, is removed, so after the write only the exact path
    // remains; writing "ShowLogo" drops a stored "Showlogo".
    for (const QString &other : storedSpellings(s, path))
        s.remove(other);
    s.setValue(path, value);
    s.sync();
    // The sync writes the file, and its status reports whether that worked.
    return s.status() == QSettings::NoError;
}

bool QSettingsRegistry::contains(const QString &key, const QString &name, Hive hive) const
{
    QSettings &s = settings(hive);
    s.sync();
    return !storedSpellings(s, settingsPath(key, name)).isEmpty();
}

bool QSettingsRegistry::remove(const QString &key, const QString &name, Hive hive)
{
    QSettings &s = settings(hive);
    const QStringList spellings = storedSpellings(s, settingsPath(key, name));
    // A value that is not there counts as removed, even in a hive that cannot be written.
    if (spellings.isEmpty())
        return true;
    if (!s.isWritable())
        return false;
    for (const QString &stored : spellings)
        s.remove(stored);
    s.sync();
    return s.status() == QSettings::NoError;
}

// ---- MemoryRegistry ---------------------------------------------------------------------------

namespace {
QString folded(const QString &key, const QString &name)
{
    // Case folding makes "ShowLogo" and "Showlogo" the same hash key, so this registry keeps a
    // single spelling per value.
    return settingsPath(key, name).toCaseFolded();
}
} // namespace

QVariant MemoryRegistry::value(const QString &key, const QString &name,
                               const QVariant &defaultValue, Hive hive) const
{
    const auto it = hold(hive).values.constFind(folded(key, name));
    if (it != hold(hive).values.constEnd())
        return it.value();
    // Same fallback to the machine hive as the file-backed registry.
    if (hive == Hive::User)
        return value(key, name, defaultValue, Hive::Machine);
    return defaultValue;
}

bool MemoryRegistry::setValue(const QString &key, const QString &name, const QVariant &value,
                              Hive hive)
{
    // A read-only hive refuses the write and keeps its old value.
    if (hold(hive).readOnly)
        return false;
    hold(hive).values.insert(folded(key, name), value);
    return true;
}

bool MemoryRegistry::contains(const QString &key, const QString &name, Hive hive) const
{
    return hold(hive).values.contains(folded(key, name));
}

bool MemoryRegistry::remove(const QString &key, const QString &name, Hive hive)
{
    // As in the file-backed registry, a missing value counts as success before read-only is
    // checked.
    if (!contains(key, name, hive))
        return true;
    if (hold(hive).readOnly)
        return false;
    hold(hive).values.remove(folded(key, name));
    return true;
}

void MemoryRegistry::setReadOnly(Hive hive, bool readOnly)
{
    hold(hive).readOnly = readOnly;
}

} // namespace lumora::platform
