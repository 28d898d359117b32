// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The sealing of secrets lives in platform, so that every area (suppliers' passwords, the mail
// settings) can use it; the customer records know it by this name.
#include "platform/CardVault.h"

namespace lumora::customers {
using platform::CardVault;
} // namespace lumora::customers
