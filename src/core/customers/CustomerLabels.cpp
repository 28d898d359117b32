// SPDX-License-Identifier: GPL-3.0-or-later
#include "customers/CustomerLabels.h"

#include "platform/Prompter.h"

namespace lumora::customers {

using print::BandKind;

print::Report TopCustomersReport(const std::vector<SpendRow> &rows, int months, const QString &company)
{
    print::Report r;
    r.name = TopCustomersReportName(months);
    r.page.leftMm = r.page.rightMm = 15;
    r.page.topMm = r.page.bottomMm = 15;
    print::FontSpec titleFont;
    titleFont.pointSize = 16;
    titleFont.bold = true;
    print::FontSpec bold;
    bold.bold = true;
    // The 20 mm title band holds the company in 16-point bold at its top and the report name 10 mm
    // lower, both centred.
    r.band(BandKind::Title, 20);
    r.addText(BandKind::Title, QRectF(0, 0, 0, 8), company, print::Align::Centre).font = titleFont;
    r.addText(BandKind::Title, QRectF(0, 10, 0, 6), r.name, print::Align::Centre).font = bold;
    r.band(BandKind::ColumnHeader, 8);
    // Headings and detail fields share the same x positions (0 and 120 mm, widths 110 and 50), so
    // each heading sits over its values.
    r.addText(BandKind::ColumnHeader, QRectF(0, 1, 110, 5), QStringLiteral("Customer Name")).font = bold;
    r.addText(BandKind::ColumnHeader, QRectF(120, 1, 50, 5), QStringLiteral("Spend (excl VAT)"), print::Align::Right).font = bold;
    r.band(BandKind::Detail, 6);
    r.addField(BandKind::Detail, QRectF(0, 0, 110, 5), QStringLiteral("Customer"));
    r.addField(BandKind::Detail, QRectF(120, 0, 50, 5), QStringLiteral("value"), QStringLiteral("#,##0.00"), print::Align::Right);
    // The keys "Customer" and "value" are the names the detail fields read. The spend goes in as a
    // double so the "#,##0.00" format can apply to it.
    for (const SpendRow &s : rows)
        r.rows.push_back(store::Row{{QStringLiteral("Customer"), s.name}, {QStringLiteral("value"), s.spend.toDouble()}});
    return r;
}

print::Report CustomerLabelReport(const std::vector<CustomerListRow> &rows, LabelStyle style)
{
    print::Report r;
    r.name = labeltext::ReportName;
    r.page.paper = print::Paper::A4;
    r.page.orientation = print::Orientation::Portrait;
    // Seven 38.1 mm label rows take 266.7 mm. That fits in the 277 mm an A4 page's 297 mm leaves
    // after the 14 mm top and 6 mm bottom margins, and an eighth row would not.
    r.page.topMm = 14;
    r.page.bottomMm = 6;
    r.page.leftMm = 10;
    r.page.rightMm = 10;
    // There are two or three labels across; the gap is the space between label columns.
    r.page.columns = style == LabelStyle::TwoAcross ? 2 : 3;
    r.page.columnGapMm = style == LabelStyle::TwoAcross ? 3 : 1;
    // An empty customer list prints nothing rather than a blank sheet.
    r.printIfEmpty = false;

    print::FontSpec arial;
    arial.family = QStringLiteral("Arial");
    arial.pointSize = 10;

    // The text keeps a little way off the label's edges.
    r.band(BandKind::Detail, LabelHeightMm);
    r.addField(BandKind::Detail, QRectF(3, 3, 0, 5), QStringLiteral("Name")).font = arial;
    // The address goes in a rich-text item placed 5 mm below the name.
    r.addRichText(BandKind::Detail, QRectF(3, 8, 0, 5), QStringLiteral("Invoice Address")).font = arial;

    for (const CustomerListRow &c : rows)
        r.rows.push_back(store::Row{{QStringLiteral("Customer ID"), c.id},
                                    {QStringLiteral("Name"), c.name},
                                    {QStringLiteral("Invoice Address"), c.invoiceAddress}});
    return r;
}

std::optional<print::Report> CustomerLabels(CustomerContext &ctx, const std::vector<CustomerListRow> &rows,
                                            std::optional<LabelStyle> style)
{
    // Without a chosen style the user is told, and no report is built at all.
    if (!style) {
        ctx.prompter.inform(labeltext::NoStyle);
        return std::nullopt;
    }
    return CustomerLabelReport(rows, *style);
}

} // namespace lumora::customers
