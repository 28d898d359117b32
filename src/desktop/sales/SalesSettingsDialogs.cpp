// SPDX-License-Identifier: GPL-3.0-or-later
#include "sales/SalesSettingsDialogs.h"

#include "app/TypedNumbers.h"
#include "platform/Prompter.h"
#include "sales/SalesSettings.h"
#include "store/Store.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lumora::desktop {

namespace {

using S = QString;
// Each item keeps a copy of its text, as last loaded or saved, under this role. Comparing it with
// the shown text reveals an edited cell, and it is the text that a refused or cancelled edit
// returns to. Qt::UserRole on the VAT rate item holds the code instead.
constexpr int StoredRole = Qt::UserRole + 1; ///< the value as stored, to tell an edited row

/// Edits a percentage (0 to 100) with a fixed count of decimals.
class DecimalDelegate final : public QStyledItemDelegate {
public:
    // decimals sets both the spin box's precision and the digits written back: 1 for VAT rates and
    // 2 for discounts.
    DecimalDelegate(int decimals, QObject *parent) : QStyledItemDelegate(parent), m_decimals(decimals) {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *e = new QDoubleSpinBox(parent);
        e->setDecimals(m_decimals);
        // The editor only accepts values from 0 to 100.
        e->setRange(0, 100);
        return e;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // The cell holds text, so it is parsed here; text that does not parse gives 0.
        static_cast<QDoubleSpinBox *>(editor)->setValue(index.data(Qt::EditRole).toString().toDouble());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        auto *e = static_cast<QDoubleSpinBox *>(editor);
        // interpretText takes in what was typed but not yet committed. The value is then written
        // back as fixed-decimal text: with 2 decimals, 5 becomes "5.00"; with 1, 17.5 stays
        // "17.5".
        e->interpretText();
        model->setData(index, QString::number(e->value(), 'f', m_decimals));
    }

private:
    int m_decimals;
};

/// Edits a discount code: every key typed becomes upper case.
class UpperCaseDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *e = new QLineEdit(parent);
        // A code is at most three characters long.
        e->setMaxLength(3);
        // Each edit rewrites the whole text through DiscountCodeText and puts the cursor back, so
        // typing in the middle does not jump to the end. setText does not fire textEdited, so this
        // handler does not call itself.
        QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString &text) {
            const int pos = e->cursorPosition();
            e->setText(sales::DiscountCodeText(text));
            e->setCursorPosition(pos);
        });
        return e;
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // The committed text passes through DiscountCodeText once more before it reaches the
        // model.
        model->setData(index, sales::DiscountCodeText(static_cast<QLineEdit *>(editor)->text()));
    }
};

// The stored copy starts equal to the text, so a freshly loaded cell counts as unchanged.
QTableWidgetItem *item(const QString &text)
{
    auto *i = new QTableWidgetItem(text);
    i->setData(StoredRole, text);
    return i;
}

// A missing percent shows as an empty cell; a present one has two decimals, e.g. 12.5 shows as
// "12.50".
QString percentText(std::optional<double> v)
{
    return v ? QString::number(*v, 'f', 2) : QString();
}

} // namespace

// ---- Vat data --------------------------------------------------------------------------------

VatRatesDialog::VatRatesDialog(store::Store &store, platform::Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_store(store), m_prompter(prompter)
{
    setWindowTitle(S("Vat data"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(S("Edit the data in the grid to represent the current VAT rates"), this));
    m_grid = new QTableWidget(0, 2, this);
    m_grid->setObjectName(S("VatGrid"));
    m_grid->setHorizontalHeaderLabels({S("Vat Rate %"), S("Vat Description")});
    m_grid->verticalHeader()->hide();
    m_grid->setItemDelegateForColumn(0, new DecimalDelegate(1, m_grid));
    m_grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(m_grid);
    auto *buttons = new QDialogButtonBox(this);
    auto *saveButton = buttons->addButton(S("Save"), QDialogButtonBox::ApplyRole);
    buttons->addButton(QDialogButtonBox::Close);
    connect(saveButton, &QPushButton::clicked, this, &VatRatesDialog::save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    // Every cell change posts its whole row at once. m_loading is raised around each change the
    // code makes itself, so loading or restoring a cell does not post.
    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *i) {
        if (!m_loading)
            postRow(i->row());
    });
    load();
}

void VatRatesDialog::load()
{
    // m_loading keeps itemChanged from posting each cell as it is filled.
    m_loading = true;
    const std::vector<sales::VatRate> rates = sales::LoadVatRates(m_store);
    m_grid->setRowCount(int(rates.size()));
    for (int r = 0; r < int(rates.size()); ++r) {
        auto *rate = item(QString::number(rates[std::size_t(r)].rate, 'f', 1));
        // The code rides on the rate item so postRow can name the record to save.
        rate->setData(Qt::UserRole, rates[std::size_t(r)].code); // the code is kept, never shown
        rate->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_grid->setItem(r, 0, rate);
        auto *description = item(rates[std::size_t(r)].description);
        m_grid->setItem(r, 1, description);
    }
    m_loading = false;
}

// The rate is checked by TypedNumbers to lie between 0 and 100. A refused rate is warned about and
// replaced by the stored text. A valid row is saved with its code, rate and description. The
// stored copy is updated only after a successful save, so after a failed save the cell keeps
// showing the unsaved text.
void VatRatesDialog::postRow(int row)
{
    const QString code = m_grid->item(row, 0)->data(Qt::UserRole).toString();
    TypedNumbers typed;
    const auto rate = typed.textIn(m_grid->item(row, 0)->text(), S("Vat Rate %"), 0, 100);
    if (!rate) {
        m_prompter.warn(typed.refusal());
        // Putting the text back fires itemChanged again; m_loading stops that second post.
        m_loading = true; // the rate as stored comes back
        m_grid->item(row, 0)->setText(m_grid->item(row, 0)->data(StoredRole).toString());
        m_loading = false;
        return;
    }
    const sales::VatRate vat{code, *rate, m_grid->item(row, 1)->text()};
    try {
        sales::SaveVatRate(m_store, vat);
        m_loading = true;
        // Setting data on the item also fires itemChanged, so this change is guarded too.
        m_grid->item(row, 0)->setData(StoredRole, m_grid->item(row, 0)->text());
        m_loading = false;
    } catch (const store::StoreError &e) {
        m_prompter.error(e.message());
    }
}

// Clearing the current index closes any open editor and commits its text; that change fires
// itemChanged, which posts the row.
void VatRatesDialog::save()
{
    // Leaving the cell commits what is being typed; the change posts the row.
    m_grid->setCurrentIndex(QModelIndex());
}

// ---- Terms text ------------------------------------------------------------------------------

TermsTextDialog::TermsTextDialog(store::Store &store, platform::Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_store(store), m_prompter(prompter)
{
    setWindowTitle(S("Set terms to appear on bottom of invoice and quotations"));
    auto *layout = new QVBoxLayout(this);
    // The terms are read once, when the dialog is built, and written only when OK is pressed.
    const sales::TermsText terms = sales::LoadTermsText(m_store);
    layout->addWidget(new QLabel(S("Invoice Terms"), this));
    m_invoice = new QPlainTextEdit(terms.invoiceTerms, this);
    m_invoice->setObjectName(S("InvoiceTerms"));
    layout->addWidget(m_invoice);
    layout->addWidget(new QLabel(S("Estimate Terms"), this));
    m_estimate = new QPlainTextEdit(terms.quoteTerms, this);
    m_estimate->setObjectName(S("EstimateTerms"));
    layout->addWidget(m_estimate);
    layout->addWidget(new QLabel(S("( there may be a legal requirement to mention certain items here ! )"), this));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void TermsTextDialog::accept()
{
    try {
        // A failed save shows the error and keeps the dialog open with the typed text. Only a
        // successful save closes it.
        sales::SaveTermsText(m_store, {m_invoice->toPlainText(), m_estimate->toPlainText()});
    } catch (const store::StoreError &e) {
        m_prompter.error(e.message());
        return;
    }
    QDialog::accept();
}

// ---- Discount codes --------------------------------------------------------------------------

DiscountCodesDialog::DiscountCodesDialog(store::Store &store, platform::Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_store(store), m_prompter(prompter)
{
    setWindowTitle(S("Manufacturer's discount codes"));
    auto *layout = new QVBoxLayout(this);
    auto *navigator = new QHBoxLayout;
    // Previous and Next stop at the first and last rows; Next on the last of five rows stays on
    // row 4. Moving to another row posts the row being left, through currentCellChanged.
    const std::pair<const char *, std::function<void()>> nav[] = {
        {"Previous", [this] { m_grid->setCurrentCell(std::max(0, m_grid->currentRow() - 1), 0); }},
        {"Next", [this] { m_grid->setCurrentCell(std::min(m_grid->rowCount() - 1, m_grid->currentRow() + 1), 0); }},
        {"Add", [this] { addRow(); }},
        {"Delete", [this] { deleteRow(); }},
    };
    for (const auto &[caption, run] : nav) {
        auto *b = new QPushButton(S(caption), this);
        b->setObjectName(S("nav") + S(caption));
        connect(b, &QPushButton::clicked, this, run);
        navigator->addWidget(b);
    }
    layout->addLayout(navigator);
    m_grid = new QTableWidget(0, 2, this);
    m_grid->setObjectName(S("DiscountGrid"));
    m_grid->setHorizontalHeaderLabels({S("Code"), S("Discount %")});
    m_grid->verticalHeader()->hide();
    m_grid->setItemDelegateForColumn(0, new UpperCaseDelegate(m_grid));
    m_grid->setItemDelegateForColumn(1, new DecimalDelegate(2, m_grid));
    layout->addWidget(m_grid);
    auto *buttons = new QDialogButtonBox(this);
    auto *saveButton = buttons->addButton(S("Save"), QDialogButtonBox::ApplyRole);
    auto *cancelButton = buttons->addButton(QDialogButtonBox::Cancel);
    auto *closeButton = buttons->addButton(QDialogButtonBox::Close);
    // Save keeps the dialog open. Close saves first and closes only if that succeeds.
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });
    connect(cancelButton, &QPushButton::clicked, this, &DiscountCodesDialog::cancelRow);
    connect(closeButton, &QPushButton::clicked, this, [this] {
        if (save())
            accept();
    });
    layout->addWidget(buttons);
    // Leaving a row posts it, as a data grid does.
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row, int, int previousRow, int) {
        if (m_loading || previousRow < 0 || previousRow == row || previousRow >= m_grid->rowCount())
            return;
        if (rowChanged(previousRow) && !postRow(previousRow)) {
            m_loading = true;
            m_grid->setCurrentCell(previousRow, 0);
            m_loading = false;
        }
    });
    load();
}

// Rebuilds every row from the store and makes current the row whose code equals select. If no row
// matches, the first row is made current. m_loading stops that move from posting.
void DiscountCodesDialog::load(const QString &select)
{
    m_loading = true;
    const std::vector<sales::DiscountCode> codes = sales::LoadDiscountCodes(m_store);
    m_grid->setRowCount(int(codes.size()));
    int selected = 0;
    for (int r = 0; r < int(codes.size()); ++r) {
        m_grid->setItem(r, 0, item(codes[std::size_t(r)].code));
        auto *pct = item(percentText(codes[std::size_t(r)].percent));
        pct->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_grid->setItem(r, 1, pct);
        if (codes[std::size_t(r)].code == select)
            selected = r;
    }
    if (m_grid->rowCount() > 0)
        m_grid->setCurrentCell(selected, 0);
    m_loading = false;
}

bool DiscountCodesDialog::rowChanged(int row) const
{
    for (int c = 0; c < 2; ++c) {
        const QTableWidgetItem *i = m_grid->item(row, c);
        // A missing cell counts as a change, so such a row is posted rather than skipped.
        if (!i || i->text() != i->data(StoredRole).toString())
            return true;
    }
    return false;
}

bool DiscountCodesDialog::postRow(int row)
{
    const QTableWidgetItem *code = m_grid->item(row, 0);
    const QTableWidgetItem *pct = m_grid->item(row, 1);
    // original is the code as last stored, and is empty for a row never saved. It tells
    // SaveDiscountCode which record the row replaces.
    const QString original = code ? code->data(StoredRole).toString() : QString();
    const QString codeText = code ? code->text() : QString();
    const QString pctText = pct ? pct->text().trimmed() : QString();
    // A row never saved, with a blank code and a blank percent, is left unsaved; this counts as
    // success.
    if (original.isEmpty() && codeText.trimmed().isEmpty() && pctText.isEmpty())
        return true; // an untouched new row is dropped, as a data grid drops it
    // A blank percent is saved as no percent; any other text must be a number from 0 to 100.
    sales::DiscountCode d{codeText, std::nullopt};
    if (!pctText.isEmpty()) {
        TypedNumbers typed;
        d.percent = typed.textIn(pctText, S("Discount %"), 0, 100);
        if (!d.percent) {
            m_prompter.warn(typed.refusal());
            return false;
        }
    }
    try {
        // SaveDiscountCode returns a reason when it refuses the row; an empty reason means the row
        // was saved.
        const QString why = sales::SaveDiscountCode(m_store, original, d);
        if (!why.isEmpty()) {
            m_prompter.error(why);
            return false;
        }
    } catch (const store::StoreError &e) {
        m_prompter.error(e.message());
        return false;
    }
    m_loading = true;
    // The saved code is written back, as DiscountCodeText gives it and trimmed, to both the text
    // and the stored copy. The row then compares as unchanged.
    m_grid->item(row, 0)->setData(StoredRole, sales::DiscountCodeText(codeText).trimmed());
    m_grid->item(row, 0)->setText(sales::DiscountCodeText(codeText).trimmed());
    // A row without a percent item gets an empty one, so the stored copy can be set on it.
    if (!pct) {
        m_grid->setItem(row, 1, item(QString()));
        pct = m_grid->item(row, 1);
    }
    m_grid->item(row, 1)->setData(StoredRole, pct->text());
    m_loading = false;
    return true;
}

bool DiscountCodesDialog::save()
{
    // Returns true when the current row is saved or needs no saving; an empty grid or no current
    // row counts as saved. Clearing the index commits any open editor. The row is then made
    // current again without posting, and posted here only if it still differs from its stored
    // copy.
    const int row = m_grid->currentRow();
    m_grid->setCurrentIndex(QModelIndex()); // commits the cell being typed
    if (row < 0 || row >= m_grid->rowCount())
        return true;
    m_loading = true;
    m_grid->setCurrentCell(row, 0);
    m_loading = false;
    return !rowChanged(row) || postRow(row);
}

void DiscountCodesDialog::cancelRow()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    m_grid->setCurrentIndex(QModelIndex());
    m_loading = true;
    // An empty stored code marks a row that was added but never posted, so it is removed.
    // Otherwise each cell goes back to its stored text.
    if (m_grid->item(row, 0)->data(StoredRole).toString().isEmpty()) {
        m_grid->removeRow(row); // an inserted row that was never posted
    } else {
        for (int c = 0; c < 2; ++c)
            m_grid->item(row, c)->setText(m_grid->item(row, c)->data(StoredRole).toString());
        m_grid->setCurrentCell(row, 0);
    }
    m_loading = false;
}

void DiscountCodesDialog::addRow()
{
    // The current row must save first; a refused row blocks adding a new one.
    if (!save())
        return;
    m_loading = true;
    const int row = m_grid->rowCount();
    // The new row is appended with empty cells. Its empty stored code marks it as unsaved for
    // postRow, cancelRow and deleteRow. Editing starts in its code cell.
    m_grid->insertRow(row);
    m_grid->setItem(row, 0, item(QString()));
    m_grid->setItem(row, 1, item(QString()));
    m_grid->setCurrentCell(row, 0);
    m_loading = false;
    m_grid->editItem(m_grid->item(row, 0));
}

void DiscountCodesDialog::deleteRow()
{
    const int row = m_grid->currentRow();
    if (row < 0)
        return;
    const QString code = m_grid->item(row, 0)->data(StoredRole).toString();
    // An unsaved row is cancelled without asking. A saved row is deleted by its stored code after
    // confirmation, and the grid is then reloaded from the store.
    if (code.isEmpty()) {
        cancelRow();
        return;
    }
    if (!m_prompter.confirm(S("Delete record?")))
        return;
    try {
        sales::DeleteDiscountCode(m_store, code);
    } catch (const store::StoreError &e) {
        m_prompter.error(e.message());
        return;
    }
    load();
}

// ---- entry points ----------------------------------------------------------------------------

void ShowVatRatesDialog(store::Store &store, platform::Prompter &prompter, QWidget *parent)
{
    // Each dialog runs modally as a local object and is destroyed when exec returns.
    VatRatesDialog d(store, prompter, parent);
    d.exec();
}

void ShowTermsTextDialog(store::Store &store, platform::Prompter &prompter, QWidget *parent)
{
    TermsTextDialog d(store, prompter, parent);
    d.exec();
}

void ShowDiscountCodesDialog(store::Store &store, platform::Prompter &prompter, QWidget *parent)
{
    DiscountCodesDialog d(store, prompter, parent);
    d.exec();
}

void ShowProfitControl(QAction *action, const platform::Registry &registry)
{
    // The action becomes checkable and shows the setting held in the registry, with the caption
    // ProfitControlCaption gives for it.
    const bool on = sales::ProfitControl(registry);
    action->setCheckable(true);
    action->setChecked(on);
    action->setText(sales::ProfitControlCaption(on));
}

void ToggleProfitControlAction(QAction *action, platform::Registry &registry,
                               const std::function<bool()> &askSystemPassword)
{
    sales::ToggleProfitControl(registry, askSystemPassword);
    // The action is re-read from the registry after the toggle, so it always shows whatever the
    // registry holds.
    ShowProfitControl(action, registry); // unchanged when the password was refused
}

} // namespace lumora::desktop
