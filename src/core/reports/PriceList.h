// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "print/PrintJob.h"
#include "print/Surface.h"
#include "store/Row.h"

#include <QDate>
#include <QString>

#include <vector>

namespace lumora::store {
class Store;
}

namespace lumora::reports {

enum class PriceKind { Retail, Cost };
enum class PriceOrder { Number, Description, Location };

/// The located stock records of a price list in its order; the cost list only those in stock.
std::vector<store::Row> PriceListRows(store::Store &store, PriceKind kind, PriceOrder order);

/// What the price list prints besides the rows.
struct PriceListPage {
    print::PrintSettings settings; ///< LoadPrintSettings("PRICELIST") over the defaults with an 8 point body
    print::CompanyLetterhead company;
    QDate today;
    QString dateFormat = QStringLiteral("dd/MM/yyyy");
    QString currencySymbol = QStringLiteral("$");
};

/// The print settings of the price list: the defaults with an 8 point body font, then the
/// settings text's "[GLOBAL]" and "[PRICELIST]" sections.
print::PrintSettings PriceListSettings(store::Store &store);

/// Prints the list through the document print engine, page after page; returns the pages used,
/// 0 when the surface was aborted.
int PrintPriceList(print::Surface &surface, const std::vector<store::Row> &rows, PriceKind kind, PriceOrder order,
                   const PriceListPage &page);

} // namespace lumora::reports
