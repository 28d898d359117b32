// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "customers/CustomerContext.h"
#include "customers/CustomerRecord.h"

#include <QDialog>
#include <QList>
#include <QTimer>

class QComboBox;
class QLineEdit;

namespace lumora::desktop {

/// The contact window (TfCustDial): a customer's numbers, contacts, card details, e-mail and
/// country, editable in place; Page Down or Close posts them.
class ContactDialog : public QDialog {
    Q_OBJECT
public:
    /// Idle time without typing after which the window saves and closes.
    static constexpr int kIdleMs = 100000;

    explicit ContactDialog(customers::CustomerContext &ctx, QWidget *parent = nullptr);
    /// Opens the customer; false (the reason shown) when another workstation holds it.
    bool open(int customerId, int ownInvoice = 0);
    /// Posts the changes and closes.
    void postAndClose();
    /// Opens the mail handler on the e-mail address.
    void mail();
    void copyAddress();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLineEdit *field(const QString &name) const;

    customers::CustomerContext &m_ctx;
    customers::CustomerEditor m_editor;
    QList<QPair<QString, QLineEdit *>> m_lines; // in the order the arrow keys move through them
    QLineEdit *m_card = nullptr;
    QLineEdit *m_secNo = nullptr;
    QLineEdit *m_email = nullptr;
    QComboBox *m_country = nullptr;
    QTimer m_idle;
};

} // namespace lumora::desktop
