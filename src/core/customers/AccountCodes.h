// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

namespace lumora::store {
class Store;
}

namespace lumora::customers {

/// The five letters an account code starts with: the name without the titles MRS, MR, MISS,
/// SIR and DR (removed wherever they occur, in that order) and without "&", ".", spaces, "#"
/// and "-"; a leading "THE" dropped; cut to five characters or padded on the right with "O".
QString AccountCodeStem(const QString &name);

/// A code for the name that no customer uses yet: the stem and the first free counter from 001
/// to 999. nullopt, with the reason in `error`, when all 999 are taken.
std::optional<QString> GenerateAccountCode(store::Store &store, const QString &name, QString *error = nullptr);

} // namespace lumora::customers
