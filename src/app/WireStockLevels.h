// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace lumora::sales {
class OpenInvoiceList;
}
namespace lumora::stock {
struct StockContext;
}
namespace lumora::desktop {
class DesktopInvoiceEditor;
class MainWindow;
struct StockWindowServices;
}

namespace lumora::app {

/// What the stock level windows take from the other areas' wiring.
struct StockLevelHandOver {
    desktop::DesktopInvoiceEditor *editor = nullptr;
    sales::OpenInvoiceList *openInvoices = nullptr;
    stock::StockContext *stock = nullptr;
    const desktop::StockWindowServices *stockServices = nullptr;
};

/// What the wiring keeps: the owner of the stock level context and the real-time review (for
/// "Rebuild orders" of the order manager).
struct StockLevelWiring {
    std::shared_ptr<void> held;
    std::function<void(const QString &partId)> realTimeReview;
};

/// Plugs stock level management into the main window: "ASLM Reports - BATCH report", "ASLM
/// Reports - REVIEW", "TUNED items", the editor's "&Tune" and the real-time review of the
/// invoice lines and of document deletion.
StockLevelWiring WireStockLevels(desktop::MainWindow &window, const StockLevelHandOver &parts);

} // namespace lumora::app
