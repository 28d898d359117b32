// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/AppContext.h"

#include <QString>

namespace lumora {
struct StartupHooks;
}

namespace lumora::desktop {

/// Shown when today's open-invoice snapshot is not there (the start-of-day work writes it).
QString NoOpenInvoiceSnapshotMessage();

/// The start-up's start-of-day hook: the day's checks and housekeeping, each step's status on
/// the splash window.
void InstallHousekeepingHooks(StartupHooks &hooks);

/// "View Open Invoice content (at start of business)": opens today's snapshot in the text
/// viewer, or says that there is none yet.
void ViewOpenInvoiceSnapshot(const AppContext &ctx);

} // namespace lumora::desktop
