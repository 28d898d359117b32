// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Outcome.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <functional>
#include <optional>
#include <vector>

namespace lumora::platform {
class Clock;
class Prompter;
}
namespace lumora::store {
class Store;
}

namespace lumora::customers {

/// The diary's texts.
namespace diary {
/// Days an entry stays in the recent list unless it is retained.
inline constexpr int kRecentDays = 28;
QString recentCaption();   ///< "Recent quotes (28 days)"
QString retainedCaption(); ///< "Retained quotes"
QString deleteCaption();   ///< "Delete Quote"
QString clearCaption();    ///< "Clear old Quotes"
QString areYouSure();      ///< "Are you sure ?"
} // namespace diary

/// One diary entry (a quote given). `id` is the row's identity within its table.
struct DiaryEntry {
    qint64 id = 0;
    QDate date;
    QTime time;
    QString text; ///< the "Appointment" line
    QString notes;
    bool retain = false; ///< "Annual", shown as "Retain"
    /// The weekday name of the date, "Sunday" to "Saturday".
    QString day() const;
};

/// The appointments diary: recent entries (`Appointment`) and past ones (`OldAppointment`).
class Diary {
public:
    Diary(store::Store &store, const platform::Clock &clock) : m_store(store), m_clock(clock) {}

    /// On opening: every recent entry dated more than 28 days ago and not retained leaves the
    /// recent list (moved to the past entries; one without text is dropped). Returns how many.
    int moveOldEntries();
    /// Adds the quote entry of a customer: dated today, "<name>-", not retained. Returns its id.
    qint64 addQuote(const QString &customerName);
    std::vector<DiaryEntry> recent();
    std::vector<DiaryEntry> retained();
    /// Writes an edited entry back to its list.
    void update(bool retainedList, const DiaryEntry &entry);
    /// Deletes a recent entry; one with text is first copied to the past entries (a failure of
    /// the copy does not stop the deletion).
    void removeRecent(qint64 id);
    /// Deletes one past entry.
    void removeRetained(qint64 id);
    /// "Are you sure ?"; Yes empties the past entries.
    Outcome clearOld(platform::Prompter &prompter);

    /// Where a failed copy to the past entries is reported; empty: nowhere.
    std::function<void(const QString &)> log;

private:
    std::vector<DiaryEntry> read(const QString &table);
    void copyToOld(const DiaryEntry &e);

    store::Store &m_store;
    const platform::Clock &m_clock;
};

} // namespace lumora::customers
