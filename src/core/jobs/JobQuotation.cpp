// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/JobQuotation.h"

#include "platform/Clock.h"
#include "print/NumberFormat.h"
#include "print/PrintIni.h"
#include "store/Store.h"

#include <cmath>

namespace lumora::jobs {

namespace {

using S = QString;
using store::Row;

// A null field gives a default-constructed Money instead of converting the null value.
Money moneyOf(const Row &row, const QString &field)
{
    return row.isNull(field) ? Money() : row.value(field).value<Money>();
}

/// A quantity as a numeric field shows it: up to two decimals, without trailing zeros.
QString numberText(double value)
{
    // Rounds to hundredths, then strips trailing zeros and a bare point: 2.50 gives "2.5" and 3.00
    // gives "3". A tiny negative such as -0.001 can come out as "-0", which is turned into "0".
    QString text = QString::number(std::round(value * 100.0) / 100.0, 'f', 2);
    // The text always has two decimals, so this loop stops at the point at the latest and never
    // eats zeros of the whole part: "100.00" becomes "100." and then "100".
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (text == QLatin1String("-0"))
        text = S("0");
    return text;
}

/// The columns of a quotation, in device pixels.
struct Columns {
    // The fields ending in Edge are right edges for right-aligned text; partX and descX are left
    // starts.
    int qtyEdge = 0, partX = 0, descX = 0, listEdge = 0, unitEdge = 0, totalEdge = 0;
};

// Lays out one quotation on a surface. It holds references to the quotation and the surface, so it
// must not outlive the draw call that builds it.
class QuotationLayout {
public:
    QuotationLayout(const Quotation &q, print::Surface &surface, const print::PrintSettings &settings,
                    const QString &pictures, const print::PrintLog &log, const QString &currency)
        : m_q(q), m_surface(surface), m_job(surface, settings), m_pictures(pictures, log), m_currency(currency)
    {
        const print::PageGeometry &p = m_job.page();
        const int m = p.left;
        const int r = p.rightEdge();
        // With left margin m and right edge r, quantities end 0.7 inch in, part numbers start at 1
        // inch and descriptions at 2 inches. The list and unit columns end 2 and 1 inch before r,
        // and totals end at r.
        m_c = {m + p.inchesX(0.7), m + p.inchesX(1.0), m + p.inchesX(2.0), r - p.inchesX(2.0), r - p.inchesX(1.0), r};
    }

    // Returns false when the surface is aborted or a new page cannot be started, true once the
    // totals are drawn on an unaborted surface.
    bool run()
    {
        const print::PrintSettings &s = m_job.settings();
        m_job.printLetterhead(m_q.company, m_q.graphics, m_pictures);
        // The title in the body font at twice its size.
        m_job.setPrintFont(s.bodyFont, 2 * s.bodyFontSize);
        m_job.printCentred(m_job.y(), m_q.title);
        m_job.lineDown();
        m_job.useBodyFont(true);
        m_job.printCentred(m_job.y(), m_q.jobDescription);
        m_job.useBodyFont();
        m_job.printRight(m_job.page().rightEdge(), m_job.y(), S("Date: ") + m_q.date.toString(S("dd/MM/yyyy")));
        m_job.lineDown(2);
        if (m_q.hasCustomer) {
            m_job.useHeadFont(3);
            const int x = m_job.page().left + m_job.page().tabPos;
            m_job.printText(x, m_job.y(), m_q.customerName);
            m_job.lineDown();
            for (const QString &l : print::MemoLines(m_q.invoiceAddress)) {
                m_job.printText(x, m_job.y(), l);
                m_job.lineDown();
            }
            m_job.useBodyFont();
            m_job.lineDown();
        }
        const int top = m_job.y();
        // The footer is drawn before the body so its area gives the body limit and the totals
        // position; the cursor is saved and restored around it.
        print::PrintJob::FooterArea area = m_job.printFooter(m_q.terms, m_q.company, totalsHeight(), m_c.unitEdge - m_job.page().inchesX(0.6));
        m_job.setY(top);
        headings();
        for (std::size_t i = 0; i < m_q.lines.size(); ++i) {
            if (m_surface.isAborted())
                return false;
            printLine(m_q.lines[i]);
            m_job.lineDown();
            const bool more = i + 1 < m_q.lines.size();
            // A break happens only when more lines follow and the next one would cross the body
            // limit, so the last line never opens an empty page and the totals share its page.
            if (more && m_job.y() + m_job.lineHeight() > area.bodyLimit) {
                m_job.printContinued(m_c.totalEdge, area.totalsTop);
                m_job.printPageNumber();
                if (!m_job.newPage())
                    return false;
                // Marks a multi-page quotation so the last page also gets a number; a single page
                // gets none.
                m_paged = true;
                const int y = m_job.y();
                area = m_job.printFooter(m_q.terms, m_q.company, totalsHeight(), m_c.unitEdge - m_job.page().inchesX(0.6));
                m_job.setY(y);
                headings();
            }
        }
        totals(area.totalsTop);
        if (m_paged) {
            m_job.useBodyFont();
            m_job.printPageNumber();
        }
        return !m_surface.isAborted();
    }

private:
    QString money(Money m) const { return print::FormatMoney8(m, m_currency).trimmed(); }

    // Reserves exactly what totals() uses: three 14-point advances (Goods, then a double step
    // after VAT), plus one bold double-size line and 4 pixels for its rules. It leaves the body
    // font selected.
    int totalsHeight()
    {
        const print::PrintSettings &s = m_job.settings();
        m_job.setPrintFont(s.bodyFont, 14);
        int height = 3 * m_job.lineAdvance();
        m_job.setPrintFont(s.bodyFont, 2 * s.bodyFontSize, true);
        height += m_job.lineHeight() + 4;
        m_job.useBodyFont();
        return height;
    }

    void headings()
    {
        const bool partNumbers = m_job.settings().printPartNumbers();
        m_job.useBodyFont(true);
        const int y = m_job.y();
        m_job.printRight(m_c.qtyEdge, y, S("Qty"));
        if (partNumbers)
            m_job.printText(m_c.partX, y, S("Part No."));
        m_job.printText(m_c.descX, y, S("Description"));
        if (m_q.printList)
            m_job.printRight(m_c.listEdge, y, S("List"));
        m_job.printRight(m_c.unitEdge, y, S("Unit"));
        m_job.printRight(m_c.totalEdge, y, S("Total"));
        m_job.lineDown();
        m_job.printRule(m_job.y());
        // Skips 4 pixels plus the page line space plus 10 pixels below the rule before the first
        // line.
        m_job.setY(m_job.y() + 4 + m_job.page().lineSpace + 10);
        m_job.useBodyFont();
    }

    void printLine(const QuotationLine &l)
    {
        const int y = m_job.y();
        const bool partNumbers = m_job.settings().printPartNumbers();
        if (partNumbers)
            m_job.printText(m_c.partX, y, m_job.fitText(l.partNo, m_c.descX - m_c.partX - m_job.gap()));
        // A zero quantity prints nothing. Otherwise the whole part is right-aligned at the
        // quantity edge and any fraction follows it, so points line up: 2.5 prints "2" ending at
        // the edge and ".5" after it.
        if (l.quantity != 0) {
            const QString text = numberText(l.quantity);
            const qsizetype point = text.indexOf(QLatin1Char('.'));
            m_job.printRight(m_c.qtyEdge, y, point < 0 ? text : text.left(point));
            if (point >= 0)
                m_job.printText(m_c.qtyEdge, y, text.mid(point));
        }
        // The list price shows only when it is present, positive and not below the unit price at
        // two decimals; list 10.00 with unit 12.00 hides it.
        const bool showList = m_q.printList && l.listPrice && *l.listPrice > Money()
                              && l.listPrice->rounded(2) >= l.unitPrice.rounded(2);
        // The description is cut to end a gap before the first printed price: the list price, else
        // the unit price, with a zero unit price taking no room. The width is clamped at 0.
        int descEnd = (showList ? m_c.listEdge - m_job.textWidth(money(*l.listPrice))
                                : m_c.unitEdge - (l.unitPrice != Money() ? m_job.textWidth(money(l.unitPrice)) : 0))
                      - m_job.gap();
        m_job.printText(m_c.descX, y, m_job.fitText(l.description, std::max(0, descEnd - m_c.descX)));
        if (showList)
            m_job.printRight(m_c.listEdge, y, money(*l.listPrice));
        // A zero unit price prints neither the unit nor the total column, whatever the line's
        // goods.
        if (l.unitPrice != Money()) {
            m_job.printRight(m_c.unitEdge, y, money(l.unitPrice));
            m_job.printRight(m_c.totalEdge, y, money(l.goods));
        }
    }

    void totals(int top)
    {
        const print::PrintSettings &s = m_job.settings();
        // Right-aligns the label at the unit edge, or further left when the amount is wider.
        // Returns the amount's left edge for the rules under the total.
        auto labelled = [&](int y, const QString &label, const QString &amount) {
            const int amountLeft = m_c.totalEdge - m_job.textWidth(amount.trimmed());
            m_job.printRight(std::min(m_c.unitEdge, amountLeft - m_job.gap()), y, label);
            m_job.printRight(m_c.totalEdge, y, amount.trimmed());
            return amountLeft;
        };
        m_job.setY(top);
        m_job.setPrintFont(s.bodyFont, 14);
        labelled(m_job.y(), S("Goods"), money(m_q.goods));
        m_job.lineDown();
        labelled(m_job.y(), S("VAT"), money(m_q.vat));
        m_job.lineDown(2);
        m_job.setPrintFont(s.bodyFont, 2 * s.bodyFontSize, true);
        const int y = m_job.y();
        const int left = labelled(y, S("Total"), print::FormatMoney10(m_q.goods + m_q.vat, m_currency));
        const int r = m_job.page().rightEdge();
        // Two 2-pixel rules, at the top and the bottom of the total line, run from the amount's
        // left edge to the page's right edge.
        m_surface.drawLine(QPoint(left, y), QPoint(r, y), 2);
        m_surface.drawLine(QPoint(left, y + m_job.lineHeight()), QPoint(r, y + m_job.lineHeight()), 2);
    }

    const Quotation &m_q;
    print::Surface &m_surface;
    print::PrintJob m_job;
    print::PictureFolder m_pictures;
    QString m_currency;
    Columns m_c;
    bool m_paged = false;
};

} // namespace

JobQuotation::JobQuotation(JobContext &ctx, QString picturesDirectory, QString currencySymbol, print::PrintLog log)
    : m_ctx(ctx), m_pictures(std::move(picturesDirectory)), m_currency(std::move(currencySymbol)), m_log(std::move(log))
{
}

// The previous quotation is cleared first, so after a refusal draw() returns false.
Outcome JobQuotation::prepare(int jobNo, const QString &title, std::optional<int> customerId)
{
    m_quotation.reset();
    JobLibrary library(m_ctx);
    const auto head = library.job(jobNo);
    if (!head)
        return Outcome::refused(S("There is no job %1").arg(jobNo));
    // Every quotation starts from the defaults, then "GLOBAL", then its own title's section.
    const QString ini = print::ReadPrintIni(m_ctx.store);
    // Sections layer over each other; a failing GLOBAL section refuses without reading the title's
    // section.
    print::PrintSettingsResult r = print::ApplyPrintSection(print::PrintSettings(), ini, S("GLOBAL"));
    if (r.ok())
        r = print::ApplyPrintSection(r.settings, ini, title);
    if (!r.ok())
        return Outcome::refused(r.error);
    m_settings = r.settings;

    Quotation q;
    q.title = title;
    q.jobDescription = head->description;
    q.date = m_ctx.clock.today();
    JobTerms terms = JobTerms::Retail;
    // An unknown customer id gives the same result as none: retail terms, no customer block, and
    // pricing without a customer.
    if (customerId) {
        if (const auto c = m_ctx.store.findKey(S("Customer"), {*customerId})) {
            q.hasCustomer = true;
            q.customerName = c->text(S("Name"));
            q.invoiceAddress = c->text(S("Invoice Address"));
            terms = TermsForCustomer(c->text(S("Terms #")));
        }
    }
    const Row sys = m_ctx.store.first(S("System")).value_or(Row());
    q.company = print::CompanyLetterhead::fromSystem(sys);
    q.terms = sys.text(S("Quote Terms"));
    q.printList = sys.logical(S("PrintList"));
    // Only "Retail" (trimmed, any case) selects the retail price field; any other value uses
    // ListPrice.
    const bool retailColumn = sys.text(S("ListColumn")).trimmed().compare(S("Retail"), Qt::CaseInsensitive) == 0;
    q.graphics = print::LetterheadGraphics::fromGraphics(m_ctx.store.first(S("Graphics")).value_or(Row()));

    for (const PricedJobLine &p : library.priced(jobNo, terms, q.hasCustomer ? customerId : std::nullopt)) {
        QuotationLine l;
        l.partNo = p.partNo;
        l.quantity = p.line.quantity;
        l.description = p.description;
        l.unitPrice = p.unitPrice;
        l.goods = p.goods;
        // Lines without a part id get no list price, so the list column stays blank for them.
        if (!p.line.partId.isEmpty()) {
            if (const auto stock = m_ctx.store.findKey(S("Stock"), {p.line.partId}))
                l.listPrice = moneyOf(*stock, retailColumn ? S("Retail Price") : S("ListPrice"));
        }
        // The quotation's goods and VAT are the sums of its priced lines.
        q.goods += p.goods;
        q.vat += p.vat;
        q.lines.push_back(l);
    }
    m_quotation = std::move(q);
    return Outcome::done();
}

bool JobQuotation::draw(print::Surface &surface) const
{
    if (!m_quotation)
        return false;
    // A new layout is built on each call, so page state never carries over between drawings.
    QuotationLayout layout(*m_quotation, surface, m_settings, m_pictures, m_log, m_currency);
    return layout.run();
}

} // namespace lumora::jobs
