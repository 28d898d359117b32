// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// The two-character codes that documents, customers and stock records share, named by what they
// mean. The stored values are these texts.
namespace lumora {

/// A document line's `Type #` (and a stock record's: "s0", "s1" or "s2").
namespace LineType {
inline const QString NonStocked = QStringLiteral("s0"); ///< an item kept on file but not stocked
inline const QString Stocked = QStringLiteral("s1");    ///< a stocked part: its quantity leaves stock when added
inline const QString Labour = QStringLiteral("s2");     ///< labour: the line carries a `Staff #`
inline const QString OneOff = QStringLiteral("s5");     ///< a part ordered from a supplier for this document
inline const QString Text = QStringLiteral("s8");       ///< free text, an unstocked catalogue part, an export note
} // namespace LineType

/// A document's `SaleType`.
namespace SaleType {
inline const QString Home = QStringLiteral("i0");     ///< the default
inline const QString EuExport = QStringLiteral("i1"); ///< export within the EU
inline const QString Export = QStringLiteral("i2");   ///< export outside the EU
} // namespace SaleType

/// An invoice's `Payment Code`.
namespace Payment {
inline const QString Account = QStringLiteral("p0");
inline const QString Cash = QStringLiteral("p1");
inline const QString Cheque = QStringLiteral("p2");
inline const QString CreditCard = QStringLiteral("p3");
inline const QString DebitCard = QStringLiteral("p4");
inline const QString PayPal = QStringLiteral("p5");
inline const QString Bacs = QStringLiteral("p6");
inline const QString InternalTransfer = QStringLiteral("p9"); ///< never changed once issued
} // namespace Payment

/// A customer's `Terms #`: the price tier the customer buys at.
namespace Terms {
inline const QString Retail = QStringLiteral("t0");
inline const QString Trade = QStringLiteral("t1");
inline const QString Base = QStringLiteral("t2");
inline const QString Cost = QStringLiteral("t3"); ///< also marks internal transfers
inline const QString Web = QStringLiteral("t4");
} // namespace Terms

/// An open document's `Location` letters that mean something to every site.
namespace DocLocation {
inline const QString Main = QStringLiteral("A");
inline const QString Estimate = QStringLiteral("E");
inline const QString Workshop = QStringLiteral("W");
inline const QString Deleted = QStringLiteral("Z");
} // namespace DocLocation

} // namespace lumora
