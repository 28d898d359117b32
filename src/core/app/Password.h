// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <optional>

namespace lumora::platform {
class Prompter;
}
namespace lumora::store {
class Store;
}

namespace lumora {

/// The access password is at most this many characters long.
inline constexpr int kPasswordMaxLength = 12;

/// A salted Argon2id hash of the password, in libsodium's self-describing text form.
QString HashPassword(const QString &password);
/// Whether the entry is the password the hash was made from.
bool VerifyPassword(const QString &hash, const QString &entry);

namespace password {
inline const QString kCaption = QStringLiteral("Password required !");
inline const QString kResetCaption = QStringLiteral("Reset password");
inline const QString kLabel = QStringLiteral("Enter password (Max length 12 chars)");
inline const QString kChoose = QStringLiteral("Please select a password you can remember and enter it next");
inline const QString kWrong = QStringLiteral("Wrong password !\r\nAccess denied ");
inline const QString kSet = QStringLiteral("You have just set your password\r\nPlease remember it or keep it safely !");
inline const QString kBlank = QStringLiteral("You have set a blank password\r\nyou can revisit at any time.");
inline const QString kMaxLength = QStringLiteral("You have entered the max length allowed");
inline const QString kMenuSet = QStringLiteral("Set password");
inline const QString kMenuReset = QStringLiteral("Reset password");
} // namespace password

/// Asks for the entry of a password window with the given caption; nullopt for Cancel. The
/// desktop shows its own window; otherwise the Prompter asks with the window's label.
using PasswordEntry = std::function<std::optional<QString>(const QString &caption)>;

/// How a password window closed.
enum class PasswordResult { Ok, Abort };

/// The access password kept in System and the windows that check and set it.
class AccessPassword {
public:
    /// `entry` may be empty: the prompter then asks for the password with the window's label.
    AccessPassword(store::Store &store, platform::Prompter &prompter, PasswordEntry entry = {});

    /// Whether a password is stored.
    bool isSet();
    /// Caption of the "Password" menu entry: "Set password" or "Reset password".
    QString menuCaption();

    /// The password window. With a stored password (and `useStored`) the entry must verify,
    /// otherwise "Wrong password !" and Abort. With none, the entry becomes the password.
    PasswordResult runWindow(const QString &caption, bool useStored = true);
    /// AskSystemPassword: true only when the window closes with OK; always false on a
    /// multi-company viewing station.
    bool ask(bool viewingStation = false);
    /// The "Password" menu entry: the window with the stored password, then, after OK, the
    /// "Reset password" window for the new one. True when a password was set.
    bool change();
    /// Stores a new password (empty: none). Used by lumora-admin.
    void store(const QString &password);

    /// A typed entry checked the way the window checks each key: longer than the maximum shows
    /// "You have entered the max length allowed" and keeps the first 12 characters.
    QString limitEntry(const QString &entry);

private:
    QString stored();
    std::optional<QString> askEntry(const QString &caption);

    store::Store &m_store;
    platform::Prompter &m_prompter;
    PasswordEntry m_entry;
};

} // namespace lumora
