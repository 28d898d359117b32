// SPDX-License-Identifier: GPL-3.0-or-later
#include "stock/Movements.h"

#include "platform/Clock.h"
#include "stock/PartRules.h"
#include "app/Helpers.h"
#include "store/Store.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSaveFile>

namespace lumora::stock {

using store::Row;

namespace {
// Rounds through RoundMoney at two places before building the Money, so every value computed from
// a quantity times a price is stored to the cent; e.g. 3 × 1.50 gives 4.50.
Money twoPlaces(double value)
{
    return Money::fromDouble(RoundMoney(2, value));
}
} // namespace

Movement Movement::sale(const QString &customer, const QString &invoiceNo, const QString &partId,
                        const QString &partNo, double quantitySold, Money value)
{
    // The quantity is negated so a sale takes stock out: selling 2 records a movement of -2. The
    // value is the given amount rounded, not quantity times a price. No stock total is set, so
    // write() reads it from the Stock record.
    return {movement::Sale, customer, invoiceNo, partId, partNo, -quantitySold, value.rounded(2), {}, {}};
}

Movement Movement::goodsIn(const QString &supplierName, const QString &documentNo, const QString &partId,
                           const QString &partNo, double quantity, Money newCost)
{
    // Valued as quantity × new cost; e.g. 10 received at 2.35 gives 23.50, with the quantity kept
    // positive.
    return {movement::GoodsIn, supplierName, documentNo, partId, partNo, quantity,
            twoPlaces(quantity * newCost.toDouble()), {}, {}};
}

Movement Movement::bulkReceipt(const QString &supplierName, const QString &orderNo, const QString &partId,
                               const QString &partNo, double quantity, Money discountedPrice)
{
    return {movement::BulkReceipt, supplierName, orderNo, partId, partNo, quantity,
            twoPlaces(quantity * discountedPrice.toDouble()), {}, {}};
}

Movement Movement::manualAdjustment(const QString &computer, const QString &partId, const QString &partNo,
                                    double change, Money cost, const QString &why)
{
    // The docNo is empty and the computer name is upper-cased. The value follows the sign of the
    // change: a change of -3 at a cost of 4.00 gives -12.00.
    return {movement::Adjustment, computer.toUpper(), {}, partId, partNo, change,
            twoPlaces(cost.toDouble() * change), {}, why};
}

Movement Movement::invoiceWriteOff(const QString &computer, const QString &partId, const QString &partNo,
                                   double lineQuantity, Money lineCost)
{
    // Both the quantity and the value are negated: a line of 2 at 5.00 is written as -2 and
    // -10.00, with the fixed invoice-deletion reason.
    return {movement::Adjustment, computer.toUpper(), {}, partId, partNo, -lineQuantity,
            twoPlaces(lineCost.toDouble() * -lineQuantity), {}, reason::InvoiceDeletion};
}

Movement Movement::recordDeleted(const QString &computer, const QString &partId, const QString &partNo,
                                 double allocated, bool fully)
{
    // The stock total is given explicitly as the allocation, so write() does not look up the Stock
    // record for it. The quantity and the value are both zero.
    return {movement::Adjustment, computer.toUpper(), {}, partId, partNo, 0, Money(), allocated,
            fully ? reason::FullyDeleted : reason::RecordDeleted};
}

Movement Movement::costChange(const QString &computer, const QString &partId, const QString &partNo,
                              Money oldCost, Money newCost, double inHand)
{
    // No quantity moves; only the stock is revalued: 8 in hand with the cost going from 2.00 to
    // 2.50 gives 4.00, and a fall in cost gives a negative value.
    return {movement::CostAdjustment, computer.toUpper(), {}, partId, partNo, 0,
            twoPlaces((newCost - oldCost).toDouble() * inHand), {}, reason::CostChange};
}

qint64 MovementWriter::write(const Movement &m)
{
    // If the movement carries no total and there is no Stock record for the Part ID, TtlStock is
    // written as 0.
    double total = 0;
    if (m.ttlStock) {
        total = *m.ttlStock;
    } else if (const auto rec = m_store.findKey(QStringLiteral("Stock"), {m.partId})) {
        // The total counts allocated stock as well: 5 in hand and 2 allocated give 7.
        total = rec->number(QStringLiteral("Stock In Hand")) + rec->number(QStringLiteral("Allocated"));
    }
    // The tracer row and its Reason row are inserted under the same transaction and committed
    // together.
    store::Transaction tx(m_store);
    const qint64 no = m_store.insert(QStringLiteral("tracer"),
                                     Row{{QStringLiteral("Date"), m_clock.now()},
                                         {QStringLiteral("Name"), m.name.left(40)},
                                         {QStringLiteral("DocNo"), m.docNo.left(12)},
                                         {QStringLiteral("PartID"), m.partId},
                                         {QStringLiteral("PartNo"), m.partNo},
                                         {QStringLiteral("Movement"), m.quantity},
                                         {QStringLiteral("TtlStock"), total},
                                         {QStringLiteral("Type"), QString(m.type)},
                                         {QStringLiteral("Transval"), QVariant::fromValue(m.value.rounded(2))}});
    // A Reason row is keyed by the new tracer number and is written only for a non-empty reason,
    // cut to reason::MaxLength (60) characters.
    if (!m.reason.isEmpty())
        m_store.insert(QStringLiteral("Reason"), Row{{QStringLiteral("TracerNo"), no},
                                                     {QStringLiteral("Reason"), m.reason.left(reason::MaxLength)}});
    tx.commit();
    return no;
}

std::vector<MovementLine> MovementsOfPart(store::Store &store, const QString &partId, MovementFilter filter)
{
    // Every query is limited to the one Part ID. Each filter except All adds a single Type
    // condition. No filter selects bulk receipts ('B'), so they appear only under All.
    store::Where where{{QStringLiteral("PartID"), QStringLiteral("="), partId}};
    switch (filter) {
    case MovementFilter::All:
        break;
    case MovementFilter::Sales:
        where.push_back({QStringLiteral("Type"), QStringLiteral("="), QString(movement::Sale)});
        break;
    case MovementFilter::Purchases:
        where.push_back({QStringLiteral("Type"), QStringLiteral("="), QString(movement::GoodsIn)});
        break;
    case MovementFilter::QuantityAdjustments:
        where.push_back({QStringLiteral("Type"), QStringLiteral("="), QString(movement::Adjustment)});
        break;
    case MovementFilter::CostAdjustments:
        where.push_back({QStringLiteral("Type"), QStringLiteral("="), QString(movement::CostAdjustment)});
        break;
    }
    std::vector<MovementLine> out;
    // Rows are sorted on TracerNo, the number write() returns, which gives them in the order they
    // were written.
    for (const Row &r : store.select(QStringLiteral("tracer"), where, {{QStringLiteral("TracerNo"), false}})) {
        MovementLine l;
        l.tracerNo = r.value(QStringLiteral("TracerNo")).toLongLong();
        l.date = r.value(QStringLiteral("Date")).toDateTime();
        l.docNo = r.text(QStringLiteral("DocNo"));
        l.name = r.text(QStringLiteral("Name"));
        l.movement = r.number(QStringLiteral("Movement"));
        l.ttlStock = r.number(QStringLiteral("TtlStock"));
        const QString type = r.text(QStringLiteral("Type"));
        // An empty Type gives a null QChar rather than calling at(0) on an empty string.
        l.type = type.isEmpty() ? QChar() : type.at(0);
        l.value = MoneyOf(r, QStringLiteral("Transval"));
        // Each line costs one extra lookup, in the Reason table keyed by its tracer number; rows
        // without a reason keep an empty string.
        if (const auto why = store.findKey(QStringLiteral("Reason"), {l.tracerNo}))
            l.reason = why->text(QStringLiteral("Reason"));
        out.push_back(std::move(l));
    }
    return out;
}

std::vector<OpenInvoiceInstance> OpenInvoiceInstances(store::Store &s, const QString &stockNo)
{
    const QString line = QStringLiteral("InvLine"), head = QStringLiteral("Invhead"), cust = QStringLiteral("Customer");
    // The table and field names come from the store's t() and f(). After the first arg() fills
    // %1–%9, the second fills %10–%12 with the head's Customer ID, the line's Stock # and the
    // head's Location. The LEFT JOIN keeps invoices with no customer row, giving them a null name.
    // COALESCE makes a null Location count as open, so only heads marked 'E' are left out.
    const QString sql =
        QStringLiteral("SELECT l.%1, c.%2, h.%3 FROM %4 l JOIN %5 h ON h.%6 = l.%7 LEFT JOIN %8 c ON c.%9 = h.%10 "
                       "WHERE l.%11 = ? AND COALESCE(h.%12, '') <> 'E' ORDER BY c.%2, h.%3, l.%1")
            .arg(s.f(line, QStringLiteral("Quantity")), s.f(cust, QStringLiteral("Name")),
                 s.f(head, QStringLiteral("Reference")), s.t(line), s.t(head), s.f(head, QStringLiteral("Invoice #")),
                 s.f(line, QStringLiteral("Invoice #")), s.t(cust), s.f(cust, QStringLiteral("Customer ID")))
            .arg(s.f(head, QStringLiteral("Customer ID")), s.f(line, QStringLiteral("Stock #")),
                 s.f(head, QStringLiteral("Location")));
    QSqlQuery q = s.exec(sql, {stockNo});
    std::vector<OpenInvoiceInstance> out;
    while (q.next())
        out.push_back({q.value(0).toDouble(), q.value(1).toString(), q.value(2).toString()});
    // The query is passed back to the store once every row has been read.
    s.finishRead(q);
    return out;
}

QString InstancesFileName(const QString &partId)
{
    QString name = partId.trimmed();
    // The ID is trimmed and then every character outside letters, digits, '_' and '-' becomes '_':
    // " AB/12 " gives "AB_12.txt". An empty or all-blank ID gives "part.txt".
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]")), QStringLiteral("_"));
    if (name.isEmpty())
        name = QStringLiteral("part");
    return name + QStringLiteral(".txt");
}

QString WriteInstancesFile(const QString &directory, const QString &partId, const QString &stockNo, QDate today,
                           const std::vector<OpenInvoiceInstance> &instances)
{
    // The directory is created if it is missing. QSaveFile writes to a temporary file and replaces
    // the target only on commit(), so a failed write leaves any earlier file as it was.
    QDir().mkpath(directory);
    const QString path = QDir(directory).filePath(InstancesFileName(partId));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return {};
    // The date uses the locale's short format, turned into a four-digit-year form by
    // FourDigitYearDateFormat.
    const QString date = today.toString(FourDigitYearDateFormat(QLocale().dateFormat(QLocale::ShortFormat)));
    QString text = QStringLiteral("Instances of ") + stockNo + QStringLiteral(" found on Open Invoices - ") + date
        + QStringLiteral("\n\n");
    for (const OpenInvoiceInstance &i : instances)
        text += QString::number(i.quantity, 'g', 15) + QStringLiteral(" on invoice for ") + i.customer
            + QLatin1Char(',') + i.reference + QLatin1Char('\n');
    file.write(text.toUtf8());
    // The path is returned only when the commit succeeds; otherwise the result is an empty string.
    return file.commit() ? path : QString();
}

} // namespace lumora::stock
