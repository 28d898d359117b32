// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stock/StockRecordEditor.h"

#include <QComboBox>
#include <QDialog>

class QLabel;
class QLineEdit;

namespace lumora::desktop {

/// A drop-down that says when its list is opened.
class ReasonComboBox : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override
    {
        Q_EMIT popupOpening();
        QComboBox::showPopup();
    }
Q_SIGNALS:
    void popupOpening();
};

/// "Reason for change": asks why stock in hand or the cost of stock was changed. OK (the
/// default) accepts the reason; Abort tells the caller to undo the change.
class ReasonDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReasonDialog(const stock::PendingAdjustment &pending, QWidget *parent = nullptr);

    /// The typed text when "Other" was chosen, else the selected entry.
    QString reason() const;

    /// Asks through this dialog, as the stock record needs it.
    static stock::ReasonAsker asker(QWidget *parent);

    QComboBox *reasonBox() const { return m_box; }
    QLineEdit *otherEdit() const { return m_other; }

private:
    void chosen(int index);
    void hideOther();

    ReasonComboBox *m_box = nullptr;
    QLabel *m_otherLabel = nullptr;
    QLineEdit *m_other = nullptr;
};

} // namespace lumora::desktop
