// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/JobTemplates.h"

#include "base/Codes.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "store/RecordLock.h"
#include "store/Sequence.h"
#include "store/Store.h"

#include <QFile>
#include "platform/SafeFile.h"
#include "store/Store.h"

#include <QSaveFile>

#include <algorithm>

namespace lumora::jobs {

namespace {

using S = QString;
using store::Row;

// The two table names every query here uses: kHead holds one header row per job and kLine holds
// that job's lines, linked by "Job #"; kThisComputer and kAllowCost name the registry section and
// key that costAllowed and toggleCostAllowed share.
const QString kHead = S("Jobhead");
const QString kLine = S("Jobline");
const QString kThisComputer = S("ThisComputer");
const QString kAllowCost = S("Allow job cost");

// An invalid or null field reads as a zero Money, so an empty price column counts as "no fixed
// price" and lets PriceJobLine fall back to the stock price.
Money moneyOf(const Row &row, const QString &field)
{
    const QVariant v = row.value(field);
    return v.isValid() && !v.isNull() ? v.value<Money>() : Money();
}

// Rounds to two places through RoundMoney; used for goods, VAT and the quantity of a picked part,
// so stored and shown amounts agree.
double two(double v)
{
    return RoundMoney(2, v);
}

// Builds a JobHead in its field order: number, description, notes, menu flag.
JobHead headFrom(const Row &r)
{
    return {r.integer(S("Job #")), r.text(S("Job Description")), r.text(S("Notes")), r.logical(S("Menu Item"))};
}

// A job line is identified by its job number plus its line number; the line number is a double
// compared for exact equality, so callers must pass back the value they read.
store::Where lineKey(int jobNo, double lineNo)
{
    return {store::Equals(S("Job #"), jobNo), store::Equals(S("Line #"), lineNo)};
}

} // namespace

// ---- texts -----------------------------------------------------------------------------------

namespace job_text {
QString caption() { return S("Job templates"); }
QString noJobs() { return S("No jobs to add !"); }
QString deleteWholeJob() { return S("This will delete the whole job\r\nAre you sure ?"); }
QString viewFileNow() { return S("Would you like to view this file now ?"); }
QString printWithoutName() { return S("Print without selecting a name ?"); }
QString estimateTitle() { return S("Estimate"); }
QString proFormaTitle() { return S("Proforma Invoice - (NOT a VAT invoice)"); }
QString menuReportName() { return S("Menu Prices for Standard Jobs"); }
QString noCompanyName() { return S("Your Company name here !"); }
QString availabilityCaption() { return S("Availability advice"); }
QString availabilityLabel() { return S("You have insufficient  stock of these items they have been ONE OFF ORDERED "); }
QString jobInUse() { return S("Sorry, this Job is in use elsewhere ! Please try later"); }
// Unlike the other texts, this one comes from the store so it reads the same as the invoice
// screens.
QString documentInUse() { return store::InvoiceInUseMessage(); }
QString stockInUse() { return S("Sorry, a stock record of this job is in use elsewhere ! Please try later"); }
} // namespace job_text

// ---- pure rules --------------------------------------------------------------------------------

JobTerms TermsForCustomer(const QString &termsCode)
{
    // The code is trimmed and lowercased first, so " T1 " prices at Trade; an empty code counts as
    // Retail, and any other code gives None, so Cost is never chosen here.
    const QString t = termsCode.trimmed().toLower();
    if (t == Terms::Retail || t.isEmpty())
        return JobTerms::Retail;
    if (t == Terms::Trade)
        return JobTerms::Trade;
    return JobTerms::None;
}

// Empty part id, stock number and description are stored as null rather than as empty strings,
// while both prices are always written, even when zero.
Row JobLine::toRow() const
{
    Row r{{S("Job #"), jobNo}, {S("Line #"), lineNo}, {S("Quantity"), quantity}, {S("Vat Code"), vatCode},
          {S("Type #"), type}};
    r.set(S("Part Id"), partId.isEmpty() ? QVariant() : QVariant(partId));
    r.set(S("Stock #"), stockNo.isEmpty() ? QVariant() : QVariant(stockNo));
    r.set(S("Description"), description.isEmpty() ? QVariant() : QVariant(description));
    r.set(S("Unit Price"), QVariant::fromValue(unitPrice));
    r.set(S("Cost Price"), QVariant::fromValue(costPrice));
    return r;
}

// Only Part Id is trimmed, because stockFacts and PriceJobLine test it for emptiness; missing
// prices come back as zero Money.
JobLine JobLine::fromRow(const Row &r)
{
    JobLine l;
    l.jobNo = r.integer(S("Job #"));
    l.lineNo = r.number(S("Line #"));
    l.quantity = r.number(S("Quantity"));
    l.partId = r.text(S("Part Id")).trimmed();
    l.stockNo = r.text(S("Stock #"));
    l.description = r.text(S("Description"));
    l.unitPrice = moneyOf(r, S("Unit Price"));
    l.costPrice = moneyOf(r, S("Cost Price"));
    l.vatCode = r.text(S("Vat Code"));
    l.type = r.text(S("Type #"));
    return l;
}

PricedJobLine PriceJobLine(const JobLine &line, const JobStockFacts &stock, JobTerms terms, double vatRate,
                           bool chargeVat)
{
    PricedJobLine p;
    p.line = line;
    // The line's own Stock # is shown when it has one or when it has no Part Id (a free line may
    // then show an empty number); otherwise the number found through stock.
    p.partNo = !line.stockNo.isEmpty() || line.partId.isEmpty() ? line.stockNo : stock.partNo;
    p.description = !line.description.isEmpty() ? line.description : stock.description;
    Money price = line.unitPrice;
    // A zero unit price means "not fixed", so the terms choose the stock price: with retail 12.50
    // and trade 10.00, a line under Trade terms gets 10.00, and under None it stays 0.
    if (price == Money()) {
        switch (terms) {
        case JobTerms::Retail: price = stock.retail; break;
        case JobTerms::Trade: price = stock.trade; break;
        case JobTerms::Cost: price = stock.cost; break;
        case JobTerms::None: price = Money(); break;
        }
    }
    // The price is rounded before goods are computed, so goods are quantity × the shown price: 3 ×
    // 4.10 gives 12.30, and at a 20% rate VAT is 2.46.
    p.unitPrice = price.rounded(2);
    p.goods = Money::fromDouble(two(line.quantity * p.unitPrice.toDouble()));
    // Without VAT the line reports a 0 rate and zero VAT whatever its VAT code says.
    p.vatRate = chargeVat ? vatRate : 0;
    p.vat = chargeVat ? Money::fromDouble(two(p.goods.toDouble() * vatRate / 100.0)) : Money();
    return p;
}

// Totals are sums of the already rounded line amounts, so they match the lines as printed; an
// empty job gives two zero totals.
JobTotals SumJobLines(const std::vector<PricedJobLine> &lines)
{
    JobTotals t;
    for (const PricedJobLine &l : lines) {
        t.exVat += l.goods;
        t.withVat += l.goods + l.vat;
    }
    return t;
}

// An insert position is returned unchecked (addLine checks that it exists); otherwise {0, 1, 5}
// gives 6 and an empty job gives 0.
double NextJobLineNumber(const std::vector<double> &lineNos, std::optional<double> insertBefore)
{
    if (insertBefore)
        return *insertBefore;
    if (lineNos.empty())
        return 0;
    return *std::max_element(lineNos.begin(), lineNos.end()) + 1;
}

// A priced line of quantity 2, number "AB1", description "Widget" at 3.5 prints as
// "2,AB1,Widget,3.50"; a comma inside a description is written as it stands.
QString PartsListText(const std::vector<PricedJobLine> &lines)
{
    QString out;
    for (const PricedJobLine &l : lines) {
        if (l.unitPrice != Money()) {
            out += QStringList{QString::number(l.line.quantity), l.partNo.trimmed(), l.description.trimmed(),
                               QString::number(l.unitPrice.toDouble(), 'f', 2)}
                       .join(QLatin1Char(','));
        } else {
            out += l.description.trimmed();
        }
        out += S("\r\n");
    }
    return out;
}

// No extension is added and no characters are filtered; only blank descriptions fall back to
// "partlist".
QString PartsListFileName(const QString &jobDescription)
{
    const QString name = jobDescription.trimmed().left(14).toLower();
    return name.isEmpty() ? S("partlist") : name;
}

// ---- the library -------------------------------------------------------------------------------

JobLibrary::JobLibrary(JobContext &ctx) : m_ctx(ctx) {}

// Sorted by description, then by number, so jobs with the same name keep a fixed order; menuPrices
// relies on this.
std::vector<JobHead> JobLibrary::jobs(bool menuOnly)
{
    store::Where where;
    if (menuOnly)
        where.push_back(store::Equals(S("Menu Item"), true));
    std::vector<JobHead> out;
    for (const Row &r : m_ctx.store.select(kHead, where, {{S("Job Description")}, {S("Job #")}}))
        out.push_back(headFrom(r));
    return out;
}

std::optional<JobHead> JobLibrary::job(int jobNo)
{
    if (const auto r = m_ctx.store.findKey(kHead, {jobNo}))
        return headFrom(*r);
    return std::nullopt;
}

// The text is upper-cased because newJob, updateJob and makeFromInvoice store descriptions in
// upper case.
std::optional<JobHead> JobLibrary::nearest(const QString &text, bool menuOnly)
{
    store::Where filter;
    if (menuOnly)
        filter.push_back(store::Equals(S("Menu Item"), true));
    if (const auto r = m_ctx.store.findNearest(kHead, S("Job Description"), text.toUpper(), filter))
        return headFrom(*r);
    return std::nullopt;
}

// A number that matches no job is also tried as a description, so "42" with no job 42 finds a job
// named "42".
std::optional<JobHead> JobLibrary::find(const QString &numberOrName)
{
    bool isNumber = false;
    const int n = numberOrName.trimmed().toInt(&isNumber);
    if (isNumber)
        if (auto j = job(n))
            return j;
    if (const auto r = m_ctx.store.first(kHead, {store::Equals(S("Job Description"), numberOrName.trimmed().toUpper())}))
        return headFrom(*r);
    return std::nullopt;
}

// Lines come back in line-number order, which is the order the quotation, exports and totals use.
std::vector<JobLine> JobLibrary::lines(int jobNo)
{
    std::vector<JobLine> out;
    for (const Row &r : m_ctx.store.select(kLine, {store::Equals(S("Job #"), jobNo)}, {{S("Line #")}}))
        out.push_back(JobLine::fromRow(r));
    return out;
}

// A blank part id gives empty facts with found false and all prices zero, which prices a line at
// zero unless it has a fixed price.
JobStockFacts JobLibrary::stockFacts(const QString &partId)
{
    JobStockFacts f;
    if (partId.trimmed().isEmpty())
        return f;
    const auto stock = m_ctx.store.findKey(S("Stock"), {partId});
    if (stock) {
        f.found = true;
        f.partNo = stock->text(S("Stock #"));
        f.description = stock->text(S("Description"));
        f.retail = moneyOf(*stock, S("Retail Price"));
        f.trade = moneyOf(*stock, S("Trade Price"));
        f.cost = moneyOf(*stock, S("Cost Price"));
        f.type = stock->text(S("Type #"));
        f.supplier = stock->text(S("Supplier #"));
        f.inHand = stock->number(S("Stock In Hand"));
        // The number the part is listed by under its own supplier, else any number it has.
        if (const auto own = m_ctx.store.first(S("Partnos"), {store::Equals(S("Part ID"), partId),
                                                              store::Equals(S("Supplier #"), f.supplier)}))
            f.partNo = own->text(S("Part #"));
        else if (const auto any = m_ctx.store.first(S("Partnos"), {store::Equals(S("Part ID"), partId)},
                                                    {{S("Supplier #")}, {S("Part #")}}))
            f.partNo = any->text(S("Part #"));
    } else if (const auto any = m_ctx.store.first(S("Partnos"), {store::Equals(S("Part ID"), partId)},
                                                  {{S("Supplier #")}, {S("Part #")}})) {
        // A part with no stock record still gets a number from the part-number table but no
        // description or prices.
        f.partNo = any->text(S("Part #"));
    }
    return f;
}

// When no customer is named, the first record by Customer ID decides whether VAT is charged.
bool JobLibrary::chargesVat(std::optional<int> customerId)
{
    std::optional<Row> c = customerId ? m_ctx.store.findKey(S("Customer"), {*customerId})
                                      : m_ctx.store.first(S("Customer"), {}, {{S("Customer ID")}});
    // A job priced for nobody in particular is priced as for the public: with VAT.
    if (!c || c->isNull(S("Charge Vat")))
        return true;
    return c->logical(S("Charge Vat"));
}

// The rates are read once per JobLibrary and cached, so later changes to the VAT table are not
// seen by this instance; codes are trimmed and lowercased on both sides, and an unknown code gives
// a 0 rate.
double JobLibrary::vatRate(const QString &code)
{
    if (!m_vatLoaded) {
        for (const Row &r : m_ctx.store.select(S("VAT")))
            m_vatRates.insert(r.text(S("Vat Code")).trimmed().toLower(), r.number(S("Vat Rate")));
        m_vatLoaded = true;
    }
    return m_vatRates.value(code.trimmed().toLower(), 0);
}

// The customer is looked up once for the whole job, while every line costs its own stock lookup.
std::vector<PricedJobLine> JobLibrary::priced(int jobNo, JobTerms terms, std::optional<int> customerId)
{
    const bool vat = chargesVat(customerId);
    std::vector<PricedJobLine> out;
    for (const JobLine &l : lines(jobNo))
        out.push_back(PriceJobLine(l, stockFacts(l.partId), terms, vatRate(l.vatCode), vat));
    return out;
}

// A negative number from the sequence means none could be had, and then no header is written; the
// stored description is cut to 60 characters, while the log keeps the whole trimmed text.
std::optional<int> JobLibrary::newJob(const QString &description)
{
    const int number = store::NextSequenceNumber(m_ctx.store, m_ctx.prompter, m_ctx.waiter, S("Job #"));
    if (number < 0)
        return std::nullopt;
    m_ctx.store.insert(kHead, Row{{S("Job #"), number},
                                  {S("Job Description"), description.trimmed().toUpper().left(60)},
                                  {S("Menu Item"), false}});
    m_ctx.writeLog(S("NEW JOB %1 - %2").arg(number).arg(description.trimmed().toUpper()));
    return number;
}

// Uses the same trimming, upper case and 60-character cut as newJob, so nearest and find keep
// matching edited names.
void JobLibrary::updateJob(int jobNo, const QString &description, const QString &notes)
{
    m_ctx.store.update(kHead, Row{{S("Job Description"), description.trimmed().toUpper().left(60)}, {S("Notes"), notes}},
                       {store::Equals(S("Job #"), jobNo)});
}

void JobLibrary::setMenuItem(int jobNo, bool on)
{
    m_ctx.store.update(kHead, Row{{S("Menu Item"), on}}, {store::Equals(S("Job #"), jobNo)});
}

// A missing job is refused before the user is asked; lines are removed before the header in one
// transaction, and the log is written only after the commit.
Outcome JobLibrary::deleteJob(int jobNo)
{
    const auto head = job(jobNo);
    if (!head)
        return Outcome::refused(S("There is no job %1").arg(jobNo));
    if (!m_ctx.prompter.confirm(job_text::deleteWholeJob()))
        return Outcome::cancelled();
    {
        store::Transaction tx(m_ctx.store);
        m_ctx.store.remove(kLine, {store::Equals(S("Job #"), jobNo)});
        m_ctx.store.remove(kHead, {store::Equals(S("Job #"), jobNo)});
        tx.commit();
    }
    m_ctx.writeLog(S("JOB DELETED %1 - %2").arg(jobNo).arg(head->description));
    return Outcome::done();
}

void JobLibrary::renumberFrom(int jobNo, double from)
{
    // From the last line down, so that no two lines ever share a number on the way.
    auto rows = m_ctx.store.select(kLine, {store::Equals(S("Job #"), jobNo), {S("Line #"), S(">="), from}},
                                   {{S("Line #"), true}});
    for (const Row &r : rows) {
        const double n = r.number(S("Line #"));
        m_ctx.store.update(kLine, Row{{S("Line #"), n + 1}}, lineKey(jobNo, n));
    }
}

double JobLibrary::addLine(int jobNo, JobLine line, std::optional<double> insertBefore)
{
    store::Transaction tx(m_ctx.store);
    std::vector<double> numbers;
    for (const JobLine &l : lines(jobNo))
        numbers.push_back(l.lineNo);
    // Insert mode on an empty job, or before a line that is not there, appends.
    if (insertBefore && std::find(numbers.begin(), numbers.end(), *insertBefore) == numbers.end())
        insertBefore.reset();
    // Whatever jobNo and lineNo the caller set on the line are overwritten below, and a one-off
    // type is stored as stocked.
    const double n = NextJobLineNumber(numbers, insertBefore);
    if (insertBefore)
        renumberFrom(jobNo, *insertBefore);
    line.jobNo = jobNo;
    line.lineNo = n;
    if (line.type == job_code::kOneOff)
        line.type = job_code::kStocked;
    m_ctx.store.insert(kLine, line.toRow());
    tx.commit();
    return n;
}

// A stocked part stores no price, so it follows the stock price of whatever terms the job is later
// priced at; a part not in stock fixes its retail and cost prices from the pick.
double JobLibrary::addPart(int jobNo, const stock::PartFromStock &pick, std::optional<double> insertBefore)
{
    JobLine line;
    const auto stock = m_ctx.store.findKey(S("Stock"), {pick.partId});
    // The quantity is rounded to two places before storing.
    line.quantity = two(pick.quantity);
    if (stock) {
        line.partId = pick.partId;
        line.type = stock->text(S("Type #"));
        line.vatCode = stock->text(S("Vat Code"));
    } else {
        // A part the search found only in a supplier's list: written by its number and price.
        line.stockNo = pick.partNo;
        line.description = pick.description.left(40);
        line.unitPrice = pick.retail;
        line.costPrice = pick.cost;
        line.type = job_code::kNonStocked;
        line.vatCode = pick.vatCode;
    }
    // A stock record without a VAT code takes the pick's code instead.
    if (line.vatCode.isEmpty())
        line.vatCode = pick.vatCode;
    return addLine(jobNo, line, insertBefore);
}

// The old line is removed, the part is appended at the end, and then that new line is moved to the
// old number, so the job's numbering is otherwise unchanged.
void JobLibrary::replaceWithPart(int jobNo, double lineNo, const stock::PartFromStock &pick)
{
    store::Transaction tx(m_ctx.store);
    m_ctx.store.remove(kLine, lineKey(jobNo, lineNo));
    const double added = addPart(jobNo, pick);
    m_ctx.store.update(kLine, Row{{S("Line #"), lineNo}}, lineKey(jobNo, added));
    tx.commit();
}

// The key comes from the line itself, so this cannot change a line's number; use addLine or
// replaceWithPart for that.
void JobLibrary::updateLine(const JobLine &line)
{
    Row r = line.toRow();
    m_ctx.store.update(kLine, r, lineKey(line.jobNo, line.lineNo));
}

// Leaves a gap in the numbering; the next append still takes the highest number + 1.
void JobLibrary::deleteLine(int jobNo, double lineNo)
{
    m_ctx.store.remove(kLine, lineKey(jobNo, lineNo));
}

// Any table name other than the two recognised ones reads the lines from "HistLine"; the invoice
// lines are read before the job number is taken.
std::optional<int> JobLibrary::makeFromInvoice(const QString &lineTable, int invoiceKey, const QString &name,
                                               const QString &notes)
{
    const QString table = lineTable.compare(S("ArchLine"), Qt::CaseInsensitive) == 0 ? S("ArchLine")
                          : lineTable.compare(S("InvLine"), Qt::CaseInsensitive) == 0 ? S("InvLine")
                                                                                         : S("HistLine");
    const auto rows = m_ctx.store.select(table, {store::Equals(S("Invoice #"), invoiceKey)}, {{S("Line #")}});
    const int number = store::NextSequenceNumber(m_ctx.store, m_ctx.prompter, m_ctx.waiter, S("Job #"));
    if (number < 0)
        return std::nullopt;
    {
        store::Transaction tx(m_ctx.store);
        m_ctx.store.insert(kHead, Row{{S("Job #"), number},
                                      {S("Job Description"), name.trimmed().toUpper().left(60)},
                                      {S("Notes"), notes},
                                      {S("Menu Item"), false}});
        for (const Row &r : rows) {
            // Invoice line numbers are copied as they are, so gaps in the invoice remain gaps in
            // the job.
            Row line{{S("Job #"), number}, {S("Line #"), r.number(S("Line #"))}};
            // A zero quantity is left unset rather than stored as 0.
            if (r.number(S("Quantity")) != 0)
                line.set(S("Quantity"), r.number(S("Quantity")));
            const QString partId = r.text(S("Part ID")).trimmed();
            if (!partId.isEmpty()) {
                line.set(S("Part Id"), partId);
            } else {
                line.set(S("Stock #"), r.text(S("Stock #")));
                line.set(S("Description"), r.text(S("Description")));
            }
            // Each line keeps the invoice line's VAT code; "v0" only when it has none.
            const QString vat = r.text(S("Vat Code")).trimmed();
            line.set(S("Vat Code"), vat.isEmpty() ? job_code::kNoVat : vat);
            const QString type = r.text(S("Type #")).trimmed();
            // Only text lines keep the invoice's unit price; every other line stores none, so it
            // is priced later from stock by its Part Id or shows zero when it has none.
            if (type == job_code::kText)
                line.set(S("Unit Price"), r.value(S("Unit Price")));
            line.set(S("Type #"), type == job_code::kOneOff ? job_code::kStocked : type);
            m_ctx.store.insert(kLine, line);
        }
        tx.commit();
    }
    m_ctx.writeLog(S("JOB TEMPLATE %1 made from invoice %2 - %3").arg(number).arg(invoiceKey).arg(name.trimmed().toUpper()));
    return number;
}

// The job is priced for no customer, so VAT follows the first customer record, though VAT is not
// part of the text; a failed write returns its reason in the refusal, and nothing is logged.
Outcome JobLibrary::exportPartsList(int jobNo, const QString &file, JobTerms terms)
{
    const QString text = PartsListText(priced(jobNo, terms));
    QString why;
    if (!platform::WriteFileSafely(file, text.toUtf8(), m_ctx.store.location().protectedFiles(), &why))
        return Outcome::refused(S("The file %1 could not be written: %2").arg(file, why));
    m_ctx.writeLog(S("JOB EXPORTED as a list of parts to ") + file);
    return Outcome::done();
}

// The temporary table is created and filled for each run and emptied at the end; prices are at
// Retail for no customer, so the VAT total follows the first customer record.
std::vector<MenuPrice> JobLibrary::menuPrices()
{
    store::Store &st = m_ctx.store;
    st.createTemporaryTable(st.table(S("MenuTemp")));
    for (const JobHead &j : jobs(true)) {
        const JobTotals t = SumJobLines(priced(j.jobNo, JobTerms::Retail));
        // Names are compared after the 60-character cut; since jobs() sorts by description then
        // number, the job with the lowest number is the one kept.
        const QString desc = j.description.left(60);
        // Two jobs of the same name show once, as the first of them.
        if (st.count(S("MenuTemp"), {store::Equals(S("Desc"), desc)}) > 0)
            continue;
        st.insert(S("MenuTemp"), Row{{S("Desc"), desc}, {S("Price"), QVariant::fromValue(t.exVat)},
                                     {S("Total"), QVariant::fromValue(t.withVat)}});
    }
    std::vector<MenuPrice> out;
    for (const Row &r : st.select(S("MenuTemp"), {}, {{S("Desc")}}))
        out.push_back({r.text(S("Desc")), moneyOf(r, S("Price")), moneyOf(r, S("Total"))});
    st.empty(S("MenuTemp"));
    return out;
}

// Margins are 15 mm on each side; the company name comes from the first System record, with the
// placeholder text used when it is blank.
print::Report JobLibrary::menuPriceReport(const std::vector<MenuPrice> &rows)
{
    using print::BandKind;
    print::Report r;
    r.name = job_text::menuReportName();
    r.page.leftMm = r.page.rightMm = 15;
    r.page.topMm = r.page.bottomMm = 15;
    QString company;
    if (const auto system = m_ctx.store.first(S("System")))
        company = system->text(S("Company")).trimmed();
    if (company.isEmpty())
        company = job_text::noCompanyName();
    print::FontSpec titleFont;
    titleFont.pointSize = 16;
    titleFont.bold = true;
    print::FontSpec bold;
    bold.bold = true;
    r.band(BandKind::Title, 20);
    r.addText(BandKind::Title, QRectF(0, 0, 0, 8), company, print::Align::Centre).font = titleFont;
    r.addText(BandKind::Title, QRectF(0, 10, 0, 6), r.name, print::Align::Centre).font = bold;
    r.band(BandKind::ColumnHeader, 8);
    r.addText(BandKind::ColumnHeader, QRectF(0, 1, 110, 5), S("       Job")).font = bold;
    r.addText(BandKind::ColumnHeader, QRectF(115, 1, 30, 5), S("Price"), print::Align::Right).font = bold;
    r.addText(BandKind::ColumnHeader, QRectF(148, 1, 32, 5), S("Price INC VAT"), print::Align::Right).font = bold;
    r.band(BandKind::Detail, 6);
    r.addField(BandKind::Detail, QRectF(0, 0, 110, 5), S("Desc"));
    r.addField(BandKind::Detail, QRectF(115, 0, 30, 5), S("Price"), S("#,##0.00"), print::Align::Right);
    r.addField(BandKind::Detail, QRectF(148, 0, 32, 5), S("Total"), S("#,##0.00"), print::Align::Right);
    // Amounts are passed as doubles so the detail fields can format them as "#,##0.00".
    for (const MenuPrice &m : rows)
        r.rows.push_back(Row{{S("Desc"), m.description}, {S("Price"), m.price.toDouble()}, {S("Total"), m.total.toDouble()}});
    return r;
}

// Without a registry costs are never shown; a missing key is written as false, so this reader also
// changes the registry the first time it runs.
bool JobLibrary::costAllowed()
{
    if (!m_ctx.registry)
        return false;
    if (!m_ctx.registry->contains(kThisComputer, kAllowCost))
        m_ctx.registry->setValue(kThisComputer, kAllowCost, false);
    return m_ctx.registry->flag(kThisComputer, kAllowCost, false);
}

// Returns the new state after the flip, or nothing when no password was given or there is no
// registry, and then the setting stays as it was.
std::optional<bool> JobLibrary::toggleCostAllowed()
{
    if (!m_ctx.passwordGiven() || !m_ctx.registry)
        return std::nullopt;
    const bool on = !costAllowed();
    m_ctx.registry->setValue(kThisComputer, kAllowCost, on);
    return on;
}

// Without a registry, or with the key missing, order tracking counts as on.
bool JobLibrary::orderTracking()
{
    return !m_ctx.registry || m_ctx.registry->flag(kThisComputer, S("Order Tracking"), true);
}

} // namespace lumora::jobs
