// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The order calculation lives with the stock levels that call it; ordering uses it by this name.
#include "stock/OrderCalculation.h"

namespace lumora::purchasing {
using stock::CalculateOrder;
using stock::OrderCalculation;
} // namespace lumora::purchasing
