// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sales/TextItems.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace lumora::platform {
class Prompter;
}
namespace lumora::store {
class Store;
}

namespace lumora::desktop {

class IdleWatcher;

/// "Edit Invoice Item": the text lines of one text item of an invoice or job template, with the
/// quantity, part number, prices and VAT of its last line. "Close" (and Page Down) checks and
/// saves; Escape and three idle minutes save without the checks.
class TextItemDialog : public QDialog {
    Q_OBJECT
public:
    TextItemDialog(store::Store &store, platform::Prompter &prompter, sales::TextItemOwner owner, int x,
                   QWidget *parent = nullptr);

    /// A new item at x: its placeholder line is saved first.
    static void editNew(store::Store &store, platform::Prompter &prompter, sales::TextItemOwner owner, int x,
                        QWidget *parent);

    /// "Close": the checks, then save.
    void closeChecked();
    /// Escape and the idle timer: save without the checks.
    void reject() override;

    QPlainTextEdit *textEdit() const { return m_text; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    sales::TextItem gather() const;
    bool save(const sales::TextItem &item);

    store::Store &m_store;
    platform::Prompter &m_prompter;
    sales::TextItemOwner m_owner;
    int m_x;
    QPlainTextEdit *m_text = nullptr;
    QLineEdit *m_qty = nullptr;
    QLineEdit *m_part = nullptr;
    QLineEdit *m_price = nullptr;
    QLineEdit *m_cost = nullptr;
    QComboBox *m_vat = nullptr;
    IdleWatcher *m_idle = nullptr;
    bool m_saved = false;
};

} // namespace lumora::desktop
