// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QString>

namespace lumora::store {
class Store;
}

namespace lumora {

/// Appends a line (CR LF) to "DownTune.txt" in the net-report directory, the file of tuned parts
/// sent to the databank. False when it cannot be written.
bool AppendDownTune(const QString &netReportDirectory, const QString &line);

/// Deletes the records of a table whose "Date" is before today − days; returns how many.
int DeleteOlderThan(store::Store &store, const QString &table, int days, QDate today);

} // namespace lumora
