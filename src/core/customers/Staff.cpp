// SPDX-License-Identifier: GPL-3.0-or-later
#include "customers/Staff.h"

#include "base/Codes.h"
#include "platform/Prompter.h"
#include "store/Sequence.h"
#include "store/Store.h"

#include <QHash>

#include <map>

namespace lumora::customers {

using print::Align;
using print::BandKind;
using store::Equals;
using store::Row;

namespace {
// Table name for every employee read, insert, update and delete in this file, and for the name
// lookup in LabourAnalysis.
const QString kStaff = QStringLiteral("Staff");
// The Staff key field; the labour lines in HistLine carry a field of the same name, which is how
// LabourAnalysis links work to employee names.
const QString kNo = QStringLiteral("Staff #");

// LabourAnalysis passes each hour and money amount through this as it adds them, so totals are
// rounded to two places at every step, not only at the end.
double round2(double v) { return RoundMoney(2, v); }
} // namespace

namespace staff {
QString trackingOff() { return QStringLiteral("Option to track labour has not selected"); }
QString analysisOff() { return QStringLiteral("Option to analyse labour has not been selected"); }
QString analysisOffOnClose()
{
    return QStringLiteral("Labour Analyais is currently OFF !\r\n\r\nTo set the program to analyse labour\r\nyou need to "
                          "switch it on. Visit...\r\nSettings - Company Details");
}
QString employeesCaption() { return QStringLiteral("Current Employees"); }
QString optionsCaption() { return QStringLiteral("Select report options . . ."); }
} // namespace staff

// With no System record at all, tracking counts as off.
bool LabourTrackingOn(store::Store &store)
{
    const auto system = store.first(QStringLiteral("System"));
    return system && system->logical(QStringLiteral("Labour"));
}

// The empty Where selects every Staff row, ordered by "Staff #". Leavers are dropped in the loop
// rather than in the query, so the order is the same whether or not `all` is set.
std::vector<Employee> StaffList::list(bool all)
{
    store::Where where;
    std::vector<Employee> out;
    for (const Row &r : m_ctx.store.select(kStaff, where, {{kNo}})) {
        Employee e;
        e.number = r.integer(kNo);
        e.name = r.text(QStringLiteral("Name"));
        e.notes = r.text(QStringLiteral("Notes"));
        // Read back as Money, the type that update() stores with QVariant::fromValue.
        e.hourlyCost = r.value(QStringLiteral("Hourly Cost")).value<Money>();
        e.left = r.logical(QStringLiteral("Left"));
        if (all || !e.left)
            out.push_back(std::move(e));
    }
    return out;
}

// A negative number from NextSequenceNumber means no number could be had, and nothing is inserted.
// Otherwise the row is written at once with only its number and Left = false, and update() fills
// in the rest later.
std::optional<Employee> StaffList::add()
{
    const int number = store::NextSequenceNumber(m_ctx.store, m_ctx.prompter, m_ctx.waiter, kNo);
    if (number < 0)
        return std::nullopt;
    Employee e;
    e.number = number;
    m_ctx.store.insert(kStaff, Row{{kNo, number}, {QStringLiteral("Left"), false}});
    return e;
}

void StaffList::update(const Employee &e)
{
    // The name is cut to 20 characters. The row is matched on e.number, so an Employee whose
    // number is not on file changes nothing.
    m_ctx.store.update(kStaff,
                       Row{{QStringLiteral("Name"), e.name.left(20)},
                           {QStringLiteral("Notes"), e.notes},
                           {QStringLiteral("Hourly Cost"), QVariant::fromValue(e.hourlyCost)},
                           {QStringLiteral("Left"), e.left}},
                       {Equals(kNo, e.number)});
}

// Only the Staff row is removed. Labour lines still carry the number, and LabourAnalysis finds no
// name for it.
void StaffList::remove(int number)
{
    m_ctx.store.remove(kStaff, {Equals(kNo, number)});
}

std::vector<LabourRow> LabourAnalysis(store::Store &s, const QDate &from, const QDate &to, LabourReportKind kind)
{
    // The names of the employees who have not left; anyone else is an empty name.
    QHash<int, QString> names;
    // Only employees who have not left are loaded. Later, QHash::value returns an empty QString
    // for any number not loaded, so work by leavers or by deleted staff falls under the empty
    // name.
    for (const Row &r : s.select(kStaff, {Equals(QStringLiteral("Left"), false)}))
        names.insert(r.integer(kNo), r.text(QStringLiteral("Name")));
    // Labour lines of the invoices of the period, with their header's date.
    const QString sql =
        QStringLiteral("SELECT l.%1, l.%2, l.%3, l.%4 FROM %5 l JOIN %6 h ON h.%7 = l.%7 "
                       "WHERE h.%8 >= ? AND h.%8 <= ? AND l.%9 = ?")
            .arg(s.f(QStringLiteral("HistLine"), kNo), s.f(QStringLiteral("HistLine"), QStringLiteral("Description")),
                 s.f(QStringLiteral("HistLine"), QStringLiteral("Quantity")),
                 s.f(QStringLiteral("HistLine"), QStringLiteral("Unit Price")), s.t(QStringLiteral("HistLine")),
                 s.t(QStringLiteral("Histhead")), s.f(QStringLiteral("Histhead"), QStringLiteral("Invoice #")),
                 s.f(QStringLiteral("Histhead"), QStringLiteral("Invoice Date")),
                 s.f(QStringLiteral("HistLine"), QStringLiteral("Type #")));
    // These definitions let toStored and fromStored convert the date bounds and the unit prices
    // between their stored form and the values used here.
    const store::FieldDef &dateField = s.field(QStringLiteral("Histhead"), QStringLiteral("Invoice Date"));
    const store::FieldDef &priceField = s.field(QStringLiteral("HistLine"), QStringLiteral("Unit Price"));
    QSqlQuery q = s.exec(sql, {s.toStored(dateField, from), s.toStored(dateField, to), LineType::Labour});
    struct Totals {
        double qty = 0;
        double value = 0;
    };
    // A std::map keyed by (employee, description) keeps the output in key order: by name, then by
    // description, with the empty name first.
    std::map<std::pair<QString, QString>, Totals> report;
    while (q.next()) {
        // A line with a null employee number also gets the empty name.
        const QString employee = q.value(0).isNull() ? QString() : names.value(q.value(0).toInt());
        const QString description = q.value(1).toString();
        const double qty = q.value(2).toDouble();
        const double price = s.fromStored(priceField, q.value(3)).value<Money>().toDouble();
        const auto key = std::make_pair(employee, description);
        auto it = report.find(key);
        if (it == report.end()) {
            // The first line for a key stores its quantity and value each rounded. On later lines
            // the quantity is rounded before it is added, but price × qty is added unrounded and
            // only the sum is rounded. Example: 10.00 + 3.333 × 3 = 19.999, stored as 20.00.
            report.emplace(key, Totals{round2(qty), round2(price * qty)});
        } else {
            it->second.qty = round2(it->second.qty + round2(qty));
            it->second.value = round2(it->second.value + price * qty);
        }
    }
    // The second pass regroups the totals by report kind. Employee clears the description, so each
    // employee's lines merge. Type moves the description into first place and drops the employee.
    // Detail keeps the pair as it is. These sums are rounded only at output.
    std::map<std::pair<QString, QString>, Totals> summary;
    for (const auto &[key, t] : report) {
        std::pair<QString, QString> k = key;
        if (kind == LabourReportKind::Employee)
            k.second.clear();
        else if (kind == LabourReportKind::Type)
            k = {key.second, QString()};
        Totals &sum = summary[k];
        sum.qty += t.qty;
        sum.value += t.value;
    }
    std::vector<LabourRow> out;
    for (const auto &[key, t] : summary) {
        LabourRow r;
        // For Type the description sits in key.first, so it is read from there and the employee
        // stays empty.
        if (kind == LabourReportKind::Type) {
            r.description = key.first;
        } else {
            r.employee = key.first;
            r.description = key.second;
        }
        // Example: 2.5 hours worth 31.25 gives an average of 12.50. When the quantity is zero or
        // negative, the average stays empty.
        r.hours = round2(t.qty);
        r.earnings = Money::fromDouble(round2(t.value));
        if (t.qty > 0)
            r.average = round2(t.value / t.qty);
        out.push_back(std::move(r));
    }
    return out;
}

print::Report LabourReport(const std::vector<LabourRow> &rows, LabourReportKind kind, const QString &company,
                           const QDate &from, const QDate &to, const QString &dateFormat)
{
    print::Report r;
    // Indexed by int(kind), so this order must match the enum: Employee, Type, Detail.
    static const char *const kSuffix[] = {" based on employees", " based on labour type", " with all details"};
    r.name = QStringLiteral("Labour Report from ") + from.toString(dateFormat) + QStringLiteral(" to ")
        + to.toString(dateFormat) + QLatin1String(kSuffix[int(kind)]);
    r.page.leftMm = r.page.rightMm = 15;
    r.page.topMm = r.page.bottomMm = 15;
    print::FontSpec bold;
    bold.bold = true;
    print::FontSpec title = bold;
    title.pointSize = 14;
    r.band(BandKind::Title, 18);
    r.addText(BandKind::Title, QRectF(0, 0, 0, 7), company, Align::Centre).font = title;
    r.addText(BandKind::Title, QRectF(0, 9, 0, 6), r.name, Align::Centre).font = bold;
    r.addDate(BandKind::Title, QRectF(130, 0, 50, 5), false, Align::Right);
    struct Column {
        QString caption;
        QString field;
        QString mask;
        double left;
        double width;
        Align align;
    };
    std::vector<Column> columns;
    // Detail rows are single (employee, description) pairs, so the column says "Hours". The
    // summarised kinds say "Total Hours".
    const QString hoursCaption = kind == LabourReportKind::Detail ? QStringLiteral("Hours") : QStringLiteral("Total Hours");
    // Type has no Employee column and Employee has no Labour Type column. Detail has both, with
    // the labour type moved to 45, just after the 45-wide employee column. The numeric columns
    // start at x (105 for Detail, 65 otherwise), with earnings at x + 27 and the average at x +
    // 54.
    if (kind != LabourReportKind::Type)
        columns.push_back({QStringLiteral("Employee"), QStringLiteral("Employee"), {}, 0, 45, Align::Left});
    if (kind != LabourReportKind::Employee)
        columns.push_back({QStringLiteral("Labour Type"), QStringLiteral("Description"), {}, kind == LabourReportKind::Detail ? 45.0 : 0.0, 60, Align::Left});
    const double x = kind == LabourReportKind::Detail ? 105 : 65;
    columns.push_back({hoursCaption, QStringLiteral("Qty"), {}, x, 25, Align::Right});
    columns.push_back({QStringLiteral("Earnings"), QStringLiteral("LineValue"), QStringLiteral("#,##0.00"), x + 27, 25, Align::Right});
    columns.push_back({QStringLiteral("Avr per hr"), QStringLiteral("Average"), QStringLiteral("0.00"), x + 54, 22, Align::Right});
    r.band(BandKind::ColumnHeader, 8);
    r.band(BandKind::Detail, 6);
    // Each column's bold caption and its detail field share the same left edge and width, so
    // headings line up over their values.
    for (const Column &c : columns) {
        r.addText(BandKind::ColumnHeader, QRectF(c.left, 1, c.width, 5), c.caption, c.align).font = bold;
        r.addField(BandKind::Detail, QRectF(c.left, 0, c.width, 5), c.field, c.mask, c.align);
    }
    r.band(BandKind::Summary, 10);
    r.addText(BandKind::Summary, QRectF(0, 3, 40, 5), QStringLiteral("Total")).font = bold;
    // Only the earnings are totalled, placed under the Earnings column at x + 27. Hours have no
    // total.
    r.addSum(BandKind::Summary, QRectF(x + 27, 3, 25, 5), QStringLiteral("LineValue"), QStringLiteral("#,##0.00")).font = bold;
    for (const LabourRow &l : rows) {
        // These field names must match those in `columns`. An empty average becomes a null
        // QVariant.
        Row row{{QStringLiteral("Employee"), l.employee},
                {QStringLiteral("Description"), l.description},
                {QStringLiteral("Qty"), l.hours},
                {QStringLiteral("LineValue"), QVariant::fromValue(l.earnings)},
                {QStringLiteral("Average"), l.average ? QVariant(*l.average) : QVariant()}};
        r.rows.push_back(std::move(row));
    }
    return r;
}

} // namespace lumora::customers
