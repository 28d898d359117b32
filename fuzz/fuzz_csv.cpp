// SPDX-License-Identifier: GPL-3.0-or-later
// The CSV reader of the table import, and every field type's conversion of the values it finds.
#include "store/Csv.h"

#include <cstddef>
#include <cstdint>

using namespace lumora::store;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    const auto records = ParseCsv(bytes, &error);
    if (!records)
        return 0;
    // Each value is read as every kind of field a table has; none may crash or hang.
    static const TableDef *stock = Catalogue::system().find(QStringLiteral("Stock"));
    static const TableDef *history = Catalogue::system().find(QStringLiteral("Histhead"));
    int budget = 200;
    for (const CsvRecord &r : *records) {
        for (const QString &value : r.values) {
            for (const TableDef *def : {stock, history}) {
                for (const FieldDef &f : def->fields) {
                    QString why;
                    const QVariant v = ImportValue(f, value, &why);
                    if (why.isEmpty() && v.isValid())
                        (void)ExportText(f, v);
                }
            }
            if (--budget == 0)
                return 0;
        }
    }
    return 0;
}
