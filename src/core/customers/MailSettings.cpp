// SPDX-License-Identifier: GPL-3.0-or-later
#include "customers/MailSettings.h"

#include "platform/CardVault.h"
#include "platform/Registry.h"

namespace lumora::customers {

using mailsettings::kKey;

// Each value is read from the "Mail" key. Host and sender are trimmed. A port that is not a number
// or lies outside 1–65535 falls back to 25. Example: "587" gives 587, but "0", "70000" or "abc"
// give 25.
platform::MailServer ReadMailServer(const platform::Registry &registry, platform::CardVault *vault)
{
    platform::MailServer s;
    s.host = registry.value(kKey, QStringLiteral("Host")).toString().trimmed();
    bool ok = false;
    const int port = registry.value(kKey, QStringLiteral("Port")).toInt(&ok);
    s.port = ok && port > 0 && port < 65536 ? port : 25;
    s.account = registry.value(kKey, QStringLiteral("Account")).toString();
    s.sender = registry.value(kKey, QStringLiteral("Sender")).toString().trimmed();
    s.senderName = registry.value(kKey, QStringLiteral("SenderName")).toString();
    const QString sealed = registry.value(kKey, QStringLiteral("Password")).toString();
    // The password is opened only when a vault is given, something is stored and the key is
    // available. If opening fails, the password stays empty.
    if (vault && !sealed.isEmpty() && vault->ensureKey())
        s.password = vault->open(sealed).value_or(QString());
    return s;
}

bool WriteMailServer(platform::Registry &registry, platform::CardVault &vault, const platform::MailServer &server)
{
    QString sealed;
    // Sealing comes before any registry write, so a missing key returns false with nothing
    // changed. An empty password stores an empty "Password", which clears any earlier one.
    if (!server.password.isEmpty()) {
        if (!vault.ensureKey())
            return false;
        sealed = vault.seal(server.password);
    }
    bool ok = registry.setValue(kKey, QStringLiteral("Host"), server.host.trimmed());
    // The call comes before "&& ok", so every field is still written after an earlier failure. The
    // result is false if any single write failed.
    ok = registry.setValue(kKey, QStringLiteral("Port"), server.port) && ok;
    ok = registry.setValue(kKey, QStringLiteral("Account"), server.account) && ok;
    ok = registry.setValue(kKey, QStringLiteral("Sender"), server.sender.trimmed()) && ok;
    ok = registry.setValue(kKey, QStringLiteral("SenderName"), server.senderName) && ok;
    ok = registry.setValue(kKey, QStringLiteral("Password"), sealed) && ok;
    return ok;
}

} // namespace lumora::customers
