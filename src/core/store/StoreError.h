// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <stdexcept>

namespace lumora::store {

/// The one exception type of the store: a storage fault. The operation's transaction rolls back
/// and the caller shows the message.
class StoreError : public std::runtime_error {
public:
    enum class Kind { General, Busy, KeyViolation, BadName, BadValue, Connection };
    explicit StoreError(const QString &message, Kind kind = Kind::General)
        : std::runtime_error(message.toStdString()), m_message(message), m_kind(kind) {}
    const QString &message() const { return m_message; }
    Kind kind() const { return m_kind; }

private:
    QString m_message;
    Kind m_kind;
};

} // namespace lumora::store
