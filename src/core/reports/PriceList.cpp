// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/PriceList.h"

#include "print/NumberFormat.h"
#include "print/PrintIni.h"
#include "print/PrintSettings.h"
#include "store/Store.h"

namespace lumora::reports {

using store::Row;

namespace {

// Turns a Latin-1 C string into a QString for the captions and SQL text.
QString S(const char *text)
{
    return QString::fromLatin1(text);
}

/// Column positions of one order, in inches from the left margin (m) or the right edge (r).
struct Columns {
    // part and description are left edges of their text. qty, price and bin are the right edges
    // their text is aligned to.
    int part, qty, description, price, bin; ///< pixels; qty, price and bin are right edges
};

// In Location order the bin comes first, right-aligned at 0.6 inch, with the part number after it.
// In Description order the part number moves to 4.0 inches, after the description. Location order,
// and any value not handled above, uses the last layout.
Columns columnsOf(PriceOrder order, const print::PageGeometry &g)
{
    const int m = g.left;
    const int r = g.rightEdge();
    switch (order) {
    case PriceOrder::Number:
        return {m, m + g.inchesX(2.0), m + g.inchesX(2.2), r - g.inchesX(2.0), r - g.inchesX(1.0)};
    case PriceOrder::Description:
        return {m + g.inchesX(4.0), m + g.inchesX(1.0), m + g.inchesX(1.2), r - g.inchesX(2.0), r - g.inchesX(1.0)};
    case PriceOrder::Location:
        break;
    }
    return {m + g.inchesX(0.8), m + g.inchesX(2.2), m + g.inchesX(2.4), r - g.inchesX(1.2), m + g.inchesX(0.6)};
}

// Draws the page title, the date, the bold column captions at the same edges the rows use, and a
// rule. It also prints the page number near the bottom. It is called again after each new page.
void pageHeading(print::PrintJob &job, PriceKind kind, const Columns &c, const PriceListPage &page)
{
    const print::PageGeometry &g = job.page();
    const print::PrintSettings &s = job.settings();
    job.setPrintFont(s.bodyFont, s.bodyFontSize * 2.0);
    job.printCentred(job.y(), kind == PriceKind::Retail ? S("Retail Price List") : S("Priced Stock List"));
    job.setY(job.y() + job.lineHeight() + 2 * g.lineSpace);
    job.useBodyFont();
    job.printRight(g.rightEdge(), job.y(), S("Date:") + page.today.toString(page.dateFormat));
    job.setY(job.y() + job.lineAdvance());
    job.useBodyFont(true);
    job.printText(c.part, job.y(), S("Part Num:"));
    job.printText(c.description, job.y(), S("Description"));
    job.printRight(c.price, job.y(), kind == PriceKind::Retail ? S("Retail") : S("Cost"));
    job.printRight(c.qty, job.y(), S("Qty"));
    job.printRight(c.bin, job.y(), S("Bin"));
    job.setY(job.y() + job.lineHeight());
    job.printRule(job.y(), 4);
    job.useBodyFont();
    job.setY(job.y() + g.lineSpace + 8);
    // Uses the surface's page count at the time the heading is drawn.
    const QString number = S("Page ") + QString::number(job.surface().pageNumber());
    job.printText(g.centre - job.textWidth(number) / 2, g.bottomEdge() - job.lineHeight(), number);
}

} // namespace

// Only records with a non-empty bin are listed; the cost list also needs stock in hand above 0.
// The description and location orders fall back to "Stock #" when their first key ties.
std::vector<Row> PriceListRows(store::Store &st, PriceKind kind, PriceOrder order)
{
    const QString t = S("Stock");
    const QString bin = st.f(t, S("Bin"));
    QString where = bin + S(" IS NOT NULL AND ") + bin + S(" <> ''");
    if (kind == PriceKind::Cost)
        where += S(" AND ") + st.f(t, S("Stock In Hand")) + S(" > 0");
    const QString orderBy = order == PriceOrder::Number        ? st.f(t, S("Stock #"))
                            : order == PriceOrder::Description ? st.f(t, S("Description")) + S(", ") + st.f(t, S("Stock #"))
                                                               : bin + S(", ") + st.f(t, S("Stock #"));
    const QString sql = S("SELECT ") + st.f(t, S("Stock #")) + S(", ") + st.f(t, S("Description")) + S(", ")
        + st.f(t, S("Retail Price")) + S(", ") + st.f(t, S("Cost Price")) + S(", ") + st.f(t, S("Stock In Hand")) + S(", ")
        + bin + S(" FROM ") + st.t(t) + S(" WHERE ") + where + S(" ORDER BY ") + orderBy;
    return st.rows(sql, {}, t);
}

// Each section is applied over the result so far, and a section that fails to load leaves the
// earlier values. "[PRICELIST]" comes last, so its values win.
print::PrintSettings PriceListSettings(store::Store &store)
{
    print::PrintSettings defaults;
    defaults.bodyFontSize = 8;
    print::PrintSettings out = defaults;
    const QString ini = print::ReadPrintIni(store);
    for (const QString &section : {S("[GLOBAL]"), S("[PRICELIST]")}) {
        const print::PrintSettingsResult loaded = print::ApplyPrintSection(out, ini, section);
        if (loaded.ok())
            out = loaded.settings;
    }
    return out;
}

int PrintPriceList(print::Surface &surface, const std::vector<Row> &rows, PriceKind kind, PriceOrder order,
                   const PriceListPage &page)
{
    print::PrintJob job(surface, page.settings);
    const print::PageGeometry &g = job.page();
    const Columns c = columnsOf(order, g);
    job.printReportHeading(page.company);
    pageHeading(job, kind, c, page);
    // Rows stop a line plus a quarter inch above the bottom edge, leaving room for the page
    // number.
    const int limit = g.bottomEdge() - job.lineHeight() - g.inchesY(0.25);
    const QString priceField = kind == PriceKind::Retail ? S("Retail Price") : S("Cost Price");
    for (size_t i = 0; i < rows.size(); ++i) {
        // Checked before every row; an abort returns 0 pages.
        if (surface.isAborted())
            return 0;
        const Row &r = rows[i];
        const int y = job.y();
        job.printText(c.part, y, r.text(S("Stock #")));
        // The description is cut to fit 2.5 inches, so it cannot run into the price column.
        job.printText(c.description, y, job.fitText(r.text(S("Description")), g.inchesX(2.5)));
        const QVariant price = r.value(priceField);
        // A price that is not a Money, such as a null field, prints as zero.
        job.printRight(c.price, y,
                       print::FormatMoney8(price.metaType() == QMetaType::fromType<Money>() ? price.value<Money>() : Money(),
                                           page.currencySymbol));
        // The quantity is rounded to a whole number and the padding is trimmed, so 3.6 prints as
        // "4".
        job.printRight(c.qty, y, QString::asprintf("%5.0f", r.number(S("Stock In Hand"))).trimmed());
        job.printRight(c.bin, y, r.text(S("Bin")));
        job.lineDown();
        // A page break happens only when more rows remain, so the last page never ends with
        // "Continued..." and no empty page is started.
        if (job.y() > limit && i + 1 < rows.size()) {
            job.printRule(job.y(), 4);
            job.printRight(g.rightEdge(), job.y(), S("Continued..."));
            // If a new page cannot be started, printing stops and reports 0 pages.
            if (!job.newPage())
                return 0;
            pageHeading(job, kind, c, page);
        }
    }
    job.printRule(job.y(), 4);
    // The closing rule is drawn under the last row; the return value is the surface's page count.
    return surface.pageNumber();
}

} // namespace lumora::reports
