// SPDX-License-Identifier: GPL-3.0-or-later
#include "sales/DocumentCalculations.h"
#include "base/Codes.h"

namespace lumora::sales {

// The tier picks the base price: 0 retail, 1 trade, 2 base, 3 the line's own cost, 4 the web price
// (or retail or trade by webDefRetail when web is 0). Any other tier prices at 0. After the
// adjustment factor, limits apply only when the limiting price is above zero. For tier 1, a price
// below cost becomes cost × 1.2: a cost of 10.00 with an adjusted price of 9.00 sells at 12.00.
Money UnitPriceLU(Money typedUnitPrice, Money lineCostPrice, const StockPrices &stock,
                  const CustomerPricing &customer, bool webDefRetail)
{
    if (!typedUnitPrice.isZero())
        return typedUnitPrice.rounded(2);

    const int tier = PriceTier(customer.termsCode);
    Money price;
    switch (tier) {
    case 0: price = stock.retail; break;
    case 1: price = stock.trade; break;
    case 2: price = stock.base; break;
    case 3: price = lineCostPrice; break;
    case 4:
        price = !stock.web.isZero() ? stock.web : (webDefRetail ? stock.retail : stock.trade);
        break;
    default: price = Money(); break;
    }

    // Money × factor holds the product to the currency's four places.
    price = price * customer.adjustmentFactor;

    const Money zero;
    switch (tier) {
    case 0:
        // Retail customers never pay less than trade.
        if (stock.trade > zero && price < stock.trade)
            price = stock.trade;
        break;
    case 1:
        if (stock.retail > zero && price > stock.retail)
            price = stock.retail;
        if (lineCostPrice > zero && price < lineCostPrice)
            price = lineCostPrice * 1.2;
        break;
    case 2:
    case 3:
        if (stock.trade > zero && price > stock.trade)
            price = stock.trade;
        break;
    default:
        break;
    }
    return price.rounded(2);
}

// A line without a part ID keeps its own number even when that is empty. Otherwise the stock
// record's number is used, which is empty when the record was not found.
QString StockLU(const QString &lineStockNo, const QString &partId, const StockPrices &stock)
{
    if (!lineStockNo.isEmpty() || partId.isEmpty())
        return lineStockNo;
    return stock.stockNo;
}

Money LineTotal(Money unitPriceLU, double quantity)
{
    return Money::fromDouble(RoundMoney(2, unitPriceLU.toDouble() * quantity));
}

// The VAT is taken from the already rounded line total: 20% of 37.50 gives 7.50.
Money LineVat(double vatRatePercent, Money lineTotal)
{
    return Money::fromDouble(RoundMoney(2, vatRatePercent / 100.0 * lineTotal.toDouble()));
}

Money LineCost(Money costPrice, double quantity)
{
    return Money::fromDouble(RoundMoney(2, costPrice.toDouble() * quantity));
}

double LineWt(double itemWeight, double quantity)
{
    return itemWeight * quantity;
}

// A list price equal to our price is still shown, and a missing list price stays missing.
std::optional<Money> ListLU(std::optional<Money> listPrice, Money unitPriceLU, bool listPriceOff)
{
    if (listPriceOff && listPrice && *listPrice < unitPriceLU)
        return std::nullopt;
    return listPrice;
}

// The unit price is worked out first because the total, the VAT and the list rule all depend on
// it.
LineValues CalculateLine(const DocumentLine &line, const StockPrices &stock, double vatRatePercent,
                         const CustomerPricing &customer, bool webDefRetail, bool listPriceOff)
{
    LineValues v;
    v.unitPriceLU = UnitPriceLU(line.unitPrice, line.costPrice, stock, customer, webDefRetail);
    v.stockLU = StockLU(line.stockNo, line.partId, stock);
    v.vatRate = vatRatePercent;
    v.lineTotal = LineTotal(v.unitPriceLU, line.quantity);
    v.lineVat = LineVat(vatRatePercent, v.lineTotal);
    v.lineCost = LineCost(line.costPrice, line.quantity);
    v.lineWt = LineWt(stock.weight, line.quantity);
    v.listLU = ListLU(stock.list, v.unitPriceLU, listPriceOff);
    return v;
}

// When chargeVat is false, each line's VAT is ignored, so totalVat is 0 and the amount payable
// equals the goods. Weight is summed without rounding.
DocumentTotals CalculateTotals(const std::vector<LineValues> &lines, bool chargeVat)
{
    Money goods, vat, cost;
    double weight = 0;
    for (const LineValues &l : lines) {
        goods += l.lineTotal;
        if (chargeVat)
            vat += l.lineVat;
        weight += l.lineWt;
        cost += l.lineCost;
    }
    DocumentTotals t;
    t.totalExVat = goods.rounded(2);
    t.totalVat = vat.rounded(2);
    t.invoiceWt = weight;
    t.invoiceCost = cost.rounded(2);
    t.amountPayable = goods + vat;
    return t;
}

bool IsCreditInvoice(const DocumentTotals &totals)
{
    return totals.amountPayable < Money();
}

// Surrounding spaces and letter case are ignored; the same holds in IsInternalTransfer.
bool IsInternalTransferPayment(const QString &paymentCode)
{
    return paymentCode.trimmed().compare(InternalTransferPaymentCode, Qt::CaseInsensitive) == 0;
}

bool IsInternalTransfer(const QString &customerTermsCode)
{
    return customerTermsCode.trimmed().compare(Terms::Cost, Qt::CaseInsensitive) == 0;
}

Money InvoiceAmountPayable(Money invoiceGoodsTotal, Money invoiceVatTotal)
{
    return invoiceGoodsTotal + invoiceVatTotal;
}

// A zero quantity gives no goods value at all, rather than 0.00.
std::optional<Money> LineGoods(double quantity, Money unitPrice)
{
    if (quantity == 0)
        return std::nullopt;
    return Money::fromDouble(RoundMoney(2, quantity * unitPrice.toDouble()));
}

// A price dated in the future has a negative day count and so still counts. A discount code
// without a percentage leaves the full price: value_or gives 0%. For example, 80.00 at 12.5% gives
// 70.00.
std::optional<Money> DiscPrice(Money price, const QString &discountCode,
                               std::optional<double> discountPercent, QDate priceDate, QDate today)
{
    if (!priceDate.isValid() || priceDate.daysTo(today) > 365)
        return std::nullopt;
    if (discountCode.trimmed().isEmpty())
        return price;
    return Money::fromDouble(price.toDouble() * (100.0 - discountPercent.value_or(0.0)) / 100.0);
}

} // namespace lumora::sales
