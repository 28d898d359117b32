// SPDX-License-Identifier: GPL-3.0-or-later
#include "prices/PriceWindows.h"

#include "app/TypedNumbers.h"
#include "platform/Prompter.h"
#include "prices/PriceRules.h"
#include "stock/PartRules.h"
#include "store/Store.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lumora::desktop {

namespace {

// Short alias used for every literal in this file; it builds each QString at compile time.
#define S QStringLiteral

// Turns a field value from a price plan into the text of a preview cell. The order of checks
// matters: Money first (two decimals), then flags as Yes/No, then any other value that converts to
// Money. Strings are left out of the Money conversion so that text fields show as stored. Invalid
// or null values give an empty cell.
QString valueText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return {};
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>().toString(2);
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? S("Yes") : S("No");
    if (v.canConvert<Money>() && v.metaType().id() != QMetaType::QString)
        return stock::ToMoney(v).toString(2);
    return v.toString();
}

/// Runs a write and shows the store's message when it fails (nothing was changed then).
template <typename F>
void guarded(platform::Prompter &prompter, F &&work)
{
    // The wait cursor is restored on both the success path and the StoreError path, so a failed
    // write does not leave the busy cursor showing.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        work();
    } catch (const store::StoreError &e) {
        QGuiApplication::restoreOverrideCursor();
        prompter.error(e.message());
        return;
    }
    QGuiApplication::restoreOverrideCursor();
}

} // namespace

bool ShowPricePreview(QWidget *parent, const prices::PricePlan &plan)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(S("Preview of the price change"));
    auto *layout = new QVBoxLayout(&dialog);
    // The counts are the whole plan's: the number of edits and every record examined, not only the
    // sampled rows below.
    layout->addWidget(new QLabel(S("%1 of %2 stock records will change.").arg(plan.edits.size()).arg(plan.examined), &dialog));
    // Only the first 25 edits are listed. Each edit adds one row per field it changes. For
    // example, 40 edits changing 2 fields each give 25 edits, 50 rows, and the "first 25" note
    // below.
    constexpr int kSample = 25;
    const int shown = std::min<int>(kSample, int(plan.edits.size()));
    auto *table = new QTableWidget(0, 4, &dialog);
    table->setHorizontalHeaderLabels({S("Part Number"), S("Field"), S("Now"), S("Becomes")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    for (int i = 0; i < shown; ++i) {
        const prices::PriceEdit &e = plan.edits[size_t(i)];
        for (int f = 0; f < e.after.size(); ++f) {
            const int row = table->rowCount();
            table->insertRow(row);
            // The new value is read by position, but the old value is looked up by field name, so
            // the two records need not share a field order.
            const QString name = e.after.nameAt(f);
            const QStringList cells{e.stockNo, name, valueText(e.before.value(name)), valueText(e.after.valueAt(f))};
            for (int c = 0; c < cells.size(); ++c)
                table->setItem(row, c, new QTableWidgetItem(cells.at(c)));
        }
    }
    table->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(table);
    // The note appears only when edits were cut off; a plan of 25 or fewer shows all of them.
    if (int(plan.edits.size()) > shown)
        layout->addWidget(new QLabel(S("The first %1 are shown.").arg(shown), &dialog));
    auto *buttons = new QDialogButtonBox(&dialog);
    QPushButton *apply = buttons->addButton(S("Apply"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    // With no edits, Apply is disabled and not the default, so Cancel is the only way out and the
    // function returns false.
    apply->setEnabled(!plan.edits.empty());
    apply->setDefault(!plan.edits.empty());
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(560, 420);
    // Only an accepted dialog counts as agreement; Escape, Cancel and closing the window all
    // return false.
    return dialog.exec() == QDialog::Accepted;
}

// ---- Price Increase Utility ----------------------------------------------------------------------

PriceIncreaseWindow::PriceIncreaseWindow(prices::PriceContext &ctx, bool viewingStation, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_preview([this](const prices::PricePlan &plan) { return ShowPricePreview(this, plan); })
{
    // The constructor sets m_preview to ShowPricePreview with this window as parent; setPreview
    // can replace it.
    setWindowTitle(S("Price Increase Utility"));
    auto *outer = new QVBoxLayout(this);

    auto *upper = new QGroupBox(S("Increase selling prices - all records"), this);
    auto *up = new QFormLayout(upper);
    up->addRow(new QLabel(S("Safguards do exist to prevent certain prices exceeding those that are supposed to be higher"), upper));
    m_field = new QComboBox(upper);
    m_field->addItem(S("RETAIL"));
    // TRADE is offered only when the window is not on a viewing station, so applyIncrease then
    // always gets Retail.
    if (!viewingStation)
        m_field->addItem(S("TRADE"));
    m_adjust = new QComboBox(upper);
    m_adjust->addItems({S("UP"), S("DOWN")});
    // The percentage starts at 5. It is capped at 3 characters, and the validator allows only
    // digits and dots, so something like "2.5" can be typed. Range checks happen in applyIncrease.
    m_percent = new QLineEdit(S("5"), upper);
    m_percent->setMaxLength(3);
    m_percent->setValidator(new QRegularExpressionValidator(QRegularExpression(S("[0-9.]*")), m_percent));
    auto *applyUp = new QPushButton(S("Apply"), upper);
    // With auto-default off, this button never becomes the dialog's default, so pressing Enter in
    // a field does not start a price change.
    applyUp->setAutoDefault(false);
    up->addRow(S("Select field"), m_field);
    up->addRow(S("Adjust"), m_adjust);
    up->addRow(S("By"), m_percent);
    up->addRow(applyUp);
    outer->addWidget(upper);

    auto *lower = new QGroupBox(S("Set selling prices at next COST+ on items from one supplier"), this);
    auto *low = new QFormLayout(lower);
    m_supplier = new QComboBox(lower);
    // Fills the supplier list with suppliers whose SupplierID is above 99, ordered by name. The
    // visible text is the name and the item data is the supplier number, which applyCostPlus
    // passes on.
    QSqlQuery q = ctx.store.exec(S("SELECT %1, %2 FROM %3 WHERE %4 > 99 ORDER BY %2")
                                     .arg(ctx.store.f(S("Supplier"), S("Supplier #")), ctx.store.f(S("Supplier"), S("Name")),
                                          ctx.store.t(S("Supplier")), ctx.store.f(S("Supplier"), S("SupplierID"))));
    // The main supplier is skipped, which is why the "Main Agent is not available" label is shown
    // below.
    while (q.next())
        if (q.value(0).toString() != stock::kSupplierMain)
            m_supplier->addItem(q.value(1).toString(), q.value(0).toString());
    m_retail = new QLineEdit(lower);
    m_trade = new QLineEdit(lower);
    // Both cost-plus fields take only whole digits, at most 3 of them, so values fall between 0
    // and 999 before typed.whole checks them.
    for (QLineEdit *e : {m_retail, m_trade}) {
        e->setMaxLength(3);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(S("[0-9]*")), e));
    }
    auto *applyCost = new QPushButton(S("Apply"), lower);
    applyCost->setAutoDefault(false);
    low->addRow(S("Select supplier"), m_supplier);
    low->addRow(new QLabel(S("Main Agent is not available"), lower));
    auto *retailRow = new QHBoxLayout;
    retailRow->addWidget(new QLabel(S("COST +"), lower));
    retailRow->addWidget(m_retail);
    retailRow->addWidget(new QLabel(S("%"), lower));
    auto *tradeRow = new QHBoxLayout;
    tradeRow->addWidget(m_trade);
    tradeRow->addWidget(new QLabel(S("%"), lower));
    low->addRow(S("Set RETAILS"), retailRow);
    low->addRow(S("Set TRADES"), tradeRow);
    low->addRow(new QLabel(S("ZERO will prevent any changes to existing prices"), lower));
    low->addRow(applyCost);
    outer->addWidget(lower);

    auto *close = new QPushButton(S("Close"), this);
    close->setAutoDefault(false);
    outer->addWidget(close);

    connect(applyUp, &QPushButton::clicked, this, &PriceIncreaseWindow::applyIncrease);
    connect(applyCost, &QPushButton::clicked, this, &PriceIncreaseWindow::applyCostPlus);
    // Leaving the retail field overwrites the trade percentage with the value
    // prices::TradePercentFor derives, so trade must be adjusted after retail.
    connect(m_retail, &QLineEdit::editingFinished, this, &PriceIncreaseWindow::retailLeft);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void PriceIncreaseWindow::retailLeft()
{
    // Empty or unreadable text converts to 0 before the lookup.
    m_trade->setText(QString::number(prices::TradePercentFor(m_retail->text().toInt())));
}

void PriceIncreaseWindow::applyIncrease()
{
    prices::IncreaseRequest request;
    // The field is chosen by the combo's text, so it must match the "TRADE" item added in the
    // constructor.
    request.field = m_field->currentText() == S("TRADE") ? prices::PriceField::Trade : prices::PriceField::Retail;
    request.down = m_adjust->currentText() == S("DOWN");
    // The raw trimmed text is kept alongside the parsed number.
    request.percentText = m_percent->text().trimmed();
    // Down by more than all of it would make prices negative.
    TypedNumbers typed;
    const auto percent = typed.numberIn(m_percent, S("By"), 0, request.down ? 100 : 999);
    // tell reports any bad entry through the prompter, and the method then returns, so *percent
    // below is only read after a successful check.
    if (typed.tell(m_ctx.prompter))
        return;
    request.percent = *percent;
    // IncreasePrices receives the preview hook and gets the user's answer through it; a StoreError
    // becomes a message instead of escaping the slot.
    guarded(m_ctx.prompter, [&] { prices::IncreasePrices(m_ctx, request, m_preview); });
}

void PriceIncreaseWindow::applyCostPlus()
{
    // An empty supplier list gives index -1, and then nothing happens.
    if (m_supplier->currentIndex() < 0)
        return;
    TypedNumbers typed;
    // Each value must be a whole number from 0 to 999. A missing value counts as 0.
    const int r = int(typed.whole(m_retail, S("Set RETAILS"), 0, 999, 0).value_or(0));
    const int t = int(typed.whole(m_trade, S("Set TRADES"), 0, 999, 0).value_or(0));
    // Any out-of-range entry is reported and nothing is run.
    if (typed.tell(m_ctx.prompter))
        return;
    prices::PriceRun run;
    // The supplier number is taken from the item data, not from the visible name.
    guarded(m_ctx.prompter,
            [&] { run = prices::CostPlusPricing(m_ctx, m_supplier->currentData().toString(), r, t, m_preview); });
    // When the run reports it was refused, focus goes back to the retail field so the percentage
    // can be retyped.
    if (run.outcome.isRefused())
        m_retail->setFocus();
}

// ---- Margin Improvement Report ---------------------------------------------------------------------

MarginReportWindow::MarginReportWindow(Start start, QWidget *parent) : QDialog(parent), m_start(std::move(start))
{
    setWindowTitle(S("Margin Improvement Report"));
    m_kind = new QComboBox(this);
    // Each item shows the choice's caption and carries its kind number as item data; start reads
    // the data, not the text.
    for (const prices::MarginChoice &c : prices::MarginChoices())
        m_kind->addItem(c.caption, c.kind);
    m_percent = new QComboBox(this);
    // The percentages are strings ending in "%", which start relies on when it drops the last
    // character.
    m_percent->addItems(prices::MarginPercentages());
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *startButton = buttons->addButton(S("Start"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    startButton->setDefault(true);
    // Start is wired to start(), which accepts the dialog itself; the box's accept signal is not
    // tied to QDialog::accept.
    connect(buttons, &QDialogButtonBox::accepted, this, &MarginReportWindow::start);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_kind, &QComboBox::currentIndexChanged, this, &MarginReportWindow::kindChosen);
    auto *form = new QFormLayout(this);
    form->addRow(S("Report"), m_kind);
    form->addRow(S("Percentage"), m_percent);
    form->addRow(buttons);
    // The currentIndexChanged signal does not fire for the first item, so the preset for choice 0
    // is applied here by hand.
    kindChosen(0);
}

void MarginReportWindow::kindChosen(int index)
{
    const auto &choices = prices::MarginChoices();
    // An index of -1 (an empty combo) or one past the choices list is ignored.
    if (index < 0 || index >= int(choices.size()))
        return;
    const int preset = choices[size_t(index)].presetPercent;
    // A report with a preset above zero enables the box and selects that value, e.g. 15 becomes
    // "15%". A preset of 0 disables the box and leaves the old text in place.
    m_percent->setEnabled(preset > 0);
    if (preset > 0)
        m_percent->setCurrentText(QString::number(preset) + S("%"));
}

void MarginReportWindow::start()
{
    const int kind = m_kind->currentData().toInt();
    // "15%" loses its last character and becomes 15. A disabled box always passes 0, whatever it
    // shows.
    const int percent = m_percent->isEnabled() ? m_percent->currentText().chopped(1).toInt() : 0;
    // The dialog is accepted before the callback, so it is closed while the report runs; a missing
    // callback just closes it.
    accept();
    if (m_start)
        m_start(kind, percent, prices::MarginReportCaption(kind, percent));
}

} // namespace lumora::desktop
