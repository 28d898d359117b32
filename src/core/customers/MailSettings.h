// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Mailer.h"

namespace lumora::platform {
class CardVault;
class Registry;
}

namespace lumora::customers {

using platform::CardVault;

/// The outgoing mail server of this workstation, kept in the registry under "Mail": "Host",
/// "Port", "Account", "Sender" and "SenderName" as they are, the password only sealed with the
/// workstation's card-vault key ("Password"), so it is never stored in the clear.
namespace mailsettings {
inline const QString kKey = QStringLiteral("Mail");
}

/// The server as this workstation has it; the password opened with the vault (empty when there
/// is no vault or it cannot be opened).
platform::MailServer ReadMailServer(const platform::Registry &registry, CardVault *vault);
/// Writes the server; the password is sealed. False when the password cannot be sealed (no
/// key) or the registry cannot be written; nothing of the password is then stored.
bool WriteMailServer(platform::Registry &registry, CardVault &vault, const platform::MailServer &server);

} // namespace lumora::customers
