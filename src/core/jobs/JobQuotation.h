// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "jobs/JobTemplates.h"
#include "print/PrintJob.h"
#include "print/PrintSettings.h"
#include "print/Surface.h"

#include <QDate>

namespace lumora::jobs {

/// One line of a quotation as it is printed.
struct QuotationLine {
    QString partNo;
    double quantity = 0;
    QString description;
    std::optional<Money> listPrice; ///< printed when the list column is on, above 0 and not below the price
    Money unitPrice;
    Money goods;
};

/// A job template priced for a customer (or for nobody) and laid out as an estimate or a
/// pro-forma invoice through the document print engine.
struct Quotation {
    QString title;        ///< "Estimate" or "Proforma Invoice - (NOT a VAT invoice)"
    QString jobDescription;
    QDate date;
    bool hasCustomer = false;
    QString customerName;
    QString invoiceAddress;
    std::vector<QuotationLine> lines;
    Money goods;
    Money vat;
    print::CompanyLetterhead company;
    print::LetterheadGraphics graphics;
    QString terms;        ///< System "Quote Terms"
    bool printList = false;
};

/// The quotation of a job: prepared from the store, then drawn as often as needed (printer,
/// preview, PDF).
class JobQuotation {
public:
    JobQuotation(JobContext &ctx, QString picturesDirectory, QString currencySymbol = QStringLiteral("$"),
                 print::PrintLog log = {});

    /// The job priced for the customer (its terms: "t0" Retail, "t1" Trade, others no stock
    /// prices; VAT as the customer is charged), or at Retail for nobody. Refused when the job is
    /// missing or a print setting is not a whole number.
    Outcome prepare(int jobNo, const QString &title, std::optional<int> customerId);
    const std::optional<Quotation> &quotation() const { return m_quotation; }
    const print::PrintSettings &settings() const { return m_settings; }
    /// Draws the prepared quotation; false when aborted.
    bool draw(print::Surface &surface) const;

private:
    JobContext &m_ctx;
    QString m_pictures;
    QString m_currency;
    print::PrintLog m_log;
    print::PrintSettings m_settings;
    std::optional<Quotation> m_quotation;
};

} // namespace lumora::jobs
