// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace lumora::customers {
struct CustomerContext;
}
namespace lumora::history {
enum class HistorySource;
}
namespace lumora::desktop {
struct HistoryWindowServices;
class DesktopDocumentPrinter;
class DesktopInvoiceEditor;
class MainWindow;
class OpenInvoiceListWidget;
}

namespace lumora::app {

/// What the history windows take from the other areas' wiring.
struct HistoryHandOver {
    desktop::OpenInvoiceListWidget *list = nullptr;
    desktop::DesktopDocumentPrinter *printer = nullptr;
    customers::CustomerContext *customers = nullptr;
    desktop::DesktopInvoiceEditor *editor = nullptr;
    /// "Make Job Template" of the history detail; empty: the development message.
    std::function<void(int invoiceKey, history::HistorySource source)> makeJobTemplate;
};

/// Opens the sales history of a part (by Part ID, or by part number when the ID is empty): for
/// the stock record and the order manager.
std::function<void(const QString &partId, const QString &partNo)> SalesHistoryOpener(desktop::MainWindow &window);

/// Plugs the history windows into the main window: the History button and F5, the editor's
/// "View History". The returned object owns what the windows work with; keep it as long as the
/// main window.
std::shared_ptr<void> WireHistory(desktop::MainWindow &window, const HistoryHandOver &parts);

/// The services of the wired history windows, for the areas that fill their hooks later; null
/// when the history is not wired.
desktop::HistoryWindowServices *HistoryServicesOf(const std::shared_ptr<void> &wired);

} // namespace lumora::app
