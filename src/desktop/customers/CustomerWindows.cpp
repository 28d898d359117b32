// SPDX-License-Identifier: GPL-3.0-or-later
#include "customers/CustomerWindows.h"

#include "customers/ContactDialog.h"
#include "customers/CustomerRecord.h"
#include "customers/CustomerSearchWindow.h"
#include "customers/ProfileDialog.h"

namespace lumora::desktop {

namespace {
// Shared by both public search functions: runs the search window modally in the given mode and
// turns its outcome into an optional customer id.
std::optional<int> search(QWidget *parent, customers::CustomerContext &ctx, CustomerSearchWindow::Mode mode)
{
    CustomerSearchWindow window(ctx, mode, parent);
    if (window.exec() != QDialog::Accepted)
        return std::nullopt;
    const int id = window.selectedCustomerId();
    // A negative id means no customer was selected even though the window was accepted, so that
    // case is reported the same way as a cancel.
    return id >= 0 ? std::optional<int>(id) : std::nullopt;
}
} // namespace

std::optional<int> OpenCustomerSearch(QWidget *parent, customers::CustomerContext &ctx)
{
    return search(parent, ctx, CustomerSearchWindow::Mode::Normal);
}

std::optional<int> ChooseCustomerForDocument(QWidget *parent, customers::CustomerContext &ctx)
{
    return search(parent, ctx, CustomerSearchWindow::Mode::InvoiceEditor);
}

void OpenContactDetails(QWidget *parent, customers::CustomerContext &ctx, int customerId, int ownInvoice)
{
    if (customerId < 4)
        return; // the system's own customers have no contact details
    ContactDialog dialog(ctx, parent);
    // The window is shown only when open() reports success for this customer, so a customer the
    // dialog cannot load shows nothing at all.
    if (dialog.open(customerId, ownInvoice))
        dialog.exec();
}

void OpenCustomerReports(QWidget *parent, customers::CustomerContext &ctx)
{
    ProfileDialog dialog(ctx, parent);
    dialog.exec();
}

} // namespace lumora::desktop
