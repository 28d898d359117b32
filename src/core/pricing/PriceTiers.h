// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace lumora::pricing {

/// The customer's price adjustment: 1 + % / 100 for "+", 1 − % / 100 for "-", and 1 (no
/// adjustment) for anything else.
double AdjustmentFactor(const QString &plusMinus, double adjustmentPercent);

/// The price tier chosen by a terms code: its second character as a digit ("t1" → 1). A customer
/// without terms is on tier 0; a code whose second character is not a digit gives -1, a tier
/// without a price. The documents and the part search both price by it.
int PriceTier(const QString &termsCode);

} // namespace lumora::pricing
