// SPDX-License-Identifier: GPL-3.0-or-later
#include "AdminContext.h"

namespace lumora::cli {

void registerPurchasingCommands(CommandTable &)
{
}

} // namespace lumora::cli
