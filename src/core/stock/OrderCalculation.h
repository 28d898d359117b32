// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

namespace lumora::store {
class Store;
}

namespace lumora::stock {

/// What the order calculation did for a part.
struct OrderCalculation {
    enum class Action {
        NoRecord,   ///< no stock record with that Part ID
        Nothing,    ///< need covered by placed lines (unplaced lines left as they are)
        Updated,    ///< the first unplaced stock line was set to the need
        Appended,   ///< a new unplaced stock line was made
        Deleted,    ///< no need: the unplaced stock lines were deleted (possibly none)
    };
    Action action = Action::NoRecord;
    QString partNo;
    QString supplier;     ///< the supplier ordered from ("NONE" when unknown)
    int unitOfIssue = 1;
    int need = 0;         ///< the quantity left to order after placed lines
    int linesDeleted = 0;
};

/// Raises, resizes or removes the part's unplaced stock order line so that stock in hand and
/// the lines already placed cover the minimum stock, the lot size and the supplier's unit of
/// issue. One transaction; each deleted line is logged "CALC ORDER deleted … from orders"
/// once it is committed.
OrderCalculation CalculateOrder(store::Store &store, const QString &partId,
                                const std::function<void(const QString &)> &log = {});

} // namespace lumora::stock
