// SPDX-License-Identifier: GPL-3.0-or-later
#include "sales/IssueFlow.h"

#include "sales/InvoiceEditing.h"

namespace lumora::sales {

IssueFlow::IssueFlow(EditorServices &services, InvoiceEditing &editing) : m_s(services), m_ed(editing) {}

// Each run starts from a clean state (no page, no payment item, not ready), so an earlier
// abandoned run cannot leave the document ready to issue. The document number is captured here and
// is the one confirmPage() and issue() later use.
IssuePreparation IssueFlow::start(bool profitControl, const QString &accountCash)
{
    m_ready = false;
    m_page = IssuePreparation::Next::Stop;
    m_paymentItem.reset();
    m_invoiceNo = m_ed.invoiceNo();
    IssueRequest request;
    request.invoiceNo = m_invoiceNo;
    request.estimateMode = m_ed.isEstimate();
    request.profitControl = profitControl;
    request.accountCash = accountCash;
    const IssuePreparation prep = PrepareIssue(m_s, request);
    switch (prep.next) {
    case IssuePreparation::Next::Stop:
        break;
    // Any other result on Close, such as a refusal, leaves the flow not ready, so a later issue()
    // is refused.
    case IssuePreparation::Next::Close:
        // Closing with an issue result issues at once, on account (an internal transfer gets its
        // own code from the customer's terms).
        m_ready = prep.result == EditorResult::IssueAndPrint || prep.result == EditorResult::IssueNoPrint;
        break;
    case IssuePreparation::Next::PaymentPage:
    case IssuePreparation::Next::AccountPage:
        m_page = prep.next;
        break;
    }
    return prep;
}

// This only acts while start() has left a payment or account page open. Otherwise it returns false
// and changes nothing.
bool IssueFlow::confirmPage(std::optional<int> paymentItem)
{
    if (m_page != IssuePreparation::Next::PaymentPage && m_page != IssuePreparation::Next::AccountPage)
        return false;
    const bool paymentPage = m_page == IssuePreparation::Next::PaymentPage;
    // The account page offers no payment method, so a method passed in is dropped before the page
    // is confirmed and is not kept for the issue.
    if (!paymentPage)
        paymentItem.reset();
    if (!ConfirmPaymentPage(m_s, m_invoiceNo, paymentPage, paymentItem))
        return false; // the page stays until a method is chosen
    // The state changes only once ConfirmPaymentPage succeeds. After a failure, the page and the
    // earlier choice stay as they were.
    m_paymentItem = paymentItem;
    m_page = IssuePreparation::Next::Stop;
    m_ready = true;
    return true;
}

void IssueFlow::cancelPage()
{
    m_page = IssuePreparation::Next::Stop;
    m_paymentItem.reset();
    m_ready = false;
}

IssueResult IssueFlow::issue(bool directSupply)
{
    if (!m_ready)
        return {Outcome::refused(QStringLiteral("Document %1 was not issued").arg(m_invoiceNo)), 0};
    // Readiness is used up before the issue runs, so a second call is refused even when
    // IssueInvoice does not succeed.
    m_ready = false;
    IssueOptions options;
    options.invoiceNo = m_invoiceNo;
    options.paymentItem = m_paymentItem;
    options.directSupply = directSupply;
    return IssueInvoice(m_s, options);
}

} // namespace lumora::sales
