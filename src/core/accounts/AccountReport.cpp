// SPDX-License-Identifier: GPL-3.0-or-later
// The printed accounts report (a batch) and the daily management report (one day), on the
// document print engine: payment sections, sale-type sections, location sections with the
// margin, and the summary page.
#include "accounts/AccountsBatch.h"

#include "print/NumberFormat.h"
#include "print/PrintJob.h"
#include "store/Store.h"

#include <algorithm>

namespace lumora::accounts {

namespace {

// Builds QString values from Latin-1 literals; every table and field name in this file is plain
// ASCII.
QString S(const char *text) { return QString::fromLatin1(text); }

// The table of invoice headers; the report selection and every section filter read their rows from
// it.
const QString kHisthead = S("Histhead");

// The matching key for codes: trimmed and lower-cased, so " CASH" and "cash" compare equal. It is
// applied to both sides when payment and sale-type codes are matched.
QString code(const store::Row &r, const QString &field) { return r.text(field).trimmed().toLower(); }

// Builds one titled section from the headers that the predicate accepts, in header order, and sums
// goods, VAT and cost into the section totals. Each section scans all the headers on its own, so
// one invoice can appear in a payment section, a sale-type section and a location section at once.
ReportSection section(const QString &title, const std::vector<store::Row> &headers,
                      const std::function<bool(const store::Row &)> &belongs)
{
    ReportSection s;
    s.title = title;
    for (const store::Row &h : headers) {
        if (!belongs(h))
            continue;
        ReportInvoice i;
        i.invoiceNo = h.integer(S("Invoice No"));
        i.date = h.value(S("Invoice Date")).toDate();
        i.name = h.text(S("CustomerName"));
        i.goods = h.value(S("Invoice Goods Total")).value<Money>();
        i.vat = h.value(S("Invoice Vat Total")).value<Money>();
        i.cost = h.value(S("InvCost")).value<Money>();
        s.goods += i.goods;
        s.vat += i.vat;
        s.cost += i.cost;
        s.invoices.push_back(std::move(i));
    }
    return s;
}

// Selects the headers that match where, ordered by "Invoice No" and then "Invoice #". It returns
// nullopt when nothing matches, which callers treat as "nothing to report" for that batch or day.
std::optional<AccountReport> build(store::Store &store, const store::Where &where, bool daily, int batch, QDate today,
                                   bool profitControl)
{
    const std::vector<store::Row> headers = store.select(kHisthead, where, {{S("Invoice No")}, {S("Invoice #")}});
    if (headers.empty())
        return std::nullopt;
    AccountReport r;
    r.daily = daily;
    r.batch = batch;
    r.today = today;
    r.profitControl = profitControl;
    // Because of the sort order, these are the lowest and highest invoice numbers in the
    // selection.
    r.firstInvoice = headers.front().integer(S("Invoice No"));
    r.lastInvoice = headers.back().integer(S("Invoice No"));
    // Headers without a valid date are skipped. If no header has one, firstDate and lastDate stay
    // invalid.
    for (const store::Row &h : headers) {
        const QDate d = h.value(S("Invoice Date")).toDate();
        if (!d.isValid())
            continue;
        if (!r.firstDate.isValid() || d < r.firstDate)
            r.firstDate = d;
        if (!r.lastDate.isValid() || d > r.lastDate)
            r.lastDate = d;
    }
    // Builds one payment section per Payment row, in "Payment #" order. Rows with a blank method
    // are skipped, so paymentCodes stays parallel to payments. The order matters: onAccount takes
    // the first non-INTERNAL section as the on-account figures.
    for (const store::Row &p : store.select(S("Payment"), {}, {{S("Payment #")}})) {
        if (p.text(S("Pay Method")).trimmed().isEmpty())
            continue;
        const QString c = code(p, S("Payment #"));
        r.payments.push_back(section(p.text(S("Pay Method")).trimmed(), headers,
                                     [&](const store::Row &h) { return code(h, S("Payment Code")) == c; }));
        r.paymentCodes.push_back(c);
    }
    const std::vector<store::Row> saleTypes = store.select(S("SaleType"), {}, {{S("Sale #")}});
    // Starts at index 1, so the first SaleType row in "Sale #" order gets no section.
    for (size_t i = 1; i < saleTypes.size(); ++i) {
        const QString c = code(saleTypes[i], S("Sale #"));
        r.saleTypes.push_back(section(saleTypes[i].text(S("Sale Type")).trimmed(), headers,
                                      [&](const store::Row &h) { return code(h, S("SaleType")) == c; }));
    }
    // Location sections exist only under profit control. Codes Z and E are left out, and a header
    // belongs to a location when its Location text, trimmed and upper-cased, equals the code.
    if (profitControl) {
        for (const store::Row &l : store.select(S("Location"), {}, {{S("Code")}})) {
            const QString c = l.text(S("Code")).trimmed().toUpper();
            if (c == QLatin1String("Z") || c == QLatin1String("E"))
                continue;
            r.locations.push_back(section(l.text(S("Location")).trimmed(), headers, [&](const store::Row &h) {
                return h.text(S("Location")).trimmed().toUpper() == c;
            }));
        }
    }
    return r;
}

} // namespace

// Returns the payment sections whose title is not INTERNAL in any letter case, in payment order.
// The pointers point into payments, so they stay valid only while this report lives and payments
// is unchanged.
std::vector<const ReportSection *> AccountReport::summaryRows() const
{
    std::vector<const ReportSection *> rows;
    for (const ReportSection &s : payments)
        if (s.title.compare(S("INTERNAL"), Qt::CaseInsensitive) != 0)
            rows.push_back(&s);
    return rows;
}

// Sums the summary rows from the second one on, because the first row is reported by onAccount
// instead. For example, rows ACCOUNT 100, CASH 50 and CARD 30 give paid goods of 80 and on-account
// goods of 100.
AccountReport::Figures AccountReport::takingsPaid() const
{
    Figures f;
    const auto rows = summaryRows();
    for (size_t i = 1; i < rows.size(); ++i) {
        f.goods += rows[i]->goods;
        f.vat += rows[i]->vat;
        f.cost += rows[i]->cost;
    }
    return f;
}

// With no summary rows, every on-account figure is zero.
AccountReport::Figures AccountReport::onAccount() const
{
    const auto rows = summaryRows();
    if (rows.empty())
        return {};
    return {rows.front()->goods, rows.front()->vat, rows.front()->cost};
}

// Adds the paid figures to the on-account figures, so INTERNAL sections never count toward total
// business.
AccountReport::Figures AccountReport::totalBusiness() const
{
    const Figures a = takingsPaid(), b = onAccount();
    return {a.goods + b.goods, a.vat + b.vat, a.cost + b.cost};
}

// Batch numbers below 1 mean unbatched, so they are refused instead of reported.
std::optional<AccountReport> BatchReport(store::Store &store, int batch, QDate today, bool profitControl)
{
    if (batch < 1)
        return std::nullopt;
    return build(store, {store::Equals(S("Account Batch"), batch)}, false, batch, today, profitControl);
}

// Takes every header dated day, whatever its batch. Batch 0 and daily=true make the headings read
// as a daily report.
std::optional<AccountReport> DailyReport(store::Store &store, QDate day, QDate today, bool profitControl)
{
    return build(store, {store::Equals(S("Invoice Date"), day)}, true, 0, today, profitControl);
}

namespace {

/// "%10.0n" of the margin percentage.
QString percent(Money profit, Money goods, int width)
{
    // Callers check that goods is not zero before calling, because dividing by zero here would
    // give infinity or NaN. For example, profit 25 on goods 100 gives 25.0, which is masked to
    // "25", right-justified to width, and followed by "%".
    const double p = profit.toDouble() / goods.toDouble() * 100.0;
    return print::FormatWithMask(p, S("#,##0")).rightJustified(width) + QLatin1Char('%');
}

// Prints the whole report through one PrintJob: payment sections, then sale-type sections, then
// location margin sections, then the summary on its own page. Each step returns false when a new
// page cannot be started or the surface is aborted, which stops every later step.
class Layout {
public:
    Layout(const AccountReport &r, print::Surface &surface, const print::PrintSettings &settings, QString currency,
           QString dateFormat)
        : m_r(r), m_surface(surface), m_job(surface, settings), m_currency(std::move(currency)), m_dateFormat(std::move(dateFormat))
    {
        const print::PageGeometry &page = m_job.page();
        m_job.useBodyFont();
        // The width of "0" is the character unit for the Invoice, Date and Name columns. It is at
        // least 1 so that the column positions still advance if the measured width is 0.
        const int ch = std::max(1, m_job.textWidth(S("0")));
        m_dateX = page.left + 9 * ch;
        m_nameX = page.left + 21 * ch;
        // Each money column is wide enough for the widest figure, "-" plus the currency plus
        // "99,999,999.99", with two gaps added.
        m_col = m_job.textWidth(S("-") + m_currency + S("99,999,999.99")) + 2 * m_job.gap();
        // Keeps two lines free above the bottom edge; linesLeft counts only down to this limit.
        m_footLimit = page.bottomEdge() - 2 * m_job.lineAdvance();
    }

    bool run()
    {
        for (size_t i = 0; i < m_r.payments.size(); ++i)
            if (!money(m_r.payments[i]))
                return false;
        for (const ReportSection &s : m_r.saleTypes)
            if (!money(s))
                return false;
        for (const ReportSection &s : m_r.locations)
            if (!margin(s))
                return false;
        // Even when summary succeeds, an abort of the surface during the run makes the result
        // false.
        return summary() && !m_surface.isAborted();
    }

private:
    // Gives the right edge of a money column. Column 3 ends at the page's right edge, and each
    // lower number is one column width further left. With m_col 100 and a right edge of 1000,
    // columns 3, 2, 1 and 0 end at 1000, 900, 800 and 700. Four-figure margin sections use columns
    // 0 to 3, and three-figure money sections use 1 to 3, through the index 4 - size + i.
    int right(int column) const { return m_job.page().rightEdge() - (3 - column) * m_col; }
    // Counts the whole lines left between the current y and the foot limit. The count goes
    // negative once y is past the limit.
    int linesLeft() const { return (m_footLimit - m_job.y()) / std::max(1, m_job.lineAdvance()); }

    QString reportName() const { return m_r.daily ? S("DAILY REPORT - ") : S("ACCOUNTS REPORT - "); }
    QString m10(Money m) const { return print::FormatMoney10(m, m_currency); }

    // Clears the page-numbered flag, so pageFoot numbers the new page once.
    bool newPage()
    {
        if (!m_job.newPage())
            return false;
        m_pageNumbered = false;
        return true;
    }
    // Prints the page number at most once per page. Both heading and summary call it.
    void pageFoot()
    {
        if (!m_pageNumbered)
            m_job.printPageNumber();
        m_pageNumbered = true;
    }

    /// The section heading: the report and section name, the batch line with the report date,
    /// and the column titles under a rule.
    void heading(const QString &title, const QStringList &columns, bool empty)
    {
        pageFoot();
        const print::PageGeometry &page = m_job.page();
        m_job.useBodyFont(true);
        m_job.printText(page.left, m_job.y(),
                        reportName() + title + (empty ? S("     No Invoices to report") : QString()));
        m_job.lineDown();
        if (empty) {
            m_job.useBodyFont();
            m_job.lineDown();
            return;
        }
        m_job.useBodyFont();
        m_job.printText(page.left, m_job.y(),
                        m_r.daily ? S("DAILY REPORT, invoices remain UNBATCHED") : S("INVOICE BATCH No: %1").arg(m_r.batch));
        m_job.printRight(page.rightEdge(), m_job.y(), S("Date of report:") + m_r.today.toString(m_dateFormat));
        m_job.lineDown();
        m_job.useBodyFont(true);
        m_job.printText(page.left, m_job.y(), S("Invoice"));
        m_job.printText(m_dateX, m_job.y(), S("Date"));
        m_job.printText(m_nameX, m_job.y(), S("Name"));
        // The column titles are right-aligned at the same positions that detail and totals use for
        // the figures.
        for (int i = 0; i < columns.size(); ++i)
            m_job.printRight(right(4 - columns.size() + i), m_job.y(), columns.at(i));
        m_job.useBodyFont();
        m_job.lineDown();
        m_job.printRule(m_job.y(), 2);
        // Moves below the rule by one line space plus 4.
        m_job.setY(m_job.y() + m_job.page().lineSpace + 4);
    }

    bool startSection(const QString &title, const QStringList &columns, bool empty)
    {
        // Starts the section on a new page when fewer than three lines remain, so a heading is
        // never left alone at the foot of a page.
        if (linesLeft() < 3 && !newPage())
            return false;
        heading(title, columns, empty);
        return true;
    }

    // Prints one line per invoice, with the figures lambda supplying the column strings. It checks
    // for an abort before each line.
    bool detail(const ReportSection &s, const QStringList &columns, const std::function<QStringList(const ReportInvoice &)> &figures)
    {
        const print::PageGeometry &page = m_job.page();
        for (const ReportInvoice &i : s.invoices) {
            if (m_surface.isAborted())
                return false;
            // When fewer than two lines remain, it marks "Continued...", starts a new page, and
            // repeats the section heading with the same columns.
            if (linesLeft() < 2) {
                m_job.printRight(page.rightEdge(), m_job.y(), S("Continued..."));
                if (!newPage())
                    return false;
                heading(s.title, columns, false);
            }
            m_job.printText(page.left, m_job.y(), QString::number(i.invoiceNo));
            m_job.printText(m_dateX, m_job.y(), i.date.toString(m_dateFormat));
            const QStringList f = figures(i);
            // nameEnd is the left edge of the first figure column. The name is clipped to end one
            // gap before it.
            const int nameEnd = right(4 - f.size()) - m_col;
            m_job.printText(m_nameX, m_job.y(), m_job.fitText(i.name, nameEnd - m_job.gap() - m_nameX));
            for (int c = 0; c < f.size(); ++c)
                m_job.printRight(right(4 - f.size() + c), m_job.y(), f.at(c));
            m_job.lineDown();
        }
        return true;
    }

    // Draws the closing rule and a bold "Totals:" line, with the figures aligned the same way as
    // the detail lines.
    void totals(const QStringList &figures)
    {
        const print::PageGeometry &page = m_job.page();
        m_job.printRule(m_job.y(), 2);
        m_job.setY(m_job.y() + m_job.page().lineSpace + 4);
        m_job.useBodyFont(true);
        m_job.printText(page.left, m_job.y(), S("Totals:"));
        for (int c = 0; c < figures.size(); ++c)
            m_job.printRight(right(4 - figures.size() + c), m_job.y(), figures.at(c));
        m_job.useBodyFont();
        m_job.lineDown(2);
    }

    bool money(const ReportSection &s)
    {
        const QStringList columns{S("Goods"), S("VAT"), S("Total")};
        if (!startSection(s.title, columns, s.invoices.empty()))
            return false;
        if (s.invoices.empty())
            return true;
        if (!detail(s, columns, [this](const ReportInvoice &i) {
                return QStringList{m10(i.goods), m10(i.vat), m10(i.goods + i.vat)};
            }))
            return false;
        // Keeps at least two lines for the totals. Otherwise the totals go on a new page without a
        // repeated heading.
        if (linesLeft() < 2 && !newPage())
            return false;
        totals({m10(s.goods), m10(s.vat), m10(s.total())});
        return true;
    }

    bool margin(const ReportSection &s)
    {
        const QStringList columns{S("Goods"), S("Cost"), S("Profit"), S("%GP")};
        if (!startSection(s.title, columns, s.invoices.empty()))
            return false;
        if (s.invoices.empty())
            return true;
        if (!detail(s, columns, [this](const ReportInvoice &i) {
                // An invoice with zero goods shows a blank %GP. The section total is shown only
                // when goods is above zero, so zero or negative goods totals also leave it blank.
                return QStringList{m10(i.goods), m10(i.cost), m10(i.goods - i.cost),
                                   i.goods.isZero() ? QString() : percent(i.goods - i.cost, i.goods, 10)};
            }))
            return false;
        if (linesLeft() < 2 && !newPage())
            return false;
        totals({m10(s.goods), m10(s.cost), m10(s.goods - s.cost),
                s.goods > Money() ? percent(s.goods - s.cost, s.goods, 10) : QString()});
        return true;
    }

    bool summary()
    {
        // The summary always starts a fresh page, after all the sections.
        if (!newPage())
            return false;
        pageFoot();
        const print::PageGeometry &page = m_job.page();
        auto m14 = [this](Money m) { return print::FormatMoney(m, 14, m_currency); };
        m_job.useHeadFont(3);
        m_job.printCentred(m_job.y(), m_r.daily ? S("DAILY REPORT - Summary") : S("ACCOUNTS REPORT - Summary"));
        m_job.lineDown(2);
        m_job.useBodyFont();
        m_job.printRight(page.rightEdge(), m_job.y(), S("Date of report:") + m_r.today.toString(m_dateFormat));
        if (!m_r.daily) {
            m_job.printText(page.left, m_job.y(), S("INVOICE BATCH No:   %1").arg(m_r.batch));
            m_job.lineDown();
        }
        m_job.printText(page.left, m_job.y(), S("Invoices    %1  to  %2").arg(m_r.firstInvoice).arg(m_r.lastInvoice));
        m_job.lineDown();
        QString dated = S("Dated    ") + m_r.firstDate.toString(m_dateFormat);
        // When the range covers one day, only that date is printed.
        if (m_r.lastDate != m_r.firstDate)
            dated += S("  to  ") + m_r.lastDate.toString(m_dateFormat);
        m_job.printText(page.left, m_job.y(), dated);
        m_job.lineDown(2);

        m_job.useBodyFont(true);
        m_job.printText(page.left, m_job.y(), S("Category"));
        m_job.printRight(right(1), m_job.y(), S("Goods"));
        m_job.printRight(right(2), m_job.y(), S("VAT"));
        m_job.printRight(right(3), m_job.y(), S("Total"));
        m_job.useBodyFont();
        m_job.lineDown();
        m_job.printRule(m_job.y(), 2);
        m_job.setY(m_job.y() + page.lineSpace + 4);
        auto row = [&](const QString &label, Money goods, Money vat, bool bold) {
            m_job.useBodyFont(bold);
            m_job.printText(page.left, m_job.y(), label);
            m_job.printRight(right(1), m_job.y(), m14(goods));
            m_job.printRight(right(2), m_job.y(), m14(vat));
            m_job.printRight(right(3), m_job.y(), m14(goods + vat));
            m_job.lineDown();
        };
        for (const ReportSection *s : m_r.summaryRows())
            row(s->title, s->goods, s->vat, false);
        m_job.printRule(m_job.y(), 2);
        m_job.setY(m_job.y() + page.lineSpace + 4);
        // Paid, on-account and total figures all come from summaryRows, so INTERNAL payment
        // sections appear in none of them.
        const auto paid = m_r.takingsPaid(), account = m_r.onAccount(), all = m_r.totalBusiness();
        row(S("TAKINGS PAID (excl Internals):"), paid.goods, paid.vat, true);
        row(S("TAKINGS ON ACCOUNT:"), account.goods, account.vat, true);
        row(S("TOTAL BUSINESS THIS REPORT:"), all.goods, all.vat, true);
        if (m_r.profitControl) {
            m_job.lineDown();
            // Costs are the paid cost plus the on-account cost, and the margin is total goods
            // minus those costs. For example, goods of 180 with costs of 120 give a margin of 60
            // and a percentage of about 33.
            const Money costs = paid.cost + account.cost;
            const Money marginValue = all.goods - costs;
            m_job.useBodyFont(true);
            m_job.printText(page.left, m_job.y(), S("COSTS THIS REPORT:"));
            m_job.printRight(right(1), m_job.y(), m14(costs));
            m_job.lineDown();
            m_job.printText(page.left, m_job.y(), S("MARGIN THIS REPORT:"));
            m_job.printRight(right(1), m_job.y(), m14(marginValue));
            m_job.lineDown();
            m_job.printText(page.left, m_job.y(), S("MARGIN % THIS REPORT:"));
            // With zero total goods, the percentage is left blank to avoid dividing by zero.
            if (!all.goods.isZero())
                m_job.printRight(right(1), m_job.y(), percent(marginValue, all.goods, 14));
            m_job.lineDown();
            m_job.useBodyFont();
        }
        return true;
    }

    const AccountReport &m_r;
    print::Surface &m_surface;
    print::PrintJob m_job;
    QString m_currency;
    QString m_dateFormat;
    int m_dateX = 0;
    int m_nameX = 0;
    int m_col = 0;
    int m_footLimit = 0;
    bool m_pageNumbered = false;
};

} // namespace

// Returns false when the layout stopped early, because a page could not be started or the surface
// was aborted.
bool LayOutAccountReport(const AccountReport &report, print::Surface &surface, const print::PrintSettings &settings,
                         const QString &currencySymbol, const QString &dateFormat)
{
    Layout layout(report, surface, settings, currencySymbol, dateFormat);
    return layout.run();
}

} // namespace lumora::accounts
