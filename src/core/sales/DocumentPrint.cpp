// SPDX-License-Identifier: GPL-3.0-or-later
// Invoices, estimates and job sheets on the document print engine.
#include "sales/DocumentPrint.h"

#include "base/Codes.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "print/NumberFormat.h"
#include "print/PrintIni.h"
#include "sales/DocumentCalculations.h"
#include "sales/InvoiceData.h"
#include "store/Store.h"

#include <algorithm>
#include <cmath>

namespace lumora::sales {

using store::Row;

namespace {

using S = QString;

const QString kThisComputer = S("ThisComputer");
const QString kReturnsFolderName = S("#SUPPLIER RETURNS FOLDER#");
constexpr int kReturnsFolderCustomer = 3;

Money moneyOf(const Row &row, const QString &field)
{
    return row.isNull(field) ? Money() : row.value(field).value<Money>();
}

/// A number as a numeric field shows it: up to two decimals, without trailing zeros.
QString numberText(double value)
{
    QString text = QString::number(std::round(value * 100.0) / 100.0, 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (text == QLatin1String("-0"))
        text = S("0");
    return text;
}

/// Passes everything to the device but numbers the pages of one print from 1, so that each copy
/// of an invoice carries its own page numbers although all copies go to one device.
class PrintSurface final : public print::ForwardingSurface {
public:
    explicit PrintSurface(print::Surface &inner) : ForwardingSurface(inner), m_offset(inner.pageNumber() - 1) {}
    int pageNumber() const override { return inner().pageNumber() - m_offset; }

private:
    int m_offset;
};

/// One printed row of the lines area: a document line, or a grouped labour line.
struct PrintRow {
    QString partNo;
    std::optional<double> quantity;
    QString description;
    std::optional<Money> list;
    std::optional<Money> unit;
    std::optional<Money> total;
    std::optional<double> vatRate;
};

/// The rows of an invoice or estimate: grouped labour left out of the lines and summed into
/// closing rows, the list-price rule applied, prices only where they are shown. An invoice gets
/// one labour row per VAT rate, in the order the rates first occur, so that every printed line
/// states the rate its tax was charged at.
std::vector<PrintRow> BuildRows(const PrintedDocument &d, bool partNumbers, bool displayPrices)
{
    std::vector<PrintRow> rows;
    std::vector<std::pair<double, Money>> labour; // VAT rate, sum
    const bool prices = d.estimate || displayPrices;
    for (const PrintedLine &l : d.lines) {
        if (d.groupLabour && l.type == LineType::Labour) {
            // An estimate shows no rate on its labour row: one row carries all of it.
            const double rate = d.estimate ? 0 : l.vatRate;
            auto it = std::find_if(labour.begin(), labour.end(), [&](const auto &e) { return e.first == rate; });
            if (it == labour.end())
                labour.emplace_back(rate, l.total.value_or(Money()));
            else
                it->second += l.total.value_or(Money());
            continue;
        }
        PrintRow r;
        if (partNumbers)
            r.partNo = l.partNo;
        if (l.quantity != 0)
            r.quantity = l.quantity;
        r.description = l.description;
        // The list price shows only where the customer's price does not exceed it (estimates:
        // where it is below it), both to two places.
        std::optional<Money> list;
        if (d.estimate)
            list = l.listPrice;
        else if (!l.partNo.isEmpty() && displayPrices)
            list = l.listPrice;
        if (d.printList && list && *list > Money()) {
            const Money listRounded = list->rounded(2);
            const Money priceRounded = l.price.rounded(2);
            if (d.estimate ? priceRounded < listRounded : !(priceRounded > listRounded))
                r.list = list;
        }
        if (!l.price.isZero() && prices) {
            r.unit = l.price;
            r.total = l.total;
            r.vatRate = l.vatRate;
        }
        rows.push_back(std::move(r));
    }
    bool plusLabour = false;
    for (const auto &[rate, sum] : labour) {
        if (sum.isZero())
            continue;
        PrintRow r;
        if (d.estimate) {
            r.description = S("Total Labour Charge");
            r.total = sum;
        } else if (displayPrices) {
            r.description = S("TOTAL LABOUR CHARGE");
            r.total = sum;
            r.vatRate = rate;
        } else {
            if (plusLabour)
                continue;
            plusLabour = true;
            r.description = S("plus LABOUR");
        }
        rows.push_back(std::move(r));
    }
    return rows;
}

/// The width of a quantity as it is printed: the part before the decimal point and the part from
/// it, which stand on either side of the quantity edge.
std::pair<int, int> QuantityWidths(const print::PrintJob &job, double quantity)
{
    const QString text = numberText(quantity);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        return {job.textWidth(text), 0};
    return {job.textWidth(text.left(point)), job.textWidth(text.mid(point))};
}

/// Prints a quantity with the part before its decimal point ending at the edge, so that
/// quantities line up on the point. Returns the right end of what was printed.
int PrintQuantity(print::PrintJob &job, int edge, int y, double quantity)
{
    const QString text = numberText(quantity);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    job.printRight(edge, y, point < 0 ? text : text.left(point));
    if (point < 0)
        return edge;
    job.printText(edge, y, text.mid(point));
    return edge + job.textWidth(text.mid(point));
}

// ---- invoices and estimates ---------------------------------------------------------------

class DocumentLayout {
public:
    DocumentLayout(const PrintedDocument &d, print::Surface &surface, const print::PrintSettings &settings,
                   const DocumentPrintContext &ctx, bool copy)
        : m_d(d), m_surface(surface), m_job(surface, settings), m_ctx(ctx),
          m_pictures(ctx.picturesDirectory, ctx.log), m_copy(copy)
    {
        m_rows = BuildRows(d, settings.printPartNumbers(), ctx.switches.displayPrices);
    }

    bool run() { return m_job.settings().style == 1 ? runStyle1() : runStyle0(); }

private:
    QString title() const
    {
        return m_d.estimate ? S("Estimate") : InvoiceTitle(m_d.internalTransfer, m_d.isCredit(), m_copy);
    }
    QString money(Money m) const { return print::FormatMoney8(m, m_ctx.currencySymbol); }
    QString date(const QDate &d) const { return d.toString(m_ctx.dateFormat); }

    /// The columns of the lines area. The quantity stands either on the left (before the part
    /// number) or among the numbers on the right.
    struct Columns {
        int partX = 0, qtyEdge = 0, descX = 0, listEdge = 0, unitEdge = 0, vatEdge = -1, totalEdge = 0;
        bool quantityOnLeft = true;
    };

    /// Draws one row at the writing position. The numbers are placed first, from the right: each
    /// keeps its column edge unless the number right of it needs the room, and none is ever cut.
    /// The part number follows the quantity, and the description takes what is left between
    /// them, shortened from its end (the list-price rule shortens it the same way).
    void printRow(const PrintRow &r, const Columns &c)
    {
        const int y = m_job.y();
        const int gap = m_job.gap();
        const print::PageGeometry &p = m_job.page();
        int numbersLeft = p.rightEdge() + gap;
        auto number = [&](int edge, const QString &text) {
            const int e = std::min(edge, numbersLeft - gap);
            m_job.printRight(e, y, text);
            numbersLeft = e - m_job.textWidth(text);
        };
        auto quantity = [&](int edge) {
            const auto [whole, fraction] = QuantityWidths(m_job, *r.quantity);
            const int e = std::min(edge, numbersLeft - gap - fraction);
            PrintQuantity(m_job, e, y, *r.quantity);
            numbersLeft = e - whole;
        };
        struct Cell {
            int edge;
            int kind; // 0 total, 1 VAT rate, 2 unit, 3 list, 4 quantity
        };
        std::vector<Cell> cells;
        if (r.total)
            cells.push_back({c.totalEdge, 0});
        if (r.vatRate && c.vatEdge >= 0)
            cells.push_back({c.vatEdge, 1});
        if (r.unit)
            cells.push_back({c.unitEdge, 2});
        if (r.list)
            cells.push_back({c.listEdge, 3});
        if (r.quantity && !c.quantityOnLeft)
            cells.push_back({c.qtyEdge, 4});
        std::stable_sort(cells.begin(), cells.end(), [](const Cell &a, const Cell &b) { return a.edge > b.edge; });
        for (const Cell &cell : cells) {
            switch (cell.kind) {
            case 0:
                number(cell.edge, money(*r.total));
                break;
            case 1:
                number(cell.edge, numberText(*r.vatRate));
                break;
            case 2:
                number(cell.edge, money(*r.unit));
                break;
            case 3:
                number(cell.edge, money(*r.list));
                break;
            default:
                quantity(cell.edge);
                break;
            }
        }
        const int end = numbersLeft - gap;
        int x = p.left;
        if (r.quantity && c.quantityOnLeft)
            x = PrintQuantity(m_job, c.qtyEdge, y, *r.quantity) + gap;
        if (!r.partNo.isEmpty()) {
            const int partX = std::max(c.partX, x);
            const QString part = m_job.fitText(r.partNo, end - partX);
            m_job.printText(partX, y, part);
            x = partX + m_job.textWidth(part) + gap;
        }
        const int descX = std::max(c.descX, x);
        const QString description = m_job.fitText(r.description, end - descX);
        if (!description.isEmpty())
            m_job.printText(descX, y, description);
    }

    // ---- STYLE 0 ----------------------------------------------------------------------------

    Columns style0Columns()
    {
        const print::PageGeometry &p = m_job.page();
        const int m = p.left;
        const int r = p.rightEdge();
        Columns c;
        m_job.useBodyFont(true);
        const int qtyHeading = m_job.textWidth(S("Qty"));
        const int referenceHeading = m_job.textWidth(S("Reference"));
        m_job.useBodyFont();
        const int gap = m_job.gap();
        // The columns of the layout, moved right only where the headings, a four-digit quantity
        // or the two decimals of a quantity would not fit before the next column.
        c.qtyEdge = std::max({m + p.inchesX(0.3), m + qtyHeading, m + m_job.textWidth(S("0000"))});
        c.partX = std::max(m + p.inchesX(0.5), c.qtyEdge + m_job.textWidth(S(".00")) + gap);
        c.descX = std::max(m + p.inchesX(1.8), c.partX + referenceHeading + gap);
        c.listEdge = r - p.inchesX(2.2);
        c.unitEdge = r - p.inchesX(1.4);
        c.vatEdge = r - p.inchesX(0.8);
        c.totalEdge = r;
        return c;
    }

    /// Prints the lines of a text box from (x, y) down, each line broken at the box's width.
    /// Returns the writing position below the box.
    int printBox(int x, int y, int width, const QStringList &lines)
    {
        for (const QString &line : lines)
            for (const QString &part : m_job.wrapText(line, width)) {
                m_job.printText(x, y, part);
                y += m_job.lineAdvance();
            }
        return y;
    }

    /// The invoice or estimate heading below the letterhead: title, the right-hand details,
    /// the addresses and the column headings.
    void documentHeading(const Columns &c)
    {
        const print::PageGeometry &p = m_job.page();
        const print::PrintSettings &s = m_job.settings();
        const int gap0 = m_job.gap();
        const int titleY = m_job.y();
        // The title is twice the body size; the line space is the space below it, not a size.
        m_job.setPrintFont(s.bodyFont, 2 * s.bodyFontSize);
        const QString titleText = title();
        m_job.printCentred(titleY, titleText);
        const int titleRight = p.centre + m_job.textWidth(titleText) / 2;
        const int belowTitle = titleY + m_job.lineAdvance();
        m_job.useBodyFont();
        const int advance = m_job.lineAdvance();

        int rightY = titleY;
        auto right = [&](const QString &text) {
            // Beside the title the details keep clear of it; below it they take the right half.
            const int from = rightY < belowTitle ? titleRight + gap0 : p.centre;
            m_job.printRight(p.rightEdge(), rightY, m_job.fitText(text, p.rightEdge() - from));
            rightY += advance;
        };
        if (m_d.estimate) {
            m_job.printCentred(belowTitle, S("(ref: ") + QString::number(m_d.documentNo) + S(")"));
            right(S("Date: ") + date(m_d.date));
            if (!m_d.reference.isEmpty())
                right(S("Ref:  ") + m_d.reference);
        } else {
            if (!m_d.locationName.isEmpty())
                right(m_d.locationName);
            right(S("Number:  ") + QString::number(m_d.invoiceNumber));
            right(S("Date: ") + date(m_d.date));
            if (!m_d.reference.isEmpty())
                right(S("Ref:  ") + m_d.reference);
            if (m_d.mileage > 0)
                right(S("Miles: ") + QString::number(m_d.mileage));
        }
        // The addresses start below the title and below the last of the details on the right,
        // so that no address line runs into them.
        int leftY = std::max(belowTitle, rightY);
        const int shipLabelX = p.centre + p.inchesX(1.0);
        const int shipX = std::min(p.centre + p.tabPos, p.rightEdge());
        const int gap = m_job.gap();
        m_job.printText(p.left, leftY, m_job.fitText(S("Invoice to:-"), std::min(shipLabelX, shipX) - gap - p.left));
        m_job.printText(shipLabelX, leftY, m_job.fitText(S("Ship to:-"), p.rightEdge() - shipLabelX));
        leftY += advance;
        m_job.useHeadFont(3);
        // Each address keeps to its own box: the invoice address up to the ship-to column, the
        // ship-to address up to the right margin; longer lines are broken at the box's width.
        const int invoiceX = p.left + p.tabPos;
        const int invoiceEnd = shipX - m_job.gap();
        const int nameY = leftY;
        leftY = printBox(invoiceX, leftY, invoiceEnd - invoiceX,
                         QStringList{m_d.customerName} + print::MemoLines(m_d.invoiceAddress));
        const int shipY = printBox(shipX, nameY, p.rightEdge() - shipX, print::MemoLines(m_d.shippingAddress));
        m_job.useBodyFont();
        m_job.setY(std::max({leftY, shipY, rightY}));
        m_job.lineDown();

        // Column headings.
        const bool prices = m_d.estimate || m_ctx.switches.displayPrices;
        const bool listColumn = m_d.printList && prices;
        const int y = m_job.y();
        m_job.useBodyFont(true);
        m_job.printRight(c.qtyEdge, y, S("Qty"));
        if (s.printPartNumbers())
            m_job.printText(c.partX, y, S("Reference"));
        m_job.printText(c.descX, y, S("Description"));
        if (listColumn)
            m_job.printRight(c.listEdge, y, m_d.estimate || !m_d.retailListColumn ? S("List") : S("Retail"));
        if (prices) {
            m_job.printRight(c.unitEdge, y, S("Unit"));
            m_job.printRight(c.totalEdge, y, S("Total"));
            m_job.printRight(c.vatEdge, y, S("Vat%"));
        }
        m_job.lineDown();
        m_job.useBodyFont();
        m_job.printRule(m_job.y());
        m_job.setY(m_job.y() + p.lineSpace + 10);
    }

    /// Where the totals start on the left: the leftmost of their labels and the payment line.
    int totalsLeft(const Columns &c)
    {
        const print::PrintSettings &s = m_job.settings();
        auto labelLeft = [&](const QString &label, const QString &amount) {
            return std::min(c.unitEdge, c.totalEdge - m_job.textWidth(amount.trimmed()) - m_job.gap())
                   - m_job.textWidth(label);
        };
        m_job.setPrintFont(s.bodyFont, 14);
        int left = std::min(labelLeft(S("Goods"), money(m_d.goods)), labelLeft(S("Vat"), money(m_d.vat)));
        m_job.setPrintFont(s.bodyFont, 18, true);
        left = std::min(left, labelLeft(S("Total"), print::FormatMoney10(m_d.payable, m_ctx.currencySymbol)));
        if (m_ctx.switches.printPayMethod) {
            m_job.setPrintFont(s.bodyFont, 8);
            left = std::min(left, m_job.page().rightEdge() - m_job.textWidth(paymentText()));
        }
        m_job.useBodyFont();
        return left;
    }

    QString paymentText() const
    {
        if (m_d.estimate)
            return S("Estimate - NOT a VAT invoice");
        if (m_d.payMethod == QLatin1String("ACCOUNT"))
            return S("on ACCOUNT");
        if (m_d.payMethod == QLatin1String("INTERNAL"))
            return S("INTERNAL");
        if (!m_d.payMethod.isEmpty())
            return S("by ") + m_d.payMethod;
        return {};
    }

    /// How tall the totals are: goods, VAT, a blank line, the amount payable and the payment line.
    int totalsHeight()
    {
        const print::PrintSettings &s = m_job.settings();
        m_job.setPrintFont(s.bodyFont, 14);
        int height = 3 * m_job.lineAdvance();
        m_job.setPrintFont(s.bodyFont, 18, true);
        const int totalLine = m_job.lineHeight();
        const int totalAdvance = m_job.lineAdvance();
        if (m_ctx.switches.printPayMethod) {
            m_job.setPrintFont(s.bodyFont, 8);
            height += totalAdvance + totalAdvance / 2 + m_job.lineHeight();
        } else {
            height += totalLine;
        }
        m_job.useBodyFont();
        return height;
    }

    /// The page heading of STYLE 0: letterhead, document heading and footer. Returns where the
    /// lines end and the totals begin.
    print::PrintJob::FooterArea pageHeading(const Columns &c)
    {
        m_job.printLetterhead(m_d.company, m_d.graphics, m_pictures);
        documentHeading(c);
        const int y = m_job.y();
        const print::PrintJob::FooterArea area =
            m_job.printFooter(m_d.terms, m_d.company, totalsHeight(), totalsLeft(c));
        m_job.setY(y);
        m_job.useBodyFont();
        return area;
    }

    void totals(const Columns &c, int top)
    {
        const print::PageGeometry &p = m_job.page();
        const print::PrintSettings &s = m_job.settings();
        // A label keeps its column unless the amount beside it needs the room.
        auto labelled = [&](int y, const QString &label, const QString &amount) {
            const int amountLeft = c.totalEdge - m_job.textWidth(amount.trimmed());
            m_job.printRight(std::min(c.unitEdge, amountLeft - m_job.gap()), y, label);
            m_job.printRight(c.totalEdge, y, amount);
            return amountLeft;
        };
        m_job.setY(top);
        m_job.setPrintFont(s.bodyFont, 14);
        labelled(m_job.y(), S("Goods"), money(m_d.goods));
        m_job.lineDown();
        labelled(m_job.y(), S("Vat"), money(m_d.vat));
        m_job.lineDown(2);
        m_job.setPrintFont(s.bodyFont, 18, true);
        const int y = m_job.y();
        const int amountLeft = labelled(y, S("Total"), print::FormatMoney10(m_d.payable, m_ctx.currencySymbol));
        m_surface.drawLine(QPoint(amountLeft, y), QPoint(p.rightEdge(), y), 2);
        m_surface.drawLine(QPoint(amountLeft, y + m_job.lineHeight()), QPoint(p.rightEdge(), y + m_job.lineHeight()), 2);
        if (!m_ctx.switches.printPayMethod)
            return;
        const int payY = y + m_job.lineAdvance() + m_job.lineAdvance() / 2;
        m_job.setPrintFont(s.bodyFont, 8);
        const QString payment = paymentText();
        if (!payment.isEmpty())
            m_job.printRight(p.rightEdge(), payY, payment);
    }

    bool runStyle0()
    {
        const Columns c = style0Columns();
        print::PrintJob::FooterArea area = pageHeading(c);
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            if (m_surface.isAborted())
                return false;
            printRow(m_rows[i], c);
            m_job.lineDown();
            const bool more = i + 1 < m_rows.size();
            if (more && m_job.y() + m_job.lineHeight() > area.bodyLimit) {
                m_job.printContinued(c.totalEdge, area.totalsTop);
                m_job.printPageNumber();
                if (!m_job.newPage())
                    return false;
                area = pageHeading(c);
            }
        }
        totals(c, area.totalsTop);
        return !m_surface.isAborted();
    }

    // ---- STYLE 1: pre-printed forms --------------------------------------------------------

    Columns style1Columns() const
    {
        const print::PageGeometry &p = m_job.page();
        const int m = p.left;
        const int r = p.rightEdge();
        Columns c;
        c.partX = m;
        c.descX = m + p.inchesX(1.2);
        c.listEdge = r - p.inchesX(3.2);
        c.qtyEdge = r - p.inchesX(2.5);
        c.unitEdge = r - p.inchesX(1.7);
        c.totalEdge = r - p.inchesX(0.9);
        c.quantityOnLeft = false;
        return c;
    }

    /// The STYLE 1 page: title, numbers and customer where the form has room for them, then
    /// "Issued by:" and the terms under the lines area. Returns the lines' top.
    int style1Page(int base)
    {
        const print::PageGeometry &p = m_job.page();
        const print::PrintSettings &s = m_job.settings();
        const int numbersX = p.rightEdge() - p.inchesX(1.5);
        m_job.setPrintFont(s.bodyFont, 2 * s.bodyFontSize);
        const int titleX = p.rightEdge() - p.inchesX(5.0);
        m_job.printText(titleX, p.top, m_job.fitText(title(), numbersX - m_job.gap() - titleX));
        const int belowTitle = p.top + m_job.lineAdvance();
        m_job.useBodyFont();
        int y = p.top + p.inchesY(0.5);
        QStringList numbers{QString::number(m_d.estimate ? m_d.documentNo : m_d.invoiceNumber), date(m_d.date)};
        if (!m_d.reference.isEmpty())
            numbers << m_d.reference;
        for (const QString &n : numbers) {
            m_job.printText(numbersX, y, m_job.fitText(n, p.rightEdge() - numbersX));
            y += p.inchesY(0.03) + m_job.lineHeight();
        }
        // The customer's box ends at the numbers on the right and at the lines below.
        m_job.useHeadFont(3);
        const int customerX = p.left + p.tabPos;
        int cy = belowTitle;
        for (const QString &line : QStringList{m_d.customerName} + print::MemoLines(m_d.invoiceAddress))
            for (const QString &part : m_job.wrapText(line, numbersX - m_job.gap() - customerX)) {
                if (cy + m_job.lineHeight() > base)
                    break;
                m_job.printText(customerX, cy, part);
                cy += m_job.lineAdvance();
            }
        m_job.setPrintFont(s.bodyFont, 6);
        int fy = base + p.inchesY(3.6);
        m_job.printText(p.left, fy,
                        m_job.fitText(S("Issued by:") + m_d.company.company + S("  VAT number:") + m_d.company.vatRegNo,
                                      p.rightEdge() - p.left));
        fy += m_job.lineAdvance();
        m_job.useTermsFont();
        for (const QString &line : m_job.termsLines(m_d.terms)) {
            if (fy + m_job.lineHeight() > p.bottomEdge())
                break;
            m_job.printText(p.left, fy, m_job.fitText(line, p.rightEdge() - p.left));
            fy += m_job.lineAdvance();
        }
        m_job.useBodyFont();
        return base;
    }

    bool runStyle1()
    {
        const print::PageGeometry &p = m_job.page();
        const print::PrintSettings &s = m_job.settings();
        const Columns c = style1Columns();
        const int base = p.top + p.inchesY(1.9);
        const int limit = base + p.inchesY(3.5);
        m_job.setY(style1Page(base));
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            if (m_surface.isAborted())
                return false;
            printRow(m_rows[i], c);
            m_job.lineDown();
            if (i + 1 < m_rows.size() && m_job.y() + m_job.lineHeight() > limit) {
                m_job.printContinued(c.totalEdge, limit);
                if (!m_job.newPage())
                    return false;
                m_job.setY(style1Page(base));
            }
        }
        m_job.useBodyFont();
        m_job.printRight(c.totalEdge, base + p.inchesY(3.8), money(m_d.goods));
        m_job.printRight(c.totalEdge, base + p.inchesY(4.1), money(m_d.vat));
        m_job.setPrintFont(s.bodyFont, 2 * s.bodyFontSize, true);
        m_job.printRight(c.totalEdge, base + p.inchesY(4.6), print::FormatMoney10(m_d.payable, m_ctx.currencySymbol));
        return !m_surface.isAborted();
    }

    const PrintedDocument &m_d;
    print::Surface &m_surface;
    print::PrintJob m_job;
    const DocumentPrintContext &m_ctx;
    print::PictureFolder m_pictures;
    bool m_copy;
    std::vector<PrintRow> m_rows;
};

// ---- job sheet / picking list ---------------------------------------------------------------

class JobSheetLayout {
public:
    JobSheetLayout(const JobSheet &j, print::Surface &surface, const print::PrintSettings &settings,
                   const DocumentPrintContext &ctx)
        : m_j(j), m_surface(surface), m_job(surface, settings), m_ctx(ctx)
    {
        const print::PageGeometry &p = m_job.page();
        m_job.useBodyFont(true);
        const int partHeading = m_job.textWidth(S("Part Number"));
        const int qtyHeading = m_job.textWidth(S("Qty"));
        const int stockHeading = m_job.textWidth(S("Stock Check"));
        const int gap = m_job.gap();
        m_job.useBodyFont();
        // The columns of the layout, moved only where a heading or the two decimals of a
        // quantity would otherwise run into the next column or off the paper.
        m_binX = p.left;
        m_partX = p.left + p.inchesX(0.7);
        m_qtyEdge = std::max(p.left + p.inchesX(2.0), m_partX + partHeading + gap + qtyHeading);
        m_descX = std::max(p.left + p.inchesX(2.6), m_qtyEdge + m_job.textWidth(S(".00")) + gap);
        m_stockX = std::min(p.rightEdge() - p.inchesX(1.0), p.rightEdge() - stockHeading);
    }

    bool run()
    {
        heading(m_j.location);
        m_job.useBodyFont();
        // Rows stop one line above the bottom margin, where the page number stands.
        const int bottomLimit = m_job.page().bottomEdge() - m_job.lineAdvance();
        for (const JobSheetLine &l : m_j.lines) {
            if (m_surface.isAborted())
                return false;
            if (m_job.y() + m_job.lineHeight() > bottomLimit) {
                if (!m_job.newPage())
                    return false;
                // Later pages carry the plain heading.
                heading(S("*"));
                m_job.useBodyFont();
            }
            printLine(l);
            m_job.lineDown();
        }
        m_job.printRule(m_job.y());
        return !m_surface.isAborted();
    }

private:
    /// One row: each text keeps to its column, moved right after a longer neighbour and cut at
    /// the next column; the quantity is never cut.
    void printLine(const JobSheetLine &l)
    {
        const int y = m_job.y();
        const int gap = m_job.gap();
        const print::PageGeometry &p = m_job.page();
        int end = p.rightEdge();
        if (!l.text && l.stockInHand) {
            const QString stock = numberText(*l.stockInHand);
            const int x = std::min(m_stockX, p.rightEdge() - m_job.textWidth(stock));
            m_job.printText(x, y, stock);
            end = x - gap;
        }
        const auto [whole, fraction] = l.quantity != 0 ? QuantityWidths(m_job, l.quantity) : std::pair<int, int>{0, 0};
        int x = m_binX;
        if (!l.text && !l.bin.isEmpty()) {
            const QString bin = m_job.fitText(l.bin, m_partX - gap - m_binX);
            m_job.printText(m_binX, y, bin);
            x = m_binX + m_job.textWidth(bin) + gap;
        }
        // A part number is never shortened for the quantity: the quantity moves right instead.
        const int partX = std::max(m_partX, x);
        const QString part = m_job.fitText(l.partNo, end - partX);
        m_job.printText(partX, y, part);
        x = partX + m_job.textWidth(part) + gap;
        if (l.quantity != 0) {
            const int edge = std::max(m_qtyEdge, x + whole);
            x = PrintQuantity(m_job, edge, y, l.quantity) + gap;
        }
        const int descX = std::max(m_descX, x);
        const QString description = m_job.fitText(l.description, end - descX);
        if (!description.isEmpty())
            m_job.printText(descX, y, description);
    }

    void heading(const QString &location)
    {
        const print::PageGeometry &p = m_job.page();
        const print::PrintSettings &s = m_job.settings();
        m_job.setPrintFont(s.bodyFont, 2 * s.bodyFontSize, true);
        m_job.printCentred(m_job.y(), m_j.company);
        m_job.lineDown();
        m_job.printCentred(m_job.y(), JobSheetTitle(m_j.returnsFolder, location));
        m_job.lineDown();
        m_job.useBodyFont();
        const int advance = m_job.lineAdvance();
        const int gap = m_job.gap();
        if (!m_j.returnsFolder) {
            int y = m_job.y();
            if (location == QLatin1String("W")) {
                // The authorisation stands in its own box on the right half; the customer and
                // vehicle lines on the left stop short of it.
                const int boxX = std::min(p.centre + p.tabPos, p.rightEdge() - p.inchesX(2.0));
                const int leftEnd = boxX - gap;
                int ry = y;
                for (const char *line : {"By my signature hereunder I authorise the below listed work",
                                         "and should consequential work be neccessary then provided my",
                                         "verbal authorisation is obtained I promise to pay the bill"})
                    for (const QString &part : m_job.wrapText(QLatin1String(line), p.rightEdge() - boxX)) {
                        m_job.printText(boxX, ry, part);
                        ry += advance;
                    }
                auto left = [&](const QString &text) {
                    m_job.printText(p.left, y, m_job.fitText(text, leftEnd - p.left));
                    y += advance;
                };
                left(S("Customer:") + m_j.customerName);
                left(S("REG No:") + m_j.reference);
                if (m_j.vehicle) {
                    const JobSheetVehicle &v = *m_j.vehicle;
                    const std::pair<const char *, QString> details[] = {
                        {"VIN No:  ", v.vin},
                        {"MAKE:  ", v.make},
                        {"MODEL:  ", v.model},
                        {"YEAR:  ", v.year.trimmed().isEmpty() ? QString() : v.year + S("/") + v.month},
                        {"COLOUR:  ", v.colour},
                        {"ENGINE:  ", v.engine},
                        {"TRANS.:  ", v.transmission}};
                    for (const auto &[label, value] : details)
                        if (!value.trimmed().isEmpty())
                            left(QLatin1String(label) + value);
                }
                left(S("MILEAGE:  ") + QString::number(m_j.mileage));
                m_job.setY(std::max(y, ry));
            } else {
                m_job.printText(p.left, y, m_job.fitText(S("Customer:") + m_j.customerName, p.rightEdge() - p.left));
                y += advance;
                m_job.printText(p.left, y, m_job.fitText(S("Reference:") + m_j.reference, p.rightEdge() - p.left));
                m_job.setY(y + advance);
            }
        }
        m_job.printRight(p.rightEdge(), m_job.y(),
                         S("Date:") + m_j.printedAt.toString(m_ctx.dateFormat + S(" hh:mm")));
        m_job.lineDown();
        if (m_ctx.switches.pricePickList) {
            m_job.printText(m_descX, m_job.y(),
                            S("Job Value(ex VAT) = ") + m_ctx.currencySymbol + m_j.totalExVat.toString(2));
            m_job.lineDown();
        }
        const int y = m_job.y();
        m_job.useBodyFont(true);
        m_job.printText(m_partX, y, S("Part Number"));
        m_job.printRight(m_qtyEdge, y, S("Qty"));
        m_job.printText(m_descX, y, S("Description"));
        if (!m_j.returnsFolder) {
            m_job.printText(m_binX, y, S("Bin"));
            m_job.printText(m_stockX, y, S("Stock Check"));
        }
        m_job.lineDown();
        m_job.useBodyFont();
        m_job.printRule(m_job.y());
        m_job.setY(m_job.y() + p.lineSpace + 10);
        m_job.printCentred(p.bottomEdge() - m_job.lineHeight(), S("Page ") + QString::number(m_surface.pageNumber()));
    }

    const JobSheet &m_j;
    print::Surface &m_surface;
    print::PrintJob m_job;
    const DocumentPrintContext &m_ctx;
    int m_binX = 0, m_partX = 0, m_qtyEdge = 0, m_descX = 0, m_stockX = 0;
};

} // namespace

// ---- switches and texts -----------------------------------------------------------------------

DocumentPrintSwitches ReadDocumentPrintSwitches(const platform::Registry &registry)
{
    DocumentPrintSwitches s;
    s.invoiceCopies = std::max(1, print::InvoiceCopies(registry));
    s.printPayMethod = registry.flag(kThisComputer, S("Print Pay Method"), true);
    s.pricePickList = registry.flag(kThisComputer, S("Price Pick List"), false);
    s.displayPrices = registry.flag(kThisComputer, S("DisplayPrices"), true);
    return s;
}

bool ShowPrinterDialogBeforePrinting(const platform::Registry &registry)
{
    return registry.flag(kThisComputer, S("Invoice Show Printer"), false);
}

namespace print_text {
QString invoiceNotInHistory(int invoiceNo)
{
    return S("Invoice %1 is not in the invoice history.\r\nNothing has been printed.").arg(invoiceNo);
}
QString documentNotFound(int invoiceNo)
{
    return S("Document %1 cannot be found.\r\nNothing has been printed.").arg(invoiceNo);
}
} // namespace print_text

QString InvoiceTitle(bool internalTransfer, bool credit, bool copy)
{
    if (internalTransfer)
        return S("Internal Transfer");
    const QString title = credit ? S("Credit Invoice") : S("Invoice");
    return copy ? S("Copy ") + title : title;
}

QString JobSheetTitle(bool returnsFolder, const QString &location)
{
    if (returnsFolder)
        return S("Returns Note");
    if (location == QLatin1String("W"))
        return S("Job Sheet");
    if (location == QLatin1String("P"))
        return S("Picking list");
    return S("Job Sheet and Picking List");
}

// ---- DocumentPrint ----------------------------------------------------------------------------

DocumentPrint::DocumentPrint(DocumentPrintContext context) : m_ctx(std::move(context)) {}

bool DocumentPrint::loadSettings(const QString &section, print::PrintSettings base, Outcome *failure)
{
    const QString ini = print::ReadPrintIni(m_ctx.store);
    print::PrintSettingsResult r = print::ApplyPrintSection(std::move(base), ini, S("GLOBAL"));
    if (r.ok())
        r = print::ApplyPrintSection(r.settings, ini, section);
    if (!r.ok()) {
        *failure = Outcome::refused(r.error);
        return false;
    }
    m_settings = r.settings;
    return true;
}

void DocumentPrint::readSystem(PrintedDocument &d)
{
    const std::optional<Row> system = m_ctx.store.first(S("System"));
    const Row sys = system.value_or(Row());
    d.company = print::CompanyLetterhead::fromSystem(sys);
    d.terms = sys.text(d.estimate ? S("Quote Terms") : S("Invoice Terms"));
    d.groupLabour = sys.logical(S("Group Labour"));
    d.printList = sys.logical(S("PrintList"));
    d.retailListColumn = sys.text(S("ListColumn")).trimmed().compare(S("Retail"), Qt::CaseInsensitive) == 0;
    const std::optional<Row> graphics = m_ctx.store.first(S("Graphics"));
    d.graphics = print::LetterheadGraphics::fromGraphics(graphics.value_or(Row()));
}

Outcome DocumentPrint::prepareInvoiceByNumber(int invoiceNumber)
{
    const std::optional<Row> head = m_ctx.store.first(S("Histhead"), {{S("Invoice No"), S("="), invoiceNumber}});
    if (!head) {
        m_document.reset();
        m_jobSheet.reset();
        return Outcome::refused(print_text::invoiceNotInHistory(invoiceNumber));
    }
    return prepareInvoice(head->integer(S("Invoice #")));
}

Outcome DocumentPrint::prepareInvoice(int invoiceNo)
{
    m_document.reset();
    m_jobSheet.reset();
    Outcome failure;
    if (!loadSettings(S("INVOICE"), print::PrintSettings{}, &failure))
        return failure;
    // An invoice number history does not hold is an error: another invoice is never printed in
    // its place.
    const std::optional<Row> head = m_ctx.store.findKey(S("Histhead"), {invoiceNo});
    if (!head)
        return Outcome::refused(print_text::invoiceNotInHistory(invoiceNo));

    PrintedDocument d;
    d.estimate = false;
    d.documentNo = invoiceNo;
    d.invoiceNumber = head->integer(S("Invoice No"));
    d.date = head->value(S("Invoice Date")).toDate();
    d.reference = head->text(S("Reference")).trimmed();
    d.mileage = head->integer(S("Mileage"));
    const QString location = head->text(S("Location")).trimmed();
    if (!location.isEmpty() && location != QLatin1String("A")) {
        if (const auto l = m_ctx.store.findKey(S("Location"), {location}))
            d.locationName = l->text(S("Location"));
    }
    d.customerName = head->text(S("CustomerName"));
    d.invoiceAddress = head->text(S("Invoice Address"));
    d.shippingAddress = head->text(S("Shipping Address"));
    // An issued invoice prints as what it was at issue: its own payment code tells an internal
    // transfer, never the customer's terms of today.
    d.internalTransfer = IsInternalTransferPayment(head->text(S("Payment Code")));
    d.goods = moneyOf(*head, S("Invoice Goods Total"));
    d.vat = moneyOf(*head, S("Invoice Vat Total"));
    d.payable = InvoiceAmountPayable(d.goods, d.vat);
    if (const auto p = m_ctx.store.findKey(S("Payment"), {head->text(S("Payment Code"))}))
        d.payMethod = p->text(S("Pay Method")).trimmed();

    QHash<QString, std::optional<Money>> listPrices;
    for (const Row &r : m_ctx.store.select(S("HistLine"), {{S("Invoice #"), S("="), invoiceNo}}, {{S("Line #")}})) {
        PrintedLine l;
        l.type = r.text(S("Type #"));
        l.partNo = r.text(S("Stock #"));
        l.quantity = r.number(S("Quantity"));
        l.description = r.text(S("Description"));
        l.price = moneyOf(r, S("Unit Price"));
        l.total = LineGoods(l.quantity, l.price);
        l.vatRate = r.number(S("Vat Rate Applied"));
        const QString partId = r.text(S("Part ID"));
        if (!partId.isEmpty()) {
            if (!listPrices.contains(partId)) {
                const auto stock = m_ctx.store.findKey(S("Stock"), {partId});
                listPrices.insert(partId, stock && !stock->isNull(S("ListPrice"))
                                              ? std::optional<Money>(moneyOf(*stock, S("ListPrice")))
                                              : std::nullopt);
            }
            l.listPrice = listPrices.value(partId);
        }
        d.lines.push_back(std::move(l));
    }
    readSystem(d);
    m_document = std::move(d);
    return Outcome::done();
}

Outcome DocumentPrint::prepareEstimate(int invoiceNo)
{
    m_document.reset();
    m_jobSheet.reset();
    Outcome failure;
    if (!loadSettings(S("INVOICE"), print::PrintSettings{}, &failure))
        return failure;
    const std::optional<Document> doc = InvoiceData(m_ctx.store, m_ctx.clock).load(invoiceNo);
    if (!doc)
        return Outcome::refused(print_text::documentNotFound(invoiceNo));

    PrintedDocument d;
    d.estimate = true;
    readSystem(d);
    d.documentNo = invoiceNo;
    d.date = m_ctx.clock.today();
    d.reference = doc->header.text(S("Reference")).trimmed();
    d.customerName = doc->customerName;
    d.invoiceAddress = doc->header.text(S("Invoice Address"));
    d.shippingAddress = doc->header.text(S("Shipping Address"));
    d.goods = doc->totals.totalExVat;
    d.vat = doc->totals.totalVat;
    d.payable = doc->totals.amountPayable;
    for (std::size_t i = 0; i < doc->lines.size(); ++i) {
        const DocumentLine &line = doc->lines[i];
        const LineValues &v = doc->values[i];
        PrintedLine l;
        l.type = line.type;
        l.partNo = v.stockLU;
        l.quantity = line.quantity;
        l.description = line.description;
        l.price = v.unitPriceLU;
        l.total = v.lineTotal;
        l.vatRate = v.vatRate;
        if (d.retailListColumn) {
            if (doc->stock[i].found)
                l.listPrice = doc->stock[i].retail;
        } else {
            l.listPrice = v.listLU;
        }
        d.lines.push_back(std::move(l));
    }
    m_document = std::move(d);
    return Outcome::done();
}

Outcome DocumentPrint::prepareJobSheet(int invoiceNo, const QString &location)
{
    m_document.reset();
    m_jobSheet.reset();
    // The job sheet starts from its own defaults: the body font "System" 10 and a line space of a
    // tenth of an inch.
    print::PrintSettings base;
    base.bodyFont = S("System");
    base.bodyFontSize = 10;
    base.lineSpace = 1;
    Outcome failure;
    if (!loadSettings(S("PICKINGLIST"), base, &failure))
        return failure;
    const std::optional<Document> doc = InvoiceData(m_ctx.store, m_ctx.clock).load(invoiceNo);
    if (!doc)
        return Outcome::refused(print_text::documentNotFound(invoiceNo));

    JobSheet j;
    j.documentNo = invoiceNo;
    j.location = location.trimmed().toUpper();
    const std::optional<Row> system = m_ctx.store.first(S("System"));
    j.company = system ? system->text(S("Company")) : QString();
    const int customerId = doc->header.integer(S("Customer ID"));
    j.customerName = doc->customerName;
    // The supplier-returns folder is customer 3, whatever name its record carries.
    j.returnsFolder = j.customerName == kReturnsFolderName || customerId == kReturnsFolderCustomer;
    j.reference = doc->header.text(S("Reference")).trimmed();
    j.mileage = doc->header.integer(S("Mileage"));
    j.printedAt = m_ctx.clock.now();
    j.totalExVat = doc->totals.totalExVat;
    if (!j.reference.isEmpty()) {
        if (const auto v = m_ctx.store.findKey(S("Vehicles"), {customerId, j.reference})) {
            JobSheetVehicle vehicle;
            vehicle.vin = v->text(S("VinNo"));
            vehicle.make = v->text(S("Make"));
            vehicle.model = v->text(S("Model"));
            vehicle.year = v->text(S("Year"));
            vehicle.month = v->text(S("Month"));
            vehicle.colour = v->text(S("Colour"));
            vehicle.engine = v->text(S("Engine"));
            vehicle.transmission = v->text(S("Transmission"));
            j.vehicle = vehicle;
        }
    }
    for (const DocumentLine &line : doc->lines) {
        JobSheetLine l;
        l.text = line.type == LineType::Text;
        l.description = line.description;
        l.quantity = line.quantity;
        l.partNo = line.stockNo;
        if (!l.text && !line.partId.isEmpty()) {
            if (const auto stock = m_ctx.store.findKey(S("Stock"), {line.partId})) {
                l.bin = stock->text(S("Bin"));
                l.partNo = stock->text(S("Stock #"));
                if (!stock->isNull(S("Stock In Hand")))
                    l.stockInHand = stock->number(S("Stock In Hand"));
            }
        }
        j.lines.push_back(std::move(l));
    }
    m_jobSheet = std::move(j);
    return Outcome::done();
}

QString DocumentPrint::jobTitle() const
{
    return m_jobSheet ? S("Job sheet/Picking List") : S("Invoice");
}

bool DocumentPrint::draw(print::Surface &surface, int copies, bool firstIsCopy) const
{
    if (!isPrepared())
        return false;
    if (m_jobSheet) {
        PrintSurface page(surface);
        return JobSheetLayout(*m_jobSheet, page, m_settings, m_ctx).run();
    }
    copies = std::max(1, copies);
    for (int c = 0; c < copies; ++c) {
        if (c > 0 && !surface.newPage())
            return false;
        PrintSurface page(surface);
        if (!DocumentLayout(*m_document, page, m_settings, m_ctx, firstIsCopy || c > 0).run())
            return false;
    }
    return !surface.isAborted();
}

} // namespace lumora::sales
