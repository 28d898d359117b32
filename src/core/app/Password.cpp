// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Password.h"

#include "platform/Prompter.h"
#include "store/Store.h"

#include <sodium.h>

#include <mutex>
#include <stdexcept>

namespace lumora {

namespace {

void ensureSodium()
{
    static std::once_flag once;
    // If sodium_init throws, std::call_once does not mark the flag done, so a later call tries the
    // initialisation again.
    std::call_once(once, [] {
        if (::sodium_init() < 0)
            throw std::runtime_error("libsodium cannot be initialised");
    });
}

const QString kSystem = QStringLiteral("System");
const QString kPassword = QStringLiteral("Password");

} // namespace

QString HashPassword(const QString &password)
{
    ensureSodium();
    const QByteArray utf8 = password.toUtf8();
    // crypto_pwhash_STRBYTES includes room for the terminating NUL that the call writes.
    char out[crypto_pwhash_STRBYTES];
    if (::crypto_pwhash_str(out, utf8.constData(), quint64(utf8.size()), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                            crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0)
        throw std::runtime_error("Out of memory while hashing the password");
    // The hash string is plain ASCII, so VerifyPassword's toLatin1 gives back the same bytes.
    return QString::fromLatin1(out);
}

bool VerifyPassword(const QString &hash, const QString &entry)
{
    ensureSodium();
    // An empty hash never verifies any entry.
    if (hash.isEmpty())
        return false;
    const QByteArray h = hash.toLatin1();
    const QByteArray utf8 = entry.toUtf8();
    return ::crypto_pwhash_str_verify(h.constData(), utf8.constData(), quint64(utf8.size())) == 0;
}

AccessPassword::AccessPassword(store::Store &store, platform::Prompter &prompter, PasswordEntry entry)
    : m_store(store), m_prompter(prompter), m_entry(std::move(entry))
{
}

QString AccessPassword::stored()
{
    const auto row = m_store.first(kSystem);
    // If there is no System row, this reads as no password.
    return row ? row->text(kPassword).trimmed() : QString();
}

bool AccessPassword::isSet() { return !stored().isEmpty(); }

QString AccessPassword::menuCaption() { return isSet() ? password::kMenuReset : password::kMenuSet; }

QString AccessPassword::limitEntry(const QString &entry)
{
    // A 15-character entry shows kMaxLength and keeps its first 12 characters.
    if (entry.size() <= kPasswordMaxLength)
        return entry;
    m_prompter.inform(password::kMaxLength);
    return entry.left(kPasswordMaxLength);
}

std::optional<QString> AccessPassword::askEntry(const QString &caption)
{
    // A supplied entry function's answer is returned as it is; only the prompter's answer goes
    // through limitEntry.
    if (m_entry)
        return m_entry(caption);
    const auto typed = m_prompter.askPassword(password::kLabel);
    if (!typed)
        return std::nullopt;
    return limitEntry(*typed);
}

void AccessPassword::store(const QString &password)
{
    store::Transaction tx(m_store);
    // An empty password is stored as null rather than hashed, so isSet() becomes false.
    const QVariant value = password.isEmpty() ? QVariant() : QVariant(HashPassword(password));
    // Zero rows updated means there is no System record; throwing here skips the commit.
    if (m_store.update(kSystem, {{kPassword, value}}, {}) == 0)
        throw store::StoreError(QStringLiteral("The System record is missing"));
    tx.commit();
}

PasswordResult AccessPassword::runWindow(const QString &caption, bool useStored)
{
    const QString hash = useStored ? stored() : QString();
    if (!hash.isEmpty()) {
        const auto entry = askEntry(caption);
        if (!entry)
            return PasswordResult::Abort;
        if (VerifyPassword(hash, *entry))
            return PasswordResult::Ok;
        // One wrong entry ends the window; there is no second try.
        m_prompter.error(password::kWrong);
        return PasswordResult::Abort;
    }
    // Reached when no password is stored or useStored is false. Whatever is entered, even a blank
    // entry, becomes the new password.
    m_prompter.inform(password::kChoose);
    const auto entry = askEntry(caption);
    if (!entry)
        return PasswordResult::Abort;
    store(*entry);
    m_prompter.inform(entry->isEmpty() ? password::kBlank : password::kSet);
    return PasswordResult::Ok;
}

bool AccessPassword::ask(bool viewingStation)
{
    // A viewing station is refused before any window opens.
    if (viewingStation)
        return false;
    return runWindow(password::kCaption) == PasswordResult::Ok;
}

bool AccessPassword::change()
{
    if (runWindow(password::kCaption) != PasswordResult::Ok)
        return false;
    // The second window ignores the stored password, so its entry replaces it.
    return runWindow(password::kResetCaption, false) == PasswordResult::Ok;
}

} // namespace lumora
