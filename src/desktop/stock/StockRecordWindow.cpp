// SPDX-License-Identifier: GPL-3.0-or-later
#include "stock/StockRecordWindow.h"

#include "app/TypedNumbers.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/Shell.h"
#include "stock/MovementsModel.h"
#include "stock/PartNumberDialogs.h"
#include "stock/PartRules.h"
#include "stock/ReasonDialog.h"
#include "stock/StockLevels.h"
#include "store/Store.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lumora::desktop {

using stock::StockField;
using stock::StockResult;

namespace {
// Shown whenever an optional service or action is not available.
const QString kInDevelopment = stock::stocktext::FeatureInDevelopment;

// An invalid or null value gives an empty field; anything else goes through stock::ToMoney and
// toString(2).
QString moneyText(const QVariant &v)
{
    return v.isValid() && !v.isNull() ? stock::ToMoney(v).toString(2) : QString();
}

// Formats with up to 15 significant digits and no trailing zeros, so 3.0 shows as "3" and 2.5 as
// "2.5"; null gives an empty field.
QString numberText(const QVariant &v)
{
    return v.isValid() && !v.isNull() ? QString::number(v.toDouble(), 'g', 15) : QString();
}
} // namespace

// The editor is built on the same context as the window, and build() creates every widget up
// front; nothing is shown until openForEdit or openNew loads a record.
StockRecordWindow::StockRecordWindow(stock::StockContext &context, StockWindowServices services, QWidget *parent)
    : QDialog(parent), m_ctx(context), m_services(std::move(services)), m_editor(context)
{
    build();
}

StockRecordWindow::~StockRecordWindow() = default;

// Needs the "record" group box that build() creates first. The caption is also the key in
// m_fields, so two fields must not share one.
QLineEdit *StockRecordWindow::addLine(const QString &caption, int row, int column, bool readOnly)
{
    auto *grid = static_cast<QGridLayout *>(findChild<QGroupBox *>(QStringLiteral("record"))->layout());
    auto *edit = new QLineEdit(this);
    edit->setReadOnly(readOnly);
    grid->addWidget(new QLabel(caption, this), row, column);
    grid->addWidget(edit, row, column + 1);
    m_fields.insert(caption, edit);
    return edit;
}

void StockRecordWindow::build()
{
    // The base caption is kept apart because applyEditingState rebuilds the title from it each
    // time.
    m_baseCaption = stock::stocktext::Caption;
    setWindowTitle(m_baseCaption);
    auto *outer = new QVBoxLayout(this);

    auto *menu = new QMenuBar(this);
    m_salesHistory = menu->addAction(QStringLiteral("Sales History"));
    QAction *movements = menu->addAction(QStringLiteral("Movements"));
    QMenu *superceed = menu->addMenu(QStringLiteral("Superceed"));
    connect(superceed->addAction(QStringLiteral("Superceed this part number to a new one")), &QAction::triggered, this,
            &StockRecordWindow::supersedeClicked);
    connect(superceed->addAction(QStringLiteral("Link old number into this record")), &QAction::triggered, this,
            &StockRecordWindow::linkOldClicked);
    connect(superceed->addAction(QStringLiteral("Remove the selected part as a link")), &QAction::triggered, this,
            &StockRecordWindow::removeLinkClicked);
    QMenu *sourceInfo = menu->addMenu(QStringLiteral("Source Info"));
    connect(sourceInfo->addAction(QStringLiteral("Add new source")), &QAction::triggered, this,
            &StockRecordWindow::addSourceClicked);
    connect(sourceInfo->addAction(QStringLiteral("Delete an existing source")), &QAction::triggered, this,
            &StockRecordWindow::deleteSourceClicked);
    outer->setMenuBar(menu);
    // Sales history goes to the injected service with the part id and stock number; without that
    // service the user is told it is unavailable.
    connect(m_salesHistory, &QAction::triggered, this, [this] {
        if (m_services.salesHistory)
            m_services.salesHistory(m_editor.partId(), m_editor.record().text(QStringLiteral("Stock #")));
        else
            notInThisVersion();
    });
    connect(movements, &QAction::triggered, this, &StockRecordWindow::showMovements);

    auto *record = new QGroupBox(this);
    record->setObjectName(QStringLiteral("record"));
    auto *grid = new QGridLayout(record);
    outer->addWidget(record);

    // These validators only limit which characters can be typed, so "1.2.3" passes here; the real
    // parsing happens in TypedNumbers when a value is committed.
    const auto decimals = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), this);
    const auto digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    // Part numbers may not contain a double quote or a space.
    const auto partNumber = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^\" ]*")), this);

    m_partNumber = addLine(QStringLiteral("Part Number"), 0, 0, true);
    m_partNumber->setValidator(partNumber);
    m_description = addLine(QStringLiteral("Description"), 0, 2);
    m_description->setMaxLength(40);
    m_inHand = addLine(QStringLiteral("In Hand"), 1, 0);
    m_minimum = addLine(QStringLiteral("Minimum"), 1, 2);
    m_buyIn = addLine(QStringLiteral("Buy in"), 2, 0);
    m_sellIn = addLine(QStringLiteral("Sell in"), 2, 2);
    m_retail = addLine(QStringLiteral("Our Retail"), 3, 0);
    m_trade = addLine(QStringLiteral("Wholesale"), 3, 2);
    m_cost = addLine(QStringLiteral("Cost"), 4, 0);
    m_base = addLine(QStringLiteral("Base"), 4, 2);
    m_web = addLine(QStringLiteral("Web Price"), 5, 0);
    m_rrp = addLine(QStringLiteral("RRP"), 5, 2, true);
    m_bin = addLine(QStringLiteral("Bin"), 6, 0);
    m_bin->setMaxLength(7);
    m_weight = addLine(QStringLiteral("Wt"), 6, 2);
    grid->addWidget(new QLabel(QStringLiteral("Kg"), this), 6, 4);
    m_brand = addLine(QStringLiteral("Brand"), 7, 0, true);
    m_rrpRef = addLine(QStringLiteral("RRP Ref No"), 7, 2);
    m_rrpRef->setMaxLength(16);
    for (QLineEdit *e : {m_inHand, m_retail, m_trade, m_cost, m_base, m_web, m_weight})
        e->setValidator(decimals);
    for (QLineEdit *e : {m_minimum, m_buyIn, m_sellIn})
        e->setValidator(digits);

    const auto addCombo = [&](const QString &caption, int row, int column) {
        auto *box = new QComboBox(this);
        grid->addWidget(new QLabel(caption, this), row, column);
        grid->addWidget(box, row, column + 1);
        m_fields.insert(caption, box);
        return box;
    };
    m_vat = addCombo(QStringLiteral("Vat Code"), 8, 0);
    m_stockType = addCombo(QStringLiteral("Stock type"), 8, 2);
    m_nextSupplier = addCombo(QStringLiteral("Next Supplier"), 9, 0);
    m_locked = new QCheckBox(QStringLiteral("Record locked"), this);
    // The lock checkbox spans the two columns that a caption and its field would use.
    grid->addWidget(m_locked, 9, 2, 1, 2);
    m_fields.insert(QStringLiteral("Record locked"), m_locked);

    auto *main = new QGroupBox(this);
    auto *mainRow = new QHBoxLayout(main);
    // The main agent row works like addLine but lays its pairs out in one horizontal row.
    const auto addMain = [&](const QString &caption, bool readOnly) {
        auto *edit = new QLineEdit(this);
        edit->setReadOnly(readOnly);
        mainRow->addWidget(new QLabel(caption, this));
        mainRow->addWidget(edit);
        m_fields.insert(caption, edit);
        return edit;
    };
    m_code = addMain(QStringLiteral("Code"), true);
    m_percent = addMain(QStringLiteral("%"), false);
    m_percent->setValidator(decimals);
    m_uoi = addMain(QStringLiteral("UOI"), true);
    outer->addWidget(main);

    outer->addWidget(new QLabel(QStringLiteral("SOURCES of linked parts"), this));
    m_sources = new QTableWidget(0, 4, this);
    m_sources->setHorizontalHeaderLabels({QStringLiteral("Part Number"), QStringLiteral("From"), QStringLiteral("Cost"),
                                          QStringLiteral("UOI")});
    m_sources->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_sources->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_sources->verticalHeader()->hide();
    outer->addWidget(m_sources);

    outer->addWidget(new QLabel(QStringLiteral("VARIATIONS on this number"), this));
    m_variations = new QTableWidget(0, 4, this);
    m_variations->setObjectName(QStringLiteral("variations"));
    m_variations->setHorizontalHeaderLabels(
        {QStringLiteral("Part No."), QStringLiteral("From"), QStringLiteral("Cost"), QStringLiteral("Stock")});
    m_variations->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_variations->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_variations->verticalHeader()->hide();
    m_variations->setToolTip(QStringLiteral("Variations of this part number\r\nare highlighted in colour.\r\nDouble click to "
                                            "swith\r\nto that part record"));
    outer->addWidget(m_variations);
    // The column is ignored; a double click anywhere on a row selects that variation.
    connect(m_variations, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { variationDoubleClicked(row); });
    // Enter on a variation does what a double click does.
    auto *enter = new QShortcut(QKeySequence(Qt::Key_Return), m_variations, nullptr, nullptr, Qt::WidgetShortcut);
    // As a WidgetShortcut, Return acts only while the variations table has focus. currentRow can
    // be -1, and variationDoubleClicked rejects that.
    connect(enter, &QShortcut::activated, this, [this] { variationDoubleClicked(m_variations->currentRow()); });

    auto *buttons = new QHBoxLayout;
    const auto addButton = [&](const QString &caption) {
        auto *b = new QPushButton(caption, this);
        // With autoDefault off, Return in a line edit does not press Close or Delete.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    m_close = addButton(QStringLiteral("Close"));
    m_delete = addButton(QStringLiteral("Delete"));
    m_restore = addButton(QStringLiteral("Restore"));
    QPushButton *notes = addButton(QStringLiteral("Part Notes"));
    connect(addButton(QStringLiteral("Linked parts")), &QPushButton::clicked, this, &StockRecordWindow::linkedPartsClicked);
    outer->addLayout(buttons);
    // load() shows Restore again only when the editor reports that a restore is available.
    m_restore->hide();

    // The movements panel, hidden until asked for.
    m_movementsPanel = new QGroupBox(QStringLiteral("MOVEMENTS"), this);
    auto *mv = new QGridLayout(m_movementsPanel);
    mv->addWidget(new QLabel(QStringLiteral("(Excl Open invoices)"), this), 0, 0);
    m_movementFilter = new QComboBox(this);
    m_movementFilter->addItems({QStringLiteral("All"), QStringLiteral("Sales"), QStringLiteral("Purchases"),
                                QStringLiteral("QTY adj"), QStringLiteral("COST adj")});
    mv->addWidget(m_movementFilter, 0, 1);
    m_movementsModel = new MovementsModel(this);
    m_movements = new QTableView(this);
    m_movements->setModel(m_movementsModel);
    m_movements->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_movements->setSelectionMode(QAbstractItemView::SingleSelection);
    mv->addWidget(m_movements, 1, 0, 1, 4);
    m_reasonLabel = new QLabel(QStringLiteral("Reason for adjustment"), this);
    m_reason = new QLineEdit(this);
    m_reason->setReadOnly(true);
    mv->addWidget(m_reasonLabel, 2, 0);
    mv->addWidget(m_reason, 2, 1);
    auto *hide = new QPushButton(QStringLiteral("Hide"), this);
    auto *search = new QPushButton(QStringLiteral("Search"), this);
    hide->setAutoDefault(false);
    search->setAutoDefault(false);
    mv->addWidget(search, 2, 2);
    mv->addWidget(hide, 2, 3);
    outer->addWidget(m_movementsPanel);
    m_movementsPanel->hide();

    connect(m_close, &QPushButton::clicked, this, &StockRecordWindow::closeAndSave);
    auto *pageDown = new QShortcut(QKeySequence(Qt::Key_PageDown), this);
    // PageDown anywhere in the window saves and closes, the same way the Close button does.
    connect(pageDown, &QShortcut::activated, this, &StockRecordWindow::closeAndSave);
    connect(m_delete, &QPushButton::clicked, this, &StockRecordWindow::deleteClicked);
    connect(m_restore, &QPushButton::clicked, this, &StockRecordWindow::restoreClicked);
    connect(notes, &QPushButton::clicked, this, [this] {
        if (m_services.partNotes && !m_editor.partId().isEmpty())
            m_services.partNotes(m_editor.partId());
        else
            notInThisVersion();
    });
    // editingFinished fires on Enter or when focus leaves the field; the In Hand and Cost handlers
    // can open the reason dialog.
    connect(m_inHand, &QLineEdit::editingFinished, this, &StockRecordWindow::inHandLeft);
    connect(m_cost, &QLineEdit::editingFinished, this, &StockRecordWindow::costLeft);
    connect(m_percent, &QLineEdit::editingFinished, this, &StockRecordWindow::percentLeft);
    connect(m_rrpRef, &QLineEdit::editingFinished, this, &StockRecordWindow::rrpRefLeft);
    connect(m_locked, &QCheckBox::clicked, this, &StockRecordWindow::lockClicked);
    connect(m_stockType, &QComboBox::activated, this, &StockRecordWindow::stockTypeChosen);
    connect(m_nextSupplier, &QComboBox::activated, this, &StockRecordWindow::nextSupplierChosen);
    connect(m_sources, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { sourceDoubleClicked(row); });
    connect(m_movementFilter, &QComboBox::activated, this, &StockRecordWindow::movementFilterChosen);
    connect(m_movements->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &StockRecordWindow::movementRowChanged);
    connect(hide, &QPushButton::clicked, m_movementsPanel, &QWidget::hide);
    connect(search, &QPushButton::clicked, this, &StockRecordWindow::searchOpenInvoices);
    // finished is emitted for accept, reject and close alike, so the editor is closed however the
    // window ends.
    connect(this, &QDialog::finished, this, [this] { m_editor.close(); });
}

// If the editor does not open the part, no widget is touched. focusCode indexes byCode: 0 is
// Description and 10 is Close; 5 and 8 both give Next Supplier, and any other value falls back to
// Description. A locked record gets no focus change.
bool StockRecordWindow::openForEdit(const QString &partId, int focusCode)
{
    if (m_editor.openForEdit(partId) != stock::StockRecordEditor::Open::Opened)
        return false;
    m_baseCaption = stock::stocktext::Caption;
    load();
    static const StockField byCode[] = {StockField::Description, StockField::InHand,  StockField::Retail,
                                        StockField::Cost,        StockField::Bin,     StockField::NextSupplier,
                                        StockField::Minimum,     StockField::Trade,   StockField::NextSupplier,
                                        StockField::BuyIn,       StockField::Close};
    if (!m_editor.isLocked())
        focusField(focusCode >= 0 && focusCode <= 10 ? byCode[focusCode] : StockField::Description);
    return true;
}

// A number that already belongs to a stocked part opens that part's record as a normal edit, not
// as a new part.
bool StockRecordWindow::openNew(const QString &partNo, const QString &supplier)
{
    if (m_editor.openNew(partNo, supplier) != stock::StockRecordEditor::Open::Opened)
        return false;
    if (!m_editor.isNewPart()) {
        // The number belongs to a stocked part: its own record is shown.
        m_baseCaption = stock::stocktext::Caption;
        load();
        focusField(StockField::Description);
        return true;
    }
    // In new-part mode the title gains the adding suffix, and sales history, the part number and
    // Delete are disabled.
    m_baseCaption = stock::stocktext::Caption + stock::stocktext::AddingNew;
    load();
    m_salesHistory->setEnabled(false);
    m_partNumber->setEnabled(false);
    m_delete->setEnabled(false);
    focusField(StockField::Description);
    return true;
}

// Copies the editor's record into every widget and refills the combos and the sources table. Each
// action that changes the editor calls this afterwards, and it ends by reapplying the permission
// and lock state.
void StockRecordWindow::load()
{
    const store::Row &r = m_editor.record();
    m_partNumber->setText(r.text(QStringLiteral("Stock #")));
    m_description->setText(r.text(QStringLiteral("Description")));
    m_inHand->setText(numberText(r.value(QStringLiteral("Stock In Hand"))));
    m_minimum->setText(numberText(r.value(QStringLiteral("Minimum Stock"))));
    m_buyIn->setText(numberText(r.value(QStringLiteral("Buy in lots of"))));
    m_sellIn->setText(numberText(r.value(QStringLiteral("SellQty"))));
    m_retail->setText(moneyText(r.value(QStringLiteral("Retail Price"))));
    m_trade->setText(moneyText(r.value(QStringLiteral("Trade Price"))));
    m_cost->setText(moneyText(r.value(QStringLiteral("Cost Price"))));
    m_base->setText(moneyText(r.value(QStringLiteral("BasePrice"))));
    m_web->setText(moneyText(r.value(QStringLiteral("WebPrice"))));
    m_rrp->setText(moneyText(r.value(QStringLiteral("ListPrice"))));
    m_bin->setText(r.text(QStringLiteral("Bin")));
    m_weight->setText(numberText(r.value(QStringLiteral("Weight"))));
    m_brand->setText(m_editor.brand());
    m_rrpRef->setText(m_editor.rrpReference());
    m_locked->setChecked(m_editor.isLocked());

    m_vat->clear();
    for (const auto &[code, description] : m_editor.vatChoices())
        m_vat->addItem(description, code);
    // findData gives -1 when the stored code is not among the choices, which leaves the combo with
    // no selection; commitPlainFields then leaves the Vat Code alone.
    m_vat->setCurrentIndex(m_vat->findData(r.text(QStringLiteral("Vat Code"))));
    m_stockType->clear();
    for (const auto &[code, caption] : m_editor.stockTypeChoices())
        m_stockType->addItem(caption, code);
    m_stockType->setCurrentIndex(m_stockType->findData(r.text(QStringLiteral("Type #"))));

    const stock::MainAgentEntry main = m_editor.mainAgent();
    m_code->setText(main.discountCode);
    // No percent gives a blank field, and UOI is blank when there is no main agent entry.
    m_percent->setText(main.percent ? QString::number(*main.percent, 'g', 15) : QString());
    m_uoi->setText(main.exists ? QString::number(main.unitOfIssue) : QString());

    const auto sources = m_editor.sources();
    m_sources->setRowCount(int(sources.size()));
    m_nextSupplier->clear();
    for (int i = 0; i < int(sources.size()); ++i) {
        const stock::SourceLine &s = sources[size_t(i)];
        m_sources->setItem(i, 0, new QTableWidgetItem(s.partNo));
        // The supplier code is shown when the supplier has no name.
        m_sources->setItem(i, 1, new QTableWidgetItem(s.supplierName.isEmpty() ? s.supplier : s.supplierName));
        m_sources->setItem(i, 2, new QTableWidgetItem(s.cost ? s.cost->toString(2) : QString()));
        m_sources->setItem(i, 3, new QTableWidgetItem(QString::number(s.unitOfIssue)));
        // The supplier code is kept on the column 0 item, where sourceDoubleClicked and
        // deleteSourceClicked read it back.
        m_sources->item(i, 0)->setData(Qt::UserRole, s.supplier);
        // The item data is the [supplier, part number] pair that nextSupplierChosen expects.
        m_nextSupplier->addItem(s.supplier + QStringLiteral(" - ") + s.partNo, QStringList{s.supplier, s.partNo});
    }
    // The current source is found by its display text, for example supplier "ABC" with stock "123"
    // matches "ABC - 123"; with no match the index is -1 and nothing is selected.
    const int current = m_nextSupplier->findText(r.text(QStringLiteral("Supplier #")) + QStringLiteral(" - ")
                                                 + r.text(QStringLiteral("Stock #")));
    m_nextSupplier->setCurrentIndex(current);
    m_restore->setVisible(m_editor.restoreAvailable());
    applyEditingState();
}

// When manual stock editing is not allowed, the title gets the restricted suffix. In Hand follows
// only that permission. Retail, trade and base need the permission and an unlocked record; cost,
// minimum, buy in and sell in need only an unlocked record.
void StockRecordWindow::applyEditingState()
{
    QString caption = m_baseCaption;
    const bool manual = m_ctx.manualStockEditAllowed;
    if (!manual)
        caption += stock::stocktext::Restricted;
    setWindowTitle(caption);
    const bool locked = m_editor.isLocked();
    m_inHand->setEnabled(manual);
    for (QLineEdit *e : {m_retail, m_trade, m_base})
        e->setEnabled(manual && !locked);
    for (QLineEdit *e : {m_cost, m_minimum, m_buyIn, m_sellIn})
        e->setEnabled(!locked);
}

// Each time the window becomes active again with a record open, the permission state is rechecked
// and the variations grid is rebuilt from the store.
void StockRecordWindow::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_editor.isOpen()) {
        applyEditingState();
        loadVariations();
    }
}

// None leaves focus where it is. Vat Code also opens its drop-down list.
void StockRecordWindow::focusField(StockField field)
{
    QWidget *w = nullptr;
    switch (field) {
    case StockField::Description: w = m_description; break;
    case StockField::InHand: w = m_inHand; break;
    case StockField::Retail: w = m_retail; break;
    case StockField::Trade: w = m_trade; break;
    case StockField::Cost: w = m_cost; break;
    case StockField::Base: w = m_base; break;
    case StockField::Bin: w = m_bin; break;
    case StockField::NextSupplier: w = m_nextSupplier; break;
    case StockField::Minimum: w = m_minimum; break;
    case StockField::BuyIn: w = m_buyIn; break;
    case StockField::SellIn: w = m_sellIn; break;
    case StockField::VatCode: w = m_vat; break;
    case StockField::Close: w = m_close; break;
    case StockField::None: break;
    }
    if (!w)
        return;
    w->setFocus();
    if (field == StockField::VatCode)
        m_vat->showPopup();
}

// Every number is parsed before anything is written. If any field is refused, one warning is
// shown, focus goes to the refused field, false is returned and the editor is left unchanged.
bool StockRecordWindow::commitPlainFields()
{
    // Numbers typed are read strictly: a value that is not one is refused, naming the field.
    desktop::TypedNumbers typed;
    auto whole = [&typed](QLineEdit *box, const QString &field) {
        // Having no value and having one below zero are both stored as null.
        const auto v = typed.whole(box, field, 0, 9999999, -1);
        return !v || *v < 0 ? QVariant() : QVariant(int(*v));
    };
    const QVariant minimum = whole(m_minimum, QStringLiteral("Minimum Stock"));
    const QVariant buyIn = whole(m_buyIn, QStringLiteral("Buy in lots of"));
    const QVariant sellIn = whole(m_sellIn, QStringLiteral("SellQty"));
    const auto weight = typed.number(m_weight, QStringLiteral("Weight"), 0.0);
    auto price = [&typed](QLineEdit *box, const QString &field) {
        // A blank price is stored as null, not zero; only non-blank text is parsed as money.
        if (box->text().trimmed().isEmpty())
            return QVariant(); // a blank price stays blank
        const auto v = typed.money(box, field);
        return v ? QVariant::fromValue(*v) : QVariant();
    };
    const QVariant retail = price(m_retail, QStringLiteral("Retail Price"));
    const QVariant trade = price(m_trade, QStringLiteral("Trade Price"));
    const QVariant base = price(m_base, QStringLiteral("BasePrice"));
    const QVariant web = price(m_web, QStringLiteral("WebPrice"));
    // refused() covers every parse made above, not only the last one.
    if (typed.refused()) {
        m_ctx.prompter.warn(typed.refusal());
        typed.focusRefused();
        return false;
    }
    m_editor.setValue(QStringLiteral("Description"), m_description->text());
    m_editor.setValue(QStringLiteral("Minimum Stock"), minimum);
    m_editor.setValue(QStringLiteral("Buy in lots of"), buyIn);
    m_editor.setValue(QStringLiteral("SellQty"), sellIn);
    m_editor.setValue(QStringLiteral("Retail Price"), retail);
    m_editor.setValue(QStringLiteral("Trade Price"), trade);
    m_editor.setValue(QStringLiteral("BasePrice"), base);
    m_editor.setValue(QStringLiteral("WebPrice"), web);
    m_editor.setValue(QStringLiteral("Bin"), m_bin->text());
    // A blank weight is stored as null; otherwise the parsed value is written.
    m_editor.setValue(QStringLiteral("Weight"), m_weight->text().trimmed().isEmpty() ? QVariant() : QVariant(*weight));
    // The Vat Code is written only when one of the choices is selected.
    if (m_vat->currentIndex() >= 0)
        m_editor.setValue(QStringLiteral("Vat Code"), m_vat->currentData());
    return true;
}

// In Hand is compared as text through numberText, so typing "5.0" over a stored 5 counts as a
// change, since the stored value shows as "5". Cost is compared as Money. Either handler can ask
// for a reason before the save.
bool StockRecordWindow::commitTyped()
{
    // Fields left by a shortcut or a menu have not been left yet.
    if (m_inHand->text() != numberText(m_editor.value(QStringLiteral("Stock In Hand"))))
        inHandLeft();
    if (Money::fromString(m_cost->text()) != stock::ToMoney(m_editor.value(QStringLiteral("Cost Price"))))
        costLeft();
    return commitPlainFields();
}

// Returns true when the caller may go on: nothing was typed, the save succeeded, or the user chose
// No. It returns false when the record is not open, typing is refused, the save fails or the user
// cancels. The plain fields are written into the editor before the question is asked.
bool StockRecordWindow::settleUnsavedChanges()
{
    if (!m_editor.isOpen())
        return false;
    // Worked out before commitPlainFields, which writes neither In Hand nor Cost, so typing in
    // those two fields that has not been committed yet is still caught.
    const bool levelsTyped = m_inHand->text() != numberText(m_editor.value(QStringLiteral("Stock In Hand")))
        || Money::fromString(m_cost->text()) != stock::ToMoney(m_editor.value(QStringLiteral("Cost Price")));
    if (!commitPlainFields())
        return false;
    if (!levelsTyped && !m_editor.hasUnsavedChanges())
        return true;
    switch (m_ctx.prompter.ask(stock::stocktext::SaveBeforeNumbers)) {
    case platform::Answer::Yes: {
        if (!commitTyped())
            return false;
        const stock::SaveOutcome r = m_editor.save();
        if (r.kind == stock::SaveOutcome::Kind::Saved) {
            load(); // what the rules made of the typing, should the operation itself be cancelled
            return true;
        }
        // A failed save puts focus on the field the editor names.
        focusField(r.focus);
        return false;
    }
    case platform::Answer::No:
        return true;
    case platform::Answer::Cancel:
        break;
    }
    return false;
}

// Used by Close and PageDown. A failed save keeps the window open with focus on the problem field.
void StockRecordWindow::closeAndSave()
{
    if (!m_editor.isOpen())
        return;
    if (!commitTyped())
        return;
    const stock::SaveOutcome r = m_editor.save();
    if (r.kind == stock::SaveOutcome::Kind::Saved) {
        accept();
        return;
    }
    focusField(r.focus);
}

// m_askingReason stops the handler from running twice. Opening ReasonDialog moves focus away,
// which can emit editingFinished again, and QScopedValueRollback clears the flag on every return.
void StockRecordWindow::inHandLeft()
{
    if (m_askingReason)
        return;
    const QScopedValueRollback asking(m_askingReason, true);
    desktop::TypedNumbers numbers;
    const auto typed = numbers.number(m_inHand, QStringLiteral("Stock In Hand"));
    // Text that is not a number brings a warning and puts the stored value back.
    if (!typed) {
        m_ctx.prompter.warn(numbers.refusal());
        m_inHand->setText(numberText(m_editor.value(QStringLiteral("Stock In Hand"))));
        return;
    }
    const StockResult r = m_editor.changeStockInHand(*typed, ReasonDialog::asker(this));
    // Any result but Done, such as an aborted reason, puts the field back to the editor's value.
    if (r != StockResult::Done)
        m_inHand->setText(numberText(m_editor.value(QStringLiteral("Stock In Hand"))));
}

void StockRecordWindow::costLeft()
{
    if (m_askingReason)
        return;
    const QScopedValueRollback asking(m_askingReason, true);
    desktop::TypedNumbers typed;
    if (const auto cost = typed.money(m_cost, QStringLiteral("Cost Price"), Money()))
        m_editor.changeCost(*cost, ReasonDialog::asker(this));
    else
        m_ctx.prompter.warn(typed.refusal());
    // The field is always rewritten from the editor, so it shows either the accepted cost or the
    // old one.
    m_cost->setText(moneyText(m_editor.value(QStringLiteral("Cost Price"))));
}

void StockRecordWindow::percentLeft()
{
    // An empty field is ignored, so clearing the percent never changes it.
    if (m_percent->text().isEmpty())
        return;
    desktop::TypedNumbers numbers;
    const auto percent = numbers.number(m_percent, QStringLiteral("Percent"));
    if (!percent)
        m_ctx.prompter.warn(numbers.refusal());
    // If parsing or the editor refuses the value, the field shows the main agent's current percent
    // again.
    if (!percent || m_editor.setMainAgentPercent(*percent) != StockResult::Done) {
        const auto main = m_editor.mainAgent();
        m_percent->setText(main.percent ? QString::number(*main.percent, 'g', 15) : QString());
    }
}

void StockRecordWindow::rrpRefLeft()
{
    // The comparison is made after trimming and upper-casing, so "abc " over a stored "ABC" counts
    // as no change.
    if (m_rrpRef->text().trimmed().toUpper() == m_editor.rrpReference())
        return;
    m_editor.setRrpReference(m_rrpRef->text());
    // The RRP is refreshed from ListPrice after the reference changes.
    m_rrp->setText(moneyText(m_editor.value(QStringLiteral("ListPrice"))));
}

void StockRecordWindow::lockClicked(bool checked)
{
    // Edits typed so far reach the editor before the lock changes; the result is ignored.
    commitPlainFields();
    m_editor.setRecordLock(checked);
    // The checkbox is set back from the editor, which may not have taken the new lock state.
    m_locked->setChecked(m_editor.isLocked());
    applyEditingState();
    // Locking disables most fields, so focus moves to Close.
    if (m_editor.isLocked())
        m_close->setFocus();
}

void StockRecordWindow::stockTypeChosen(int index)
{
    // Passes the stock type code kept as item data, not the caption.
    m_editor.chooseStockType(m_stockType->itemData(index).toString());
}

void StockRecordWindow::nextSupplierChosen(int index)
{
    const QStringList source = m_nextSupplier->itemData(index).toStringList();
    // An item without the two-part data switches nothing, but the record is still reloaded, which
    // resets the combo.
    if (source.size() == 2) {
        commitPlainFields();
        m_editor.switchSource(source.at(0), source.at(1));
    }
    load();
}

void StockRecordWindow::sourceDoubleClicked(int row)
{
    // A row without an item in column 0 is ignored.
    if (!m_sources->item(row, 0))
        return;
    commitPlainFields();
    m_editor.switchSource(m_sources->item(row, 0)->data(Qt::UserRole).toString(), m_sources->item(row, 0)->text());
    load();
}

void StockRecordWindow::restoreClicked()
{
    commitPlainFields();
    m_editor.restore();
    load();
}

void StockRecordWindow::deleteClicked()
{
    StockField focus = StockField::None;
    // deleteRecord names the field to focus when it refuses; a successful delete closes the window
    // through accept.
    if (m_editor.deleteRecord(&focus) == StockResult::Done) {
        accept();
        return;
    }
    focusField(focus);
}

void StockRecordWindow::notInThisVersion()
{
    m_ctx.prompter.inform(kInDevelopment);
}

void StockRecordWindow::showMovements()
{
    // The suffix is shown while the search runs. processEvents repaints the title but leaves user
    // input queued.
    setWindowTitle(windowTitle() + QStringLiteral(" - searching through 2 years of sales data"));
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    auto lines = stock::MovementsOfPart(m_ctx.store, m_editor.partId());
    // Rebuilding the editing state also puts the title back without the search suffix.
    applyEditingState(); // the caption as it was
    if (lines.empty()) {
        m_ctx.prompter.inform(QStringLiteral("Sorry, there's no movements recorded for this part !"));
        return;
    }
    m_movementFilter->setCurrentIndex(0);
    m_movementsModel->setMovements(std::move(lines));
    m_movementsPanel->show();
    // The last row is selected first; movementFilterChosen(0) then reloads the list with the All
    // filter and selects the last row again.
    m_movements->selectRow(m_movementsModel->rowCount() - 1); // positioned on the last
    movementFilterChosen(0);
}

void StockRecordWindow::movementFilterChosen(int index)
{
    // In the same order as the filter combo: All, Sales, Purchases, QTY adj and COST adj.
    static const stock::MovementFilter filters[] = {stock::MovementFilter::All, stock::MovementFilter::Sales,
                                                    stock::MovementFilter::Purchases,
                                                    stock::MovementFilter::QuantityAdjustments,
                                                    stock::MovementFilter::CostAdjustments};
    if (index < 0 || index > 4)
        return;
    m_movementsModel->setMovements(stock::MovementsOfPart(m_ctx.store, m_editor.partId(), filters[index]));
    // The reason field is shown only for All and for QTY adj.
    const bool reasons = index == 0 || index == 3;
    m_reasonLabel->setVisible(reasons);
    m_reason->setVisible(reasons);
    if (m_movementsModel->rowCount() > 0)
        m_movements->selectRow(m_movementsModel->rowCount() - 1);
    // Called even for an empty list, so a stale reason is cleared.
    movementRowChanged();
}

void StockRecordWindow::movementRowChanged()
{
    const stock::MovementLine *l = m_movementsModel->lineAt(m_movements->currentIndex().row());
    // With no line at the current row the reason is cleared.
    m_reason->setText(l ? l->reason : QString());
}

void StockRecordWindow::searchOpenInvoices()
{
    const QString number = m_editor.stockNo();
    const auto found = stock::OpenInvoiceInstances(m_ctx.store, number);
    if (found.empty()) {
        m_ctx.prompter.inform(QStringLiteral("Sorry no instances of ") + number + QStringLiteral(" found in Open Invoices"));
        return;
    }
    // The file goes in the reports directory under a name built from the part id; an empty path
    // means it could not be written.
    const QString path =
        stock::WriteInstancesFile(m_services.reportsDirectory, m_editor.partId(), number, m_ctx.clock.today(), found);
    if (path.isEmpty()) {
        m_ctx.prompter.error(QStringLiteral("Cannot write ") + stock::InstancesFileName(m_editor.partId()));
        return;
    }
    // The file is opened only when a shell service was supplied.
    if (m_services.shell)
        m_services.shell->openWithShell(path);
}

// ---- part numbers ----------------------------------------------------------------------------

void StockRecordWindow::showPart(const QString &partId)
{
    // The current record is closed first. The part is reopened with focus code 0 (Description),
    // and if it cannot be opened the window is rejected.
    m_editor.close();
    if (!openForEdit(partId, 0))
        reject();
}

void StockRecordWindow::supersedeClicked()
{
    // Not offered for a record that is not open or a part not yet saved. Unsaved changes are
    // settled first, so the part number work starts from a saved record.
    if (!m_editor.isOpen() || m_editor.isNewPart())
        return;
    if (!settleUnsavedChanges())
        return;
    const QString partId = m_editor.partId();
    // Any existing note for the part, found by part id, fills in the supersession dialog.
    const auto note = m_ctx.store.findKey(QStringLiteral("Notes"), {partId});
    const auto entry = AskSupersession(this, m_editor.stockNo(), note ? note->text(QStringLiteral("Notes")) : QString());
    if (!entry)
        return;
    const stock::NumberOutcome out = stock::PartNumbers(m_ctx).supersede(partId, entry->number, entry->note);
    // Every outcome except a refusal opens the part id that was returned.
    if (!out.outcome.isRefused())
        showPart(out.partId);
}

void StockRecordWindow::linkOldClicked()
{
    // The checks run in order, so settleUnsavedChanges runs only for an open part that has been
    // saved.
    if (!m_editor.isOpen() || m_editor.isNewPart() || !settleUnsavedChanges())
        return;
    const auto number = AskEarlierReference(this);
    if (!number)
        return;
    const stock::NumberOutcome out = stock::PartNumbers(m_ctx).linkEarlier(m_editor.partId(), *number);
    if (out.outcome.isDone())
        showPart(out.partId);
}

void StockRecordWindow::removeLinkClicked()
{
    const int row = m_sources->currentRow();
    // A selected source row with a part number is needed before anything is settled.
    if (!m_editor.isOpen() || row < 0 || !m_sources->item(row, 0) || !settleUnsavedChanges())
        return;
    const stock::NumberOutcome out =
        stock::PartNumbers(m_ctx).removeLink(m_editor.partId(), m_sources->item(row, 0)->text());
    if (out.outcome.isDone())
        showPart(out.partId);
}

void StockRecordWindow::addSourceClicked()
{
    if (!m_editor.isOpen() || m_editor.isNewPart() || !settleUnsavedChanges())
        return;
    NewSourceDialog dialog(m_ctx, m_editor.partId(), m_editor.stockNo(), this);
    // The same part is reloaded so the new source shows in the tables.
    if (dialog.exec() == QDialog::Accepted)
        showPart(m_editor.partId());
}

void StockRecordWindow::deleteSourceClicked()
{
    const int row = m_sources->currentRow();
    if (!m_editor.isOpen() || row < 0 || !m_sources->item(row, 0) || !settleUnsavedChanges())
        return;
    const QString supplier = m_sources->item(row, 0)->data(Qt::UserRole).toString();
    // The supplier code is used as the name when the From cell is missing.
    const QString name = m_sources->item(row, 1) ? m_sources->item(row, 1)->text() : supplier;
    const stock::NumberOutcome out =
        stock::PartNumbers(m_ctx).deleteSource(m_editor.partId(), m_sources->item(row, 0)->text(), supplier, name);
    if (out.outcome.isDone())
        showPart(out.partId);
}

void StockRecordWindow::linkedPartsClicked()
{
    if (m_editor.isOpen())
        ShowLinkedNumbers(this, m_ctx, m_editor.partId());
}

void StockRecordWindow::loadVariations()
{
    // A new or closed part shows an empty grid, and m_variationRows is cleared with it, so row
    // indexes stay in step.
    if (!m_editor.isOpen() || m_editor.isNewPart()) {
        m_variationRows.clear();
        m_variations->setRowCount(0);
        return;
    }
    // m_variationRows stays parallel to the table rows; variationDoubleClicked picks a variation
    // by its row index.
    m_variationRows = stock::PartNumbers(m_ctx).variations(m_editor.partId());
    m_variations->setRowCount(int(m_variationRows.size()));
    for (int i = 0; i < int(m_variationRows.size()); ++i) {
        const stock::Variation &v = m_variationRows[size_t(i)];
        const QStringList cells{v.partNo, v.supplierName, v.cost.toString(2), stock::QuantityText(v.stock)};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            // Stocked variations are shown in dark red; the others are grey and italic.
            if (v.stocked()) {
                item->setForeground(QColor(128, 0, 0));
            } else {
                item->setForeground(Qt::gray);
                QFont italic = item->font();
                italic.setItalic(true);
                item->setFont(italic);
            }
            m_variations->setItem(i, c, item);
        }
    }
}

void StockRecordWindow::variationDoubleClicked(int row)
{
    // This also rejects -1, which comes from Return when no row is current.
    if (row < 0 || row >= int(m_variationRows.size()) || !m_editor.isOpen())
        return;
    // Keep the row: saving reloads nothing, but the grid is refreshed on activation.
    const stock::Variation chosen = m_variationRows[size_t(row)];
    if (!settleUnsavedChanges())
        return;
    const stock::NumberOutcome out = stock::PartNumbers(m_ctx).chooseVariation(m_editor.partId(), chosen);
    // On success the chosen part is shown; otherwise the grid is rebuilt.
    if (out.outcome.isDone())
        showPart(out.partId);
    else
        loadVariations();
}

} // namespace lumora::desktop
