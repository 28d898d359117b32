// SPDX-License-Identifier: GPL-3.0-or-later
#include "purchasing/PurchasingReports.h"

#include "base/Codes.h"
#include "base/Money.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/SystemInfo.h"
#include "store/Store.h"
#include "store/TextTable.h"

#include <QDir>
#include <QFile>

namespace lumora::purchasing {

using print::Align;
using print::BandKind;
using store::Row;

namespace {

// One report column: the header caption, the row field it shows, its display mask, and its left
// edge and width in the report's band coordinates.
struct Column {
    const char *caption;
    QString field;
    QString mask;
    double left;
    double width;
    Align align;
};

// A bold font of the given point size, 10 when none is given.
print::FontSpec boldFont(double size = 10)
{
    print::FontSpec f;
    f.bold = true;
    f.pointSize = size;
    return f;
}

/// A report with title lines, a column header, one detail line per row and a summary text
/// with, optionally, the sum of a field.
print::Report columnReport(const QString &name, const QStringList &titleLines, const std::vector<Column> &columns,
                           const QString &summaryText, const QString &sumField, const QString &sumMask)
{
    print::Report r;
    r.name = name;
    r.page.leftMm = r.page.rightMm = 15;
    r.page.topMm = r.page.bottomMm = 15;
    // The title band is 8 units per title line plus 4, so two title lines give a band of 20.
    r.band(BandKind::Title, 8.0 * titleLines.size() + 4);
    // Title lines are stacked 8 units apart. The first line is 14 point and the rest are 10.
    for (int i = 0; i < titleLines.size(); ++i)
        r.addText(BandKind::Title, QRectF(0, 8.0 * i, 0, 7), titleLines.at(i), Align::Centre).font =
            boldFont(i == 0 ? 14 : 10);
    r.band(BandKind::ColumnHeader, 8);
    r.band(BandKind::Detail, 6);
    // Each column gives a bold caption in the header band and a field with the column's mask and
    // alignment in the detail band, at the same left edge and width.
    for (const Column &c : columns) {
        r.addText(BandKind::ColumnHeader, QRectF(c.left, 1, c.width, 5), QString::fromLatin1(c.caption), c.align).font =
            boldFont();
        r.addField(BandKind::Detail, QRectF(c.left, 0, c.width, 5), c.field, c.mask, c.align);
    }
    r.band(BandKind::Summary, 10);
    r.addText(BandKind::Summary, QRectF(0, 3, 100, 5), summaryText).font = boldFont();
    // An empty `sumField` leaves the summary with its text only.
    if (!sumField.isEmpty()) {
        const Column *last = nullptr;
        // The loop keeps the last column whose field is `sumField`, so the sum lines up under that
        // column. When no column matches, the sum goes at 140 with a width of 40.
        for (const Column &c : columns)
            if (c.field == sumField)
                last = &c;
        const double left = last ? last->left : 140;
        const double width = last ? last->width : 40;
        r.addSum(BandKind::Summary, QRectF(left, 3, width, 5), sumField, sumMask).font = boldFont();
    }
    return r;
}

// The Supplier row's Name for the code. When no Supplier row has that key, the code itself is
// returned.
QString supplierName(store::Store &s, const QString &code)
{
    const auto sup = s.findKey(QStringLiteral("Supplier"), {code});
    return sup ? sup->text(QStringLiteral("Name")) : code;
}

} // namespace

// Reads the text table of an order file into rows of PartNo, Order, Price and LineTotal. A missing
// .txt file gives the NoOrderFile text as the error. Missing .sch files are created first, so the
// schema can be read. Schema and table read errors come from those readers.
std::optional<std::vector<Row>> ReadOrderFile(const QString &directory, OrderFileKind kind, QString *error)
{
    const QString base = OrderFileName(kind);
    const QString txt = platform::FindFile(directory, base + QStringLiteral(".txt"));
    if (txt.isEmpty()) {
        if (error)
            *error = ordertext::NoOrderFile;
        return std::nullopt;
    }
    EnsureOrderFileSchemas(directory);
    const auto schema = store::ReadSchemaFile(platform::FindFile(directory, base + QStringLiteral(".sch")), error);
    if (!schema)
        return std::nullopt;
    const auto table = store::ReadTextTable(txt, *schema, error);
    if (!table)
        return std::nullopt;
    // Fields are taken by position, not by name. A missing value reads as 0 or as an empty string.
    const int iPart = 0, iOrder = 1, iPrice = 2;
    std::vector<Row> rows;
    for (const QVariantList &v : *table) {
        const double order = v.value(iOrder).toDouble();
        const double price = v.value(iPrice).toDouble();
        // LineTotal is worked out here as order × price. For example, 3 ordered at 2.5 gives 7.5.
        rows.push_back(Row{{QStringLiteral("PartNo"), v.value(iPart).toString()},
                           {QStringLiteral("Order"), order},
                           {QStringLiteral("Price"), price},
                           {QStringLiteral("LineTotal"), order * price}});
    }
    return rows;
}

// Builds the report of one of the order files in the net report directory. Its title depends on
// the kind. It informs the user with NoOrderFile, and gives no report, when the file cannot be
// read.
std::optional<print::Report> OrderFileReport(PurchasingContext &ctx, OrderFileKind kind)
{
    QStringList title;
    QString name;
    switch (kind) {
    case OrderFileKind::Last: {
        QString time;
        QFile f(platform::FindFile(ctx.netReportDirectory, orderfile::LastOrdTime));
        // An empty path means the file was not found, and the open is skipped.
        if (!f.fileName().isEmpty() && f.open(QIODevice::ReadOnly))
            time = QString::fromLocal8Bit(f.readLine()).trimmed();
        // Last needs the time in the first line of LastOrdTime.txt. A missing file or a blank
        // first line gives no report.
        if (time.isEmpty()) {
            ctx.prompter.inform(ordertext::NoOrderFile);
            return std::nullopt;
        }
        name = reportname::LastOrder;
        title << QStringLiteral("Order transmitted") << ctx.company << time;
        break;
    }
    case OrderFileKind::Today: {
        name = reportname::TodaysOrders;
        const QString txt = platform::FindFile(ctx.netReportDirectory, QStringLiteral("OrdDay.txt"));
        // The title's date for Today is the file date of OrdDay.txt.
        title << name << ctx.company << platform::FileDateOf(txt).date().toString(ctx.dateFormat);
        break;
    }
    case OrderFileKind::Previous:
        name = reportname::PreviousOrders;
        title << name << ctx.company
              << QStringLiteral("Previous to today (") + ctx.clock.today().toString(ctx.dateFormat) + QStringLiteral(")");
        break;
    }
    QString error;
    // Any failure to read the file gives the same NoOrderFile message, and the detailed error is
    // discarded.
    const auto rows = ReadOrderFile(ctx.netReportDirectory, kind, &error);
    if (!rows) {
        ctx.prompter.inform(ordertext::NoOrderFile);
        return std::nullopt;
    }
    const QString mask = QStringLiteral("####.00");
    print::Report r = columnReport(name, title,
                                   {{"Part number", QStringLiteral("PartNo"), {}, 0, 50, Align::Left},
                                    {"Ordered", QStringLiteral("Order"), mask, 60, 25, Align::Right},
                                    {"Price", QStringLiteral("Price"), mask, 95, 30, Align::Right},
                                    {"Line Total", QStringLiteral("LineTotal"), mask, 135, 40, Align::Right}},
                                   QStringLiteral("Order Total  "), QStringLiteral("LineTotal"), mask);
    r.rows = *rows;
    return r;
}

// Lists only the placed lines of the supplier, in part-number order, totalled on LineTotal. A line
// with no Source price gets a null PartPrice.
print::Report PartsOnOrderReport(PurchasingContext &ctx, const QString &supplier)
{
    store::Store &s = ctx.store;
    const QDate today = ctx.clock.today();
    OrderManager manager(ctx);
    std::vector<Row> rows;
    for (const OrderLine &l : manager.lines(supplier, LineOrder::PartNumber)) {
        if (!l.placed())
            continue;
        Row row{{QStringLiteral("Part #"), l.partNo},
                {QStringLiteral("Qty To Order"), l.qty},
                {QStringLiteral("PartPrice"), l.partPrice ? QVariant::fromValue(*l.partPrice) : QVariant()},
                {QStringLiteral("LineTotal"), QVariant::fromValue(l.lineTotal)},
                {QStringLiteral("Date Ordered"), l.dateOrdered}};
        rows.push_back(row);
    }
    print::Report r = columnReport(
        reportname::PartsOnOrder,
        {QStringLiteral("Parts ON ORDER from ") + supplierName(s, supplier) + QStringLiteral(" on ")
         + today.toString(ctx.dateFormat)},
        {{"Part #", QStringLiteral("Part #"), {}, 0, 45, Align::Left},
         {"Qty To Order", QStringLiteral("Qty To Order"), {}, 45, 25, Align::Right},
         {"PartPrice", QStringLiteral("PartPrice"), QStringLiteral("0.00"), 75, 30, Align::Right},
         {"LineTotal", QStringLiteral("LineTotal"), QStringLiteral("0.00"), 110, 30, Align::Right},
         {"Date Ordered", QStringLiteral("Date Ordered"), {}, 145, 35, Align::Right}},
        QStringLiteral("Order Total ") + ctx.currencySymbol, QStringLiteral("LineTotal"), QStringLiteral("0.00"));
    r.rows = std::move(rows);
    return r;
}

namespace {
// The second title line of the supplier reports. It names the supplier and `historyMonths`, for
// example "past 12 month's purchases".
QString supplierReportName(PurchasingContext &ctx, const QString &supplier)
{
    return QStringLiteral("Parts with NEXT supplier as ") + supplierName(ctx.store, supplier) + QStringLiteral(" and past ")
        + QString::number(ctx.historyMonths) + QStringLiteral(" month's purchases");
}
} // namespace

// Per part of the supplier, sums the movement and value of the tracer rows of type "S" that join
// the stock row on part ID. Rows are grouped and ordered by stock number, description and cost
// price. `s.f` and `s.t` give the stored field and table names.
print::Report PartsBoughtReport(PurchasingContext &ctx, const QString &supplier)
{
    store::Store &s = ctx.store;
    const QString st = QStringLiteral("Stock");
    const QString tr = QStringLiteral("tracer");
    const QString sql =
        QStringLiteral("SELECT s.%1, s.%2, s.%3, SUM(t.%4), SUM(t.%5) FROM %6 s JOIN %7 t ON t.%8 = s.%9 "
                       "WHERE s.%10 = ? AND t.%11 = ? GROUP BY s.%1, s.%2, s.%3 ORDER BY s.%1, s.%2, s.%3")
            .arg(s.f(st, QStringLiteral("Stock #")), s.f(st, QStringLiteral("Description")),
                 s.f(st, QStringLiteral("Cost Price")), s.f(tr, QStringLiteral("Movement")),
                 s.f(tr, QStringLiteral("Transval")), s.t(st), s.t(tr), s.f(tr, QStringLiteral("PartID")),
                 s.f(st, QStringLiteral("Part ID")))
            .arg(s.f(st, QStringLiteral("Supplier #")), s.f(tr, QStringLiteral("Type")));
    QSqlQuery q = s.exec(sql, {supplier, QStringLiteral("S")});
    std::vector<Row> rows;
    while (q.next()) {
        // Cost Price is stored in ten-thousandths. The summed Transval is read as a double and cut
        // to a whole count of ten-thousandths before it becomes Money.
        rows.push_back(Row{{QStringLiteral("Stock #"), q.value(0).toString()},
                           {QStringLiteral("Description"), q.value(1).toString()},
                           {QStringLiteral("Cost Price"), QVariant::fromValue(Money::fromTenThousandths(q.value(2).toLongLong()))},
                           {QStringLiteral("Qty"), q.value(3).toDouble()},
                           {QStringLiteral("Value"), QVariant::fromValue(Money::fromTenThousandths(
                                                         qint64(q.value(4).toDouble())))}});
    }
    // The query is finished only after every row has been copied out.
    s.finishRead(q);
    // The summary shows the row count, such as "5 items", and no sum.
    print::Report r = columnReport(reportname::PartsBought, {ctx.company, supplierReportName(ctx, supplier)},
                                   {{"Part Number", QStringLiteral("Stock #"), {}, 0, 40, Align::Left},
                                    {"Description", QStringLiteral("Description"), {}, 42, 70, Align::Left},
                                    {"Cost", QStringLiteral("Cost Price"), QStringLiteral("0.00"), 115, 20, Align::Right},
                                    {"Qty", QStringLiteral("Qty"), {}, 137, 15, Align::Right},
                                    {"Value", QStringLiteral("Value"), QStringLiteral("0.00"), 155, 25, Align::Right}},
                                   QString::number(rows.size()) + QStringLiteral(" items"), {}, {});
    r.rows = std::move(rows);
    return r;
}

// Lists the Stocked stock rows whose Supplier # is the supplier, sorted by stock number, with
// their count in the summary.
print::Report NextSupplierReport(PurchasingContext &ctx, const QString &supplier)
{
    store::Store &s = ctx.store;
    const auto rows = s.select(QStringLiteral("Stock"),
                               {{QStringLiteral("Type #"), QStringLiteral("="), LineType::Stocked},
                                {QStringLiteral("Supplier #"), QStringLiteral("="), supplier}},
                               {{QStringLiteral("Stock #")}});
    print::Report r = columnReport(reportname::NextSupplier, {ctx.company, supplierReportName(ctx, supplier)},
                                   {{"Part Number", QStringLiteral("Stock #"), {}, 0, 45, Align::Left},
                                    {"Description", QStringLiteral("Description"), {}, 47, 90, Align::Left},
                                    {"Cost", QStringLiteral("Cost Price"), QStringLiteral("0.00"), 140, 30, Align::Right}},
                                   QString::number(rows.size()) + QStringLiteral(" items"), {}, {});
    r.rows = rows;
    return r;
}

} // namespace lumora::purchasing
