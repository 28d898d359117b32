// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CardVault.h"

#include <sodium.h>

#include <stdexcept>

namespace lumora::platform {

namespace {
// Values without this prefix are treated as not sealed, and open() refuses them.
const QString kPrefix = QStringLiteral("sb1:");

bool sodiumReady()
{
    // The library is started once per process (a function-local static), and the result is kept; a
    // failed start makes every ensureKey() false.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

QByteArray decodeKey(const QVariant &v)
{
    const QByteArray key = QByteArray::fromBase64(v.toString().toLatin1());
    // A stored value that does not decode to exactly the key length is treated as no key.
    return key.size() == crypto_secretbox_KEYBYTES ? key : QByteArray();
}
} // namespace

CardVault::CardVault(Registry &registry) : m_registry(registry) {}

bool CardVault::ensureKey()
{
    // After the first success the key is kept for the object's lifetime.
    if (!m_key.isEmpty())
        return true;
    if (!sodiumReady())
        return false;
    // The machine hive is tried before the user hive; an unreadable value in the machine hive is
    // skipped rather than overwritten before the user hive is tried.
    for (Hive hive : {Hive::Machine, Hive::User}) {
        if (!m_registry.contains(registryKey(), registryValue(), hive))
            continue;
        const QByteArray key = decodeKey(m_registry.value(registryKey(), registryValue(), {}, hive));
        if (!key.isEmpty()) {
            m_key = key;
            m_hive = hive;
            m_fellBack = hive == Hive::User;
            return true;
        }
    }
    // When neither hive has a usable key, a new random key is made and written to the machine
    // hive, or to the user hive when that write fails.
    QByteArray key(crypto_secretbox_KEYBYTES, '\0');
    crypto_secretbox_keygen(reinterpret_cast<unsigned char *>(key.data()));
    const QString text = QString::fromLatin1(key.toBase64());
    if (m_registry.setValue(registryKey(), registryValue(), text, Hive::Machine)) {
        m_hive = Hive::Machine;
        m_fellBack = false;
    } else if (m_registry.setValue(registryKey(), registryValue(), text, Hive::User)) {
        m_hive = Hive::User;
        m_fellBack = true;
    } else {
        // Nothing could be written: m_key stays empty, so the next call tries again.
        return false;
    }
    m_key = key;
    return true;
}

QString CardVault::seal(const QString &cardNumber)
{
    if (cardNumber.isEmpty())
        return {};
    if (!ensureKey())
        throw std::runtime_error("No key for card numbers can be kept on this computer");
    const QByteArray plain = cardNumber.toUtf8();
    // A fresh random nonce for each seal means the same number seals to a different text each
    // time.
    QByteArray nonce(crypto_secretbox_NONCEBYTES, '\0');
    randombytes_buf(nonce.data(), size_t(nonce.size()));
    QByteArray box(crypto_secretbox_MACBYTES + plain.size(), '\0');
    crypto_secretbox_easy(reinterpret_cast<unsigned char *>(box.data()),
                          reinterpret_cast<const unsigned char *>(plain.constData()), quint64(plain.size()),
                          reinterpret_cast<const unsigned char *>(nonce.constData()),
                          reinterpret_cast<const unsigned char *>(m_key.constData()));
    // The stored form is the prefix followed by base64 of the nonce and then the box (MAC plus
    // cipher text).
    return kPrefix + QString::fromLatin1(QByteArray(nonce + box).toBase64());
}

std::optional<QString> CardVault::open(const QString &sealed)
{
    // An empty stored value opens to an empty number, which mirrors seal("").
    if (sealed.isEmpty())
        return QString();
    if (!isSealed(sealed) || !ensureKey())
        return std::nullopt;
    const QByteArray raw = QByteArray::fromBase64(sealed.mid(kPrefix.size()).toLatin1());
    // Anything shorter than a nonce plus a MAC cannot hold a box.
    if (raw.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return std::nullopt;
    const QByteArray nonce = raw.left(crypto_secretbox_NONCEBYTES);
    const QByteArray box = raw.mid(crypto_secretbox_NONCEBYTES);
    QByteArray plain(box.size() - int(crypto_secretbox_MACBYTES), '\0');
    // A failed check (a different key, or altered text) gives nullopt rather than garbage.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()),
                                   reinterpret_cast<const unsigned char *>(box.constData()), quint64(box.size()),
                                   reinterpret_cast<const unsigned char *>(nonce.constData()),
                                   reinterpret_cast<const unsigned char *>(m_key.constData()))
        != 0)
        return std::nullopt;
    return QString::fromUtf8(plain);
}

bool CardVault::isSealed(const QString &stored)
{
    return stored.startsWith(kPrefix);
}

QString CardVault::mask(const QString &cardNumber)
{
    // Digits are counted first so the last four can be recognised in the second pass. For example,
    // "1234 5678 9012 3456" becomes "**** **** **** 3456", and "12-34" becomes "12*34": its only
    // four digits stay, and the dash is starred.
    int digits = 0;
    for (QChar ch : cardNumber)
        if (ch.isDigit())
            ++digits;
    QString out = cardNumber;
    int seen = 0;
    for (QChar &ch : out) {
        if (ch.isDigit()) {
            if (seen < digits - 4)
                ch = QLatin1Char('*');
            ++seen;
        } else if (ch != QLatin1Char(' ')) {
            ch = QLatin1Char('*');
        }
    }
    return out;
}

} // namespace lumora::platform
