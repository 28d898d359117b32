// SPDX-License-Identifier: GPL-3.0-or-later
#include "AdminContext.h"

namespace lumora::cli {

void registerSalesCommands(CommandTable &)
{
}

} // namespace lumora::cli
