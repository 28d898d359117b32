// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

namespace lumora::store {
class Store;
}

namespace lumora {

/// What InitializeStore did.
struct InitializeResult {
    int tablesCreated = 0;
    QStringList rowsAdded; ///< "Payment p0", "Customer 1"… (empty on a store that had everything)
    bool changed() const { return tablesCreated > 0 || !rowsAdded.isEmpty(); }
};

/// Creates every missing table and the reference rows a new installation needs: the System and
/// Sequence records, the locations "A", "E" and "Z", the Graphics record, payment methods, terms,
/// VAT codes, sale types, the accounts mapping, the system customers 1-3, stock types and the
/// reserved suppliers. A row that already exists is left as it is, so running it again on a
/// working store changes nothing. One transaction.
InitializeResult InitializeStore(store::Store &store);

} // namespace lumora
