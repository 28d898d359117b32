// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

namespace lumora::store {
class Store;
}
namespace lumora::platform {
class Registry;
}

namespace lumora::print {

/// The print settings text kept in the System record ("Print Ini"); empty when there is none.
QString ReadPrintIni(store::Store &store);
/// Posts the print settings text to the System record (creating the record when missing).
void SavePrintIni(store::Store &store, const QString &text);

/// The number of invoice copies this workstation prints (registry "InvoiceCopies"): 1 when the
/// value is missing or not a whole number.
int InvoiceCopies(const platform::Registry &registry);
/// Stores the number of invoice copies of this workstation.
bool SetInvoiceCopies(platform::Registry &registry, int copies);

/// The idle close of a window: due when the limit has passed since the last click or key.
/// The window's timer calls due(now) with the clock's time; clicks and keys call activity(now).
class IdleClose {
public:
    IdleClose(qint64 limitMs, const QDateTime &start) : m_limitMs(limitMs), m_last(start) {}
    void activity(const QDateTime &now) { m_last = now; }
    bool due(const QDateTime &now) const { return m_last.msecsTo(now) >= m_limitMs; }
    qint64 limitMs() const { return m_limitMs; }

private:
    qint64 m_limitMs;
    QDateTime m_last;
};

/// The print settings window closes itself after four minutes without a click or a key.
inline constexpr qint64 PrintSettingsIdleMs = 240000;

} // namespace lumora::print
