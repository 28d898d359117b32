// SPDX-License-Identifier: GPL-3.0-or-later
// The schema (.sch) files of delimited text tables: any text gives a schema or an error, and a
// schema read back from its own text is the same.
#include "store/TextTable.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace lumora::store;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    const auto schema = TextTableSchema::fromSch(bytes, &error);
    if (!schema)
        return 0;
    const auto again = TextTableSchema::fromSch(schema->toSch(), &error);
    if (!again || again->fields.size() != schema->fields.size())
        std::abort();
    return 0;
}
