// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Money.h"

#include <optional>

namespace lumora::prices {

/// The factor of a global change: UP gives 1 + p / 100, DOWN 1 − p / 100.
double ChangeFactor(double percent, bool down);

/// A retail price changed by the factor: rounded to two places; when the part has a main agent
/// list price the new price goes no higher than the list and no lower than the trade price.
/// Without a list price no limit applies.
Money ChangedRetail(Money retail, Money trade, std::optional<Money> listPrice, double factor);

/// A trade price changed by the factor: rounded to two places, no higher than retail (when the
/// part has one), then no lower than base × 1.1 (the floor wins over the retail limit).
Money ChangedTrade(Money trade, std::optional<Money> retail, Money base, double factor);

/// Selling prices of one part at cost plus a margin.
struct CostPlusPrices {
    Money retail;
    Money trade;
};

/// Cost plus r % on retail and t % on trade (0 leaves that price as it is) from the supplier's
/// price; a main agent list price below the new retail caps it, and trade then becomes
/// list − (list − price) × 0.33333. Both rounded to two places.
CostPlusPrices CostPlus(Money supplierPrice, std::optional<Money> listPrice, int retailPercent, int tradePercent,
                        Money currentRetail, Money currentTrade);

/// The trade percentage offered when the retail one is left: the whole part of r × 0.9.
int TradePercentFor(int retailPercent);

/// Prices of a main agent part by the standard formula.
struct StandardFormulaPrices {
    Money trade;
    Money retail;
    Money cost; ///< also the base price
};

/// list and the discounted price (0 when the main agent price has none): trade is
/// cost + (list − cost) × 0.66666 rounded to two places, retail the list, cost and base the cost.
StandardFormulaPrices StandardFormula(Money listPrice, std::optional<Money> discountedPrice);

/// The trade reset to x % below the list: (100 − x) × list / 100 rounded to two places.
Money TradeBelowList(Money listPrice, double percentLess);

} // namespace lumora::prices
