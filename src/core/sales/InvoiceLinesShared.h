// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the files of the invoice lines (adding, one-off orders, deleting, editing, converting an
// estimate) share; not for use outside them.
#include "base/Money.h"
#include "store/Store.h"

#include <QString>

namespace lumora::sales::lines_detail {

using S = QString;

inline const QString kStock = QStringLiteral("Stock");
inline const QString kLine = QStringLiteral("InvLine");

inline double two(double v)
{
    return RoundMoney(2, v);
}

inline store::Where lineKey(int invoiceNo, double lineNo)
{
    // Line numbers are compared to two places, whatever the stored value's last bits.
    return {{S("Invoice #"), S("="), invoiceNo},
            {S("Line #"), S(">"), lineNo - 0.005},
            {S("Line #"), S("<"), lineNo + 0.005}};
}

} // namespace lumora::sales::lines_detail
