// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <vector>

namespace lumora {

/// One branch a multi-company viewing station can load.
struct BranchEntry {
    QString code;
    QString name;
};

/// The branch whose data is in the data directory: the first line of its "branch.txt"
/// (found without regard to case); empty when there is none.
QString ExistingBranchCode(const QString &dataDirectory);

/// The branches listed in the databank's Branch table, in name order. The databank location is
/// a store location (a directory holding a store, or a PostgreSQL address). Throws StoreError.
std::vector<BranchEntry> ListBranches(const QString &databankLocation);

/// A branch code is one to three letters or digits; anything else could reach outside the
/// databank's branch folder.
bool IsValidBranchCode(const QString &code);

/// "Load new data": copies the branch's files (its store and its ".txt" files) from the
/// databank's "branch/<code>" folder into a folder inside the data directory, and only when
/// every file arrived replaces the files of the data directory with them. Nothing outside the
/// data directory is deleted; on failure the data directory is left as it was. Returns an empty
/// string when done, otherwise the reason.
QString LoadBranchData(const QString &databankDirectory, const QString &code, const QString &dataDirectory);

} // namespace lumora
