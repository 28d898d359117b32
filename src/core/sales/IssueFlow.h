// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sales/InvoiceIssuing.h"

#include <optional>

namespace lumora::sales {

class InvoiceEditing;

/// "&Issue" from the button to the permanent invoice, as every driver runs it (the editor window,
/// `lumora-admin document issue`): the checks, then the payment or account page (the window shows
/// it, the command line takes the choice it was given), that page's "Print", and - once the
/// editor has closed - the issue itself. The order of the steps and what each hands to the next
/// live here, so the drivers only show and answer.
class IssueFlow {
public:
    IssueFlow(EditorServices &services, InvoiceEditing &editing);

    /// "&Issue" pressed: the checks, with the editor's Account/Cash box and the workstation's
    /// "Profit Control" switch. Says what comes next; a page stays open until confirmPage() or
    /// cancelPage().
    IssuePreparation start(bool profitControl, const QString &accountCash);
    /// "Print" on the page start() led to; `paymentItem` is the method chosen on the payment
    /// page. False while the payment page still lacks a method (the page stays); true: the editor
    /// closes for the issue.
    bool confirmPage(std::optional<int> paymentItem);
    /// Back from the page without issuing.
    void cancelPage();
    /// The editor is closing to issue: start() closed it with an issue, or a page was confirmed.
    bool readyToIssue() const { return m_ready; }
    /// The issue itself, run after the editor has closed (the document's lock released), with the
    /// editor's direct-supply choice. Refused without a confirmed step before it.
    IssueResult issue(bool directSupply);

private:
    EditorServices &m_s;
    InvoiceEditing &m_ed;
    IssuePreparation::Next m_page = IssuePreparation::Next::Stop; ///< the page open, if any
    std::optional<int> m_paymentItem;
    bool m_ready = false;
    int m_invoiceNo = 0;
};

} // namespace lumora::sales
