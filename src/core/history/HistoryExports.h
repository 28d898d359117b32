// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SafeFile.h"
#include "app/Money.h"
#include "history/HistoryContext.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace lumora::platform {
class Registry;
}

namespace lumora::history {

namespace exporttext {
inline const QString MarketingFile = QStringLiteral("Marketing.csv");
inline const QString PartSalesFile = QStringLiteral("PartSales.csv");
inline const QString MarketingDone = QStringLiteral(
    "Your data has been exported to 'Marketing.csv' in the REPORTS folder\r\nWould you like to view this file now ?");
inline const QString PartSalesDone = QStringLiteral(
    "Your data has been exported to PartSales.csv in the REPORTS folder\r\nWould you like to view this file now ?");
inline const QString ChequeCaption = QStringLiteral("Select date range of cheques");
inline const QString ChequeStartLabel = QStringLiteral("Start date");
inline const QString ChequeEndLabel = QStringLiteral("End date");
inline const QString ChequeNote = QStringLiteral("These dates automatically show your selection until today");
inline const QString ChequeView = QStringLiteral("A cheque list has been prepared would you like to view it now ?");
} // namespace exporttext

/// Writes a whole file: to a temporary name in its folder first, renamed into place once it is
/// complete, so that a reader never sees half a file and a failure leaves the old one. A path
/// among `protect` (the store and the files of its data directory) is refused before anything is
/// written. False, with the reason, when it cannot be written.
bool WriteFileInPlace(const QString &path, const QByteArray &contents, const platform::ProtectedFiles &protect,
                      QString *error = nullptr);

/// "Marketing.csv": every history header with a registration, with its customer's details, in
/// invoice-date order (then goods, mileage, location and customer). With `customerName` only
/// the headers whose customer has that name.
QByteArray MarketingCsv(store::Store &store, const QString &dateFormat, const QString &currencySymbol,
                        const std::optional<QString> &customerName = std::nullopt);
/// "PartSales.csv": the distinct (Invoice Date, Invoice No, Stock #, Quantity, Unit Price) of the
/// stocked-part lines of history, in that order, under a line of the five field names.
QByteArray PartSalesCsv(store::Store &store, const QString &dateFormat);

/// Writes an export into `path` (default: the reports folder's own file name), logs it, and asks
/// whether to view it when `offerView`. Refused, with the reason, when it cannot be written.
Outcome ExportMarketing(HistoryContext &ctx, const std::optional<QString> &customerName, bool offerView = true,
                        QString *path = nullptr);
Outcome ExportPartSales(HistoryContext &ctx, bool offerView = true, QString *path = nullptr);

/// One cheque of the list.
struct ChequeRow {
    QDate date;
    Money amount;
    QString customerName;
};
/// The distinct cheque payments ("p2") dated from `start` to `end` inclusive.
std::vector<ChequeRow> ChequeRows(store::Store &store, QDate start, QDate end);
/// The cheque list's text: the heading with the count, a line per cheque, a blank line and the total.
QByteArray ChequeListText(const std::vector<ChequeRow> &rows, QDate start, QDate end, const QString &dateFormat,
                          const QString &currencySymbol);
/// "Cheques " + the date as YYYYMMDD.
QString ChequeFileName(QDate today);

/// Where the cheque list window starts: this computer's "ChequeStart", else today − 7 days.
QDate ChequeStart(const platform::Registry *registry, QDate today);
/// Keeps the end of the last cheque list as this computer's "ChequeStart" (scrambled).
void SaveChequeStart(platform::Registry &registry, QDate date);
/// The reversible scrambling of the kept "ChequeStart" value.
QString ScrambleSetting(const QString &plain);
std::optional<QString> UnscrambleSetting(const QString &scrambled);

/// The cheque list: writes "Cheques YYYYMMDD" into `directory` (the reports folder when empty),
/// keeps `end` as "ChequeStart", asks whether to view it and, when `deleteAfterViewing`, deletes
/// it after the viewer was closed. `path` receives the file written.
Outcome WriteChequeList(HistoryContext &ctx, QDate start, QDate end, bool deleteAfterViewing = true,
                        QString *path = nullptr, const QString &directory = {});

} // namespace lumora::history
