// SPDX-License-Identifier: GPL-3.0-or-later
#include "prices/PriceRules.h"

#include <cmath>

namespace lumora::prices {

namespace {
// Every price these rules return passes through here: the double is rounded to two places by
// RoundMoney and only then turned back into Money.
Money round2(double value)
{
    return Money::fromDouble(RoundMoney(2, value));
}
} // namespace

double ChangeFactor(double percent, bool down)
{
    return down ? 1.0 - percent / 100.0 : 1.0 + percent / 100.0;
}

Money ChangedRetail(Money retail, Money trade, std::optional<Money> listPrice, double factor)
{
    Money next = round2(retail.toDouble() * factor);
    // A missing or zero list price leaves the change unlimited. The trade check runs last and
    // wins: retail 10.00 × 1.05 gives 10.50, capped to a list of 10.20, which stands unless trade
    // is higher.
    if (listPrice && *listPrice > Money()) {
        if (next >= *listPrice)
            next = *listPrice;
        if (next <= trade)
            next = trade;
    }
    return next;
}

Money ChangedTrade(Money trade, std::optional<Money> retail, Money base, double factor)
{
    Money next = round2(trade.toDouble() * factor);
    // A part without a retail price has nothing to cap its trade price (it would become nil).
    if (retail && next >= *retail)
        next = *retail;
    // The floor is checked after the retail cap: trade 9.00 × 0.90 gives 8.10, and base 8.00 sets
    // the floor at 8.80, so 8.80 is returned even above a lower retail.
    const Money floor = round2(base.toDouble() * 1.1);
    if (next <= floor)
        next = floor;
    return next;
}

CostPlusPrices CostPlus(Money supplierPrice, std::optional<Money> listPrice, int retailPercent, int tradePercent,
                        Money currentRetail, Money currentTrade)
{
    double retail = currentRetail.toDouble();
    double trade = currentTrade.toDouble();
    const double price = supplierPrice.toDouble();
    if (retailPercent > 0)
        retail = price * (100.0 + retailPercent) / 100.0;
    if (tradePercent > 0)
        trade = price * (100.0 + tradePercent) / 100.0;
    // The cap also rewrites trade when the trade percentage was 0: price 6.00 at 100 % gives
    // retail 12.00, then a list of 10.00 makes retail 10.00 and trade 10 − 4 × 0.33333 = 8.67.
    if (listPrice && *listPrice > Money() && listPrice->toDouble() < retail) {
        const double list = listPrice->toDouble();
        retail = list;
        trade = list - (list - price) * 0.33333;
    }
    return {round2(retail), round2(trade)};
}

int TradePercentFor(int retailPercent)
{
    // Rounding before the floor stops a product a hair under a whole number from dropping one: 25
    // gives 22.5 → 22, 30 gives 27.
    return int(std::floor(RoundMoney(2, retailPercent * 0.9)));
}

StandardFormulaPrices StandardFormula(Money listPrice, std::optional<Money> discountedPrice)
{
    const Money cost = discountedPrice.value_or(Money());
    const double list = listPrice.toDouble();
    // Without a discounted price cost is 0, so trade falls to 0.66666 × list.
    return {round2(cost.toDouble() + (list - cost.toDouble()) * 0.66666), listPrice, cost};
}

Money TradeBelowList(Money listPrice, double percentLess)
{
    return round2((100.0 - percentLess) * listPrice.toDouble() / 100.0);
}

} // namespace lumora::prices
