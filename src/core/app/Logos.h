// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace lumora::store {
class Store;
}

namespace lumora {

/// The picture the main window shows ("Open Invoice Logo"): the Graphics field `OpenInvLogo`,
/// which, while empty, becomes "Varnwell.bmp" when that file is in the shared stock directory, or
/// else "Lumora.bmp" when that one is. Only a bare file name inside the shared stock directory is
/// taken (found without regard to case). Returns the picture's path, or empty when there is none.
QString OpenInvoiceLogo(store::Store &store, const QString &sharedStockDirectory);

/// A viewing station always shows "varnwell.bmp" from the databank's "latest" folder.
QString ViewingStationLogo(const QString &databankDirectory);

} // namespace lumora
