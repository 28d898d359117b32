// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <vector>

namespace lumora {

/// One row of the mapping of the program's codes to an accounts package's accounts.
struct AccountMapping {
    QString program;
    QString type;
    QString exportField;
    QString importField;
};

/// The rows a new installation starts with.
const std::vector<AccountMapping> &DefaultAccountMappings();

} // namespace lumora
