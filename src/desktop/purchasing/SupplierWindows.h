// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "purchasing/Suppliers.h"

#include <QDialog>
#include <QHash>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;
class QTimer;

namespace lumora::desktop {

/// "Supplier's Record": one supplier; every rule is the SupplierRecord's.
class SupplierRecordDialog : public QDialog {
    Q_OBJECT
public:
    SupplierRecordDialog(purchasing::PurchasingContext &context, QWidget *parent = nullptr);
    /// Opens an existing supplier or a new one; false when it cannot be had.
    bool openExisting(int supplierId);
    bool openNew();
    purchasing::SupplierRecord &record() { return m_record; }
    QLineEdit *field(const QString &caption) const { return m_edits.value(caption); }
    void save();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void load();
    void commit(QWidget *from);
    void focusField(const QString &field);

    purchasing::PurchasingContext &m_ctx;
    purchasing::SupplierRecord m_record;
    QHash<QString, QLineEdit *> m_edits; ///< by caption
    QHash<QString, QString> m_fieldOf;   ///< caption → field
    QPlainTextEdit *m_notes = nullptr;
    QPlainTextEdit *m_address = nullptr;
    QLineEdit *m_password = nullptr;
    QTimer *m_idle = nullptr;
};

/// "Amend prices for …": the hand amendment of a supplier's price list.
class PriceAmendmentDialog : public QDialog {
    Q_OBJECT
public:
    PriceAmendmentDialog(purchasing::PurchasingContext &context, const QString &supplier, QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reload(int select);
    void enter();
    /// Posts the row being edited; false (and why) when its price is not one.
    bool post();

    purchasing::PurchasingContext &m_ctx;
    purchasing::PriceAmendment m_amend;
    QLineEdit *m_partNo = nullptr;
    QTableWidget *m_grid = nullptr;
    QLabel *m_hint = nullptr;
};

/// "Search for -": the suppliers with an incremental search in the column title.
class SupplierSearchWindow : public QDialog {
    Q_OBJECT
public:
    explicit SupplierSearchWindow(purchasing::PurchasingContext &context, QWidget *parent = nullptr);
    QTableWidget *grid() const { return m_grid; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reload(int selectId = 0);
    void edit();
    void newSupplier();
    void amendPrices();
    void report(bool bought);
    int currentId() const;

    purchasing::PurchasingContext &m_ctx;
    std::vector<purchasing::SupplierEntry> m_rows;
    purchasing::IncrementalSearch m_search;
    QTableWidget *m_grid = nullptr;
    QLineEdit *m_update = nullptr;
    QTimer *m_idle = nullptr;
};

} // namespace lumora::desktop
