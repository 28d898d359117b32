// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sales/DocumentCalculations.h"
#include "store/Row.h"

#include <QHash>

#include <optional>
#include <vector>

namespace lumora::platform {
class Clock;
}
namespace lumora::store {
class Store;
}

namespace lumora::sales {

/// An open document with everything a window, report or export shows of it.
struct Document {
    store::Row header;          ///< the Invhead record as stored
    QString customerName;       ///< "Customer Name"
    CustomerPricing customer;   ///< CustTerms, TermsAdjFactor, ChargeVatLU
    std::vector<store::Row> lineRows;   ///< the InvLine records as stored, in line order
    std::vector<DocumentLine> lines;    ///< the same lines as plain records
    std::vector<StockPrices> stock;     ///< each line's stock lookups
    std::vector<LineValues> values;     ///< each line's derived values
    DocumentTotals totals;

    int invoiceNo() const { return header.integer(QStringLiteral("Invoice #")); }
    bool isCredit() const { return IsCreditInvoice(totals); }
    bool isInternalTransfer() const { return IsInternalTransfer(customer.termsCode); }
};

/// What the opening housekeeping removed.
struct HousekeepingResult {
    int blankStockNumbers = 0; ///< stock records without a Stock # (at most one)
    int blankPartIds = 0;      ///< stock records without a Part ID (at most one)
};

/// The invoicing subsystem's access to open documents and the lookups their prices need. Every
/// calculation reads the current reference data, so a changed VAT rate or stock price shows on
/// the next read of a line.
class InvoiceData {
public:
    InvoiceData(store::Store &store, const platform::Clock &clock);

    store::Store &store() { return m_store; }

    /// Housekeeping against blank stock entries, run once when the invoicing data is first
    /// opened: one stock record with an empty Stock #, then one with an empty Part ID, is removed.
    HousekeepingResult openingHousekeeping();

    /// The field values a new Invhead record starts with: today's date, sale type "i0" and the
    /// cash-sale customer 1, plus the given number and location.
    store::Row newHeader(int invoiceNo, const QString &location) const;

    // ---- lookups ----------------------------------------------------------------------------
    std::optional<store::Row> header(int invoiceNo);
    QString customerName(int customerId);
    /// The customer's terms, adjustment factor and VAT charging; defaults for a missing customer.
    CustomerPricing customerPricing(int customerId);
    /// The pricing a customer record gives; defaults without one.
    static CustomerPricing pricingOf(const std::optional<store::Row> &customer);
    StockPrices stockPrices(const QString &partId);
    /// The prices a stock record gives its lines.
    static StockPrices stockPricesOf(const store::Row &stockRecord);
    /// The stock records of every line of a document, by Part ID.
    QHash<QString, store::Row> stockOfDocument(int invoiceNo);
    /// The rate of a VAT code; 0 for a code the VAT table lacks.
    double vatRate(const QString &vatCode);
    /// The System setting WebDefRetail.
    bool webDefRetail();
    /// The System setting Part Prefix.
    QString partPrefix();
    /// A Discount code's percentage; empty when the code is unknown.
    std::optional<double> discountPercent(const QString &discountCode);
    /// The DiscPrice of the supplier price-file entry (supplier, part number); empty when there
    /// is no such entry or its price is older than a year.
    std::optional<Money> discPrice(const QString &supplier, const QString &partNo);

    // ---- documents ----------------------------------------------------------------------------
    /// The document with its lines, lookups, derived values and totals; empty when it does not
    /// exist. `listPriceOff` is the editor's "LIST PRICE OFF if our price is greater".
    std::optional<Document> load(int invoiceNo, bool listPriceOff = false);
    /// The totals of a document, walking its lines in line order.
    DocumentTotals totals(int invoiceNo);
    /// Posts a line (a new line or a change of the line with the same Invoice # and Line #) and
    /// returns the document's recomputed totals. One transaction.
    DocumentTotals postLine(const store::Row &line);
    /// Posts a line without recomputing the totals (for callers that read the document again).
    void storeLine(const store::Row &line);
    /// Deletes a line and returns the document's recomputed totals.
    DocumentTotals deleteLine(int invoiceNo, double lineNo);

    /// A stored InvLine record as a plain line.
    static DocumentLine lineFromRow(const store::Row &row);

private:
    store::Store &m_store;
    const platform::Clock &m_clock;
    QString m_totalsCustomerSql, m_totalsLinesSql; ///< made on first use
};

} // namespace lumora::sales
