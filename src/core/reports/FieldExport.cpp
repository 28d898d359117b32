// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/FieldExport.h"

#include "store/Csv.h"
#include "store/Store.h"

namespace lumora::reports {

namespace {

// Turns a Latin-1 C string into a QString; every literal here goes through it, so table names,
// field names and SQL fragments are all built the same way.
QString S(const char *text)
{
    return QString::fromLatin1(text);
}

// Maps a source to the table its rows are read from. ArchiveHistory breaks out of the switch, so
// that source and any other value end at "ArchHead". This must match the table ExportFieldNames
// reads for the archive.
QString tableOf(ExportSource source)
{
    switch (source) {
    case ExportSource::Stock:
        return S("Stock");
    case ExportSource::CurrentHistory:
        return S("Histhead");
    case ExportSource::ArchiveHistory:
        break;
    }
    return S("ArchHead");
}

} // namespace

// Stock and current history return fixed lists. The archive returns every field the store's
// catalogue defines for "ArchHead", in catalogue order. FieldExportCsv always exports the first
// entry, so the order of each list matters.
QStringList ExportFieldNames(store::Store &st, ExportSource source)
{
    switch (source) {
    case ExportSource::Stock:
        return {S("Stock #"), S("Description"), S("Stock In Hand"), S("Minimum Stock"), S("Retail Price"),
                S("Trade Price"), S("Cost Price"), S("BasePrice"), S("Supplier #"), S("Weight"), S("Bin")};
    case ExportSource::CurrentHistory:
        return {S("Invoice No"), S("Invoice Date"), S("Invoice Goods Total"), S("Invoice Vat Total"), S("Customer ID"),
                S("CustomerName"), S("Mileage"), S("Reference"), S("Payment Code"), S("Account Batch"), S("SaleType"),
                S("InvCost"), S("Location")};
    case ExportSource::ArchiveHistory:
        break;
    }
    QStringList out;
    for (const store::FieldDef &f : st.table(S("ArchHead")).fields)
        out << f.name;
    return out;
}

// Gives the default file name. ArchiveHistory, and any value not handled above, falls through to
// "ArchiveHist".
QString DefaultExportName(ExportSource source)
{
    switch (source) {
    case ExportSource::Stock:
        return S("Stock");
    case ExportSource::CurrentHistory:
        return S("CurrentHist");
    case ExportSource::ArchiveHistory:
        break;
    }
    return S("ArchiveHist");
}

// Any source other than Stock and CurrentHistory is named "Archive History".
QString ExportLogLine(ExportSource source, const QString &file)
{
    const QString what = source == ExportSource::Stock            ? S("Stock")
                         : source == ExportSource::CurrentHistory ? S("Current History")
                                                                  : S("Archive History");
    return what + S(" data exported to CSV file - ") + file;
}

// The lookup is exact and case-sensitive, and value(value, value) hands back the input when there
// is no entry. For example "p1" becomes "CASH", while "P1" and "p5" come back unchanged.
QString ExportCodeName(const QString &value)
{
    static const QHash<QString, QString> names{{S("p0"), S("ACCOUNT")},     {S("p1"), S("CASH")},
                                               {S("p2"), S("CHEQUE")},      {S("p3"), S("CREDIT CARD")},
                                               {S("p4"), S("DEBIT CARD")},  {S("p9"), S("INTERNAL")},
                                               {S("i0"), S("STANDARD")},    {S("i1"), S("EXPORT EU")},
                                               {S("i2"), S("EXPORT")}};
    return names.value(value, value);
}

// Checks the field names and puts them in list order, builds one SELECT DISTINCT ordered by those
// same columns, then streams the result. Each value is converted from its stored form, dates get
// special handling, codes are named, and each value is CSV-quoted.
QByteArray FieldExportCsv(store::Store &st, ExportSource source, const QStringList &ticked, StockFilter filter, int *lines)
{
    const QString table = tableOf(source);
    const QStringList offered = ExportFieldNames(st, source);
    // Only the offered names reach the query, each checked against the catalogue and quoted.
    QStringList fields;
    // Matches a name against the offered list without case and keeps the list's own spelling, so
    // "stock #" is stored as "Stock #". Duplicates are dropped. Any other name throws BadName
    // before any SQL is built.
    auto take = [&](const QString &name) {
        for (const QString &o : offered)
            if (o.compare(name, Qt::CaseInsensitive) == 0) {
                if (!fields.contains(o))
                    fields << o;
                return;
            }
        throw store::StoreError(S("The field \"") + name + S("\" cannot be exported"), store::StoreError::Kind::BadName);
    };
    // The first offered field is added even when it is not ticked. An empty offered list forces
    // nothing.
    if (!offered.isEmpty())
        take(offered.first());
    for (const QString &name : ticked)
        take(name);
    // The ticked fields in the list's order.
    QStringList ordered;
    // Only the offered order counts, not the order of ticking. For example, ticking "Bin" and then
    // "Description" for stock gives "Stock #", "Description", "Bin".
    for (const QString &o : offered)
        if (fields.contains(o))
            ordered << o;

    // quoted and defs are filled in step, so query column i, quoted[i] and defs[i] always name the
    // same field.
    QStringList quoted;
    std::vector<const store::FieldDef *> defs;
    for (const QString &f : ordered) {
        quoted << st.f(table, f);
        defs.push_back(&st.field(table, f));
    }
    // DISTINCT works on the chosen columns only, so records that agree on every exported field
    // become one line.
    QString sql = S("SELECT DISTINCT ") + quoted.join(S(", ")) + S(" FROM ") + st.t(table);
    // The filter applies to stock alone and is ignored for the history sources. It tests the
    // record's own fields, whether or not they are exported.
    if (source == ExportSource::Stock && filter == StockFilter::InStock)
        sql += S(" WHERE ") + st.f(table, S("Stock In Hand")) + S(" > 0");
    else if (source == ExportSource::Stock && filter == StockFilter::Located)
        sql += S(" WHERE ") + st.f(table, S("Bin")) + S(" IS NOT NULL AND ") + st.f(table, S("Bin")) + S(" <> ''");
    // Sorting uses the exported columns from left to right, so the first offered field is the main
    // key.
    sql += S(" ORDER BY ") + quoted.join(S(", "));

    // Each line is put together in one buffer and turned into UTF-8 once: an export of all
    // history is hundreds of thousands of lines.
    QByteArray out;
    // Counts the data lines written; it is reported through lines.
    int n = 0;
    QSqlQuery q = st.exec(sql);
    QString line;
    const int columns = int(defs.size());
    while (q.next()) {
        line.clear();
        for (int i = 0; i < columns; ++i) {
            if (i > 0)
                line += QLatin1Char(',');
            const store::FieldDef &def = *defs[size_t(i)];
            const QVariant stored = q.value(i);
            QString text;
            // A date is written in ISO form only when it converts to a valid date with a
            // four-digit year. A null date, or a year such as 999, goes through ExportText like
            // any other field.
            if (def.type == store::FieldType::Date) {
                // The ISO form is the export's "yyyy-MM-dd" for every four-digit year.
                const QVariant d = st.fromStored(def, stored);
                const QDate date = d.toDate();
                text = date.isValid() && date.year() >= 1000 && date.year() <= 9999 ? date.toString(Qt::ISODate)
                                                                                    : store::ExportText(def, d);
            } else {
                text = store::ExportText(def, st.fromStored(def, stored));
            }
            // Only a two-letter code can be a payment or sale type code.
            line += store::CsvQuote(text.size() == 2 ? ExportCodeName(text) : text);
        }
        // CR LF follows every line, including the last.
        line += QLatin1String("\r\n");
        out += line.toUtf8();
        ++n;
    }
    // Called once, after the last row has been read and before the count is reported.
    st.finishRead(q);
    if (lines)
        *lines = n;
    return out;
}

bool WriteFieldExport(store::Store &st, ExportSource source, const QStringList &ticked, StockFilter filter,
                      const QString &file, const platform::ProtectedFiles &protect, QString *error, int *lines)
{
    // The whole export is built in memory before anything is written. A BadName StoreError leaves
    // this function before the file is touched. lines is set even when the write then fails.
    const QByteArray bytes = FieldExportCsv(st, source, ticked, filter, lines);
    QString why;
    if (platform::WriteFileSafely(file, bytes, protect, &why))
        return true;
    // error is filled only on failure, and only when the caller passed a pointer.
    if (error)
        *error = S("The export could not be written to ") + file + S(": ") + why;
    return false;
}

} // namespace lumora::reports
