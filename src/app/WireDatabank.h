// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

class QWidget;

namespace lumora {
struct AppContext;
}
namespace lumora::desktop {
class MainWindow;
}
namespace lumora::stock {
struct DeadStockLine;
}

namespace lumora::app {

/// The communications computer: its panel and timer, "Communications computer" (Settings) and
/// "Data - Export WEB prices to databank (next transmission)".
void wireDatabank(desktop::MainWindow &window);

/// "Transmit to VARNWELL" for the order manager; empty unless this is the communications computer.
std::function<void()> DatabankTransmit(desktop::MainWindow &window);

/// The dead-stock window's "E-mail": through the workstation's mail server, or the desktop's
/// mail program when none is set up. True when the message went (or the mail program opened).
std::function<bool(const stock::DeadStockLine &row, QWidget *parent)> DeadStockMailer(const AppContext &ctx);

} // namespace lumora::app
