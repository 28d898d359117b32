// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the field-name constants of every table from the table declarations, so that code names
// a field as `fields::Stock::PartID` (and the table as `fields::Stock::TableName`) and a misspelt field is a compile error:
//
//     lumora_field_names OUTPUT-HEADER
//
// The header is rewritten only when its text changes, so a build after an unrelated change of the
// declarations' source recompiles nothing else.
#include "store/Schema.h"

#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QTextStream>

#include <cstdio>

using lumora::store::Catalogue;

namespace {

/// "Part ID" → PartID, "Stock #" → StockNo (beside a field "StockNo": StockHash), "Buy in lots of" → BuyInLotsOf, "_Lock" → Lock_.
QString identifier(const QString &name)
{
    QString out;
    bool upper = true;
    for (const QChar c : name) {
        if (c == QLatin1Char('#')) {
            out += QStringLiteral("No");
            upper = true;
        } else if (c.isLetterOrNumber() && c.unicode() < 128) {
            out += upper ? c.toUpper() : c;
            upper = false;
        } else {
            upper = true;
        }
    }
    if (out.isEmpty() || out.front().isDigit())
        out.prepend(QLatin1Char('F'));
    if (name.startsWith(QLatin1Char('_')))
        out += QLatin1Char('_');
    return out;
}

QString quoted(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: lumora_field_names OUTPUT-HEADER\n");
        return 2;
    }
    QString text;
    QTextStream out(&text);
    out << "// Generated from the table declarations by lumora_field_names: do not edit.\n"
           "#pragma once\n\n#include <QString>\n\n"
           "// The tables' names and their fields' names, one namespace per table.\n"
           "namespace lumora::fields {\n";
    QSet<QString> tableIds;
    for (const auto &table : Catalogue::system().tables()) {
        const QString tableId = identifier(table.name);
        if (tableIds.contains(tableId)) {
            std::fprintf(stderr, "lumora_field_names: two tables are both named %s\n", qPrintable(tableId));
            return 1;
        }
        tableIds.insert(tableId);
        out << "\nnamespace " << tableId << " {\n"
            << "inline const QString TableName = QStringLiteral(" << quoted(table.name) << ");\n";
        // Names in field order; where two fields make one name ("Invoice #" beside "InvoiceNo"),
        // the one with '#' spells it out as "Hash".
        QList<QPair<QString, QString>> names; // identifier, field
        QHash<QString, qsizetype> at;
        auto spelt = [](const QString &field) {
            return identifier(QString(field).replace(QLatin1Char('#'), QStringLiteral(" Hash")));
        };
        for (const auto &field : table.fields) {
            QString id = identifier(field.name);
            if (at.contains(id)) {
                const qsizetype earlierAt = at.value(id);
                auto &earlier = names[earlierAt];
                if (field.name.contains(QLatin1Char('#'))) {
                    id = spelt(field.name);
                } else if (earlier.second.contains(QLatin1Char('#'))) {
                    at.remove(id);
                    earlier.first = spelt(earlier.second);
                    at.insert(earlier.first, earlierAt);
                }
            }
            if (id == QLatin1String("TableName") || at.contains(id)) {
                std::fprintf(stderr, "lumora_field_names: %s: two fields make the name %s (\"%s\")\n",
                             qPrintable(table.name), qPrintable(id), qPrintable(field.name));
                return 1;
            }
            at.insert(id, names.size());
            names.append({id, field.name});
        }
        for (const auto &[id, field] : names)
            out << "inline const QString " << id << " = QStringLiteral(" << quoted(field) << ");\n";
        out << "} // namespace " << tableId << "\n";
    }
    out << "\n} // namespace lumora::fields\n";
    out.flush();

    QFile existing(QString::fromLocal8Bit(argv[1]));
    if (existing.open(QIODevice::ReadOnly) && existing.readAll() == text.toUtf8())
        return 0;
    existing.close();
    QSaveFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        std::fprintf(stderr, "lumora_field_names: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
