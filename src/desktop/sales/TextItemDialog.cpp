// SPDX-License-Identifier: GPL-3.0-or-later
#include "sales/TextItemDialog.h"

#include "platform/Prompter.h"
#include "sales/IdleWatcher.h"
#include "store/Store.h"

#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace lumora::desktop {

namespace {
using S = QString;

/// Upper-cases what is typed into the memo.
class UpperCaseFilter : public QObject {
public:
    using QObject::QObject;
    // Consumes a key press whose text has lower-case letters and inserts the upper-cased text
    // instead. Digits, capitals, Enter and Backspace fall through to normal handling. Ctrl
    // combinations are left alone, so shortcuts still reach the editor.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto *ke = static_cast<QKeyEvent *>(event);
            const QString t = ke->text();
            if (!t.isEmpty() && t != t.toUpper() && !(ke->modifiers() & Qt::ControlModifier)) {
                static_cast<QPlainTextEdit *>(watched)->insertPlainText(t.toUpper());
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};
} // namespace

TextItemDialog::TextItemDialog(store::Store &store, platform::Prompter &prompter, sales::TextItemOwner owner, int x,
                               QWidget *parent)
    : QDialog(parent), m_store(store), m_prompter(prompter), m_owner(owner), m_x(x)
{
    setWindowTitle(S("Edit Invoice Item"));
    auto *layout = new QVBoxLayout(this);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(S("Text lines"));
    // The filter is parented to the memo, so it is destroyed along with it.
    m_text->installEventFilter(new UpperCaseFilter(m_text));
    layout->addWidget(m_text);
    auto *form = new QFormLayout;
    m_qty = new QLineEdit(this);
    m_qty->setValidator(new QRegularExpressionValidator(QRegularExpression(S("[-0-9.]*")), m_qty));
    m_part = new QLineEdit(this);
    m_part->setMaxLength(16);
    // textEdited fires only on user edits, not on setText, so the setText inside does not re-enter
    // this slot. The cursor is put back because setText leaves it at the end; typing "a" in the
    // middle of "XY" gives "XAY" with the cursor still after the A.
    connect(m_part, &QLineEdit::textEdited, m_part, [this](const QString &t) {
        const int pos = m_part->cursorPosition();
        m_part->setText(t.toUpper());
        m_part->setCursorPosition(pos);
    });
    m_price = new QLineEdit(this);
    m_cost = new QLineEdit(this);
    for (QLineEdit *e : {m_price, m_cost})
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(S("[0-9.]*")), e));
    m_vat = new QComboBox(this);
    m_vat->addItems(sales::VatDescriptions(store));
    form->addRow(S("Qty"), m_qty);
    form->addRow(S("Part No"), m_part);
    form->addRow(S("Unit Price"), m_price);
    form->addRow(S("Cost Price"), m_cost);
    form->addRow(S("Vat Rate"), m_vat);
    layout->addLayout(form);
    auto *close = new QPushButton(S("Close"), this);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &TextItemDialog::closeChecked);
    layout->addWidget(close);

    // The stored item is loaded only after every box exists. A VAT description that is not in the
    // combo keeps the combo's default entry.
    const sales::TextItem item = sales::LoadTextItem(store, owner, x);
    m_text->setPlainText(item.lines.join(QLatin1Char('\n')));
    m_qty->setText(item.quantity);
    m_part->setText(item.partNo);
    m_price->setText(item.unitPrice);
    m_cost->setText(item.costPrice);
    const int vat = m_vat->findText(item.vatDescription);
    if (vat >= 0)
        m_vat->setCurrentIndex(vat);

    // When the idle time runs out, reject() is called, so the item is saved without the Close
    // checks.
    m_idle = new IdleWatcher(this, sales::kTextItemIdleMs);
    connect(m_idle, &IdleWatcher::idle, this, &TextItemDialog::reject);
    m_idle->start();
}

void TextItemDialog::editNew(store::Store &store, platform::Prompter &prompter, sales::TextItemOwner owner, int x,
                             QWidget *parent)
{
    // The placeholder line is appended before the dialog is built, so the constructor's
    // LoadTextItem finds an item at x.
    sales::AppendTextPlaceholder(store, owner, x);
    TextItemDialog dialog(store, prompter, owner, x, parent);
    dialog.exec();
}

sales::TextItem TextItemDialog::gather() const
{
    sales::TextItem item;
    const QString text = m_text->toPlainText();
    // An empty memo gives no lines; splitting an empty string would give one empty line.
    if (!text.isEmpty())
        item.lines = text.split(QLatin1Char('\n'));
    item.quantity = m_qty->text();
    item.partNo = m_part->text();
    item.unitPrice = m_price->text();
    item.costPrice = m_cost->text();
    item.vatDescription = m_vat->currentText();
    return item;
}

bool TextItemDialog::save(const sales::TextItem &item)
{
    try {
        sales::SaveTextItem(m_store, m_owner, m_x, item);
        // Once a save has succeeded, reject() skips its own save.
        m_saved = true;
        return true;
    } catch (const store::StoreError &e) {
        m_prompter.error(e.message());
        return false;
    }
}

void TextItemDialog::closeChecked()
{
    sales::TextItem item = gather();
    // Whatever prices the check leaves in item are copied back to the boxes on both paths, so the
    // user sees the values that will be saved. A refusal keeps the dialog open with focus on Unit
    // Price.
    if (!sales::CheckTextItemClose(m_prompter, item)) {
        m_price->setText(item.unitPrice);
        m_cost->setText(item.costPrice);
        m_price->setFocus();
        return;
    }
    m_price->setText(item.unitPrice);
    m_cost->setText(item.costPrice);
    // If the save fails, the error has been shown and the dialog stays open.
    if (save(item))
        QDialog::accept();
}

void TextItemDialog::reject()
{
    // Escape and the idle timeout save whatever is typed. A failed save shows its error, but the
    // dialog still closes.
    if (!m_saved)
        save(gather());
    QDialog::reject();
}

void TextItemDialog::keyPressEvent(QKeyEvent *event)
{
    // Page Down does the same as the Close button, checks included.
    if (event->key() == Qt::Key_PageDown) {
        closeChecked();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace lumora::desktop
