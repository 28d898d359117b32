// SPDX-License-Identifier: GPL-3.0-or-later
#include "purchasing/GoodsInWindow.h"

#include "app/TypedNumbers.h"

#include "platform/Prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lumora::desktop {

using purchasing::GoodsField;
using purchasing::GoodsIn;

namespace {

// Cost below the last cost gets a green background, and cost above it a red one. Orange marks an
// RRP taken from the fallback. Red text marks a price above the RRP.
const QString kLowerStyle = QStringLiteral("background-color: #c8f7c8;");
const QString kHigherStyle = QStringLiteral("background-color: #ff8080;");
const QString kOrangeStyle = QStringLiteral("background-color: #ffb347;");
const QString kRedText = QStringLiteral("color: red;");

// Returns blank for no value, otherwise two decimals.
QString moneyText(const std::optional<Money> &m)
{
    return m ? m->toString(2) : QString();
}

// Blank text, or text that Money::fromString rejects through its ok flag, gives no value. Callers
// can then tell "nothing typed" apart from zero.
std::optional<Money> moneyOf(const QLineEdit *e)
{
    const QString t = e->text().trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const Money m = Money::fromString(t, &ok);
    return ok ? std::optional<Money>(m) : std::nullopt;
}

// The validator admits only digits and dots, so a minus sign cannot be typed. The pattern does not
// limit how many dots appear.
QLineEdit *numericEdit(QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    // Digits and "." only; backspace works as ever.
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), e));
    return e;
}

} // namespace

// open() gives the form for the order line, or none. build() always runs, so the window has its
// widgets even without a form. fill() runs only with a form, and acceptReceipt then rejects.
GoodsInWindow::GoodsInWindow(purchasing::PurchasingContext &context, purchasing::GoodsInSettings settings,
                             int orderNo, std::shared_ptr<QString> documentNo, bool manualEditing, QWidget *parent)
    : QDialog(parent), m_ctx(context), m_goodsIn(context, std::move(settings)), m_remembered(std::move(documentNo))
{
    setWindowTitle(purchasing::goodsintext::Caption);
    m_form = m_goodsIn.open(orderNo);
    build(manualEditing);
    if (m_form)
        fill();
}

void GoodsInWindow::build(bool manualEditing)
{
    auto *form = new QFormLayout;
    m_document = new QLineEdit(this);
    m_document->setMaxLength(16);
    // The document number is at most 16 characters and cannot contain a double quote.
    m_document->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\"]*")), m_document));
    m_receiving = numericEdit(this);
    m_cost = numericEdit(this);
    m_lastCost = new QLabel(this);
    m_arrow = new QLabel(this);
    m_rrpLabel = new QLabel(QStringLiteral("RRP"), this);
    m_rrp = new QLabel(this);
    m_retail = numericEdit(this);
    m_trade = numericEdit(this);
    m_base = numericEdit(this);
    m_vat = new QComboBox(this);
    m_description = new QLineEdit(this);
    m_description->setMaxLength(40);
    m_bin = new QLineEdit(this);
    m_bin->setMaxLength(7);
    m_weight = numericEdit(this);
    m_inHand = new QLabel(this);
    m_lock = new QCheckBox(QStringLiteral("Record locked"), this);

    auto *costRow = new QHBoxLayout;
    costRow->addWidget(m_cost);
    costRow->addWidget(m_arrow);
    costRow->addWidget(new QLabel(QStringLiteral("Last Cost"), this));
    costRow->addWidget(m_lastCost);

    form->addRow(QStringLiteral("Document number"), m_document);
    form->addRow(QStringLiteral("Receiving"), m_receiving);
    form->addRow(QStringLiteral("This cost"), costRow);
    form->addRow(m_rrpLabel, m_rrp);
    form->addRow(QStringLiteral("Our Retail"), m_retail);
    form->addRow(QStringLiteral("Our Trade"), m_trade);
    form->addRow(QStringLiteral("Base price"), m_base);
    form->addRow(QStringLiteral("VAT"), m_vat);
    form->addRow(QStringLiteral("Description"), m_description);
    form->addRow(QStringLiteral("Bin"), m_bin);
    form->addRow(QStringLiteral("Weight"), m_weight);
    form->addRow(QStringLiteral("In Hand"), m_inHand);
    form->addRow(QString(), m_lock);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Accept"));
    connect(buttons, &QDialogButtonBox::accepted, this, &GoodsInWindow::acceptReceipt);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // Leaving any of these edits recomputes the base price through leaveField().
    for (QLineEdit *e : {m_document, m_receiving, m_cost, m_retail, m_trade, m_base, m_description, m_bin, m_weight})
        connect(e, &QLineEdit::editingFinished, this, &GoodsInWindow::leaveField);
    connect(m_cost, &QLineEdit::textChanged, this, &GoodsInWindow::markCost);
    connect(m_retail, &QLineEdit::textChanged, this, &GoodsInWindow::markPrices);
    connect(m_trade, &QLineEdit::textChanged, this, &GoodsInWindow::markPrices);
    connect(m_lock, &QCheckBox::toggled, this, &GoodsInWindow::lockChanged);

    // Without manual editing, only the document number, weight and lock box stay editable.
    if (!manualEditing) {
        for (QLineEdit *e : {m_receiving, m_cost, m_retail, m_trade, m_base, m_description, m_bin})
            e->setReadOnly(true);
        m_vat->setEnabled(false);
    }
}

void GoodsInWindow::fill()
{
    const purchasing::GoodsInForm &f = *m_form;
    m_receiving->setText(QString::number(f.receiving));
    m_cost->setText(f.thisCost.toString(2));
    // A part with no stock record shows a blank last cost.
    m_lastCost->setText(f.recordExists ? f.lastCost.toString(2) : QString());
    m_rrp->setText(f.rrp.toString(2));
    // When the RRP is a fallback value, its label is changed and the value is shown on an orange
    // background.
    if (f.rrpFallback) {
        m_rrpLabel->setText(purchasing::goodsintext::RrpFallbackLabel);
        m_rrp->setStyleSheet(kOrangeStyle);
        m_rrp->setAutoFillBackground(true);
    }
    m_vat->addItems(f.vatDescriptions);
    // When the record's VAT description is not in the list, the combo keeps the first item that
    // addItems selected.
    if (const int i = m_vat->findText(f.vatDescription); i >= 0)
        m_vat->setCurrentIndex(i);
    m_retail->setText(moneyText(f.retail));
    m_trade->setText(moneyText(f.trade));
    m_base->setText(moneyText(f.base));
    m_description->setText(f.description);
    m_bin->setText(f.bin);
    m_weight->setText(f.weight ? QString::number(*f.weight) : QString());
    m_inHand->setText(QString::number(f.inHand));
    // m_settingLock stops lockChanged from treating this load from the record as the user
    // unlocking.
    m_settingLock = true;
    m_lock->setChecked(f.locked);
    m_settingLock = false;
    // A locked record cannot have its cost or prices edited until it is unlocked.
    for (QLineEdit *e : {m_cost, m_retail, m_trade, m_base})
        e->setEnabled(!f.locked);
    markCost();
    markPrices();
    // The shared string keeps the last document number across windows. When it is set, it is
    // filled in and typing starts at Receiving.
    if (m_remembered && !m_remembered->isEmpty()) {
        m_document->setText(*m_remembered);
        m_receiving->setFocus();
    } else {
        m_document->setFocus();
    }
    // The new-part warning comes after the fields are filled, so the window already shows the
    // line's values.
    if (!f.recordExists)
        m_ctx.prompter.warn(purchasing::goodsintext::NewPartWarning);
}

void GoodsInWindow::markCost()
{
    if (!m_form)
        return;
    // A blank or unreadable cost counts as zero when it is compared with the last cost.
    const auto cost = moneyOf(m_cost).value_or(Money());
    switch (GoodsIn::trend(cost, m_form->lastCost, m_form->recordExists)) {
    case purchasing::CostTrend::Lower:
        m_cost->setStyleSheet(kLowerStyle);
        m_arrow->setText(QStringLiteral("\u25BC"));
        m_arrow->setStyleSheet(QStringLiteral("color: green;"));
        break;
    case purchasing::CostTrend::Higher:
        m_cost->setStyleSheet(kHigherStyle);
        m_arrow->setText(QStringLiteral("\u25B2"));
        m_arrow->setStyleSheet(kRedText);
        break;
    case purchasing::CostTrend::Same:
        m_cost->setStyleSheet(QString());
        m_arrow->clear();
        break;
    }
}

void GoodsInWindow::markPrices()
{
    // With a zero RRP there is nothing to compare against, and the existing text colours are left
    // as they are.
    if (!m_form || m_form->rrp.isZero())
        return;
    for (QLineEdit *e : {m_retail, m_trade}) {
        const auto v = moneyOf(e);
        // The comparison is strictly greater. With an RRP of 10.00, a retail of 12.00 turns red
        // but 10.00 does not, and a blank price is never marked.
        e->setStyleSheet(v && *v > m_form->rrp ? kRedText : QString());
    }
}

void GoodsInWindow::leaveField()
{
    const Money cost = moneyOf(m_cost).value_or(Money());
    // The base price is recomputed from the current base and cost. The text is rewritten only when
    // the value differs, so a typed "5" that parses to the computed 5.00 is left as typed.
    const Money base = GoodsIn::baseAfterLeaving(moneyOf(m_base), cost);
    if (moneyOf(m_base) != std::optional<Money>(base))
        m_base->setText(base.toString(2));
}

void GoodsInWindow::lockChanged(bool checked)
{
    if (m_settingLock)
        return;
    // Unlocking needs the password to have been given. Without it the box is put back to checked
    // under the guard, and the field states stay as they were. Locking is always allowed.
    if (!checked && !m_ctx.passwordGiven()) {
        m_settingLock = true;
        m_lock->setChecked(true);
        m_settingLock = false;
        return;
    }
    // The cost and price edits are enabled exactly when the record is unlocked.
    for (QLineEdit *e : {m_cost, m_retail, m_trade, m_base})
        e->setEnabled(!checked);
}

purchasing::GoodsReceipt GoodsInWindow::receipt() const
{
    purchasing::GoodsReceipt r;
    // Without a form the order number is 0.
    r.orderNo = m_form ? m_form->line.orderNo : 0;
    r.documentNo = m_document->text().trimmed();
    TypedNumbers typed;
    // Receiving must be a whole number from 0 to 9999999, and anything refused reads as 0. This
    // TypedNumbers is local and its refusals are dropped, so acceptReceipt checks the same fields
    // before calling this.
    r.received = int(typed.whole(m_receiving, QStringLiteral("Receiving"), 0, 9999999, 0).value_or(0));
    r.cost = moneyOf(m_cost).value_or(Money());
    r.retail = moneyOf(m_retail);
    r.trade = moneyOf(m_trade);
    r.base = moneyOf(m_base);
    r.description = m_description->text().trimmed();
    r.bin = m_bin->text().trimmed();
    r.vatDescription = m_vat->currentText();
    // Weight is set only when something was typed, and a refused value reads as 0.0.
    if (!m_weight->text().trimmed().isEmpty())
        r.weight = typed.number(m_weight, QStringLiteral("Weight")).value_or(0.0);
    r.lock = m_lock->isChecked();
    return r;
}

void GoodsInWindow::acceptReceipt()
{
    // With no form there is nothing to receive, so the window simply closes as rejected.
    if (!m_form)
        return reject();
    // Running leaveField() first settles the base price from the final cost, even if the last edit
    // never finished.
    leaveField();
    TypedNumbers typed;
    typed.whole(m_receiving, QStringLiteral("Receiving"), 0, 9999999, 0);
    if (!m_weight->text().trimmed().isEmpty())
        typed.number(m_weight, QStringLiteral("Weight"));
    // Only the refused value is warned about, and its field takes the focus; nothing is received.
    if (typed.refused()) {
        m_ctx.prompter.warn(typed.refusal());
        typed.focusRefused();
        return;
    }
    const purchasing::GoodsReceipt r = receipt();
    if (const purchasing::GoodsCheck c = GoodsIn::check(r); !c.ok()) {
        m_ctx.prompter.warn(c.message);
        // The failed check's field gets the focus. Any field other than document number,
        // description or cost sends the focus to Our Retail.
        QLineEdit *focus = c.field == GoodsField::DocumentNo    ? m_document
                           : c.field == GoodsField::Description ? m_description
                           : c.field == GoodsField::Cost        ? m_cost
                                                                : m_retail;
        focus->setFocus();
        return;
    }
    // The document number, cut to 16 characters, is remembered before receive(), so it is kept
    // even when receiving fails.
    if (m_remembered)
        *m_remembered = r.documentNo.left(16);
    m_result = m_goodsIn.receive(r);
    // A done outcome accepts. The two in-use messages close the window as rejected. Any other
    // outcome leaves it open for correction.
    if (m_result.outcome.isDone())
        accept();
    else if (m_result.outcome.message == purchasing::goodsintext::InvoiceInUse
             || m_result.outcome.message == purchasing::goodsintext::PartInEdit)
        reject();
}

// ---- bulk receipt ---------------------------------------------------------------------------

BulkReceiptWindow::BulkReceiptWindow(purchasing::PurchasingContext &context, qint64 orderNum,
                                     purchasing::BulkKind kind, QWidget *parent)
    : QDialog(parent), m_ctx(context), m_bulk(context), m_orderNum(orderNum)
{
    // The caption depends on the chosen kind and the order number.
    setWindowTitle(purchasing::BulkReceipt::caption(kind, orderNum));
    // The rows are fetched once. Grid row i stays paired with m_rows[i] until processAll().
    m_rows = m_bulk.rows(orderNum, kind);
    auto *heading = new QLabel(purchasing::bulktext::Heading, this);
    // There are four columns, and only Received is made editable; its header is shown in red.
    m_grid = new QTableWidget(int(m_rows.size()), 4, this);
    m_grid->setHorizontalHeaderLabels(
        {QStringLiteral("PartNo"), QStringLiteral("Ordered"), QStringLiteral("Received"), QStringLiteral("Price")});
    m_grid->horizontalHeaderItem(2)->setForeground(Qt::red);
    m_grid->verticalHeader()->hide();
    // Any edit trigger, including typing, starts editing the current cell.
    m_grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
    for (int i = 0; i < int(m_rows.size()); ++i) {
        const purchasing::BulkRow &b = m_rows[size_t(i)];
        auto readOnly = [](const QString &text) {
            auto *item = new QTableWidgetItem(text);
            item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
            return item;
        };
        m_grid->setItem(i, 0, readOnly(b.partNo));
        m_grid->setItem(i, 1, readOnly(QString::number(b.qtyOrd)));
        auto *rec = new QTableWidgetItem;
        // The quantity is stored as an int in EditRole, so the default delegate edits it with a
        // spin box.
        rec->setData(Qt::EditRole, b.qtyRec);
        m_grid->setItem(i, 2, rec);
        m_grid->setItem(i, 3, readOnly(b.price ? b.price->toString(2) : QString()));
    }
    // The cursor starts on the first row's Received cell, and only when there is a row.
    if (!m_rows.empty())
        m_grid->setCurrentCell(0, 2);
    auto *process = new QPushButton(QStringLiteral("Process all"), this);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Neither button is default or auto-default, so Enter while editing the grid does not press
    // Process all.
    process->setDefault(false);
    process->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(process, &QPushButton::clicked, this, &BulkReceiptWindow::processAll);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(process);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(heading);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);
    resize(520, 400);
}

void BulkReceiptWindow::processAll()
{
    for (int i = 0; i < int(m_rows.size()); ++i)
        m_rows[size_t(i)].qtyRec = std::max(0, m_grid->item(i, 2)->data(Qt::EditRole).toInt());
    m_result = m_bulk.process(m_orderNum, m_rows);
    // Only a done outcome closes the window; otherwise the grid stays open with the edited
    // quantities.
    if (m_result.outcome.isDone())
        accept();
}

void OpenBulkReceipt(purchasing::PurchasingContext &context, qint64 orderNum, QWidget *parent)
{
    bool ok = false;
    const QStringList choices = purchasing::bulktext::Choices();
    const QString chosen = QInputDialog::getItem(parent, QStringLiteral("Bulk receive order number ") + QString::number(orderNum),
                                                 QString(), choices, 0, false, &ok);
    if (!ok)
        return;
    // The kind is chosen by position. The second choice is Stock, the third is OneOffs, and the
    // first, or any other text, is All.
    const auto kind = chosen == choices.at(1)   ? purchasing::BulkKind::Stock
                      : chosen == choices.at(2) ? purchasing::BulkKind::OneOffs
                                                : purchasing::BulkKind::All;
    // The window's result is not used; the function returns when it closes.
    BulkReceiptWindow window(context, orderNum, kind, parent);
    window.exec();
}

} // namespace lumora::desktop
