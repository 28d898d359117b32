// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "customers/CustomerContext.h"

#include <optional>

class QWidget;

namespace lumora::desktop {

/// The main window's Customer button and F2: the customer search window with every button.
/// Returns the customer chosen with Enter or OK; nullopt when the window was cancelled.
std::optional<int> OpenCustomerSearch(QWidget *parent, customers::CustomerContext &ctx);

/// The invoice editor's customer search: New and Delete disabled.
std::optional<int> ChooseCustomerForDocument(QWidget *parent, customers::CustomerContext &ctx);

/// The contact window for a customer (main window, invoice editor, history). `ownInvoice` is the
/// caller's own open document, exempt from the open-invoice test.
void OpenContactDetails(QWidget *parent, customers::CustomerContext &ctx, int customerId, int ownInvoice = 0);

/// Reports menu "&Customers": the profile window in search mode, with its customer lists.
void OpenCustomerReports(QWidget *parent, customers::CustomerContext &ctx);

} // namespace lumora::desktop
