// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stock/PartNumbers.h"

#include <QDialog>
#include <QStringList>

#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

namespace lumora::desktop {

/// What the supersession window gathered.
struct SupersessionEntry {
    QString number;
    QString note;
};

/// "Superceed this part <Stock #>": the new number (starting with the old one) and the note.
/// Escape cancels, Page Down confirms; closes itself as Cancel after 200000 ms.
std::optional<SupersessionEntry> AskSupersession(QWidget *parent, const QString &stockNo, const QString &note);
/// "Adding an earlier reference": one upper-case number; closes itself as Cancel after 180000 ms.
std::optional<QString> AskEarlierReference(QWidget *parent);
/// "Linked numbers": the numbers of the part, one per line; with none, the message instead.
void ShowLinkedNumbers(QWidget *parent, stock::StockContext &ctx, const QString &partId);

/// "New Source for - <Stock #>": a supplier's number and price for the part. OK adds the
/// source through the part numbers' rules and stays open on a refusal.
class NewSourceDialog : public QDialog {
    Q_OBJECT
public:
    NewSourceDialog(stock::StockContext &ctx, const QString &partId, const QString &stockNo, QWidget *parent = nullptr);
    QLineEdit *partNumberEdit() const { return m_partNo; }
    QComboBox *supplierBox() const { return m_supplier; }
    QLineEdit *priceEdit() const { return m_price; }
    void ok();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    stock::StockContext &m_ctx;
    QString m_partId;
    QLineEdit *m_partNo = nullptr, *m_price = nullptr, *m_uoi = nullptr;
    QComboBox *m_supplier = nullptr, *m_discount = nullptr;
    class QTimer *m_idle = nullptr;
};

/// What the bin range window hands to the stock-by-location report.
struct BinRange {
    QString from;
    QString to;
    bool hideStockLevel = false;
    bool includeNilStock = false;
};

/// "Select locations required ": a range of at most 50 bin locations.
class BinRangeDialog : public QDialog {
    Q_OBJECT
public:
    BinRangeDialog(const QStringList &bins, platform::Prompter &prompter, QWidget *parent = nullptr);
    BinRange range() const;
    QComboBox *fromBox() const { return m_from; }
    QComboBox *toBox() const { return m_to; }

private:
    void toChosen(int index);
    platform::Prompter &m_prompter;
    QComboBox *m_from = nullptr, *m_to = nullptr;
    QCheckBox *m_nil = nullptr, *m_hide = nullptr;
};

} // namespace lumora::desktop
