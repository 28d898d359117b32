// SPDX-License-Identifier: GPL-3.0-or-later
// The manifest inside a backup zip: any bytes give a manifest or a reason, and a manifest that
// is accepted reads back the same after it is written again.
#include "comms/BackupArchive.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace lumora::comms;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString why;
    const std::optional<Manifest> m = Manifest::fromJson(bytes, &why);
    if (!m) {
        if (why.isEmpty())
            std::abort(); // a refusal always says why
        return 0;
    }
    if (m->schemaVersion <= 0 || m->tables.isEmpty() || m->databaseSize < 0)
        std::abort();
    for (const TableSum &t : m->tables)
        if (t.rows < 0)
            std::abort();
    for (const ArchivedFile &f : m->files)
        if (f.size < 0)
            std::abort();
    const std::optional<Manifest> again = Manifest::fromJson(m->toJson());
    if (!again || again->tables != m->tables || again->databaseSize != m->databaseSize
        || again->schemaVersion != m->schemaVersion || again->files.size() != m->files.size())
        std::abort();
    return 0;
}
