// SPDX-License-Identifier: GPL-3.0-or-later
#include "stocklevels/StockLevelWindows.h"

#include "app/TypedNumbers.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

namespace lumora::desktop {

namespace {

// Every literal caption in this file goes through here, so the UTF-8 bytes of the source text
// become the QString shown.
QString S(const char *text) { return QString::fromUtf8(text); }

// Money is shown with exactly two places, e.g. 12.5 becomes "12.50"; the value goes through double
// on the way.
QString moneyText(Money m) { return QString::number(m.toDouble(), 'f', 2); }

/// The values box's money: two places, eight wide.
QString boxMoney(Money m) { return QString::number(m.toDouble(), 'f', 2).rightJustified(8); }

} // namespace

// ---- the snapshot model ------------------------------------------------------------------------

SnapshotTableModel::SnapshotTableModel(QStringList titles, QObject *parent)
    : QAbstractTableModel(parent), m_titles(std::move(titles))
{
}

// Replaces every row at once inside a model reset, so attached views drop their selection and
// current index and read everything afresh. The column list marks which columns are drawn
// right-aligned.
void SnapshotTableModel::setRows(std::vector<QStringList> rows, std::vector<int> rightAligned)
{
    // The reset must bracket the swap: views may not see the new rows before begin or miss the end
    // that tells them to re-query.
    beginResetModel();
    m_rows = std::move(rows);
    m_right = std::move(rightAligned);
    endResetModel();
}

// A flat table: only the invisible root has rows, so any valid parent reports none.
int SnapshotTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

// The column count comes from the titles, not from the rows, so rows with fewer or extra cells
// still fit the same grid.
int SnapshotTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_titles.size());
}

QVariant SnapshotTableModel::data(const QModelIndex &index, int role) const
{
    // Guards against indexes that outlive a reset or point past the titles.
    if (!index.isValid() || index.row() >= int(m_rows.size()) || index.column() >= int(m_titles.size()))
        return {};
    switch (role) {
    case Qt::DisplayRole:
        // QStringList::value gives an empty string when a row has fewer cells than there are
        // titles.
        return m_rows[size_t(index.row())].value(index.column());
    case Qt::TextAlignmentRole:
        // A linear search of the right-aligned column numbers; the lists are a handful of entries.
        if (std::find(m_right.begin(), m_right.end(), index.column()) != m_right.end())
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::BackgroundRole:
        // The highlight column, if set, gets a yellow background; -1 matches no column.
        if (index.column() == m_highlight)
            return QColor(Qt::yellow);
        return {};
    case Qt::FontRole:
        // The same column is also drawn bold, so the highlighted value stands out in both colour
        // and weight.
        if (index.column() == m_highlight) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    default:
        return {};
    }
}

QVariant SnapshotTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Vertical headers and out-of-range sections fall back to the base class defaults.
    if (orientation != Qt::Horizontal || section < 0 || section >= int(m_titles.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_titles.at(section);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}

// ---- the batch run ------------------------------------------------------------------------------

void RunStockLevelBatch(stocklevels::StockLevelContext &ctx, QWidget *parent)
{
    // The progress dialog is created lazily on the first step, when the record count is first
    // known.
    std::unique_ptr<QProgressDialog> progress;
    // Called by the run with the number of records still to do; its result is false once Cancel
    // has been pressed.
    auto step = [&](int remaining) {
        if (!progress) {
            // The first count becomes the maximum, kept at least 1 so a zero count still gives a
            // valid range.
            progress = std::make_unique<QProgressDialog>(stocklevels::batch_text::reviewing(), S("Cancel"), 0,
                                                         std::max(1, remaining), parent);
            progress->setWindowTitle(S("ASLM Reports - BATCH report"));
            progress->setWindowModality(Qt::WindowModal);
            progress->setMinimumDuration(0);
            // Auto reset and close are off so reaching the maximum neither hides the dialog nor
            // clears the cancel flag before the run ends.
            progress->setAutoReset(false);
            progress->setAutoClose(false);
        }
        // The screen is brought up to date every 100 records only.
        if (remaining % 100 == 0 || remaining == progress->maximum()) {
            progress->setLabelText(stocklevels::batch_text::reviewing() + S("  ") + QString::number(remaining));
            // Progress counts up as the remaining number falls: with a maximum of 250, 200
            // remaining shows 50.
            progress->setValue(progress->maximum() - remaining);
            // Lets the dialog repaint and the Cancel click be delivered while the run holds the
            // event loop.
            QApplication::processEvents();
        }
        return !progress->wasCanceled();
    };
    // The wait cursor is pushed here and popped either by closeProgress or by the catch block, so
    // it never stays behind after an exception.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // Pops the wait cursor and destroys the progress dialog before the summary is shown.
        auto closeProgress = [&] {
            QApplication::restoreOverrideCursor();
            progress.reset();
        };
        // The summary comes from the run itself once the progress has gone.
        struct Quiet final : platform::Prompter {
            platform::Prompter &inner;
            QString summary;
            explicit Quiet(platform::Prompter &p) : inner(p) {}
            // Informational messages are held back so the summary can be shown after the progress
            // dialog is gone.
            void inform(const QString &text) override { summary = text; }
            void warn(const QString &text) override { inner.warn(text); }
            void error(const QString &text) override { inner.error(text); }
            // A question needs the normal cursor, so the wait cursor is popped for the answer and
            // pushed again afterwards.
            bool confirm(const QString &text) override
            {
                QApplication::restoreOverrideCursor();
                const bool yes = inner.confirm(text);
                QApplication::setOverrideCursor(Qt::WaitCursor);
                return yes;
            }
            platform::Answer ask(const QString &text) override { return inner.ask(text); }
            std::optional<QString> askValue(const QString &t, const QString &i) override { return inner.askValue(t, i); }
            std::optional<QString> askPassword(const QString &t) override { return inner.askPassword(t); }
            std::optional<QString> chooseFile(const QString &c, const QString &d, const QString &f) override
            {
                return inner.chooseFile(c, d, f);
            }
            std::optional<QString> chooseFolder(const QString &c, const QString &d) override
            {
                return inner.chooseFolder(c, d);
            }
        } quiet(ctx.prompter);
        // A copy of the context that differs only in its prompter; sessions, log and months are
        // carried over below.
        stocklevels::StockLevelContext run(ctx.store, quiet, ctx.clock);
        run.sessions = ctx.sessions;
        run.log = ctx.log;
        run.months = ctx.months;
        const auto summary = stocklevels::RunBatch(run, step);
        closeProgress();
        // The held summary is shown only when the run returns one; otherwise nothing more is told.
        if (summary)
            ctx.prompter.inform(quiet.summary);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
}

// ---- the review windows -------------------------------------------------------------------------

const stocklevels::Category *ChooseReviewCategory(QWidget *parent)
{
    // The menu items are offered in category order, first one preselected.
    QStringList items;
    for (const stocklevels::Category &c : stocklevels::Categories())
        items << c.menuItem;
    bool ok = false;
    // Not editable, so the chosen text is always one of the items.
    const QString chosen = QInputDialog::getItem(parent, S("ASLM Reports - REVIEW"), QString(), items, 0, false, &ok);
    if (!ok)
        return nullptr;
    // The chosen text is matched back to its category; the first entry with that menu item wins.
    for (const stocklevels::Category &c : stocklevels::Categories())
        if (c.menuItem == chosen)
            return &c;
    return nullptr;
}

RecommendationWindow::RecommendationWindow(stocklevels::StockLevelContext &ctx, StockLevelWindowServices services,
                                           const stocklevels::Category &category, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_services(std::move(services)), m_category(category)
{
    setWindowTitle(category.caption);
    setObjectName(S("ASLMReview"));
    auto *layout = new QVBoxLayout(this);
    auto *buttons = new QHBoxLayout;
    // Makes each action button; auto-default is off so Return is not taken by a button and reaches
    // keyPressEvent instead.
    auto button = [&](const QString &caption, void (RecommendationWindow::*slot)()) {
        auto *b = new QPushButton(caption, this);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        return b;
    };
    button(S("Apply ALL recommended changes"), &RecommendationWindow::applyAll);
    button(S("Apply change"), &RecommendationWindow::applyCurrent);
    button(S("Delete recomendation"), &RecommendationWindow::deleteCurrent);
    button(S("Edit record"), &RecommendationWindow::editCurrent);
    button(S("Report"), &RecommendationWindow::report);
    auto *close = new QPushButton(S("&Close"), this);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    m_model = new SnapshotTableModel(
        {S("PartNo"), S("Description"), S("Cost"), S("Old Val"), S("New Val"), S("6 mths"), S("12 mths")}, this);
    // Column 4 is "New Val", the recommended value.
    m_model->setHighlightColumn(4);
    m_grid = new QTableView(this);
    m_grid->setObjectName(S("ASLMGrid"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    // One width for each of the seven titles above.
    const int widths[] = {100, 180, 60, 54, 54, 56, 56};
    for (int i = 0; i < 7; ++i)
        m_grid->setColumnWidth(i, widths[i]);
    layout->addWidget(m_grid, 1);

    auto *bottom = new QHBoxLayout;
    m_count = new QLabel(this);
    bottom->addWidget(m_count);
    m_values = new QGroupBox(S(" Values for this category of parts"), this);
    auto *grid = new QGridLayout(m_values);
    m_current = new QLabel(m_values);
    m_proposed = new QLabel(m_values);
    m_difference = new QLabel(m_values);
    grid->addWidget(new QLabel(S("Current stock level"), m_values), 0, 0);
    grid->addWidget(m_current, 0, 1);
    grid->addWidget(new QLabel(S("Proposed stock level"), m_values), 1, 0);
    grid->addWidget(m_proposed, 1, 1);
    grid->addWidget(new QLabel(S("Difference"), m_values), 2, 0);
    grid->addWidget(m_difference, 2, 1);
    // The values box only makes sense for categories about the minimum, so it is hidden for the
    // others.
    m_values->setVisible(category.concernsMinimum());
    bottom->addWidget(m_values);
    layout->addLayout(bottom);
    resize(720, 480);
    // Fills the grid before focus is set, so a first row is already current.
    reload();
    m_grid->setFocus();
}

// Reads the category's recommendations again from the store and rebuilds the grid, count and
// values box from them.
void RecommendationWindow::reload(int keepRow)
{
    m_rows = stocklevels::RecommendationsOf(m_ctx.store, m_category.letter);
    std::vector<QStringList> cells;
    for (const stocklevels::Recommendation &r : m_rows)
        cells.push_back({r.partNo, r.description, moneyText(r.cost), QString::number(r.oldValue),
                         QString::number(r.newValue), QString::number(r.sixMonths), QString::number(r.twelveMonths)});
    // Cost, old, new and both month columns are right-aligned; part number and description stay
    // left.
    m_model->setRows(std::move(cells), {2, 3, 4, 5, 6});
    m_count->setText(stocklevels::review_text::itemsLabel(int(m_rows.size())));
    const auto v = stocklevels::ValuesOf(m_rows);
    m_current->setText(boxMoney(v.current));
    m_proposed->setText(boxMoney(v.proposed));
    m_difference->setText(boxMoney(v.difference));
    // Keeps the cursor near where it was: with rows 0 to 4 left and keepRow 5, row 4 becomes
    // current. With no rows, nothing is made current.
    if (!m_rows.empty())
        m_grid->setCurrentIndex(m_model->index(std::clamp(keepRow, 0, int(m_rows.size()) - 1), 4));
}

const stocklevels::Recommendation *RecommendationWindow::current() const
{
    // row() is -1 when the grid has no current index, which gives nullptr below.
    const int row = m_grid->currentIndex().row();
    if (row < 0 || row >= int(m_rows.size()))
        return nullptr;
    // The pointer is into m_rows and stays valid only until the next reload.
    return &m_rows[size_t(row)];
}

void RecommendationWindow::applyCurrent()
{
    const auto *r = current();
    if (!r)
        return;
    // The position is taken before the apply, since reload replaces m_rows and resets the model.
    const int row = m_grid->currentIndex().row();
    stocklevels::ApplyRecommendation(m_ctx, m_category.letter, r->partNo);
    reload(row);
}

void RecommendationWindow::applyAll()
{
    // Returns how many recommendations are left, shown just before the window closes as accepted.
    const int left = stocklevels::ApplyAllRecommendations(m_ctx, m_category.letter);
    m_count->setText(stocklevels::review_text::itemsLabel(left));
    accept();
}

void RecommendationWindow::deleteCurrent()
{
    const auto *r = current();
    if (!r)
        return;
    // The row is kept so the cursor stays on the same position after the deleted row is gone.
    const int row = m_grid->currentIndex().row();
    stocklevels::DeleteRecommendation(m_ctx.store, m_category.letter, r->partNo);
    reload(row);
}

void RecommendationWindow::editCurrent()
{
    const auto *r = current();
    // Nothing happens without a current row or an edit service.
    if (!r || !m_services.editStockRecord)
        return;
    const QString partId = stocklevels::PartIdOfRecommendation(m_ctx.store, r->partNo);
    // No Part ID for the part number means there is no record to open.
    if (partId.isEmpty())
        return;
    const bool minimum = m_category.concernsMinimum();
    // Focus code 6 opens on Minimum and 9 on Buy in; the caption suffix carries the recommended
    // value to the record window.
    m_services.editStockRecord(partId, minimum ? 6 : 9,
                               minimum ? stocklevels::review_text::recommendedMinimum(r->newValue)
                                       : stocklevels::review_text::recommendedBuyIn(r->newValue));
    // The edit may have changed the part, so the list is read again after the service returns,
    // keeping the position.
    reload(m_grid->currentIndex().row());
}

void RecommendationWindow::report()
{
    if (m_services.previewReport)
        m_services.previewReport(stocklevels::RecommendationReport(m_category, m_rows));
}

void RecommendationWindow::keyPressEvent(QKeyEvent *event)
{
    // Return or Enter on the grid opens the current record; elsewhere, and for other keys, the
    // dialog's usual handling applies.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_grid->hasFocus()) {
        editCurrent();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- tuned items --------------------------------------------------------------------------------

const stocklevels::TunedPeriod *ChooseTunedPeriod(QWidget *parent)
{
    // Same choice as the review categories, over the tuned periods.
    QStringList items;
    for (const stocklevels::TunedPeriod &p : stocklevels::TunedPeriods())
        items << p.item;
    bool ok = false;
    const QString chosen = QInputDialog::getItem(parent, S("TUNED items"), QString(), items, 0, false, &ok);
    if (!ok)
        return nullptr;
    // The first period with the chosen text is returned.
    for (const stocklevels::TunedPeriod &p : stocklevels::TunedPeriods())
        if (p.item == chosen)
            return &p;
    return nullptr;
}

TunedItemsWindow::TunedItemsWindow(stocklevels::StockLevelContext &ctx, StockLevelWindowServices services,
                                   const stocklevels::TunedPeriod &period, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_services(std::move(services)), m_caption(period.caption)
{
    setWindowTitle(period.caption);
    setObjectName(S("TunedItems"));
    auto *layout = new QVBoxLayout(this);
    auto *buttons = new QHBoxLayout;
    auto *reportButton = new QPushButton(S("Report"), this);
    reportButton->setAutoDefault(false);
    connect(reportButton, &QPushButton::clicked, this, &TunedItemsWindow::report);
    auto *close = new QPushButton(S("&Close"), this);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(reportButton);
    buttons->addStretch();
    // Explains the blank last column: a tuned line whose invoice number is not set yet.
    buttons->addWidget(new QLabel(S("Blank Invoice means not yet issued"), this));
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // The model is parented to the window, so it lives as long as the grid that shows it.
    auto *model = new SnapshotTableModel(
        {S("Computer"), S("On Invoice for"), S("PartNo"), S("FromPrice"), S("ToPrice"), S("Value"), S("InvoiceNo")}, this);
    // Rows are read once, for the given number of days back from today; this window never reloads
    // them.
    m_rows = stocklevels::TunedItems(ctx.store, ctx.clock.today(), period.days);
    std::vector<QStringList> cells;
    for (const auto &t : m_rows)
        cells.push_back({t.computer, t.customer, t.partNo, moneyText(t.fromPrice), moneyText(t.toPrice),
                         moneyText(t.value), t.invoiceNo ? QString::number(*t.invoiceNo) : QString()});
    // Both prices, the value and the invoice number are right-aligned.
    model->setRows(std::move(cells), {3, 4, 5, 6});
    m_grid = new QTableView(this);
    m_grid->setObjectName(S("TunedGrid"));
    m_grid->setModel(model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->hide();
    layout->addWidget(m_grid, 1);
    auto *stampRow = new QHBoxLayout;
    stampRow->addWidget(new QLabel(S("Time stamp"), this));
    m_stamp = new QLineEdit(this);
    m_stamp->setReadOnly(true);
    stampRow->addWidget(m_stamp);
    stampRow->addStretch();
    layout->addLayout(stampRow);
    // The stamp field follows the current row; it is connected before the first row is made
    // current so that row's stamp shows at once.
    connect(m_grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex &i) {
        const bool valid = i.isValid() && i.row() < int(m_rows.size());
        // Date format from the context with the time of day appended; an invalid row clears the
        // field.
        m_stamp->setText(valid ? m_rows[size_t(i.row())].date.toString(m_ctx.dateFormat + S(" hh:mm:ss")) : QString());
    });
    if (!m_rows.empty())
        m_grid->setCurrentIndex(model->index(0, 0));
    resize(760, 420);
    m_grid->setFocus();
}

void TunedItemsWindow::report()
{
    if (m_services.previewReport)
        m_services.previewReport(stocklevels::TunedItemsReport(m_caption, m_rows));
}

// ---- price tuning -------------------------------------------------------------------------------

PriceTuningDialog::PriceTuningDialog(stocklevels::StockLevelContext &ctx, TuneLine line, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_line(std::move(line)), m_facts(stocklevels::ReadTuningFacts(ctx, m_line.partId))
{
    // m_facts is read in the initialiser list from m_line.partId; this works because m_line is
    // declared, and so moved in, before m_facts.
    setObjectName(S("TuneDialog"));
    setWindowTitle(stocklevels::tune_text::caption()
                   + (m_facts.found ? QString() : stocklevels::tune_text::noRecordCaption()));
    auto *layout = new QVBoxLayout(this);
    auto *priceRow = new QHBoxLayout;
    priceRow->addWidget(new QLabel(S("Tune Price to -"), this));
    m_price = new QLineEdit(moneyText(m_line.unitPriceLU), this);
    m_price->setObjectName(S("TunePrice"));
    // Only digits and points can be typed; a well-formed number is still checked by TypedNumbers
    // later.
    m_price->setValidator(new QRegularExpressionValidator(QRegularExpression(S("[0-9.]*")), m_price));
    priceRow->addWidget(m_price);
    m_vat = new QComboBox(this);
    // Each VAT code is stored as item data behind its description; the line's own code is
    // preselected, otherwise the first item stays current.
    for (const auto &[code, description] : m_facts.vatCodes) {
        m_vat->addItem(description, code);
        if (code == m_line.vatCode)
            m_vat->setCurrentIndex(m_vat->count() - 1);
    }
    m_vat->setMaxVisibleItems(4);
    priceRow->addWidget(m_vat);
    layout->addLayout(priceRow);

    // The tier and cost boxes exist only when a record was found; otherwise a panel explains the
    // lack and no tier can be chosen.
    if (m_facts.found) {
        auto *hint = new QLabel(S("Click box to select"), this);
        layout->addWidget(hint);
        auto *tiers = new QGridLayout;
        // RRP comes from the line's list price, zero when it has none; the other tiers come from
        // the record.
        const std::pair<QString, Money> choices[] = {{S("RRP"), m_line.listLU.value_or(Money())},
                                                     {S("Retail"), m_facts.retail},
                                                     {S("Trade"), m_facts.trade},
                                                     {S("Internet"), m_facts.web}};
        int column = 0;
        for (const auto &[label, value] : choices) {
            tiers->addWidget(new QLabel(label, this), 0, column);
            auto *box = new QPushButton(moneyText(value), this);
            box->setAutoDefault(false);
            box->setObjectName(S("Tier") + label);
            // Each tier button copies its value into the price through chooseTier, looked up by
            // label.
            connect(box, &QPushButton::clicked, this, [this, label] { chooseTier(label); });
            tiers->addWidget(box, 1, column++);
            m_tiers.insert(label, {box, value});
        }
        const std::pair<QString, std::optional<Money>> info[] = {
            {S("Base"), m_facts.base}, {S("Last Cost"), m_facts.cost}, {S("New Cost"), m_facts.newCost}};
        column = 0;
        for (const auto &[label, value] : info) {
            tiers->addWidget(new QLabel(label, this), 2, column);
            // Read-only information without focus, blank when the value is not known.
            auto *box = new QLineEdit(value ? moneyText(*value) : QString(), this);
            box->setReadOnly(true);
            box->setFocusPolicy(Qt::NoFocus);
            tiers->addWidget(box, 3, column++);
        }
        layout->addLayout(tiers);
    } else {
        auto *panel = new QLabel(stocklevels::tune_text::noRecordPanel(), this);
        panel->setWordWrap(true);
        layout->addWidget(panel);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    m_price->selectAll();
    m_price->setFocus();
}

// The typed price, or zero when it does not parse; any problem is reported by check(), not here.
Money PriceTuningDialog::enteredPrice() const
{
    TypedNumbers typed;
    return typed.money(m_price, S("Tune Price")).value_or(Money());
}

void PriceTuningDialog::chooseTier(const QString &label)
{
    const auto it = m_tiers.constFind(label);
    // Unknown labels and tiers of zero or less are ignored, so a missing price never replaces the
    // typed one.
    if (it == m_tiers.constEnd() || !(it->second > Money()))
        return;
    m_price->setText(moneyText(it->second));
    // Runs the checks at once so any warning follows the click; its result is not needed here.
    check();
}

bool PriceTuningDialog::check()
{
    TypedNumbers typed;
    // Parses the field only to collect problems; tell() shows them and returns true when there
    // were any.
    typed.money(m_price, S("Tune Price"));
    if (typed.tell(m_ctx.prompter)) {
        m_price->selectAll();
        return false;
    }
    // Without a record, base and cost go in as zero.
    const auto result = stocklevels::CheckTunedPrice(m_ctx.prompter, enteredPrice(), m_line.quantity,
                                                     m_facts.found ? m_facts.base : Money(),
                                                     m_facts.found ? m_facts.cost : Money());
    if (result == stocklevels::TuneCheck::Pass)
        return true;
    // On any refusal the price is selected for retyping.
    m_price->setFocus();
    m_price->selectAll();
    return false;
}

void PriceTuningDialog::accept()
{
    if (!check())
        return;
    // Nothing is applied unless check() passed.
    stocklevels::TuneRequest request;
    request.invoiceKey = m_line.invoiceKey;
    request.lineNo = m_line.lineNo;
    request.quantity = m_line.quantity;
    request.before = m_line.unitPriceLU;
    request.after = enteredPrice();
    request.customerName = m_line.customerName;
    // The record's stock number is used when a record was found, otherwise the line's own.
    request.stockNo = m_facts.found ? m_facts.stockNo : m_line.lineStockNo;
    const QString vat = m_vat->currentData().toString();
    // The VAT code is sent only when one is chosen and it differs from the line's, so an unchanged
    // code leaves VAT alone.
    if (!vat.isEmpty() && vat != m_line.vatCode)
        request.vatCode = vat;
    // The result is kept for result(); it stays empty when the dialog is cancelled.
    m_result = stocklevels::ApplyTunedPrice(m_ctx, request);
    QDialog::accept();
}

void PriceTuningDialog::keyPressEvent(QKeyEvent *event)
{
    // Page Down acts as OK.
    if (event->key() == Qt::Key_PageDown) {
        accept(); // the checks, then the price as OK sets it
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace lumora::desktop
