// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Money.h"
#include "customers/CustomerContext.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace lumora::store {
class Store;
}

namespace lumora::customers {

/// One line of the search window's name list.
struct CustomerName {
    int id = 0;
    QString name;
    bool operator==(const CustomerName &) const = default;
};

/// The customers the search window lists (IDs from 100), in name order.
std::vector<CustomerName> CustomerNames(store::Store &store);
/// The first listed customer whose name is at or after the text; nullopt past the end.
std::optional<CustomerName> NearestCustomer(store::Store &store, const QString &text);
/// Wild search: listed customers whose name contains the text anywhere, in name order. An empty
/// text and no match are refused with the system's messages.
Outcome WildSearch(CustomerContext &ctx, const QString &text, std::vector<CustomerName> &found);
/// The caption of the grid column while a wild-search result shows.
QString WildSearchTitle(const QString &text);

/// The contents a customer list can be made of.
enum class CustomerSelection { All, Retail, Trade, Profiled };

/// One customer of a list, with what the CSV file and the labels use.
struct CustomerListRow {
    int id = 0;
    QString name;
    QString invoiceAddress;
    QString work;
    QString home;
    QString mobile;
};

/// The customers of a list, in name order. All, RETAIL and TRADE take only customers with an
/// invoice address; PROFILED takes the customers having every item of `criteria` (none when
/// there are no criteria).
std::vector<CustomerListRow> SelectCustomers(store::Store &store, CustomerSelection selection,
                                             const QList<int> &criteria = {});

/// A customer's spend in the top-100 list.
struct SpendRow {
    QString name;
    Money spend;
};
/// The 100 biggest spenders by customer name over the last n × 30 days (goods totals of the
/// history invoices of customers from 100), highest first.
std::vector<SpendRow> TopCustomers(store::Store &store, QDate today, int months);
/// The report name of the top-100 list.
QString TopCustomersReportName(int months);

/// One line of "Customer.txt" (without the line end): the name, the invoice address as exactly
/// four lines (a fifth joined to the fourth, later ones dropped), then work, home and mobile
/// numbers each wrapped in double quotes when present.
QString CustomerCsvLine(const CustomerListRow &row);
/// The whole "Customer.txt".
QByteArray CustomerCsv(const std::vector<CustomerListRow> &rows);
/// Writes "Customer.txt" in the reports directory, logs the export and offers to view the file.
Outcome ExportCustomerCsv(CustomerContext &ctx, const std::vector<CustomerListRow> &rows, QString *path = nullptr);

/// The reports directory with a final "/".
QString ReportsFolder(const CustomerContext &ctx);
/// Writes a text file for the user; false (and the reason shown) when it cannot be written.
bool WriteReportFile(CustomerContext &ctx, const QString &path, const QByteArray &bytes);

} // namespace lumora::customers
