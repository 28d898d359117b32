// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "AdminContext.h"
#include "app/ActivityLog.h"

namespace lumora::cli {

/// Where lumora-admin writes the activity log: "log.txt" of the store's data directory, with a
/// fallback file of this computer beside it.
ActivityLogConfig AdminLogConfig(const AdminContext &admin);

} // namespace lumora::cli
