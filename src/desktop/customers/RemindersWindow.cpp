// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SystemSettings.h"
#include "customers/RemindersWindow.h"

#include "app/TypedNumbers.h"
#include "base/Money.h"
#include "customers/MailSettings.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "sales/IdleWatcher.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace lumora::desktop {

using customers::ReminderRow;

namespace {
// 5 × 60 × 1000 = 300000 ms; after five minutes without activity the watcher closes the window.
constexpr int kIdleMs = 5 * 60 * 1000;
// Seven columns: only the first, the date, is ever editable, and the unnamed last column holds
// each row's note.
const QStringList kColumns{QStringLiteral("Date"),      QStringLiteral("Name"), QStringLiteral("Miles"),
                           QStringLiteral("Reference"), QStringLiteral("Phone"), QStringLiteral("Fax"),
                           QString()};

QString notAvailable() { return NotYetAvailableMessage(); }
} // namespace

// Builds the type radios, a stack with the grid as page 0 and the letter editor as page 1, the
// action buttons and the idle watcher, then selects the last viewed type and loads its rows.
RemindersWindow::RemindersWindow(customers::CustomerContext &ctx, RemindersServices services, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_s(std::move(services)), m_reminders(ctx, m_s.branchCode)
{
    setWindowTitle(QStringLiteral("Reminders"));
    resize(820, 480);
    auto *layout = new QVBoxLayout(this);

    auto *typeRow = new QHBoxLayout;
    m_types = new QButtonGroup(this);
    const QStringList types = m_reminders.types();
    for (int i = 0; i < types.size(); ++i) {
        // The first type is captioned "Mot" in the window; the others as they are stored.
        auto *b = new QRadioButton(i == 0 ? QStringLiteral("Mot") : types.at(i), this);
        // The stored type is kept on the button, so the caption may differ from it; every lookup
        // compares this property, never the text.
        b->setProperty("type", types.at(i));
        // The button id is the type's index, which idClicked passes back.
        m_types->addButton(b, i);
        typeRow->addWidget(b);
    }
    typeRow->addStretch();
    layout->addLayout(typeRow);

    m_stack = new QStackedWidget(this);
    m_grid = new QTableView(m_stack);
    m_model = new QStandardItemModel(0, kColumns.size(), this);
    m_model->setHorizontalHeaderLabels(kColumns);
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Only date cells can open an editor, because reload marks every other item non-editable; any
    // key press starts editing a date.
    m_grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::AnyKeyPressed);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->verticalHeader()->hide();
    m_stack->addWidget(m_grid);
    auto *letterPage = new QWidget(m_stack);
    auto *letterLayout = new QVBoxLayout(letterPage);
    m_letter = new QPlainTextEdit(letterPage);
    m_letter->setObjectName(QStringLiteral("Letter"));
    m_fill = new QLabel(letterPage);
    letterLayout->addWidget(m_letter);
    letterLayout->addWidget(m_fill);
    m_stack->addWidget(letterPage);
    layout->addWidget(m_stack, 1);

    auto *buttons = new QHBoxLayout;
    // Each button is kept in m_buttons so that setEditing can disable them all together; Close is
    // not in this list, so it stays usable while a letter is edited.
    const std::pair<const char *, void (RemindersWindow::*)()> actions[] = {
        {"Edit letter", &RemindersWindow::editLetter},       {"Send Letter", &RemindersWindow::sendLetter},
        {"Delete reminder", &RemindersWindow::deleteReminder}, {"View client history", &RemindersWindow::clientHistory},
        {"Export CSV", &RemindersWindow::exportCsv}};
    for (const auto &[caption, slot] : actions) {
        auto *b = new QPushButton(QString::fromLatin1(caption), this);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
        m_buttons.push_back(b);
    }
    // The E-mail settings button exists only when a mailSettings callback is supplied; afterwards
    // the letters' server is read again when readMailServer is given, so the next send uses the
    // new settings.
    if (m_s.mailSettings) {
        auto *b = new QPushButton(QStringLiteral("E-mail settings"), this);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this] {
            m_s.mailSettings();
            if (m_s.readMailServer)
                m_s.letters.server = m_s.readMailServer();
        });
        buttons->addWidget(b);
        m_buttons.push_back(b);
    }
    buttons->addStretch();
    m_close = new QPushButton(QStringLiteral("&Close"), this);
    m_close->setAutoDefault(false);
    connect(m_close, &QPushButton::clicked, this, &RemindersWindow::closeClicked);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);

    // Every change to the letter refreshes the fill label and counts as activity for the idle
    // watcher.
    connect(m_letter, &QPlainTextEdit::textChanged, this, [this] {
        m_fill->setText(customers::LetterFillText(m_letter->toPlainText()));
        if (m_idle)
            m_idle->poke();
    });
    connect(m_types, &QButtonGroup::idClicked, this, [this](int id) {
        if (QAbstractButton *b = m_types->button(id))
            setType(b->property("type").toString());
    });
    connect(m_model, &QStandardItemModel::itemChanged, this, [this](QStandardItem *item) {
        // While reload fills the model, m_loading keeps these changes from being taken as user
        // edits; only edits of the date column reach dateEdited.
        if (!m_loading && item->column() == 0)
            dateEdited(item->row());
    });
    connect(m_grid, &QTableView::doubleClicked, this, &RemindersWindow::openDetail);

    m_idle = new IdleWatcher(this, kIdleMs);
    connect(m_idle, &IdleWatcher::idle, this, [this] {
        if (m_editing)
            setEditing(false); // an unsaved letter is given up, as the window closes unattended
        QDialog::reject();
    });
    m_idle->start();

    // Without a registry the window starts on the Mot type; otherwise it starts on the type last
    // saved by setType.
    const QString viewed = m_s.registry ? m_reminders.viewedType(*m_s.registry) : customers::reminder::kMot;
    m_type = viewed;
    for (QAbstractButton *b : m_types->buttons())
        if (b->property("type").toString() == viewed)
            b->setChecked(true);
    reload();
}

RemindersWindow::~RemindersWindow() = default;

// Finds a child push button by its exact caption, including any '&', and returns nullptr when none
// matches.
QPushButton *RemindersWindow::button(const QString &caption) const
{
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

void RemindersWindow::setType(const QString &type)
{
    // The type cannot change while a letter is being edited, since the letter belongs to the
    // current type.
    if (m_editing)
        return;
    // A date still being typed is saved against the current rows before they are replaced.
    commitPendingEdit();
    m_type = type;
    for (QAbstractButton *b : m_types->buttons())
        if (b->property("type").toString() == type)
            b->setChecked(true);
    if (m_s.registry)
        customers::Reminders::saveViewedType(*m_s.registry, type);
    reload();
}

// Rebuilds the grid from m_reminders.list for m_type and selects the row of keepInvoice; when no
// row matches, keepRow stays -1 and the first row is selected.
void RemindersWindow::reload(int keepInvoice)
{
    m_loading = true;
    m_rows = m_reminders.list(m_type);
    m_model->removeRows(0, m_model->rowCount());
    int keepRow = -1;
    for (const ReminderRow &r : m_rows) {
        QList<QStandardItem *> items;
        auto *date = new QStandardItem;
        // The date is stored as a QDate under EditRole, so Qt's default delegate edits it with a
        // date editor.
        date->setData(r.date, Qt::EditRole);
        items << date;
        // A mileage of 0 is shown as a blank cell.
        for (const QString &text : {r.name, r.miles ? QString::number(r.miles) : QString(), r.reference, r.phone, r.fax,
                                    r.note()}) {
            auto *item = new QStandardItem(text);
            item->setEditable(false);
            items << item;
        }
        if (r.invoiceNo == keepInvoice)
            keepRow = m_model->rowCount();
        m_model->appendRow(items);
    }
    m_grid->resizeColumnsToContents();
    if (!m_rows.empty())
        m_grid->selectRow(std::max(0, keepRow));
    m_loading = false;
}

const ReminderRow *RemindersWindow::current() const
{
    const QModelIndex index = m_grid->currentIndex();
    // Model rows and m_rows are kept in the same order, so the view row indexes m_rows directly;
    // nullptr when nothing is current or the row is out of range.
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return nullptr;
    return &m_rows.at(size_t(index.row()));
}

bool RemindersWindow::selectInvoice(int invoiceNo)
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].invoiceNo == invoiceNo) {
            // Both selecting the row and setting the current index are needed, because current()
            // reads the current index, not the selection.
            m_grid->selectRow(int(i));
            m_grid->setCurrentIndex(m_model->index(int(i), 0));
            return true;
        }
    return false;
}

void RemindersWindow::dateEdited(int row)
{
    if (row < 0 || row >= int(m_rows.size()))
        return;
    ReminderRow &r = m_rows[size_t(row)];
    const QDate date = m_model->item(row, 0)->data(Qt::EditRole).toDate();
    // An invalid or unchanged date does nothing.
    if (!date.isValid() || date == r.date)
        return;
    // m_rows takes the new date only when the store accepts it; if it is refused, the cell keeps
    // the typed date while m_rows keeps the old one.
    if (m_reminders.setDate(r.invoiceNo, r.type, date))
        r.date = date;
}

void RemindersWindow::commitPendingEdit()
{
    // An editor still open in the grid gives its value to the model before anything else runs.
    if (QWidget *editor = QApplication::focusWidget(); editor && m_grid->viewport()->isAncestorOf(editor)) {
        // commitData and closeEditor are protected slots of the view, so they are called by name
        // through the meta-object system.
        QMetaObject::invokeMethod(m_grid, "commitData", Q_ARG(QWidget *, editor));
        QMetaObject::invokeMethod(m_grid, "closeEditor", Q_ARG(QWidget *, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    }
}

void RemindersWindow::openDetail(const QModelIndex &index)
{
    // A double-click in column 0 is left to the date editor and opens no detail.
    if (!index.isValid() || index.column() == 0 || index.row() >= int(m_rows.size()))
        return;
    const ReminderRow &r = m_rows.at(size_t(index.row()));
    if (!r.issued())
        return; // a reminder awaiting issue has no history invoice to show
    if (const auto invoice = customers::ReadHistoryInvoice(m_ctx.store, r.invoiceNo)) {
        HistoryInvoiceDialog detail(*invoice, QStringLiteral("dd/MM/yyyy"), this);
        detail.exec();
    }
}

void RemindersWindow::setEditing(bool on)
{
    m_editing = on;
    // Page 1 is the letter editor and page 0 is the grid; the type radios and action buttons are
    // disabled while editing, leaving Close to end the edit.
    m_stack->setCurrentIndex(on ? 1 : 0);
    for (QAbstractButton *b : m_types->buttons())
        b->setEnabled(!on);
    for (QPushButton *b : m_buttons)
        b->setEnabled(!on);
}

void RemindersWindow::editLetter()
{
    commitPendingEdit();
    // Loads the stored letter of the current type into the editor.
    m_letter->setPlainText(m_reminders.letter(m_type));
    m_fill->setText(customers::LetterFillText(m_letter->toPlainText()));
    setEditing(true);
    m_letter->setFocus();
}

void RemindersWindow::sendLetter()
{
    commitPendingEdit();
    const ReminderRow *r = current();
    if (!r)
        return;
    // The row is copied because reload replaces m_rows, which would leave the pointer dangling.
    const ReminderRow row = *r;
    // The idle watcher is paused during the send so a slow send cannot close the window; the list
    // is then reloaded with the same invoice selected.
    m_idle->stop();
    customers::ReminderLetters letters(m_reminders, m_s.letters);
    letters.send(row);
    m_idle->start();
    reload(row.invoiceNo);
}

void RemindersWindow::deleteReminder()
{
    commitPendingEdit();
    const ReminderRow *r = current();
    if (!r)
        return;
    // Copied for the same reason: the removal is followed by a reload of m_rows.
    const ReminderRow row = *r;
    if (m_reminders.remove(row.invoiceNo, row.type).isDone())
        reload();
}

void RemindersWindow::clientHistory()
{
    const ReminderRow *r = current();
    if (!r)
        return;
    // Nothing happens when no history customer is found for the row.
    const auto customer = m_reminders.historyCustomer(*r);
    if (!customer)
        return;
    // Without an openHistory callback, the user is told the feature is not yet available.
    if (m_s.openHistory)
        m_s.openHistory(*customer);
    else
        m_ctx.prompter.inform(notAvailable());
}

void RemindersWindow::exportCsv()
{
    commitPendingEdit();
    m_reminders.exportCsv(m_type);
}

void RemindersWindow::closeClicked()
{
    // In edit mode Close offers to save the letter, returns to the grid and keeps the window open;
    // otherwise a pending date is committed before the window is rejected.
    if (m_editing) {
        if (m_ctx.prompter.confirm(customers::reminder::closingLetter()))
            m_reminders.saveLetter(m_type, m_letter->toPlainText());
        setEditing(false);
        m_grid->setFocus();
        return;
    }
    commitPendingEdit();
    QDialog::reject();
}

// ---- the history invoice detail -------------------------------------------------------------

HistoryInvoiceDialog::HistoryInvoiceDialog(const customers::HistoryInvoice &invoice, const QString &dateFormat,
                                           QWidget *parent)
    : QDialog(parent)
{
    const store::Row &h = invoice.head;
    setWindowTitle(QStringLiteral("Invoice ") + h.text(QStringLiteral("Invoice No")));
    resize(720, 420);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Invoice No"), new QLabel(h.text(QStringLiteral("Invoice No")), this));
    // The invoice date is formatted with the caller's dateFormat; RemindersWindow passes
    // dd/MM/yyyy.
    form->addRow(QStringLiteral("Date"), new QLabel(h.value(QStringLiteral("Invoice Date")).toDate().toString(dateFormat), this));
    form->addRow(QStringLiteral("Customer"), new QLabel(h.text(QStringLiteral("CustomerName")), this));
    form->addRow(QStringLiteral("Reference"), new QLabel(h.text(QStringLiteral("Reference")), this));
    form->addRow(QStringLiteral("Mileage"), new QLabel(h.text(QStringLiteral("Mileage")), this));
    // The amount payable is shown as Money with 2 decimal places.
    form->addRow(QStringLiteral("Total"), new QLabel(h.value(QStringLiteral("InvoiceAmountPayable")).value<Money>().toString(2), this));
    layout->addLayout(form);
    auto *grid = new QTableView(this);
    const QStringList columns{QStringLiteral("Qty"), QStringLiteral("Part Number"), QStringLiteral("Description"),
                              QStringLiteral("Unit Price"), QStringLiteral("Total")};
    auto *model = new QStandardItemModel(0, columns.size(), this);
    model->setHorizontalHeaderLabels(columns);
    for (const store::Row &l : invoice.lines) {
        QList<QStandardItem *> items;
        for (const QString &text :
             {l.text(QStringLiteral("Quantity")), l.text(QStringLiteral("Stock #")), l.text(QStringLiteral("Description")),
              l.isNull(QStringLiteral("Unit Price")) ? QString() : l.value(QStringLiteral("Unit Price")).value<Money>().toString(2),
              l.isNull(QStringLiteral("LineGoods")) ? QString() : l.value(QStringLiteral("LineGoods")).value<Money>().toString(2)}) {
            auto *item = new QStandardItem(text);
            item->setEditable(false);
            items << item;
        }
        model->appendRow(items);
    }
    grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(grid, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// ---- the mail server ------------------------------------------------------------------------

MailSettingsDialog::MailSettingsDialog(platform::Registry &registry, platform::CardVault &vault,
                                       platform::Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_registry(registry), m_vault(vault), m_prompter(prompter)
{
    setWindowTitle(QStringLiteral("E-mail settings"));
    // The saved settings are read without the vault, so no password is loaded and the empty field
    // shows "unchanged".
    const platform::MailServer s = customers::ReadMailServer(registry, nullptr);
    auto *form = new QFormLayout(this);
    m_host = new QLineEdit(s.host, this);
    m_port = new QLineEdit(QString::number(s.port), this);
    // The validator limits typing to 1 through 65535; accept() checks the value again through
    // TypedNumbers.
    m_port->setValidator(new QIntValidator(1, 65535, m_port));
    m_account = new QLineEdit(s.account, this);
    m_sender = new QLineEdit(s.sender, this);
    m_senderName = new QLineEdit(s.senderName, this);
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText(QStringLiteral("unchanged"));
    form->addRow(QStringLiteral("Mail server"), m_host);
    form->addRow(QStringLiteral("Port"), m_port);
    form->addRow(QStringLiteral("Account"), m_account);
    form->addRow(QStringLiteral("Password"), m_password);
    form->addRow(QStringLiteral("Sender address"), m_sender);
    form->addRow(QStringLiteral("Sender name"), m_senderName);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

// Overrides the Save button: it validates the port and sender address, then writes the settings,
// and the dialog stays open after any failure.
void MailSettingsDialog::accept()
{
    platform::MailServer s;
    s.host = m_host->text().trimmed();
    TypedNumbers typed;
    // A bad port becomes 0 here, but the problems gathered by tell() are shown and the save stops
    // before that value can be used.
    s.port = int(typed.whole(m_port, QStringLiteral("Port"), 1, 65535).value_or(0));
    if (typed.tell(m_prompter))
        return;
    s.account = m_account->text();
    s.sender = m_sender->text().trimmed();
    s.senderName = m_senderName->text();
    // An empty password field keeps the stored password, read this time through the vault.
    s.password = m_password->text().isEmpty() ? customers::ReadMailServer(m_registry, &m_vault).password : m_password->text();
    // An empty sender is allowed; a non-empty one must be a valid address.
    if (!s.sender.isEmpty() && !platform::IsValidMailAddress(s.sender)) {
        m_prompter.warn(QStringLiteral("The sender address is not a valid e-mail address"));
        return;
    }
    // The dialog closes only after the settings have been written.
    if (!customers::WriteMailServer(m_registry, m_vault, s)) {
        m_prompter.error(QStringLiteral("The e-mail settings could not be saved"));
        return;
    }
    QDialog::accept();
}

} // namespace lumora::desktop
