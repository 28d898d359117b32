// SPDX-License-Identifier: GPL-3.0-or-later
// The print settings text ("Print Ini"): any text gives settings or a named error.
#include "print/PrintSettings.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace lumora::print;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QString section : {QStringLiteral("INVOICE"), QStringLiteral("GLOBAL")}) {
        const PrintSettingsResult r = LoadPrintSettings(text, section);
        if (r.ok()) {
            // Settings that were accepted can be laid out: fonts have a size, margins stay on the page.
            if (r.settings.bodyFontSize < 1 || r.settings.termScale < 1 || r.settings.lhsMargin < 0
                || r.settings.lhsMargin > 80)
                std::abort();
            (void)PrintSettingsEntries(r.settings);
        } else if (r.key.isEmpty()) {
            std::abort(); // an error always names its key
        }
    }
    return 0;
}
