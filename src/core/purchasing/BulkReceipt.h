// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Money.h"
#include "purchasing/PurchasingContext.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace lumora::purchasing {

/// Messages of the bulk receipt, character for character.
namespace bulktext {
inline const QString Heading = QStringLiteral("Check Qty RECIEVED");
inline const QString OnlyOneComputer = QStringLiteral(
    "The process of bulk recieving requires access to several part records therefore\r\n"
    "only 1 computer can be opeating on the dataset. Please close all other instances of the program");
inline const QString ViewReport = QStringLiteral(
    "A report has been created of this bulk transaction and saved in the REPORTS folder\r\n"
    "Would you like to view this file now ?");
/// The choices offered for an order number, in order.
inline QStringList Choices()
{
    return {QStringLiteral("All items"), QStringLiteral("Stock"), QStringLiteral("One Offs")};
}
} // namespace bulktext

/// Which lines of an order number are received together.
enum class BulkKind { All, Stock, OneOffs };

/// One line of the order number: what was ordered and what is received.
struct BulkRow {
    int orderNo = 0;
    QString partNo;
    QString partId;
    qint64 invoice = 0;
    int oneOff = 0;
    int qtyOrd = 0;
    int qtyRec = 0; ///< the only figure the user changes
    std::optional<Money> price;
};

/// What a bulk receipt did.
struct BulkResult {
    Outcome outcome;
    QString reportPath;
    QStringList reportLines;
    int rowsProcessed = 0;
};

/// Receives every line of one order number at once, writing the "B" movements and a report file.
class BulkReceipt {
public:
    explicit BulkReceipt(PurchasingContext &context) : m_ctx(context) {}

    /// The window's caption: "All items", "Stock Order items" or "One Off items" on the order number.
    static QString caption(BulkKind kind, qint64 orderNum);
    /// The order number's lines of the kind, by part number; received starts at the ordered quantity.
    std::vector<BulkRow> rows(qint64 orderNum, BulkKind kind);
    /// "Process all": refused while another workstation runs; then one transaction for every row
    /// and the report file, then the order calculation per part and the offer to view the report.
    BulkResult process(qint64 orderNum, std::vector<BulkRow> rows);

private:
    PurchasingContext &m_ctx;
};

} // namespace lumora::purchasing
