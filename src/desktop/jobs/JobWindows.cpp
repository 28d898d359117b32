// SPDX-License-Identifier: GPL-3.0-or-later
#include "jobs/JobWindows.h"

#include "app/SystemSettings.h"
#include "app/TypedNumbers.h"
#include "app/WidgetPrompter.h"
#include "jobs/JobQuotation.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/Shell.h"
#include "print/NumberFormat.h"
#include "store/StoreError.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace lumora::desktop {

namespace {

using S = QString;

/// The edit-job window closes itself with OK after this long.
constexpr int kEditJobCloseMs = 200000;

QString quantityText(double q)
{
    QString t = QString::number(q, 'f', 2);
    while (t.endsWith(QLatin1Char('0')))
        t.chop(1);
    if (t.endsWith(QLatin1Char('.')))
        t.chop(1);
    return t;
}

/// Upper case as typed, keeping the cursor where it was.
void forceUpperCase(QLineEdit *edit)
{
    // Only textEdited (user typing) triggers the conversion, so the setText inside it does not
    // re-enter. Text given to the constructor is not converted. The cursor is restored because
    // setText would otherwise move it to the end.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int pos = edit->cursorPosition();
            edit->setText(upper);
            edit->setCursorPosition(pos);
        }
    });
}

} // namespace

// ---- Availability advice -------------------------------------------------------------------------

AvailabilityAdviceDialog::AvailabilityAdviceDialog(JobWindowServices &services, const jobs::AvailabilityAdvice &advice,
                                                   QWidget *parent)
    : QDialog(parent), m_s(services), m_advice(advice)
{
    setWindowTitle(jobs::job_text::availabilityCaption());
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(jobs::job_text::availabilityLabel(), this));
    m_list = new QListWidget(this);
    // A fixed-pitch font keeps the columns of the advice lines aligned.
    QFont mono(S("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    m_list->setFont(mono);
    m_list->addItems(advice.lines);
    m_list->setMinimumWidth(560);
    layout->addWidget(m_list);
    auto *buttons = new QHBoxLayout;
    // Accepting is the go-ahead: the availability callback in addJobToDocument returns true only
    // when this dialog ends Accepted.
    auto *ok = new QPushButton(S("Order and Continue"), this);
    ok->setDefault(true);
    auto *cancel = new QPushButton(S("Cancel"), this);
    auto *print = new QPushButton(S("Print list"), this);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(print);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Print writes the advice to a file in the reports directory for today's date. It opens the
    // file in the shell only when a shell exists. The dialog stays open, so the user can still
    // order or cancel afterwards.
    connect(print, &QPushButton::clicked, this, [this] {
        const QString file = jobs::WriteJobFail(m_s.ctx.reportsDirectory, m_s.ctx.clock.today(), m_advice);
        if (file.isEmpty()) {
            m_s.ctx.prompter.error(S("Jobfail.txt could not be written in %1").arg(m_s.ctx.reportsDirectory));
            return;
        }
        if (m_s.ctx.shell)
            m_s.ctx.shell->openWithShell(file);
    });
}

// ---- Edit Job ------------------------------------------------------------------------------------

EditJobDialog::EditJobDialog(const QString &description, const QString &notes, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(S("Edit Job"));
    auto *form = new QFormLayout(this);
    m_description = new QLineEdit(description, this);
    m_description->setMaxLength(60);
    forceUpperCase(m_description);
    m_notes = new QPlainTextEdit(notes, this);
    m_notes->setTabChangesFocus(true);
    form->addRow(S("Description"), m_description);
    form->addRow(S("Notes"), m_notes);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The single-shot timer calls accept, not reject. An unattended dialog is therefore committed
    // as if OK was pressed after kEditJobCloseMs (200 s), and the caller saves the text as it
    // stands.
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(kEditJobCloseMs);
    connect(m_timer, &QTimer::timeout, this, &QDialog::accept);
    m_timer->start();
}

QString EditJobDialog::description() const
{
    // Trimmed and upper-cased again because forceUpperCase converts only typed edits; a lower-case
    // description passed in would otherwise be saved unchanged.
    return m_description->text().trimmed().toUpper();
}

QString EditJobDialog::notes() const
{
    return m_notes->toPlainText();
}

void EditJobDialog::keyPressEvent(QKeyEvent *event)
{
    // Page Down acts as OK. Every other key, Escape included, goes to QDialog's normal handling.
    if (event->key() == Qt::Key_PageDown) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- Template details ----------------------------------------------------------------------------

TemplateDetailsDialog::TemplateDetailsDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(S("Template details"));
    auto *form = new QFormLayout(this);
    m_name = new QLineEdit(this);
    m_name->setMaxLength(60);
    forceUpperCase(m_name);
    m_notes = new QPlainTextEdit(this);
    m_notes->setTabChangesFocus(true);
    form->addRow(S("Name of Job"), m_name);
    form->addRow(S("Notes"), m_notes);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    // OK with a blank or all-space name is ignored and the dialog stays open, so only Cancel
    // leaves without a name.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (!name().isEmpty())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString TemplateDetailsDialog::name() const
{
    return m_name->text().trimmed().toUpper();
}

QString TemplateDetailsDialog::notes() const
{
    return m_notes->toPlainText();
}

// ---- Edit Invoice Item (a job's own line) --------------------------------------------------------

JobItemDialog::JobItemDialog(const jobs::JobLine &line, QWidget *parent) : QDialog(parent), m_line(line)
{
    setWindowTitle(S("Edit Invoice Item"));
    auto *form = new QFormLayout(this);
    m_partNo = new QLineEdit(line.stockNo, this);
    m_partNo->setMaxLength(16);
    forceUpperCase(m_partNo);
    m_description = new QLineEdit(line.description, this);
    m_description->setMaxLength(40);
    // Quantity is shown without trailing zeros, while price and cost always show two decimals.
    m_quantity = new QLineEdit(quantityText(line.quantity), this);
    m_price = new QLineEdit(QString::number(line.unitPrice.toDouble(), 'f', 2), this);
    m_cost = new QLineEdit(QString::number(line.costPrice.toDouble(), 'f', 2), this);
    m_type = new QComboBox(this);
    m_type->addItem(S("Text / item (s8)"), jobs::job_code::kText);
    m_type->addItem(S("Non-stocked item (s0)"), jobs::job_code::kNonStocked);
    m_type->addItem(S("Labour (s2)"), jobs::job_code::kLabour);
    // An empty type is treated as a text line. A type that is none of the three entries makes
    // findData return -1, which falls back to index 0. On OK, line() then stores the text code in
    // its place.
    const int t = m_type->findData(line.type.isEmpty() ? jobs::job_code::kText : line.type);
    m_type->setCurrentIndex(t < 0 ? 0 : t);
    // An empty VAT code is shown as "v0", so accepting the dialog stores "v0" for such a line.
    m_vat = new QLineEdit(line.vatCode.isEmpty() ? S("v0") : line.vatCode, this);
    m_vat->setMaxLength(2);
    form->addRow(S("Part No"), m_partNo);
    form->addRow(S("Description"), m_description);
    form->addRow(S("Quantity"), m_quantity);
    form->addRow(S("Price"), m_price);
    form->addRow(S("Cost"), m_cost);
    form->addRow(S("Type"), m_type);
    form->addRow(S("Vat Code"), m_vat);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

jobs::JobLine JobItemDialog::line() const
{
    // Starts from the stored copy so fields the dialog does not show (job and line numbers among
    // them) are kept. Clearing partId detaches an edited line from any stock part, so editLine
    // afterwards treats it as a free line.
    jobs::JobLine l = m_line;
    l.partId.clear();
    l.stockNo = m_partNo->text().trimmed().toUpper();
    l.description = m_description->text();
    TypedNumbers typed;
    // Quantity is rounded to two places with RoundMoney and both prices with Money::rounded(2). A
    // refused entry becomes 0 through value_or, but accept() keeps the dialog open while any entry
    // is refused.
    l.quantity = RoundMoney(2, typed.number(m_quantity, S("Quantity"), 0.0).value_or(0.0));
    l.unitPrice = Money::fromDouble(typed.number(m_price, S("Price"), 0.0).value_or(0.0)).rounded(2);
    l.costPrice = Money::fromDouble(typed.number(m_cost, S("Cost"), 0.0).value_or(0.0)).rounded(2);
    l.type = m_type->currentData().toString();
    // Lower-cased to match the "v0" form used for the default.
    l.vatCode = m_vat->text().trimmed().toLower();
    return l;
}

void JobItemDialog::accept()
{
    // Parses the same three fields that line() reads. If any is refused, the refusal is shown,
    // focus goes to the refused field, and the dialog stays open. Page Down reaches this check
    // too, because keyPressEvent calls the overridden accept().
    TypedNumbers typed;
    typed.number(m_quantity, S("Quantity"), 0.0);
    typed.number(m_price, S("Price"), 0.0);
    typed.number(m_cost, S("Cost"), 0.0);
    if (typed.refused()) {
        WidgetPrompter(this).error(typed.refusal());
        typed.focusRefused();
        return;
    }
    QDialog::accept();
}

void JobItemDialog::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_PageDown) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- the templates window -----------------------------------------------------------------------

JobTemplatesWindow::JobTemplatesWindow(JobWindowServices &services, std::optional<int> invoiceNo, bool stockAdjust,
                                       QWidget *parent)
    : QDialog(parent), m_s(services), m_library(services.ctx), m_invoiceNo(invoiceNo), m_stockAdjust(stockAdjust)
{
    setWindowTitle(jobs::job_text::caption());
    auto *outer = new QVBoxLayout(this);
    auto *bar = new QMenuBar(this);
    outer->setMenuBar(bar);
    QMenu *file = bar->addMenu(S("File"));
    QAction *exitAction = file->addAction(S("E&xit"));
    exitAction->setShortcut(Qt::Key_F10);
    connect(exitAction, &QAction::triggered, this, &QDialog::reject);
    QMenu *utilities = bar->addMenu(S("Utilities"));
    connect(utilities->addAction(S("Delete selected job")), &QAction::triggered, this, &JobTemplatesWindow::deleteJob);
    connect(utilities->addAction(S("Export selected job to CSV file as a list of parts")), &QAction::triggered, this,
            &JobTemplatesWindow::exportJob);
    // The check state is not set here; fillTerms sets it from the library's stored permission.
    m_costAction = utilities->addAction(S("Allow this computer to display COST Prices"));
    m_costAction->setCheckable(true);
    connect(m_costAction, &QAction::triggered, this, &JobTemplatesWindow::toggleCostPrices);
    connect(utilities->addAction(S("Add a Note")), &QAction::triggered, this, &JobTemplatesWindow::jobNotes);

    auto *body = new QHBoxLayout;
    outer->addLayout(body);
    auto *left = new QVBoxLayout;
    body->addLayout(left, 1);
    left->addWidget(new QLabel(S("Type in JOB search"), this));
    m_search = new QLineEdit(this);
    forceUpperCase(m_search);
    // The search box, job list and lines table route their key presses through eventFilter, which
    // gives each one its own keyboard behaviour.
    m_search->installEventFilter(this);
    left->addWidget(m_search);
    m_jobs = new QListWidget(this);
    m_jobs->installEventFilter(this);
    left->addWidget(m_jobs, 1);

    auto *right = new QVBoxLayout;
    body->addLayout(right, 3);
    right->addWidget(new QLabel(S("The selected JOB consists of these items"), this));
    m_lines = new QTableWidget(0, 5, this);
    m_lines->setHorizontalHeaderLabels({S("Qty"), S("Part No"), S("Description"), S("Unit Price"), S("Goods")});
    m_lines->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lines->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lines->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lines->verticalHeader()->hide();
    m_lines->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_lines->installEventFilter(this);
    right->addWidget(m_lines, 1);
    // The label is shown only while insert mode is on, toggled with Insert in the lines table. In
    // that mode, new lines are placed before the selected line instead of being appended.
    m_insertLabel = new QLabel(S("Insert Line"), this);
    m_insertLabel->setVisible(false);
    right->addWidget(m_insertLabel);

    auto *totals = new QGroupBox(S("Job Totals"), this);
    auto *tl = new QFormLayout(totals);
    m_exVat = new QLabel(totals);
    m_withVat = new QLabel(totals);
    tl->addRow(S("(ex VAT)"), m_exVat);
    tl->addRow(S("(with VAT)"), m_withVat);
    m_terms = new QComboBox(totals);
    tl->addRow(S("Terms"), m_terms);
    right->addWidget(totals);

    auto *buttons = new QHBoxLayout;
    auto *buttons2 = new QHBoxLayout;
    outer->addLayout(buttons);
    outer->addLayout(buttons2);
    // Buttons are made with autoDefault off, so Return never presses whichever button has focus.
    // Return is handled by eventFilter or swallowed in keyPressEvent instead.
    auto add = [this](QHBoxLayout *row, const QString &caption, void (JobTemplatesWindow::*slot)()) {
        auto *b = new QPushButton(caption, this);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        row->addWidget(b);
        return b;
    };
    add(buttons, S("&New Job"), &JobTemplatesWindow::newJob);
    add(buttons, S("Edit Job Name"), &JobTemplatesWindow::editJobName);
    add(buttons, S("&Add Item to Job"), &JobTemplatesWindow::addItem);
    add(buttons, S("&Write on Job"), &JobTemplatesWindow::writeOnJob);
    add(buttons, S("&Edit Job Line"), &JobTemplatesWindow::editLine);
    add(buttons, S("&Delete Job Line"), &JobTemplatesWindow::deleteLine);
    // The notes button is kept so showJob can hide it whenever the selected job has no notes.
    m_notesButton = add(buttons2, S("Job Notes"), &JobTemplatesWindow::jobNotes);
    add(buttons2, S("Add Job to &Invoice/Estimate"), &JobTemplatesWindow::addJobToDocument);
    auto *print = new QPushButton(S("Print"), this);
    print->setAutoDefault(false);
    auto *printMenu = new QMenu(S("Print Options"), print);
    connect(printMenu->addAction(S("Estimate")), &QAction::triggered, this, [this] { printQuotation(false); });
    connect(printMenu->addAction(S("Pro Forma")), &QAction::triggered, this, [this] { printQuotation(true); });
    connect(printMenu->addAction(S("Menu PriceList")), &QAction::triggered, this, &JobTemplatesWindow::printMenuPriceList);
    print->setMenu(printMenu);
    buttons2->addWidget(print);
    m_menuItem = new QCheckBox(S("Price List Item"), this);
    buttons2->addWidget(m_menuItem);
    auto *close = new QPushButton(S("&Close"), this);
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    buttons2->addWidget(close);

    connect(m_search, &QLineEdit::textEdited, this, &JobTemplatesWindow::searchEdited);
    // Selecting another job, or another set of terms, reloads and reprices the lines through
    // showJob.
    connect(m_jobs, &QListWidget::currentRowChanged, this, [this] { showJob(); });
    connect(m_jobs, &QListWidget::itemDoubleClicked, this, [this] { addJobToDocument(); });
    connect(m_lines, &QTableWidget::cellDoubleClicked, this, [this] { editLine(); });
    connect(m_terms, &QComboBox::currentIndexChanged, this, [this] { showJob(); });
    // clicked fires only for user toggles, and showJob also blocks signals while it sets the box.
    // The flag is written only when a job is selected.
    connect(m_menuItem, &QCheckBox::clicked, this, [this](bool on) {
        const int job = currentJob();
        if (job > 0)
            guarded([&] { m_library.setMenuItem(job, on); });
    });

    // fillTerms runs first so the terms combo has entries before reloadJobs calls showJob, which
    // prices the lines with terms().
    fillTerms();
    guarded([this] { reloadJobs(); });
    resize(1000, 600);
    m_search->setFocus();
}

// Runs the work and catches only StoreError: the message is shown and false returned, so callers
// can stop after a failure. Other exceptions propagate. Any assignment the work made before
// throwing is kept.
bool JobTemplatesWindow::guarded(const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (const store::StoreError &e) {
        m_s.ctx.prompter.error(e.message());
        return false;
    }
}

// Finds a button by its exact caption, mnemonic ampersand included. The first match among the
// children wins, and nullptr is returned when none matches.
QPushButton *JobTemplatesWindow::button(const QString &caption) const
{
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

// Same lookup for actions, over every QAction child, menu actions included.
QAction *JobTemplatesWindow::menuAction(const QString &caption) const
{
    for (QAction *a : findChildren<QAction *>())
        if (a->text() == caption)
            return a;
    return nullptr;
}

void JobTemplatesWindow::fillTerms()
{
    // Signals are blocked so rebuilding the list does not trigger showJob through
    // currentIndexChanged. After clear() the first entry, Retail, becomes current.
    const QSignalBlocker block(m_terms);
    m_terms->clear();
    m_terms->addItem(S("Retail"), int(jobs::JobTerms::Retail));
    m_terms->addItem(S("Trade"), int(jobs::JobTerms::Trade));
    bool cost = false;
    // If reading the permission fails, cost stays false: Cost is not offered, and the menu action
    // shows unchecked.
    guarded([&] { cost = m_library.costAllowed(); });
    if (cost)
        m_terms->addItem(S("Cost"), int(jobs::JobTerms::Cost));
    m_costAction->setChecked(cost);
}

jobs::JobTerms JobTemplatesWindow::terms() const
{
    // Converts the int stored as item data in fillTerms back to the enum.
    return jobs::JobTerms(m_terms->currentData().toInt());
}

// Returns 0 when no row is selected or the row is outside m_heads. Every caller treats a job
// number of 0 or less as no selection.
int JobTemplatesWindow::currentJob() const
{
    const int row = m_jobs->currentRow();
    return row >= 0 && row < int(m_heads.size()) ? m_heads[std::size_t(row)].jobNo : 0;
}

// The selected line's lineNo, or nullopt when no row of the priced lines is selected.
std::optional<double> JobTemplatesWindow::currentLine() const
{
    const int row = m_lines->currentRow();
    if (row < 0 || row >= int(m_priced.size()))
        return std::nullopt;
    return m_priced[std::size_t(row)].line.lineNo;
}

// keepJob 0 means keep the current selection, read before m_heads is replaced. A number matching
// no head falls back to the first row, or to -1 when there are no jobs. Example: heads A(5), B(9)
// with keepJob 9 select row 1. Signals are blocked during the rebuild, so showJob runs exactly
// once, at the end.
void JobTemplatesWindow::reloadJobs(int keepJob)
{
    if (keepJob == 0)
        keepJob = currentJob();
    m_heads = m_library.jobs();
    const QSignalBlocker block(m_jobs);
    m_jobs->clear();
    int row = m_heads.empty() ? -1 : 0;
    for (std::size_t i = 0; i < m_heads.size(); ++i) {
        m_jobs->addItem(m_heads[i].description);
        if (m_heads[i].jobNo == keepJob)
            row = int(i);
    }
    m_jobs->setCurrentRow(row);
    showJob();
}

// Setting the row fires currentRowChanged, which redraws the lines. If no head matches, the
// selection is left unchanged.
void JobTemplatesWindow::selectJob(int jobNo)
{
    for (std::size_t i = 0; i < m_heads.size(); ++i)
        if (m_heads[i].jobNo == jobNo)
            m_jobs->setCurrentRow(int(i));
}

void JobTemplatesWindow::showJob()
{
    const int job = currentJob();
    // Read before m_priced is cleared, because currentLine indexes m_priced.
    const std::optional<double> keep = currentLine();
    m_priced.clear();
    guarded([&] {
        if (job > 0)
            m_priced = m_library.priced(job, terms());
    });
    m_lines->setRowCount(int(m_priced.size()));
    const QColor navy(0, 0, 128);
    // The line with the same lineNo as before is reselected, or else the first row, so repricing
    // or editing keeps the user's place.
    int keepRow = m_priced.empty() ? -1 : 0;
    for (std::size_t i = 0; i < m_priced.size(); ++i) {
        const jobs::PricedJobLine &p = m_priced[i];
        if (keep && p.line.lineNo == *keep)
            keepRow = int(i);
        // Zero unit price and goods show as blank cells, so text lines show only a quantity and
        // description.
        const QStringList cells{quantityText(p.line.quantity), p.partNo, p.description,
                                p.unitPrice == Money() ? QString() : QString::number(p.unitPrice.toDouble(), 'f', 2),
                                p.goods == Money() ? QString() : QString::number(p.goods.toDouble(), 'f', 2)};
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells.at(c));
            if (c == 0 || c >= 3)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // With colouring on, every cell is navy except a negative quantity, which is red. Text
            // lines are set in italic.
            if (m_s.colourize) {
                item->setForeground(c == 0 && p.line.quantity < 0 ? QColor(Qt::red) : navy);
                if (p.line.type == jobs::job_code::kText) {
                    QFont f = item->font();
                    f.setItalic(true);
                    item->setFont(f);
                }
            }
            m_lines->setItem(int(i), c, item);
        }
    }
    if (keepRow >= 0)
        m_lines->selectRow(keepRow);
    const jobs::JobTotals t = jobs::SumJobLines(m_priced);
    // Totals that sum to zero are shown blank, matching the cells.
    auto money = [this](Money m) { return m == Money() ? QString() : print::FormatMoney8(m, m_s.currencySymbol); };
    m_exVat->setText(money(t.exVat));
    m_withVat->setText(money(t.withVat));
    std::optional<jobs::JobHead> head;
    if (job > 0)
        guarded([&] { head = m_library.job(job); });
    // Without a selected job, the price-list box is unchecked and disabled, and the notes button
    // is hidden. Notes made only of spaces also hide it.
    const QSignalBlocker block(m_menuItem);
    m_menuItem->setChecked(head && head->menuItem);
    m_menuItem->setEnabled(head.has_value());
    m_notesButton->setVisible(head && !head->notes.trimmed().isEmpty());
}

void JobTemplatesWindow::searchEdited(const QString &text)
{
    std::optional<jobs::JobHead> found;
    // The nearest match is selected. When there is none and the list is not empty, the last row is
    // selected.
    guarded([&] { found = m_library.nearest(text); });
    if (found)
        selectJob(found->jobNo);
    else if (!m_heads.empty())
        m_jobs->setCurrentRow(int(m_heads.size()) - 1);
}

void JobTemplatesWindow::jumpToLetter(const QString &letter)
{
    // Selects the first head, in list order, whose description is not less than the upper-cased
    // key. Example: key "M" over "BRAKES", "MOT", "TYRES" selects "MOT". If every description is
    // less, the selection stays.
    const QString key = letter.toUpper();
    for (std::size_t i = 0; i < m_heads.size(); ++i) {
        if (m_heads[i].description >= key) {
            m_jobs->setCurrentRow(int(i));
            return;
        }
    }
}

bool JobTemplatesWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses are intercepted. Returning true consumes the key, so the widget's own
    // handling never runs.
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (watched == m_search) {
        if (key->key() == Qt::Key_Down) {
            m_jobs->setFocus();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            addJobToDocument();
            return true;
        }
    } else if (watched == m_jobs) {
        const QString text = key->text();
        // A single unmodified letter or digit jumps through jumpToLetter instead of QListWidget's
        // own keyboard search.
        if (text.size() == 1 && text.at(0).isLetterOrNumber() && key->modifiers() == Qt::NoModifier) {
            jumpToLetter(text);
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            addJobToDocument();
            return true;
        }
    } else if (watched == m_lines) {
        if (key->key() == Qt::Key_Insert) {
            setInsertMode(!m_insertMode);
            return true;
        }
        if (key->key() == Qt::Key_Delete) {
            deleteLine();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            editLine();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void JobTemplatesWindow::keyPressEvent(QKeyEvent *event)
{
    // Page Down outside the two grids closes the window with OK.
    if (event->key() == Qt::Key_PageDown && !m_jobs->hasFocus() && !m_lines->hasFocus()) {
        accept();
        return;
    }
    // Return and Enter are swallowed so they never reach QDialog's default handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}

void JobTemplatesWindow::setInsertMode(bool on)
{
    m_insertMode = on;
    m_insertLabel->setVisible(on);
}

void JobTemplatesWindow::newJob()
{
    std::optional<int> job;
    // The new job is named from the current search text. A failed call or an empty result leaves
    // the list untouched.
    if (!guarded([&] { job = m_library.newJob(m_search->text()); }) || !job)
        return;
    // Reloads with the new job selected, then opens the name dialog for it at once.
    guarded([&] { reloadJobs(*job); });
    editJobName();
}

void JobTemplatesWindow::editJobName()
{
    const int job = currentJob();
    if (job <= 0)
        return;
    std::optional<jobs::JobHead> head;
    // The head is read fresh, so the dialog starts from the stored description and notes, not the
    // list text.
    guarded([&] { head = m_library.job(job); });
    if (!head)
        return;
    EditJobDialog dialog(head->description, head->notes, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    guarded([&] {
        m_library.updateJob(job, dialog.description(), dialog.notes());
        // Reloads after saving because the description shown in the list may change.
        reloadJobs(job);
    });
}

void JobTemplatesWindow::jobNotes()
{
    // Notes are edited in the same dialog as the job name.
    editJobName();
}

void JobTemplatesWindow::addItem()
{
    const int job = currentJob();
    if (job <= 0)
        return;
    if (!m_s.pickPart) {
        m_s.ctx.prompter.inform(NotYetAvailableMessage());
        return;
    }
    stock::SearchCaller caller;
    caller.kind = stock::CallerKind::JobTemplate;
    // An absent or invalid pick means the search was cancelled, so nothing is added.
    const auto pick = m_s.pickPart(caller);
    if (!pick || !pick->valid)
        return;
    // In insert mode the part goes before the selected line; otherwise before stays nullopt.
    const std::optional<double> before = m_insertMode ? currentLine() : std::nullopt;
    double added = 0;
    guarded([&] { added = m_library.addPart(job, *pick, before); });
    showJob();
    // Selects the line whose number addPart returned, so the new line is highlighted after the
    // redraw.
    for (std::size_t i = 0; i < m_priced.size(); ++i)
        if (m_priced[i].line.lineNo == added)
            m_lines->selectRow(int(i));
}

void JobTemplatesWindow::writeOnJob()
{
    const int job = currentJob();
    if (job <= 0)
        return;
    // A new written line starts as a text line with no VAT and a quantity of 1, ready for the item
    // dialog.
    jobs::JobLine line;
    line.type = jobs::job_code::kText;
    line.vatCode = jobs::job_code::kNoVat;
    line.quantity = 1;
    JobItemDialog dialog(line, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const std::optional<double> before = m_insertMode ? currentLine() : std::nullopt;
    guarded([&] { m_library.addLine(job, dialog.line(), before); });
    showJob();
}

void JobTemplatesWindow::editLine()
{
    const int row = m_lines->currentRow();
    if (row < 0 || row >= int(m_priced.size()))
        return;
    const jobs::JobLine line = m_priced[std::size_t(row)].line;
    // Lines tied to a stock part are replaced through the part search, which starts at that part.
    // Free lines are edited in the item dialog instead.
    if (!line.partId.isEmpty()) {
        if (!m_s.pickPart) {
            m_s.ctx.prompter.inform(NotYetAvailableMessage());
            return;
        }
        stock::SearchCaller caller;
        caller.kind = stock::CallerKind::JobTemplate;
        caller.startPartId = line.partId;
        const auto pick = m_s.pickPart(caller);
        // Cancelled: the line stays as it was.
        if (!pick || !pick->valid)
            return;
        guarded([&] { m_library.replaceWithPart(line.jobNo, line.lineNo, *pick); });
        showJob();
        return;
    }
    JobItemDialog dialog(line, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    guarded([&] { m_library.updateLine(dialog.line()); });
    showJob();
}

void JobTemplatesWindow::deleteLine()
{
    const std::optional<double> line = currentLine();
    const int job = currentJob();
    if (!line || job <= 0)
        return;
    // The line is deleted at once; no confirmation is asked here.
    guarded([&] { m_library.deleteLine(job, *line); });
    showJob();
}

void JobTemplatesWindow::addJobToDocument()
{
    const int job = currentJob();
    if (job <= 0) {
        m_s.ctx.prompter.inform(jobs::job_text::noJobs());
        return;
    }
    jobs::AddJobResult r;
    const bool ok = guarded([&] {
        // The callback shows the availability advice and lets the add continue only when that
        // dialog is accepted. When the outcome is done, the resulting invoice number is kept and
        // the window closes.
        r = jobs::AddJobToDocument(m_s.ctx, job, m_invoiceNo, [this](const jobs::AvailabilityAdvice &advice) {
            AvailabilityAdviceDialog dialog(m_s, advice, this);
            return dialog.exec() == QDialog::Accepted;
        }, m_stockAdjust);
    });
    if (!ok || !r.outcome.isDone())
        return;
    m_result = r.invoiceNo;
    accept();
}

void JobTemplatesWindow::printQuotation(bool proForma)
{
    const int job = currentJob();
    if (job <= 0)
        return;
    std::optional<int> customer;
    if (m_s.chooseCustomer)
        customer = m_s.chooseCustomer();
    // Without a chosen customer, printing goes ahead only when the user confirms printing without
    // a name.
    if (!customer && !m_s.ctx.prompter.confirm(jobs::job_text::printWithoutName()))
        return;
    const QString title = proForma ? jobs::job_text::proFormaTitle() : jobs::job_text::estimateTitle();
    // Held in a shared_ptr because the draw lambda given to previewDocument captures a copy,
    // keeping the quotation alive as long as the preview keeps that callable.
    auto quotation = std::make_shared<jobs::JobQuotation>(m_s.ctx, m_s.picturesDirectory, m_s.currencySymbol,
                                                          [this](const QString &l) { m_s.ctx.writeLog(l); });
    Outcome prepared;
    if (!guarded([&] { prepared = quotation->prepare(job, title, customer); }))
        return;
    if (!prepared.isDone()) {
        m_s.ctx.prompter.error(prepared.message);
        return;
    }
    if (m_s.previewDocument)
        m_s.previewDocument(title, [quotation](print::Surface &s) { return quotation->draw(s); });
    // The terms go back to Retail afterwards.
    m_terms->setCurrentIndex(0);
}

void JobTemplatesWindow::printMenuPriceList()
{
    // Terms are reset to Retail before the price list is built.
    m_terms->setCurrentIndex(0);
    std::vector<jobs::MenuPrice> rows;
    if (!guarded([&] { rows = m_library.menuPrices(); }))
        return;
    if (m_s.previewReport) {
        print::Report report;
        guarded([&] { report = m_library.menuPriceReport(rows); });
        m_s.previewReport(report);
    }
}

void JobTemplatesWindow::deleteJob()
{
    const int job = currentJob();
    if (job <= 0)
        return;
    Outcome o;
    // The Outcome decides the reload. Reloading with -1 selects the first remaining job.
    guarded([&] { o = m_library.deleteJob(job); });
    if (o.isDone())
        guarded([&] { reloadJobs(-1); });
}

void JobTemplatesWindow::exportJob()
{
    const int job = currentJob();
    if (job <= 0)
        return;
    // Indexing by the current row is valid here, because a positive currentJob means the row is
    // inside m_heads.
    const QString proposed = QDir(m_s.ctx.reportsDirectory)
                                 .filePath(jobs::PartsListFileName(m_heads[std::size_t(m_jobs->currentRow())].description));
    const QString filter = S("Text File (*.txt);;CSV File (*.csv);;Word Doc (*.doc)");
    std::optional<QString> file;
    // The injected save-file chooser is used when present, otherwise Qt's dialog. An empty or
    // absent name counts as cancelled.
    if (m_s.chooseSaveFile) {
        file = m_s.chooseSaveFile(S("Save file as"), proposed, filter);
    } else {
        const QString chosen = QFileDialog::getSaveFileName(this, S("Save file as"), proposed, filter);
        if (!chosen.isEmpty())
            file = chosen;
    }
    if (!file || file->isEmpty())
        return;
    Outcome o;
    // The parts list is exported at the prices of the terms now selected.
    if (!guarded([&] { o = m_library.exportPartsList(job, *file, terms()); }))
        return;
    if (!o.isDone()) {
        m_s.ctx.prompter.error(o.message);
        return;
    }
    if (m_s.ctx.shell && m_s.ctx.prompter.confirm(jobs::job_text::viewFileNow()))
        m_s.ctx.shell->openWithShell(*file);
}

void JobTemplatesWindow::toggleCostPrices()
{
    std::optional<bool> on;
    // If the toggle fails, fillTerms still resets the check mark and the Cost entry to the stored
    // permission. showJob then reprices under Retail, because the combo was rebuilt.
    guarded([&] { on = m_library.toggleCostAllowed(); });
    fillTerms();
    showJob();
}

// ---- entry points --------------------------------------------------------------------------------

std::optional<int> OpenJobTemplates(QWidget *parent, JobWindowServices &services)
{
    // Opened without a target document and with stock adjustment on. The number is returned only
    // when it is positive.
    JobTemplatesWindow window(services, std::nullopt, true, parent);
    window.exec();
    return window.documentNo() > 0 ? std::optional<int>(window.documentNo()) : std::nullopt;
}

void OpenJobTemplatesForDocument(QWidget *parent, JobWindowServices &services, int invoiceNo, bool stockAdjust)
{
    // Here the result is not read; the job is added to the given document.
    JobTemplatesWindow window(services, invoiceNo, stockAdjust, parent);
    window.exec();
}

void MakeJobTemplateFromInvoice(QWidget *parent, JobWindowServices &services, const QString &lineTable, int invoiceKey)
{
    // Cancelling the name dialog creates nothing. Otherwise the template is built from the invoice
    // lines in lineTable for invoiceKey, and store errors are shown to the user.
    TemplateDetailsDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        jobs::JobLibrary library(services.ctx);
        library.makeFromInvoice(lineTable, invoiceKey, dialog.name(), dialog.notes());
    } catch (const store::StoreError &e) {
        services.ctx.prompter.error(e.message());
    }
}

} // namespace lumora::desktop
