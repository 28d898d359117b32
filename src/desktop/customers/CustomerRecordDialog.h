// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "customers/CustomerContext.h"
#include "customers/CustomerRecord.h"

#include "sales/IdleWatcher.h"

#include <QDialog>
#include <QHash>
#include <QTimer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace lumora::desktop {

/// The customer's record window: every field of the record with its key filters, the checks
/// of the core editor as the user moves through it, and Save (also Page Down).
class CustomerRecordDialog : public QDialog {
    Q_OBJECT
public:
    /// Idle time after which the window closes itself.
    static constexpr int kIdleMs = 800000;

    explicit CustomerRecordDialog(customers::CustomerContext &ctx, QWidget *parent = nullptr);

    /// Opens an existing customer; false (the reason shown) when it cannot be edited now.
    bool openExisting(int customerId, int ownInvoice = 0);
    /// Starts a new customer; false when no Customer ID could be had.
    bool openNew();
    int customerId() const { return m_editor.customerId(); }
    customers::CustomerEditor &editor() { return m_editor; }

    /// Save: the values into the editor, then its checks; closes when saved.
    void save();
    /// What the idle timer does.
    void closeIdle();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLineEdit *addLine(const QString &field, int width);
    void load();
    void pushValues();
    void focusField(const QString &field);
    void updateStop();
    void updateSign(bool enabled);
    void revealCard();

    customers::CustomerContext &m_ctx;
    customers::CustomerEditor m_editor;
    QHash<QString, QWidget *> m_widgets; // by field name
    QLineEdit *m_name = nullptr;
    QComboBox *m_terms = nullptr;
    QLineEdit *m_sign = nullptr;
    QSpinBox *m_percent = nullptr;
    QCheckBox *m_account = nullptr;
    QComboBox *m_vat = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QPlainTextEdit *m_invoiceAddress = nullptr;
    QPlainTextEdit *m_shipAddress = nullptr;
    QLineEdit *m_card = nullptr;
    QPushButton *m_showCard = nullptr;
    QLineEdit *m_secNo = nullptr;
    QLineEdit *m_code = nullptr;
    QLabel *m_codeLabel = nullptr;
    QComboBox *m_country = nullptr;
    QCheckBox *m_stop = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_profile = nullptr;
    QPushButton *m_vehicles = nullptr;
    bool m_cardRevealed = false;
    bool m_inName = false; ///< the name box was entered and not yet left
    bool m_cardChanged = false;
    IdleWatcher *m_idle = nullptr; ///< restarted by keys and mouse movement over the window
};

} // namespace lumora::desktop
