// SPDX-License-Identifier: GPL-3.0-or-later
// The data lines of a delimited text table, read by a schema of every field type.
#include "store/TextTable.h"

#include <cstddef>
#include <cstdint>

using namespace lumora::store;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Built once per process: four fields covering the char, float and number types.
    static const TextTableSchema schema = [] {
        TextTableSchema s;
        s.tableName = QStringLiteral("FUZZ");
        s.fields = {{QStringLiteral("PartNo"), TextTableField::Type::Char, 16, 0, 16},
                    {QStringLiteral("Price"), TextTableField::Type::Float, 10, 2, 26},
                    {QStringLiteral("Qty"), TextTableField::Type::Number, 6, 0, 32},
                    {QStringLiteral("Text"), TextTableField::Type::Char, 40, 0, 72}};
        return s;
    }();
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    // Each newline-separated piece is parsed on its own, so one input exercises many lines. A
    // trailing carriage return stays in the line.
    for (const QByteArray &line : bytes.split('\n')) {
        QString error;
        const auto values = ParseTextTableLine(schema, line, &error);
        // Only values that parsed are formatted again. A rejected line's error is ignored.
        if (values)
            (void)FormatTextTableLine(schema, *values);
    }
    return 0;
}
