// SPDX-License-Identifier: GPL-3.0-or-later
#include "purchasing/SupplierWindows.h"

#include "app/Helpers.h"
#include "app/TypedNumbers.h"
#include "base/StrictNumber.h"
#include "platform/Clock.h"
#include "print/ReportPreviewDialog.h"
#include "purchasing/PurchasingReports.h"
#include "store/Store.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace lumora::desktop {

namespace {

// Upper bound for Lead days; commit and save both read the field as a whole number from 0 to this
// value.
constexpr qint64 kMaxLeadDays = 999; ///< what the supplier's Lead field holds sensibly
/// Restarts an idle timer on every key and mouse movement of the dialog's widgets.
class ActivityFilter : public QObject {
public:
    ActivityFilter(QTimer *timer, bool keysToo, QObject *parent) : QObject(parent), m_timer(timer), m_keys(keysToo) {}
    bool eventFilter(QObject *, QEvent *e) override
    {
        // Restarting a running single-shot QTimer pushes its timeout a full interval forward.
        if (e->type() == QEvent::MouseMove || (m_keys && e->type() == QEvent::KeyPress))
            m_timer->start();
        // Returning false lets every event go on to its widget, so watching never changes
        // behaviour.
        return false;
    }

private:
    QTimer *m_timer;
    bool m_keys;
};

// Only the children present at this call are watched, so callers build their widgets first. Mouse
// tracking is turned on so MouseMove arrives even with no button held. The filter is parented to
// the dialog and deleted with it.
void watchActivity(QDialog *dialog, QTimer *timer, bool keysToo)
{
    auto *filter = new ActivityFilter(timer, keysToo, dialog);
    dialog->setMouseTracking(true);
    dialog->installEventFilter(filter);
    for (QWidget *w : dialog->findChildren<QWidget *>()) {
        w->setMouseTracking(true);
        w->installEventFilter(filter);
    }
}

// The report context takes the current clock time, the date format and the line log from the
// purchasing context before the preview opens.
void preview(purchasing::PurchasingContext &ctx, const print::Report &report, QWidget *parent)
{
    print::ReportContext context;
    context.now = ctx.clock.now();
    context.dateFormat = ctx.dateFormat;
    context.log = ctx.lineLog();
    PreviewReport(report, context, ctx.lineLog(), ctx.store.location().protectedFiles(), parent);
}
} // namespace

// ---- supplier's record ------------------------------------------------------------------------

SupplierRecordDialog::SupplierRecordDialog(purchasing::PurchasingContext &context, QWidget *parent)
    : QDialog(parent), m_ctx(context), m_record(context)
{
    setWindowTitle(purchasing::suppliertext::RecordCaption);
    build();
    // A single-shot idle timer rejects the dialog when no key or mouse activity restarts it within
    // SupplierRecordIdleMs.
    m_idle = new QTimer(this);
    m_idle->setSingleShot(true);
    m_idle->setInterval(int(purchasing::SupplierRecordIdleMs));
    connect(m_idle, &QTimer::timeout, this, &QDialog::reject);
    // Called after build() so that every line edit and text box is already a child and gets the
    // filter.
    watchActivity(this, m_idle, true);
    m_idle->start();
}

void SupplierRecordDialog::build()
{
    auto *menu = new QMenuBar(this);
    QMenu *actions = menu->addMenu(QStringLiteral("Supplier actions"));
    // A refused delete moves focus to the field it names and keeps the dialog open. Done accepts;
    // any other outcome rejects.
    actions->addAction(QStringLiteral("Delete this supplier"), this, [this] {
        const auto o = m_record.deleteSupplier();
        if (o.isRefused())
            return focusField(o.field);
        if (o.isDone())
            accept();
        else
            reject();
    });
    actions->addAction(QStringLiteral("Extend this supplier's prices"), this, [this] { m_record.extendPrices(); });
    actions->addAction(QStringLiteral("Set this supplier as the default"), this, [this] { m_record.setAsDefault(); });
    actions->addAction(QStringLiteral("Set this supplier where NONE is specified"), this, [this] {
        // The dialog closes only when the change is done; otherwise it stays open as it was.
        if (m_record.setWhereNone().isDone())
            accept();
    });

    auto *form = new QFormLayout;
    // Each pair is an on-screen caption and the record field it edits. The caption keys m_edits
    // and m_fieldOf, so "Lead days" is looked up by caption and "Lead" by field.
    const std::pair<const char *, const char *> fields[] = {
        {"Name", "Name"},           {"Ref", "Supplier #"},       {"Senior Contact", "Top Contact"},
        {"Sales Manager", "Sales Manager"}, {"Sales contacts", "Sales Contacts"}, {"Phone 1", "Phone1"},
        {"Phone 2", "Phone2"},      {"Fax", "Fax"},              {"Dial Up", "DialupNumber"},
        {"Min Order", "MinVal"},    {"E-Mail", "EMail"},         {"URL", "URL"},
        {"Lead days", "Lead"},      {"User ID", "UserID"}};
    for (const auto &[caption, field] : fields) {
        auto *e = new QLineEdit(this);
        const QString f = QString::fromLatin1(field);
        // A width of zero or less from the record leaves the edit without a length limit.
        if (const int width = m_record.maxLength(f); width > 0)
            e->setMaxLength(width);
        // The dialog filters each edit so that eventFilter can drop disallowed keys and commit on
        // focus-out.
        e->installEventFilter(this);
        m_edits.insert(QString::fromLatin1(caption), e);
        m_fieldOf.insert(QString::fromLatin1(caption), f);
        form->addRow(QString::fromLatin1(caption), e);
    }
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    // load() replaces this placeholder with the masked stored password, or with nothing when none
    // exists.
    m_password->setPlaceholderText(QStringLiteral("unchanged"));
    form->addRow(QStringLiteral("Password"), m_password);
    m_notes = new QPlainTextEdit(this);
    m_address = new QPlainTextEdit(this);
    form->addRow(QStringLiteral("Notes"), m_notes);
    form->addRow(QStringLiteral("Invoice Address"), m_address);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *save = buttons->addButton(QStringLiteral("Save"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    // Save is wired to clicked rather than to accepted, so the dialog closes only when save()
    // calls accept after the record saves.
    connect(save, &QPushButton::clicked, this, &SupplierRecordDialog::save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// When the record refuses, load() is skipped and the edits keep whatever they held.
bool SupplierRecordDialog::openExisting(int supplierId)
{
    if (!m_record.openExisting(supplierId).isDone())
        return false;
    load();
    return true;
}

bool SupplierRecordDialog::openNew()
{
    if (!m_record.openNew().isDone())
        return false;
    load();
    return true;
}

void SupplierRecordDialog::load()
{
    // Fills each edit from the record field its caption maps to.
    for (auto it = m_edits.begin(); it != m_edits.end(); ++it)
        it.value()->setText(m_record.value(m_fieldOf.value(it.key())).toString());
    m_edits.value(QStringLiteral("Ref"))->setReadOnly(m_record.refReadOnly());
    m_notes->setPlainText(m_record.value(QStringLiteral("Notes")).toString());
    m_address->setPlainText(m_record.value(QStringLiteral("Address")).toString());
    // An empty password edit together with this placeholder shows whether a password is already
    // held.
    m_password->setPlaceholderText(m_record.hasLogInPassword() ? m_record.maskedLogInPassword() : QString());
}

// Writes back only the edit that matches from; every other edit is left alone.
void SupplierRecordDialog::commit(QWidget *from)
{
    for (auto it = m_edits.begin(); it != m_edits.end(); ++it)
        if (it.value() == from) {
            const QString field = m_fieldOf.value(it.key());
            if (field == QLatin1String("Lead")) {
                // Lead days are read strictly; a refused value is left out here and named on saving.
                const QString text = it.value()->text().trimmed();
                // An empty Lead stores a null value. Text outside 0..999 or not a whole number,
                // such as "12.5", leaves the previous value in the record.
                if (text.isEmpty())
                    m_record.setValue(field, QVariant());
                else if (const auto days = ParseStrictWholeNumber(text, 0, kMaxLeadDays))
                    m_record.setValue(field, int(*days));
            } else
                m_record.setValue(field, it.value()->text());
        }
}

void SupplierRecordDialog::focusField(const QString &field)
{
    // Only "Ref" targets the Ref edit; any other field name, including an empty one, sends focus
    // to Name.
    QLineEdit *e = m_edits.value(field == QLatin1String("Ref") ? QStringLiteral("Ref") : QStringLiteral("Name"));
    // For Ref the edit is reset to the record's current code before it takes focus.
    e->setText(field == QLatin1String("Ref") ? m_record.code() : e->text());
    e->setFocus();
}

void SupplierRecordDialog::save()
{
    TypedNumbers typed;
    // Lead days is checked before anything is committed. If tell returns true, the save stops and
    // the record is left untouched.
    typed.whole(m_edits.value(QStringLiteral("Lead days")), QStringLiteral("Lead days"), 0, kMaxLeadDays, 0);
    if (typed.tell(m_ctx.prompter))
        return;
    // Commits every edit, so text typed without leaving the field is still saved.
    for (QLineEdit *e : std::as_const(m_edits))
        commit(e);
    m_record.setValue(QStringLiteral("Notes"), m_notes->toPlainText());
    m_record.setValue(QStringLiteral("Address"), m_address->toPlainText());
    // A blank password edit keeps the stored password; only typed text replaces it.
    if (!m_password->text().isEmpty())
        m_record.setLogInPassword(m_password->text());
    // The last field is closed out before save, as a focus-out would do.
    m_record.leaveField();
    const auto o = m_record.save();
    if (o.isDone())
        accept();
    else
        focusField(o.field);
}

bool SupplierRecordDialog::eventFilter(QObject *watched, QEvent *event)
{
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (edit && event->type() == QEvent::KeyPress) {
        const QString caption = m_edits.key(edit);
        const QString typed = static_cast<QKeyEvent *>(event)->text();
        // Only a single printable character is checked, so Backspace, arrows and shortcuts always
        // pass.
        if (typed.size() == 1 && typed.at(0).isPrint()) {
            const QChar ch = typed.at(0);
            const bool digitsOnly = caption.startsWith(QLatin1String("Phone")) || caption == QLatin1String("Fax")
                || caption == QLatin1String("Dial Up");
            // Phone 1, Phone 2, Fax and Dial Up accept digits and spaces only, and Ref never
            // accepts '#'. Returning true drops the key.
            if ((digitsOnly && !KeyAllowed(KeyFilter::DigitsAndSpace, ch)) || (caption == QLatin1String("Ref") && ch == u'#'))
                return true;
        }
    }
    if (edit && event->type() == QEvent::FocusOut) {
        // Every focus-out commits the edit and closes the field in the record. The Ref edit is
        // then refreshed from the record's code, which the change may have altered.
        commit(edit);
        m_record.leaveField();
        m_edits.value(QStringLiteral("Ref"))->setText(m_record.code());
        if (m_edits.key(edit) == QLatin1String("Ref") && !m_record.leaveRef().isDone())
            QTimer::singleShot(0, edit, [edit] { edit->setFocus(); });
    }
    return QDialog::eventFilter(watched, event);
}

// ---- price amendment --------------------------------------------------------------------------

PriceAmendmentDialog::PriceAmendmentDialog(purchasing::PurchasingContext &context, const QString &supplier, QWidget *parent)
    : QDialog(parent), m_ctx(context), m_amend(context, supplier)
{
    setWindowTitle(m_amend.caption());
    m_partNo = new QLineEdit(this);
    // Part numbers are limited to 16 characters at the keyboard.
    m_partNo->setMaxLength(16);
    m_partNo->installEventFilter(this);
    m_grid = new QTableWidget(0, 3, this);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Part Number"), QStringLiteral("Price"), QStringLiteral("Disc. Code")});
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->verticalHeader()->hide();
    m_grid->installEventFilter(this);
    m_hint = new QLabel(purchasing::suppliertext::EditPriceHint, this);
    // textEdited fires only for user typing, so the setText call below does not re-enter this
    // handler.
    connect(m_partNo, &QLineEdit::textEdited, this, [this](const QString &text) {
        // Typing `ab 1"` becomes "AB1": upper case, with quotes and spaces removed. The nearest
        // row's price cell is then made current, and a negative result from nearest leaves the
        // selection where it was.
        const QString upper = text.toUpper().remove(QLatin1Char('"')).remove(QLatin1Char(' '));
        if (upper != text)
            m_partNo->setText(upper);
        const int row = m_amend.nearest(upper);
        if (row >= 0)
            m_grid->setCurrentCell(row, 1);
    });
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QDialogButtonBox::Ok);
    QPushButton *del = buttons->addButton(QStringLiteral("Delete"), QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    // Ok is kept from becoming the default on focus; Return in the part number and in the grid is
    // taken by eventFilter instead.
    ok->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, [this] {
        // While a row is being edited, Ok posts it first, and a refused price keeps the dialog
        // open.
        if (m_amend.isEditing() && !post())
            return;
        accept();
    });
    connect(del, &QPushButton::clicked, this, [this] {
        // Deletes the current row, then reloads at the same index. reload clamps the index, so
        // deleting the last row selects the new last one.
        m_amend.remove(m_grid->currentRow());
        reload(m_grid->currentRow());
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Part Number"), this));
    layout->addWidget(m_partNo);
    layout->addWidget(m_hint);
    layout->addWidget(m_grid);
    layout->addWidget(buttons);
    reload(0);
}

void PriceAmendmentDialog::reload(int select)
{
    const auto &rows = m_amend.rows();
    // Rebuilds every row from the amendment, which drops any unposted row that enter() appended.
    m_grid->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        const auto &r = rows[size_t(i)];
        auto *part = new QTableWidgetItem(r.partNo);
        // The part-number column cannot be edited; only price and discount code are typed into.
        part->setFlags(part->flags() & ~Qt::ItemIsEditable);
        m_grid->setItem(i, 0, part);
        // An unset price shows as an empty cell, and a set one shows with two decimals.
        m_grid->setItem(i, 1, new QTableWidgetItem(r.price ? r.price->toString(2) : QString()));
        m_grid->setItem(i, 2, new QTableWidgetItem(r.discount));
    }
    // select is clamped, so 5 with three rows selects row 2 and -1 selects row 0. An empty list
    // selects nothing.
    if (!rows.empty())
        m_grid->setCurrentCell(std::clamp(select, 0, int(rows.size()) - 1), 1);
}

void PriceAmendmentDialog::enter()
{
    const QString typed = m_partNo->text();
    // The amendment decides whether the typed part number can be edited; if not, nothing on screen
    // changes.
    if (!m_amend.enter(typed, m_grid->currentRow()).isDone())
        return;
    const int row = m_amend.nearest(m_amend.editingPartNo());
    // No exact match means a part new to this supplier. It gets an empty row at the end that lasts
    // until post() reloads the grid.
    if (row < 0 || m_amend.rows()[size_t(row)].partNo != m_amend.editingPartNo()) {
        // A new row: shown at the end until it is posted.
        const int at = m_grid->rowCount();
        m_grid->insertRow(at);
        auto *part = new QTableWidgetItem(m_amend.editingPartNo());
        part->setFlags(part->flags() & ~Qt::ItemIsEditable);
        m_grid->setItem(at, 0, part);
        m_grid->setItem(at, 1, new QTableWidgetItem);
        m_grid->setItem(at, 2, new QTableWidgetItem);
        m_grid->setCurrentCell(at, 1);
    } else {
        m_grid->setCurrentCell(row, 1);
    }
    m_hint->setText(purchasing::suppliertext::AcceptEditHint);
    m_grid->setFocus();
    // Opens the price cell for typing at once, so the next Return posts it.
    m_grid->editItem(m_grid->currentItem());
}

bool PriceAmendmentDialog::post()
{
    const int row = m_grid->currentRow();
    // A cell item may be missing, and is then read as empty text.
    const QString price = m_grid->item(row, 1) ? m_grid->item(row, 1)->text() : QString();
    const QString discount = m_grid->item(row, 2) ? m_grid->item(row, 2)->text() : QString();
    // The price cell is typed freely: "12,50" is refused by name, never posted as nothing.
    TypedNumbers typed;
    // Only non-blank prices are checked, from 0 to 99999999.99. A refusal is warned and the price
    // cell selected again, with nothing posted.
    if (!price.trimmed().isEmpty() && !typed.textIn(price, QStringLiteral("Price"), 0, 99999999.99)) {
        m_ctx.prompter.warn(typed.refusal());
        m_grid->setCurrentCell(row, 1);
        return false;
    }
    // An empty price is posted as zero.
    m_amend.post(Money::fromString(price.isEmpty() ? QStringLiteral("0") : price), discount);
    // After posting, the grid is rebuilt and reselects the nearest match to the part number still
    // in the edit.
    reload(m_amend.nearest(m_partNo->text().toUpper()));
    m_hint->setText(purchasing::suppliertext::EditPriceHint);
    m_partNo->setFocus();
    // Focus returns to the part number with its text selected, so the next part can be typed over
    // it.
    m_partNo->selectAll();
    return true;
}

bool PriceAmendmentDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Return is always taken: the part number starts an edit, and the grid posts only while
        // editing. A Return on the grid with no edit under way does nothing.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == m_partNo)
                enter();
            else if (watched == m_grid && m_amend.isEditing())
                post();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// ---- supplier search ------------------------------------------------------------------------

SupplierSearchWindow::SupplierSearchWindow(purchasing::PurchasingContext &context, QWidget *parent)
    : QDialog(parent), m_ctx(context)
{
    setWindowTitle(purchasing::suppliertext::SearchCaption);
    auto *menu = new QMenuBar(this);
    QMenu *reports = menu->addMenu(QStringLiteral("Reports"));
    // Both reports run for the currently selected supplier: true for parts bought, false for next
    // supplier.
    reports->addAction(purchasing::reportname::PartsBought, this, [this] { report(true); });
    reports->addAction(purchasing::reportname::NextSupplier, this, [this] { report(false); });

    m_grid = new QTableWidget(0, 1, this);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Rows are read-only. The column header doubles as the display of the incremental search text.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->installEventFilter(this);
    m_update = new QLineEdit(this);
    m_update->setReadOnly(true);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &SupplierSearchWindow::edit);
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row) {
        // Shows the selected supplier's last update date, or nothing when no row is current.
        m_update->setText(row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].update.toString(m_ctx.dateFormat)
                                                              : QString());
    });
    auto *edit = new QPushButton(QStringLiteral("Edit"), this);
    auto *add = new QPushButton(QStringLiteral("New Supplier"), this);
    auto *amend = new QPushButton(QStringLiteral("Amend Prices"), this);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    edit->setDefault(true);
    connect(edit, &QPushButton::clicked, this, &SupplierSearchWindow::edit);
    connect(add, &QPushButton::clicked, this, &SupplierSearchWindow::newSupplier);
    connect(amend, &QPushButton::clicked, this, &SupplierSearchWindow::amendPrices);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {edit, add, amend, close})
        buttons->addWidget(b);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Last system update"), m_update);
    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addWidget(m_grid);
    layout->addLayout(form);
    layout->addLayout(buttons);

    m_idle = new QTimer(this);
    m_idle->setSingleShot(true);
    m_idle->setInterval(int(purchasing::SupplierSearchIdleMs));
    connect(m_idle, &QTimer::timeout, this, &QDialog::reject);
    // Only mouse movement restarts this window's idle timer, so typing into the search alone does
    // not keep it open.
    watchActivity(this, m_idle, false);
    m_idle->start();
    reload();
}

int SupplierSearchWindow::currentId() const
{
    const int row = m_grid->currentRow();
    // 0 stands for no valid selection.
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].supplierId : 0;
}

void SupplierSearchWindow::reload(int selectId)
{
    m_rows = purchasing::SupplierList(m_ctx.store);
    m_grid->setHorizontalHeaderLabels({m_search.title()});
    m_grid->setRowCount(int(m_rows.size()));
    // The first row is selected unless a row carries selectId. An empty list selects nothing.
    int at = m_rows.empty() ? -1 : 0;
    for (int i = 0; i < int(m_rows.size()); ++i) {
        m_grid->setItem(i, 0, new QTableWidgetItem(m_rows[size_t(i)].name));
        if (m_rows[size_t(i)].supplierId == selectId)
            at = i;
    }
    if (at >= 0)
        m_grid->setCurrentCell(at, 0);
}

void SupplierSearchWindow::edit()
{
    // With no suppliers listed, Edit behaves as New Supplier.
    if (m_rows.empty())
        return newSupplier();
    const int id = currentId();
    SupplierRecordDialog dialog(m_ctx, this);
    if (dialog.openExisting(id))
        dialog.exec();
    // The list is reloaded with the same supplier selected, whether or not its record opened.
    reload(id);
}

void SupplierSearchWindow::newSupplier()
{
    setWindowTitle(purchasing::suppliertext::Processing);
    // The window is titled Processing and disabled while the new record is prepared, then
    // restored.
    setEnabled(false);
    SupplierRecordDialog dialog(m_ctx, this);
    const bool opened = dialog.openNew();
    setEnabled(true);
    if (opened) {
        dialog.setEnabled(true);
        dialog.exec();
    }
    setWindowTitle(purchasing::suppliertext::SearchCaption);
    // After a new supplier has been opened, the search window closes, whatever the record dialog
    // returned.
    if (opened)
        accept();
}

void SupplierSearchWindow::amendPrices()
{
    const int row = m_grid->currentRow();
    // Nothing happens without a valid row.
    if (row < 0 || row >= int(m_rows.size()))
        return;
    // The price list is keyed by the supplier's code, not its id.
    PriceAmendmentDialog dialog(m_ctx, m_rows[size_t(row)].code, this);
    dialog.exec();
}

void SupplierSearchWindow::report(bool bought)
{
    const int row = m_grid->currentRow();
    if (row < 0 || row >= int(m_rows.size()))
        return;
    const QString code = m_rows[size_t(row)].code;
    preview(m_ctx, bought ? purchasing::PartsBoughtReport(m_ctx, code) : purchasing::NextSupplierReport(m_ctx, code), this);
}

bool SupplierSearchWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Return closes with accept, leaving the chosen supplier's name in the header.
            if (m_grid->currentItem())
                m_grid->setHorizontalHeaderLabels({m_grid->currentItem()->text()});
            accept();
            return true;
        }
        if (key->key() == Qt::Key_Right) {
            edit();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        // Navigation keys go on to the grid, so the arrows still move the selection.
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_PageUp
            || key->key() == Qt::Key_PageDown)
            return false;
        const QString text = key->text();
        // Backspace reaches the search as character 8. Other single characters are added to the
        // search, and keys with no text or several characters pass through.
        if (key->key() == Qt::Key_Backspace)
            m_search.key(QChar(8));
        else if (text.size() == 1)
            m_search.key(text.at(0));
        else
            return false;
        m_grid->setHorizontalHeaderLabels({m_search.title()});
        // The header shows the search text, and the nearest supplier becomes current. A negative
        // row leaves the selection unchanged.
        const int row = purchasing::NearestSupplier(m_rows, m_search.text());
        if (row >= 0)
            m_grid->setCurrentCell(row, 0);
        // Typed keys are taken here so that the grid's own keyboard search does not act as well.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace lumora::desktop
