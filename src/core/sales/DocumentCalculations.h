// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Money.h"
#include "base/Codes.h"
#include "pricing/PriceTiers.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace lumora::sales {

/// What the customer of a document brings to its prices.
struct CustomerPricing {
    QString termsCode;             ///< CustTerms: "t0".."t4"; empty when the customer has none
    double adjustmentFactor = 1.0; ///< TermsAdjFactor
    bool chargeVat = true;         ///< ChargeVatLU
};

/// The stock record a line points at, as the line's lookups see it. A line whose part is not
/// found has every price 0 and no list price.
struct StockPrices {
    bool found = false;
    QString stockNo;
    Money retail;
    Money trade;
    Money base;
    Money web;
    std::optional<Money> list; ///< ListPrice; empty when the record has none
    QString bin;
    double weight = 0;
};

/// A line of an open document as it is stored.
struct DocumentLine {
    int invoiceNo = 0;
    double lineNo = 0;
    double quantity = 0;
    Money unitPrice; ///< the typed price; 0 when none was typed
    QString partId;
    QString stockNo;
    QString vatCode;
    QString description;
    QString type;
    std::optional<int> staff;
    Money costPrice;
};

/// The values a line shows besides what it stores.
struct LineValues {
    Money unitPriceLU;          ///< "Our Price"
    QString stockLU;            ///< "Part No"
    Money lineTotal;
    Money lineVat;
    Money lineCost;
    double lineWt = 0;          ///< kilograms, unrounded
    double vatRate = 0;         ///< percent; 0 for a code the VAT table lacks
    std::optional<Money> listLU;
};

/// The totals of a document.
struct DocumentTotals {
    Money totalExVat;
    Money totalVat;
    Money amountPayable;
    Money invoiceCost;
    double invoiceWt = 0;
};

/// The customer's price adjustment (see pricing::AdjustmentFactor).
using pricing::AdjustmentFactor;

/// The price tier chosen by a terms code (see pricing::PriceTier).
using pricing::PriceTier;

/// The price a line is sold at. A typed price stands as it is; otherwise the customer's tier
/// chooses a price of the stock record (or the line's own cost for tier 3), the adjustment factor
/// is applied to the four places of the currency, the tier's limits follow, and the result is
/// rounded to two places.
Money UnitPriceLU(Money typedUnitPrice, Money lineCostPrice, const StockPrices &stock,
                  const CustomerPricing &customer, bool webDefRetail);

/// The part number a line shows: its own number when it has one or no part, else the stock
/// record's current number.
QString StockLU(const QString &lineStockNo, const QString &partId, const StockPrices &stock);

Money LineTotal(Money unitPriceLU, double quantity);
Money LineVat(double vatRatePercent, Money lineTotal);
Money LineCost(Money costPrice, double quantity);
double LineWt(double itemWeight, double quantity);

/// The list price a line shows: with "LIST PRICE OFF if our price is greater" on, a list price
/// below the customer's price is not shown.
std::optional<Money> ListLU(std::optional<Money> listPrice, Money unitPriceLU, bool listPriceOff);

/// Every derived value of one line.
LineValues CalculateLine(const DocumentLine &line, const StockPrices &stock, double vatRatePercent,
                         const CustomerPricing &customer, bool webDefRetail, bool listPriceOff = false);

/// The document's totals from its lines' values, in line order. VAT is the sum of the lines'
/// own VAT (never recomputed from the goods total) and counts only when the customer is charged
/// VAT.
DocumentTotals CalculateTotals(const std::vector<LineValues> &lines, bool chargeVat);

/// A document whose amount payable is negative is a credit invoice; nothing else marks it.
bool IsCreditInvoice(const DocumentTotals &totals);
/// A document of a customer on terms "t3" is an internal transfer.
bool IsInternalTransfer(const QString &customerTermsCode);

/// The payment code an internal transfer is issued with.
inline const QString InternalTransferPaymentCode = Payment::InternalTransfer;
/// An issued invoice is an internal transfer when it was issued with payment code "p9",
/// whatever the customer's terms are now.
bool IsInternalTransferPayment(const QString &paymentCode);

/// The amount payable of an issued invoice.
Money InvoiceAmountPayable(Money invoiceGoodsTotal, Money invoiceVatTotal);
/// The goods value of an issued line; empty when the quantity is 0.
std::optional<Money> LineGoods(double quantity, Money unitPrice);

/// A supplier's discounted price: empty when the price is dated more than 365 days before today
/// (or not dated); otherwise the price less the discount code's percentage, to the four places of
/// the currency, or the price itself when the entry names no discount code.
std::optional<Money> DiscPrice(Money price, const QString &discountCode,
                               std::optional<double> discountPercent, QDate priceDate, QDate today);

} // namespace lumora::sales
