// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <stdexcept>

namespace lumora::store {

/// The one exception type of the store: a storage fault. The operation's transaction rolls back
/// and the caller shows the message.
class StoreError : public std::runtime_error {
public:
    enum class Kind { General, Busy, KeyViolation, BadName, BadValue, Connection, Damaged };
    explicit StoreError(const QString &message, Kind kind = Kind::General, const QString &cause = {})
        : std::runtime_error(message.toStdString()), m_message(message), m_kind(kind), m_cause(cause) {}
    const QString &message() const { return m_message; }
    Kind kind() const { return m_kind; }
    /// The cause in plain words with the store's path (disk full, read-only, no permission,
    /// damaged), when the fault has one; shown beside a message of the system's own.
    const QString &cause() const { return m_cause; }

private:
    QString m_message;
    Kind m_kind;
    QString m_cause;
};

} // namespace lumora::store
