// SPDX-License-Identifier: GPL-3.0-or-later
#include "customers/CustomerLists.h"

#include "base/Codes.h"
#include "store/TextIndex.h"

#include "customers/AccountCodes.h"
#include "customers/CustomerRecord.h"
#include "customers/Profiles.h"
#include "platform/Prompter.h"
#include "platform/Shell.h"
#include "store/Csv.h"
#include "store/Store.h"

#include <QDir>
#include <QSaveFile>
#include <QSqlQuery>

namespace lumora::customers {

using store::Row;
using store::Store;

namespace {
// These are the table and field names shared by the queries below.
const QString kCustomer = QStringLiteral("Customer");
const QString kId = QStringLiteral("Customer ID");
const QString kName = QStringLiteral("Name");

// The row's Telephone 1, Telephone 2 and Mobile become the list row's work, home and mobile
// numbers, in the struct's field order.
CustomerListRow listRow(const Row &r)
{
    return {r.integer(kId),
            r.text(kName),
            r.text(QStringLiteral("Invoice Address")),
            r.text(QStringLiteral("Telephone 1")),
            r.text(QStringLiteral("Telephone 2")),
            r.text(QStringLiteral("Mobile"))};
}
} // namespace

std::vector<CustomerName> CustomerNames(Store &store)
{
    std::vector<CustomerName> out;
    // Only IDs from kFirstCustomerId up are listed, ordered by name and then ID, so equal names
    // keep a fixed order.
    for (const Row &r : store.select(kCustomer, {{kId, QStringLiteral(">="), kFirstCustomerId}},
                                     {{kName}, {kId}}))
        out.push_back({r.integer(kId), r.text(kName)});
    return out;
}

std::optional<CustomerName> NearestCustomer(Store &store, const QString &text)
{
    // The same ID limit as CustomerNames applies, so the match found is one the name list would
    // show.
    const auto r = store.findNearest(kCustomer, kName, text, {{kId, QStringLiteral(">="), kFirstCustomerId}});
    if (!r)
        return std::nullopt;
    return CustomerName{r->integer(kId), r->text(kName)};
}

QString WildSearchTitle(const QString &text)
{
    return QStringLiteral("All records containing \"") + text + QLatin1Char('"');
}

Outcome WildSearch(CustomerContext &ctx, const QString &text, std::vector<CustomerName> &found)
{
    // The list is cleared first, so a refused search leaves it empty.
    found.clear();
    if (text.isEmpty()) {
        const QString why = QStringLiteral("You must type something in before trying to search for it !");
        ctx.prompter.inform(why);
        return Outcome::refused(why);
    }
    // The text is bound and matched literally ("%" and "_" typed by the user match only
    // themselves), without regard to case; the names' trigram index narrows the rows.
    QVariantList binds{kFirstCustomerId};
    // binds already holds the ID for the query's first "?" before the name condition is built from
    // the upper-cased text.
    const QString contains = store::containsCondition(ctx.store, kCustomer, kName, text.toUpper(), binds);
    QSqlQuery q = ctx.store.exec(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %1 >= ? AND %4 ORDER BY %2, %1")
                                     .arg(ctx.store.f(kCustomer, kId), ctx.store.f(kCustomer, kName),
                                          ctx.store.t(kCustomer), contains),
                                 binds);
    while (q.next())
        found.push_back({q.value(0).toInt(), q.value(1).toString()});
    ctx.store.finishRead(q);
    if (found.empty()) {
        const QString why = QStringLiteral("Sorry no names found containing \"") + text + QLatin1Char('"');
        ctx.prompter.inform(why);
        return Outcome::refused(why);
    }
    return Outcome::done();
}

std::vector<CustomerListRow> SelectCustomers(Store &store, CustomerSelection selection, const QList<int> &criteria)
{
    std::vector<CustomerListRow> out;
    // A profiled list skips the invoice-address and ID filters. It keeps every customer whose ID
    // the profile search returned, in name order.
    if (selection == CustomerSelection::Profiled) {
        const QList<int> ids = ProfiledCustomers(store, criteria);
        // No criteria, or none met, gives an empty list without reading the customer table.
        if (ids.isEmpty())
            return out;
        for (const Row &r : store.select(kCustomer, {}, {{kName}, {kId}})) {
            if (ids.contains(r.integer(kId)))
                out.push_back(listRow(r));
        }
        return out;
    }
    // ID 0 is left out. "IS NOT NULL" still lets an empty address through, and the loop below
    // drops those rows.
    store::Where where{{kId, QStringLiteral("<>"), 0}, {QStringLiteral("Invoice Address"), QStringLiteral("IS NOT NULL"), {}}};
    // All adds no terms filter; Retail and Trade keep only the customers on those terms.
    if (selection == CustomerSelection::Retail)
        where.push_back({QStringLiteral("Terms #"), QStringLiteral("="), Terms::Retail});
    else if (selection == CustomerSelection::Trade)
        where.push_back({QStringLiteral("Terms #"), QStringLiteral("="), Terms::Trade});
    for (const Row &r : store.select(kCustomer, where, {{kName}, {kId}})) {
        if (!r.text(QStringLiteral("Invoice Address")).isEmpty())
            out.push_back(listRow(r));
    }
    return out;
}

std::vector<SpendRow> TopCustomers(Store &store, QDate today, int months)
{
    const QString h = QStringLiteral("Histhead");
    const store::FieldDef &dateField = store.field(h, QStringLiteral("Invoice Date"));
    // Totals are grouped by the invoice's customer name, not ID, so customers sharing a name are
    // summed together. Ties in spend are ordered by name. "> kFirstCustomerId - 1" keeps IDs from
    // kFirstCustomerId up. The window is 30 days per month with both ends included, so months = 12
    // looks back 360 days.
    QSqlQuery q = store.exec(
        QStringLiteral("SELECT %1, SUM(%2) AS spend FROM %3 WHERE %4 > ? AND %5 >= ? AND %5 <= ? "
                       "GROUP BY %1 ORDER BY spend DESC, %1 LIMIT 100")
            .arg(store.f(h, QStringLiteral("CustomerName")), store.f(h, QStringLiteral("Invoice Goods Total")),
                 store.t(h), store.f(h, kId), store.f(h, QStringLiteral("Invoice Date"))),
        {kFirstCustomerId - 1, store.toStored(dateField, today.addDays(-30 * months)),
         store.toStored(dateField, today)});
    std::vector<SpendRow> out;
    while (q.next())
        out.push_back({q.value(0).toString(), Money::fromTenThousandths(q.value(1).toLongLong())});
    store.finishRead(q);
    return out;
}

QString TopCustomersReportName(int months)
{
    return QStringLiteral("Gold Customer's by spend during the past %1 months").arg(months);
}

QString CustomerCsvLine(const CustomerListRow &row)
{
    QStringList fields{row.name};
    QStringList lines = AddressLines(row.invoiceAddress);
    if (lines.size() >= 5)
        lines[3] = lines.at(3) + QStringLiteral(", ") + lines.at(4);
    lines = lines.mid(0, 4);
    while (lines.size() < 4)
        lines << QString();
    fields << lines;
    for (const QString &phone : {row.work, row.home, row.mobile})
        fields << (phone.isEmpty() ? QString() : QString(QLatin1Char('"') + phone + QLatin1Char('"')));
    return store::CsvLine(fields);
}

QByteArray CustomerCsv(const std::vector<CustomerListRow> &rows)
{
    QByteArray out;
    for (const CustomerListRow &r : rows)
        out += (CustomerCsvLine(r) + QStringLiteral("\r\n")).toUtf8();
    return out;
}

QString ReportsFolder(const CustomerContext &ctx)
{
    QString dir = ctx.reportsDirectory;
    // An empty reports directory gives "/".
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

bool WriteReportFile(CustomerContext &ctx, const QString &path, const QByteArray &bytes)
{
    // Missing parent folders are made first. If that fails, the open below fails and the error is
    // shown.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any earlier file as it was.
    QSaveFile file(path);
    // A short write counts as a failure, the same as a failed open or commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        ctx.prompter.error(QStringLiteral("Cannot write ") + path + QStringLiteral(": ") + file.errorString());
        return false;
    }
    return true;
}

Outcome ExportCustomerCsv(CustomerContext &ctx, const std::vector<CustomerListRow> &rows, QString *path)
{
    const QString fileName = QStringLiteral("Customer.txt");
    const QString file = ReportsFolder(ctx) + fileName;
    if (!WriteReportFile(ctx, file, CustomerCsv(rows)))
        return Outcome::refused(QStringLiteral("Cannot write ") + file);
    // The path is handed back only once the file is written.
    if (path)
        *path = file;
    ctx.writeLog(QStringLiteral("Exported to CSV Customers from Reprts --- Customers"));
    // This second entry passes true, the flag the activity log uses for entries written even with
    // logging off.
    ctx.writeLog(QStringLiteral("Customer data has been exported to CSV file"), true);
    // The offer to view is made only when a shell is present. Declining it still returns done.
    if (ctx.shell
        && ctx.prompter.confirm(QStringLiteral("Customer's have been exported to \r\n") + ReportsFolder(ctx)
                                + fileName + QStringLiteral("\r\n\r\n") + QStringLiteral("Would you like to view this file now ?")))
        ctx.shell->openWithShell(file);
    return Outcome::done();
}

} // namespace lumora::customers
