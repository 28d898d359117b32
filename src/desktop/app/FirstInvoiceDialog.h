// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QLineEdit;

namespace lumora::desktop {

/// "Please enter your first invoice number": an edit that takes digits only, OK and Cancel.
class FirstInvoiceDialog final : public QDialog {
    Q_OBJECT
public:
    explicit FirstInvoiceDialog(QWidget *parent = nullptr);
    QString number() const;
    QLineEdit *entry() const { return m_entry; }

private:
    QLineEdit *m_entry;
};

} // namespace lumora::desktop
