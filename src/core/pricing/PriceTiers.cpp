// SPDX-License-Identifier: GPL-3.0-or-later
#include "pricing/PriceTiers.h"

namespace lumora::pricing {

double AdjustmentFactor(const QString &plusMinus, double adjustmentPercent)
{
    if (plusMinus == QLatin1String("+"))
        return 1.0 + adjustmentPercent / 100.0;
    if (plusMinus == QLatin1String("-"))
        return 1.0 - adjustmentPercent / 100.0;
    // Customers imported without a sign would otherwise be priced at nothing.
    return 1.0;
}

int PriceTier(const QString &termsCode)
{
    const QString code = termsCode.trimmed();
    if (code.size() < 2)
        return 0;
    const QChar digit = code.at(1);
    if (!digit.isDigit() || digit.unicode() > 127)
        return -1;
    return digit.digitValue();
}

} // namespace lumora::pricing
