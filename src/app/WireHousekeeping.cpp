// SPDX-License-Identifier: GPL-3.0-or-later
#include "WireHousekeeping.h"

#include "housekeeping/Housekeeping.h"
#include "sales/MainWindow.h"

namespace lumora::app {

void wireHousekeeping(desktop::MainWindow &window)
{
    // The context is copied, so the handler uses its values as they stand at wiring time.
    const AppContext ctx = window.services().ctx;
    window.setHandler(QStringLiteral("&Reports/Open Invoice/View Open Invoice content (at start of business)"),
                      [ctx] { desktop::ViewOpenInvoiceSnapshot(ctx); });
}

} // namespace lumora::app
