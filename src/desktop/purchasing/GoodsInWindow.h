// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "purchasing/BulkReceipt.h"
#include "purchasing/GoodsIn.h"

#include <QDialog>

#include <memory>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace lumora::desktop {

/// "Goods Inwards": receives one placed line. The window gathers the figures; GoodsIn books them.
class GoodsInWindow : public QDialog {
    Q_OBJECT
public:
    /// `documentNo` is the number remembered while the order manager stays open; Accept updates it.
    GoodsInWindow(purchasing::PurchasingContext &context, purchasing::GoodsInSettings settings, int orderNo,
                  std::shared_ptr<QString> documentNo, bool manualEditing, QWidget *parent = nullptr);

    /// False when the line could not be read (the window should not be shown).
    bool isReady() const { return m_form.has_value(); }
    const purchasing::GoodsInResult &receiptResult() const { return m_result; }
    purchasing::GoodsIn &goodsIn() { return m_goodsIn; }

    QLineEdit *documentEdit() const { return m_document; }
    QLineEdit *receivingEdit() const { return m_receiving; }
    QLineEdit *costEdit() const { return m_cost; }
    QLineEdit *retailEdit() const { return m_retail; }
    QLineEdit *tradeEdit() const { return m_trade; }
    QLineEdit *baseEdit() const { return m_base; }
    QLineEdit *descriptionEdit() const { return m_description; }
    QLabel *rrpLabel() const { return m_rrpLabel; }
    QLabel *arrowLabel() const { return m_arrow; }
    QCheckBox *lockBox() const { return m_lock; }

public:
    void acceptReceipt();

private:
    void build(bool manualEditing);
    void fill();
    void leaveField();
    void lockChanged(bool checked);
    void markCost();
    void markPrices();
    purchasing::GoodsReceipt receipt() const;

    purchasing::PurchasingContext &m_ctx;
    purchasing::GoodsIn m_goodsIn;
    std::optional<purchasing::GoodsInForm> m_form;
    std::shared_ptr<QString> m_remembered;
    purchasing::GoodsInResult m_result;
    bool m_settingLock = false;

    QLineEdit *m_document = nullptr;
    QLineEdit *m_receiving = nullptr;
    QLineEdit *m_cost = nullptr;
    QLabel *m_lastCost = nullptr;
    QLabel *m_arrow = nullptr;
    QLabel *m_rrpLabel = nullptr;
    QLabel *m_rrp = nullptr;
    QLineEdit *m_retail = nullptr;
    QLineEdit *m_trade = nullptr;
    QLineEdit *m_base = nullptr;
    QComboBox *m_vat = nullptr;
    QLineEdit *m_description = nullptr;
    QLineEdit *m_bin = nullptr;
    QLineEdit *m_weight = nullptr;
    QLabel *m_inHand = nullptr;
    QCheckBox *m_lock = nullptr;
};

/// The bulk receipt of one order number: the "Received" column is edited, then "Process all".
class BulkReceiptWindow : public QDialog {
    Q_OBJECT
public:
    BulkReceiptWindow(purchasing::PurchasingContext &context, qint64 orderNum, purchasing::BulkKind kind,
                      QWidget *parent = nullptr);

    QTableWidget *grid() const { return m_grid; }
    const purchasing::BulkResult &bulkResult() const { return m_result; }

public:
    void processAll();

private:
    purchasing::PurchasingContext &m_ctx;
    purchasing::BulkReceipt m_bulk;
    qint64 m_orderNum;
    std::vector<purchasing::BulkRow> m_rows;
    purchasing::BulkResult m_result;
    QTableWidget *m_grid = nullptr;
};

/// Double click on the order number: the choice of lines, then the bulk receipt window.
void OpenBulkReceipt(purchasing::PurchasingContext &context, qint64 orderNum, QWidget *parent);

} // namespace lumora::desktop
