// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace lumora::store {
class Sessions;
}

namespace lumora::history {

/// Holds a record's lock between workstations for as long as it lives: taken on construction,
/// released on destruction when this object took it (a lock the session already held is left
/// as it was). Without sessions (a tool running alone) the record counts as held.
class HistoryRecordLock {
public:
    HistoryRecordLock(store::Sessions *sessions, QString table, QString key);
    ~HistoryRecordLock();
    HistoryRecordLock(const HistoryRecordLock &) = delete;
    HistoryRecordLock &operator=(const HistoryRecordLock &) = delete;

    /// Whether this session holds the record now.
    bool isHeld() const { return m_held; }

private:
    store::Sessions *m_sessions;
    QString m_table;
    QString m_key;
    bool m_held = false;
    bool m_taken = false;
};

} // namespace lumora::history
