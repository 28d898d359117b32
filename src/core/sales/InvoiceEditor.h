// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Money.h"
#include "stock/PartFromStock.h"

#include <QString>

#include <functional>
#include <optional>

namespace lumora::platform {
class Prompter;
}

namespace lumora::sales {

/// What the invoice editor returns when it closes.
namespace EditorResult {
inline constexpr int Cancel = 2;          ///< closed without keeping a new document
inline constexpr int Closed = 1;          ///< closed; the document stays open
inline constexpr int IssueAndPrint = 101; ///< issued, print wanted
inline constexpr int IssueNoPrint = 106;  ///< issued without print
inline constexpr int PrintEstimate = 108; ///< estimate to print
} // namespace EditorResult

/// The editor's result for one document.
struct EditorOutcome {
    int result = EditorResult::Cancel;
    int invoiceNo = 0;           ///< the document the editor worked on (0 when none was made)
    bool issueConfirmed = false; ///< 101/106: the issue really happened
};

/// A part picked in the part search to be sold on a new document.
using PickedPart = stock::PartFromStock;

/// The invoice editor, opened modally from the open-invoice list.
class InvoiceEditor {
public:
    virtual ~InvoiceEditor() = default;
    /// A new document at the location; the editor draws its number.
    virtual EditorOutcome editNew(const QString &location) = 0;
    /// An existing document, which the editor holds in use while it is open.
    virtual EditorOutcome editExisting(int invoiceNo) = 0;
    /// A document whose header the list has just written, with the picked part as its first line.
    virtual EditorOutcome editNewWithPart(int invoiceNo, const PickedPart &part) = 0;
};

/// The part search in selling mode.
class PartPicker {
public:
    virtual ~PartPicker() = default;
    /// The part picked to sell; empty when the user picked none.
    virtual std::optional<PickedPart> pickPartToSell() = 0;
};

/// The job templates window.
class JobTemplates {
public:
    virtual ~JobTemplates() = default;
    /// The Invoice # of an invoice the window created from a job; empty when it made none.
    virtual std::optional<int> createInvoiceFromJob() = 0;
};

/// Printing of a sales document.
class DocumentPrinter {
public:
    virtual ~DocumentPrinter() = default;
    /// Prints the invoice (not as a copy), or the estimate when `estimate` is set.
    virtual void printDocument(int invoiceNo, bool estimate) = 0;
};

/// The text shown by windows that are not available yet.
QString FeatureInDevelopmentMessage();

/// Stands in for the editor, the part search, the job templates and the document print until
/// they exist: each says so and changes nothing.
class InDevelopmentSalesWindows final : public InvoiceEditor,
                                         public PartPicker,
                                         public JobTemplates,
                                         public DocumentPrinter {
public:
    explicit InDevelopmentSalesWindows(platform::Prompter &prompter) : m_prompter(prompter) {}
    /// The job templates window once it is wired; empty: the development message.
    std::function<std::optional<int>()> jobTemplates;
    EditorOutcome editNew(const QString &location) override;
    EditorOutcome editExisting(int invoiceNo) override;
    EditorOutcome editNewWithPart(int invoiceNo, const PickedPart &part) override;
    std::optional<PickedPart> pickPartToSell() override;
    std::optional<int> createInvoiceFromJob() override;
    void printDocument(int invoiceNo, bool estimate) override;

private:
    platform::Prompter &m_prompter;
};

} // namespace lumora::sales
