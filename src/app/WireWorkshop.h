// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace lumora::platform {
class CardVault;
}
namespace lumora::customers {
using platform::CardVault;
struct CustomerContext;
}
namespace lumora::desktop {
class MainWindow;
struct InvoiceEditorServices;
}

namespace lumora::app {

/// The workshop's windows in the main window and the invoice editor: "&Reminders", "Employees",
/// "La&bour Analysis", the editor's "&Set Reminder" and the appointments "Add".
void wireWorkshop(desktop::MainWindow &window, customers::CustomerContext &customers, platform::CardVault &vault,
                  desktop::InvoiceEditorServices &editor);

} // namespace lumora::app
