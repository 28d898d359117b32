// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Registry.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace lumora::platform {

/// Keeps card numbers secret: a number is stored only sealed (secret box, a fresh nonce per
/// seal) with a key kept in the machine registry hive, and shown masked to its last four digits.
/// The card security code is never stored at all.
class CardVault {
public:
    /// Registry key and value name of the sealing key.
    static QString registryKey() { return QStringLiteral("Security"); }
    static QString registryValue() { return QStringLiteral("CardKey"); }

    explicit CardVault(Registry &registry);

    /// Finds the key, or makes one when there is none: in the machine hive, or, when that
    /// cannot be written, in the user hive. False when no key can be had at all.
    bool ensureKey();
    /// The hive the key was found or made in (valid after ensureKey() returned true).
    Hive keyHive() const { return m_hive; }
    /// True when the key had to go to the user hive because the machine hive is read-only.
    bool fellBackToUserHive() const { return m_fellBack; }

    /// The sealed text of a card number ("" for an empty number). Throws std::runtime_error
    /// when there is no key.
    QString seal(const QString &cardNumber);
    /// The card number inside a sealed text; nullopt when it was not sealed with this key.
    std::optional<QString> open(const QString &sealed);

    /// Whether a stored value is a sealed card number.
    static bool isSealed(const QString &stored);
    /// Every digit but the last four replaced by "*"; spaces kept.
    static QString mask(const QString &cardNumber);

private:
    Registry &m_registry;
    QByteArray m_key;
    Hive m_hive = Hive::Machine;
    bool m_fellBack = false;
};

} // namespace lumora::platform
