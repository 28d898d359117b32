// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Money.h"
#include "print/Report.h"
#include "stocklevels/StockLevelReview.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace lumora::stocklevels {

namespace tune_text {
QString caption();
QString noRecordCaption();
QString noRecordPanel();
QString belowBase(Money price);
QString belowCost();
QString tunedReportTitle();
} // namespace tune_text

/// What the price checks came to.
enum class TuneCheck {
    Pass,      ///< the price may be set
    Declined,  ///< the user answered No to setting below base: stay in the price field
    BelowCost, ///< below cost after all: refused, stay in the price field
};

/// The checks of a tuned price: below `BasePrice` on a line of positive quantity asks first, and
/// below `Cost Price` is then refused. A credit line (quantity zero or less) passes unasked.
TuneCheck CheckTunedPrice(platform::Prompter &prompter, Money price, double quantity, Money basePrice, Money costPrice);

/// One price change of an invoice line.
struct TuneRequest {
    int invoiceKey = 0;   ///< the document's internal `Invoice #`
    double lineNo = 0;
    double quantity = 0;
    Money before;         ///< the line's derived unit price
    Money after;          ///< the price entered
    QString customerName; ///< the document's `Customer Name`
    QString stockNo;      ///< the stock record's `Stock #` (the line's when there is no record)
    std::optional<QString> vatCode; ///< a changed VAT code, when chosen
};

/// What the tuning window shows of a part: its tiers and costs, and the VAT codes to choose.
struct TuningFacts {
    bool found = false; ///< false: the part has no stock record
    QString stockNo;
    Money retail, trade, web, base, cost;
    std::optional<Money> newCost; ///< the supplier's current price; empty when it has none
    std::vector<std::pair<QString, QString>> vatCodes; ///< code and description, in code order
};
TuningFacts ReadTuningFacts(StockLevelContext &ctx, const QString &partId);

/// What a price change wrote.
struct TuneResult {
    Money before;     ///< rounded to two places
    Money after;      ///< rounded to two places
    bool tunedRow = false;
    bool downTune = false;
    QString downTuneLine;
};

/// The down-tune record of a reduction, in its fixed layout: prefix, computer, date and time,
/// document, customer (commas and line breaks made spaces), part number, price before, price
/// after, value; amounts in their shortest form with '.'.
QString DownTuneLine(const QString &prefix, const QString &computer, const QDateTime &now, const QString &dateFormat,
                     int invoiceKey, const QString &customer, const QString &stockNo, Money before, Money after,
                     double quantity);

/// An amount in its shortest decimal form ("12.5", "3", "-0.25").
QString ShortestAmount(Money m);

/// Sets the line's `Unit Price` (and VAT code), then writes the `Tuned` row when the price
/// changed and the down-tune record when it fell on a line of positive quantity.
TuneResult ApplyTunedPrice(StockLevelContext &ctx, const TuneRequest &request);

/// One `Tuned` row with the invoice number it was issued under.
struct TunedItem {
    QString computer;
    QString customer;
    QString partNo;
    Money fromPrice;
    Money toPrice;
    Money value;
    QDateTime date;
    int invoiceKey = 0;
    std::optional<int> invoiceNo; ///< empty while the document is still open
};

/// The choices of the tuned-items menu: item text, caption and n days.
struct TunedPeriod {
    QString item;
    QString caption;
    int days = 1;
};
const std::vector<TunedPeriod> &TunedPeriods();

/// The rows dated after the start of the day `days` before today, oldest first.
std::vector<TunedItem> TunedItems(store::Store &store, QDate today, int days);

/// The printed list of tuned items.
print::Report TunedItemsReport(const QString &caption, const std::vector<TunedItem> &rows);

} // namespace lumora::stocklevels
