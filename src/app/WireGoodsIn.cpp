// SPDX-License-Identifier: GPL-3.0-or-later
#include "WireGoodsIn.h"

#include "app/AppContext.h"
#include "platform/Registry.h"
#include "purchasing/GoodsInWindow.h"
#include "purchasing/OrderManagerWindow.h"
#include "sales/MainWindow.h"
#include "sales/NotesDialog.h"

#include <memory>

namespace lumora::app {

// Each call installs two callbacks on services; both capture window and pc by reference, so
// services must not call them after either is gone.
void WireGoodsIn(desktop::OrderWindowServices &services, desktop::MainWindow &window,
                 purchasing::PurchasingContext &pc)
{
    // One string is shared by every receive call made through this services object, so the
    // document number typed in one goods-in window is offered again in the next.
    auto remembered = std::make_shared<QString>();
    platform::Registry *registry = window.services().ctx.registry;
    services.receive = [&window, &pc, remembered, registry](const purchasing::OrderLine &line) {
        purchasing::GoodsInSettings settings;
        // Each flag is read again on every receive, so a changed setting applies to the next goods
        // in; when unset it counts as on, and with no registry both order tracking and manual
        // stock adjust are on.
        settings.orderTracking =
            !registry || registry->flag(QStringLiteral("ThisComputer"), QStringLiteral("Order Tracking"), true);
        settings.selectedSupplier = line.supplier;
        const bool manual =
            !registry || registry->flag(QStringLiteral("ThisComputer"), QStringLiteral("Manual Stock Adjust"), true);
        desktop::GoodsInWindow goods(pc, settings, line.orderNo, remembered, manual, &window);
        // When the window is not ready nothing is shown and the purchase-notes hook is never set.
        if (!goods.isReady())
            return;
        goods.goodsIn().showPurchaseNotes = [&window, &pc](const QString &partId) {
            desktop::ShowNotes(pc.store, pc.prompter, pc.clock, sales::NotesMode::Part, partId, {}, &window);
        };
        goods.exec();
    };
    services.bulkReceive = [&window, &pc](qint64 orderNum) { desktop::OpenBulkReceipt(pc, orderNum, &window); };
}

} // namespace lumora::app
