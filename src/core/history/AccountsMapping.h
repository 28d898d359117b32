// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/AccountDefaults.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

namespace lumora::platform {
class Prompter;
}
namespace lumora::store {
class Store;
}

namespace lumora::history {

using lumora::AccountMapping;
using lumora::DefaultAccountMappings;

/// The rows of one accounts package, in `Type` order.
std::vector<AccountMapping> AccountMappings(store::Store &store, const QString &program);
/// Changes the package's account for one of the program's codes (cut to the field's 40 characters).
void SetImportField(store::Store &store, const QString &program, const QString &type, const QString &importField);

/// "OldAccountsSettings.txt": one line per row, `Program` padded to 20 characters, `ExportField`
/// to 40 and `ImportField` to 50, lines ending CR LF.
QByteArray OldAccountsSettingsText(store::Store &store);

/// "Import defaults": on a table that holds rows, asks the overwrite question; on Yes saves every
/// row to "OldAccountsSettings.txt" in the reports directory, then replaces the table with the
/// default rows (one transaction) and offers the saved file for viewing through `view`.
/// Returns false when nothing was changed.
bool ImportAccountDefaults(store::Store &store, platform::Prompter &prompter, const QString &reportsDirectory,
                           const std::function<void(const QString &path)> &view);

} // namespace lumora::history
