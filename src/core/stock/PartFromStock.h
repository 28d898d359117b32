// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Money.h"

#include <QString>

namespace lumora::stock {

/// The line a part search hands to its caller (invoice, estimate or job template).
struct PartFromStock {
    bool valid = false;    ///< set when a line has been picked
    QString partId;        ///< Part ID of the part
    QString partNo;        ///< Stock #, or the main agent's list number
    QString lineType;      ///< "s0"/"s1"/"s2" from the record, "s8" from the list, "s5" one-off order
    double quantity = 0;   ///< two decimals
    Money retail;
    Money trade;
    Money cost;            ///< two decimals
    Money web;
    QString description;
    QString supplier;      ///< Supplier #
    double lineNo = 0;     ///< cleared by the search; the caller numbers the line
    QString vatCode;
    int staff = -1;        ///< the caller's staff number (-1 for none)
};

} // namespace lumora::stock
