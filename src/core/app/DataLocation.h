// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/StoreLocation.h"

#include <QString>

#include <optional>

namespace lumora {

/// The default data directory of a new installation: "$XDG_DATA_HOME/lumora/data".
QString DefaultDataDirectory();

/// Works out where the store is for this run: --store URL or --data DIR given on the command
/// line win over the alias value kept in the registry; with none of them the default directory.
/// For a PostgreSQL store --data (or the default directory) holds the system's text files.
std::optional<store::StoreLocation> ResolveStoreLocation(const QString &dataOption, const QString &storeOption,
                                                         const QString &aliasValue, QString *error);

} // namespace lumora
