// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/Sessions.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace lumora::stock {

/// Record locks held for one write that changes records outside their own windows (stock
/// records from the supplier windows and the part search, a document from the order manager),
/// given back when the write is over, also when it fails. A record that a window elsewhere
/// holds is not written: that window would save its own values back over the change.
class StockRecordLocks {
public:
    explicit StockRecordLocks(store::Sessions *sessions) : m_sessions(sessions) {}
    ~StockRecordLocks()
    {
        if (m_sessions)
            for (const auto &[table, key] : m_taken)
                m_sessions->unlock(table, key);
    }
    StockRecordLocks(const StockRecordLocks &) = delete;
    StockRecordLocks &operator=(const StockRecordLocks &) = delete;

    /// Takes the lock of every record of the table. Returns the key of the first record another
    /// workstation holds (the locks taken so far stay until this object ends), or an empty text
    /// when all are held. Without sessions (one program alone) every record is free.
    QString takeAll(const QStringList &keys, const QString &table = QStringLiteral("Stock"))
    {
        if (!m_sessions)
            return {};
        for (const QString &key : keys) {
            const store::Sessions::Take t = m_sessions->take(table, key);
            if (t == store::Sessions::Take::HeldElsewhere)
                return key;
            if (t == store::Sessions::Take::Taken)
                m_taken.append({table, key});
        }
        return {};
    }
    bool take(const QString &key, const QString &table = QStringLiteral("Stock"))
    {
        return takeAll({key}, table).isEmpty();
    }

private:
    store::Sessions *m_sessions;
    QList<std::pair<QString, QString>> m_taken;
};

} // namespace lumora::stock
