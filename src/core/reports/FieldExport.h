// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SafeFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace lumora::store {
class Store;
}

namespace lumora::reports {

/// The table a field-choice export reads.
enum class ExportSource { Stock, CurrentHistory, ArchiveHistory };

/// Which stock records a stock export takes (applied to the stock records themselves, so a
/// filter works whatever fields are ticked).
enum class StockFilter { All, InStock, Located };

/// The fields offered for the source, in their order: the fixed lists of the stock table and of
/// the current history, every field of the archive headers.
QStringList ExportFieldNames(store::Store &store, ExportSource source);

/// "Stock", "CurrentHist" or "ArchiveHist": the file name the save dialog offers.
QString DefaultExportName(ExportSource source);

/// The activity-log line of an export to the file.
QString ExportLogLine(ExportSource source, const QString &file);

/// A payment code or sale type as the export writes it ("p1" → "CASH", "i0" → "STANDARD");
/// other values as they are.
QString ExportCodeName(const QString &value);

/// The export's lines: the distinct values of the ticked fields (the first offered field is
/// always ticked), in the list's order and sorted by them, codes named, comma-separated, each
/// line ended by CR LF. A name not offered for the source throws StoreError(BadName).
QByteArray FieldExportCsv(store::Store &store, ExportSource source, const QStringList &ticked,
                          StockFilter filter = StockFilter::All, int *lines = nullptr);

/// Writes the export to the file safely (nothing is left of a failed write). False with a message
/// naming the file when it could not be written.
bool WriteFieldExport(store::Store &store, ExportSource source, const QStringList &ticked, StockFilter filter,
                      const QString &file, const platform::ProtectedFiles &protect, QString *error, int *lines = nullptr);

} // namespace lumora::reports
