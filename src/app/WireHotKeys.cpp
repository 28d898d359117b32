// SPDX-License-Identifier: GPL-3.0-or-later
#include "WireHotKeys.h"

#include "sales/MainWindow.h"
#include "sales/OpenInvoiceListWidget.h"

#include <QAction>

namespace lumora::app {

using desktop::OpenInvoiceListWidget;

// Each "Hot keys/<caption>" entry gets a handler that passes its key to the list, and the list's
// buttons for other areas trigger the matching entry's action.
void wireHotKeys(desktop::MainWindow &window, OpenInvoiceListWidget &list)
{
    const QString h = QStringLiteral("Hot keys/");
    // The list's own commands.
    const std::pair<const char *, Qt::Key> own[] = {{"Parts", Qt::Key_F3},       {"Jobs", Qt::Key_F7},
                                                   {"Phone", Qt::Key_F8},       {"Notes", Qt::Key_F9},
                                                   {"New Invoice", Qt::Key_F10}, {"New Estimate", Qt::Key_F11}};
    // The list pointer and key are copied per iteration so each handler keeps its own key, e.g.
    // "Hot keys/Jobs" sends F7.
    for (const auto &[caption, key] : own) {
        OpenInvoiceListWidget *l = &list;
        const Qt::Key k = key;
        window.setHandler(h + QString::fromLatin1(caption), [l, k] { l->hotKey(k); });
    }
    // Windows of other areas: the button runs the menu entry, whatever its handler is.
    auto viaEntry = [&window, h](const char *caption) {
        QAction *a = window.action(h + QString::fromLatin1(caption));
        return [a] {
            if (a)
                a->trigger();
        };
    };
    // With window as context, each connection ends when the window is destroyed.
    QObject::connect(&list, &OpenInvoiceListWidget::helpRequested, &window, viaEntry("Help"));
    QObject::connect(&list, &OpenInvoiceListWidget::customersRequested, &window, viaEntry("Customers"));
    QObject::connect(&list, &OpenInvoiceListWidget::ordersRequested, &window, viaEntry("Orders"));
    QObject::connect(&list, &OpenInvoiceListWidget::historyRequested, &window, viaEntry("History"));
    QObject::connect(&list, &OpenInvoiceListWidget::suppliersRequested, &window, viaEntry("Suppliers"));
}

} // namespace lumora::app
