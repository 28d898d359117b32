// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Money.h"
#include "print/Report.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace lumora::store {
class Store;
}

namespace lumora::reports {

/// The basic stockholdings figures: stocked parts ("s1") at each price, and the cost of the
/// work in hand on the live documents (neither estimates nor deleted ones).
struct StockHoldings {
    qint64 records = 0; ///< every stock record, of any type
    double parts = 0;   ///< units in stock
    Money retail, trade, cost, minimum;
    Money wipParts, wipLabour;
};

/// Reads the figures with two queries over the stock and the open documents.
StockHoldings BasicStockholdings(store::Store &store);

/// The summary's lines, top to bottom (an empty string is a gap).
QStringList StockholdingsLines(const StockHoldings &h, const QString &company, QDate today, const QString &dateFormat,
                               const QString &currencySymbol);

/// The one-page summary report.
print::Report StockholdingsReport(const StockHoldings &h, const QString &company, QDate today,
                                  const QString &dateFormat, const QString &currencySymbol);

/// The confirmation before the largest high value list.
inline const QString AllValuesQuestion =
    QStringLiteral("This is the largest available report\r\ntherefore it may take a few minutes !\r\n\r\nCONTINUE ?");
/// Asked after the cost price list.
inline const QString SummaryQuestion = QStringLiteral("Would you now like to print a summary report ?");

} // namespace lumora::reports
