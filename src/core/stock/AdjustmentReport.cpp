// SPDX-License-Identifier: GPL-3.0-or-later
#include "stock/AdjustmentReport.h"

#include "platform/Prompter.h"
#include "stock/Movements.h"
#include "store/Store.h"

#include <QTime>

namespace lumora::stock {

using print::Align;
using print::BandKind;
using store::Row;

// The query is built by hand, with table and field names taken from the store. The left join keeps
// movements that have no kept reason, and only the two adjustment movement types are selected.
std::vector<Row> AdjustmentRows(store::Store &s, AdjustmentOrder order, QDate from, QDate to)
{
    const QString tr = QStringLiteral("tracer");
    const QString rs = QStringLiteral("Reason");
    auto tf = [&](const char *field) -> QString { return QStringLiteral("t.") + s.f(tr, QString::fromLatin1(field)); };
    const store::FieldDef &dateField = s.field(tr, QStringLiteral("Date"));

    // The two type values come first to match "IN (?, ?)". The date values are appended in the
    // same order their conditions are added.
    QVariantList binds{QString(movement::Adjustment), QString(movement::CostAdjustment)};
    QString sql = QStringLiteral("SELECT ") + tf("TracerNo") + QStringLiteral(", ") + tf("Date") + QStringLiteral(", ")
        + tf("Name") + QStringLiteral(", ") + tf("PartNo") + QStringLiteral(", ") + tf("Movement") + QStringLiteral(", ")
        + tf("Transval") + QStringLiteral(", ") + tf("Type") + QStringLiteral(", r.") + s.f(rs, QStringLiteral("Reason"))
        + QStringLiteral(" FROM ") + s.t(tr) + QStringLiteral(" t LEFT JOIN ") + s.t(rs) + QStringLiteral(" r ON r.")
        + s.f(rs, QStringLiteral("TracerNo")) + QStringLiteral(" = ") + tf("TracerNo") + QStringLiteral(" WHERE ")
        + tf("Type") + QStringLiteral(" IN (?, ?)");
    // An invalid date leaves that end of the range open.
    if (from.isValid()) {
        sql += QStringLiteral(" AND ") + tf("Date") + QStringLiteral(" >= ?");
        // The bound is converted to the Date field's stored form, so it compares like the stored
        // values.
        binds << s.toStored(dateField, QDateTime(from, QTime(0, 0)));
    }
    if (to.isValid()) {
        // The whole of the last day: everything before the next midnight.
        sql += QStringLiteral(" AND ") + tf("Date") + QStringLiteral(" < ?");
        // For example, to = 31 March gives "Date < 1 April 00:00", which takes in every movement
        // of 31 March.
        binds << s.toStored(dateField, QDateTime(to.addDays(1), QTime(0, 0)));
    }
    // The date order is the trail's descending date index; movements of the same moment keep
    // the order they were written in, newest first. Within a part, oldest first.
    if (order == AdjustmentOrder::Date)
        sql += QStringLiteral(" ORDER BY ") + tf("Date") + QStringLiteral(" DESC, ") + tf("TracerNo") + QStringLiteral(" DESC");
    else
        sql += QStringLiteral(" ORDER BY ") + tf("PartNo") + QStringLiteral(", ") + tf("TracerNo");

    std::vector<Row> out;
    for (Row &r : s.rows(sql, binds, tr)) {
        // The reason comes from the other table: make it plain text, empty when none was kept.
        r.set(QStringLiteral("Reason"), r.text(QStringLiteral("Reason")));
        out.push_back(std::move(r));
    }
    return out;
}

Money AdjustmentTotal(const std::vector<Row> &rows)
{
    Money total;
    // Null values are skipped. The sum is rounded to two places once at the end, not line by line.
    for (const Row &r : rows)
        if (!r.isNull(QStringLiteral("Transval")))
            total += r.value(QStringLiteral("Transval")).value<Money>();
    return total.rounded(2);
}

QString AdjustmentReportName(const QString &currencySymbol, Money total)
{
    return QStringLiteral("Stock Adjustments with total value of ") + currencySymbol + total.toString(2);
}

namespace {

print::FontSpec font(double size, bool bold)
{
    print::FontSpec f;
    f.pointSize = size;
    f.bold = bold;
    return f;
}

} // namespace

std::optional<print::Report> StockAdjustmentReport(StockContext &ctx, const AdjustmentReportRequest &request)
{
    std::vector<Row> rows = AdjustmentRows(ctx.store, request.order, request.from, request.to);
    // With no adjustments in range, the user is told and no report is built.
    if (rows.empty()) {
        ctx.prompter.inform(adjustmentreport::NoAdjustments);
        return std::nullopt;
    }
    const Money total = AdjustmentTotal(rows);

    print::Report r;
    // The report name, which carries the total, is also printed as the second title line.
    r.name = AdjustmentReportName(request.currencySymbol, total);
    r.page.leftMm = r.page.rightMm = 10;
    r.page.topMm = r.page.bottomMm = 12;
    r.printIfEmpty = false;

    // The title band holds the company, the report name, then the item count on the left and the
    // date on the right, sharing the row at 18.
    r.band(BandKind::Title, 26);
    r.addText(BandKind::Title, QRectF(0, 0, 0, 8), request.company, Align::Centre).font = font(14, true);
    r.addText(BandKind::Title, QRectF(0, 10, 0, 6), r.name, Align::Centre).font = font(11, true);
    r.addText(BandKind::Title, QRectF(0, 18, 60, 5), QString::number(rows.size()) + QStringLiteral(" items"))
        .font = font(10, false);
    r.addDate(BandKind::Title, QRectF(0, 18, 0, 5), false, Align::Right);

    struct Column {
        const char *caption;
        const char *field;
        const char *mask;
        double left;
        double width;
        Align align;
    };
    // The reason is the last column and wraps when it is longer than its room.
    const Column columns[] = {{"Date", "Date", "", 0, 34, Align::Left},
                              {"Computer", "Name", "", 35, 28, Align::Left},
                              {"Part", "PartNo", "", 64, 30, Align::Left},
                              {"Movement", "Movement", "", 95, 18, Align::Right},
                              {"Value", "Transval", "0.00", 114, 20, Align::Right},
                              {"Reason", "Reason", "", 137, 53, Align::Left}};
    r.band(BandKind::ColumnHeader, 7);
    r.band(BandKind::Detail, 5);
    for (const Column &c : columns) {
        r.addText(BandKind::ColumnHeader, QRectF(c.left, 1, c.width, 5), QString::fromLatin1(c.caption), c.align)
            .font = font(9, true);
        print::ReportItem &item = r.addField(BandKind::Detail, QRectF(c.left, 0.5, c.width, 4),
                                             QString::fromLatin1(c.field), QString::fromLatin1(c.mask), c.align);
        item.font = font(8, false);
        // Only the Reason field stretches, so long reasons wrap while the other cells keep one
        // line.
        item.stretch = qstrcmp(c.field, "Reason") == 0;
    }
    // The rows are moved into the report, which takes them over; the vector here is left empty.
    r.rows = std::move(rows);
    return r;
}

} // namespace lumora::stock
