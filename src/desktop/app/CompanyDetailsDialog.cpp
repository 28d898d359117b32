// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CompanyDetailsDialog.h"
#include "app/TypedNumbers.h"

#include "customers/CustomerUtilities.h"
#include "history/AccountsMapping.h"

#include "base/Money.h"
#include "app/Settings.h"
#include "platform/Prompter.h"
#include "store/Store.h"

#include <QApplication>
#include <QPushButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace lumora::desktop {

using S = QString;

namespace {

// Builds an edit bound to a field of a row returned by m_details. Only user edits are written
// back, because textEdited does not fire on programmatic changes. The lambda holds a reference to
// the row, so the row must outlive the widget.
QLineEdit *lineFor(store::Row &row, const QString &field, QWidget *parent, const QString &pattern = {})
{
    auto *e = new QLineEdit(row.text(field), parent);
    e->setObjectName(field);
    if (!pattern.isEmpty())
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), e));
    QObject::connect(e, &QLineEdit::textEdited, e, [&row, field](const QString &t) { row.set(field, t); });
    return e;
}

QCheckBox *checkFor(store::Row &row, const QString &field, const QString &caption, QWidget *parent,
                    bool emptyMeans = false)
{
    auto *c = new QCheckBox(caption, parent);
    c->setObjectName(field);
    // A null field shows emptyMeans, so Customer Notes and WebDefRetail appear ticked when they
    // were never set.
    c->setChecked(row.isNull(field) ? emptyMeans : row.logical(field));
    QObject::connect(c, &QCheckBox::toggled, c, [&row, field](bool on) { row.set(field, on); });
    return c;
}

QComboBox *comboFor(store::Row &row, const QString &field, const QStringList &items, QWidget *parent)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(field);
    c->addItems(items);
    const QString current = row.text(field);
    // A stored value missing from the list is appended so it can still be shown and picked. An
    // empty value leaves nothing selected, and nothing is written until the user picks an item.
    if (!current.isEmpty() && c->findText(current) < 0)
        c->addItem(current);
    c->setCurrentIndex(current.isEmpty() ? -1 : c->findText(current));
    QObject::connect(c, &QComboBox::textActivated, c, [&row, field](const QString &t) { row.set(field, t); });
    return c;
}

} // namespace

CompanyDetailsDialog::CompanyDetailsDialog(store::Store &store, platform::Prompter &prompter,
                                           const QString &sharedStockDirectory, QWidget *parent)
    : QDialog(parent), m_store(store), m_prompter(prompter), m_details(store)
{
    setObjectName(S("TfCompanyDetails"));
    setWindowTitle(S("User settings"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ColourFromWindows(kWindowColour));
    setPalette(pal);
    setAutoFillBackground(true);

    auto *layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->addTab(companyTab(), S("Company Details"));
    m_tabs->addTab(optionsTab(sharedStockDirectory), S("Program Options"));
    m_tabs->addTab(accountsTab(), S("Account settings"));
    m_tabs->addTab(varnwellTab(), S("Varnwell"));
    layout->addWidget(m_tabs);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QDialogButtonBox::Ok);
    // Close has the accept role, so both it and Ok emit accepted and reach done, where the values
    // are saved.
    auto *close = buttons->addButton(S("&Close"), QDialogButtonBox::AcceptRole);
    close->setObjectName(S("btnClose"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);

    // A single-shot idle timer: when it fires, the window closes with m_idleClosing set, so done
    // does not hold the window open over refused values. Nothing shown restarts it on activity.
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(kAutoCloseMs);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_idleClosing = true;
        accept();
    });
    m_timer->start();
    resize(640, 520);
}

QWidget *CompanyDetailsDialog::companyTab()
{
    auto *w = new QWidget(this);
    auto *f = new QFormLayout(w);
    store::Row &s = m_details.system();
    // Company and VAT number are shown read-only and are not bound to the row.
    auto *company = new QLineEdit(s.text(S("Company")), w);
    company->setReadOnly(true);
    auto *vat = new QLineEdit(s.text(S("VAT Reg No")), w);
    vat->setReadOnly(true);
    f->addRow(S("Company"), company);
    f->addRow(S("VAT Reg No"), vat);
    auto *address = new QPlainTextEdit(s.text(S("Address")), w);
    address->setObjectName(S("Address"));
    // The address is written back on every text change.
    connect(address, &QPlainTextEdit::textChanged, address,
            [&s, address] { s.set(S("Address"), address->toPlainText()); });
    f->addRow(S("Address"), address);
    // Phone-type fields accept only digits and spaces.
    const QString phone = S("[0-9 ]*");
    f->addRow(S("Phone"), lineFor(s, S("Phone"), w, phone));
    f->addRow(S("Fax"), lineFor(s, S("Fax"), w, phone));
    f->addRow(S("Mobile"), lineFor(s, S("Mobile"), w, phone));
    f->addRow(S("E-Mail"), lineFor(s, S("E-Mail"), w));
    f->addRow(S("Web Page"), lineFor(s, S("URL"), w));
    // Part Prefix appears as System Code and is limited to 3 characters.
    auto *code = lineFor(s, S("Part Prefix"), w);
    code->setMaxLength(3);
    f->addRow(S("System Code"), code);
    return w;
}

QWidget *CompanyDetailsDialog::optionsTab(const QString &sharedStockDirectory)
{
    auto *w = new QWidget(this);
    auto *f = new QFormLayout(w);
    store::Row &s = m_details.system();
    f->addRow(S("Price to be displayed when printing a TRADE invoice"),
              comboFor(s, S("ListColumn"), {S("List"), S("Retail")}, w));
    // Only digits can be typed; the 0 to 100 range is checked in done.
    f->addRow(S("% minimum gross profit"), lineFor(s, S("Minimum Profit"), w, S("[0-9]*")));
    // How every window, printout and lumora-admin shows amounts and dates (from the next start).
    QLineEdit *symbol = lineFor(s, S("Currency Symbol"), w);
    symbol->setMaxLength(3);
    f->addRow(S("Currency symbol"), symbol);
    f->addRow(S("Date format"), comboFor(s, S("Date Format"),
                                         {S("dd/MM/yyyy"), S("d/M/yyyy"), S("MM/dd/yyyy"), S("M/d/yyyy"),
                                          S("dd.MM.yyyy"), S("dd-MM-yyyy"), S("yyyy-MM-dd")},
                                         w));
    auto *retain = new QComboBox(w);
    retain->setObjectName(S("RetainHist"));
    for (int m : CompanyDetails::retainHistChoices())
        retain->addItem(m == 18 ? S("%1 (recommended)").arg(m) : QString::number(m), m);
    // A null value selects 36. A stored value that is not among the choices gives index -1, which
    // leaves nothing selected.
    retain->setCurrentIndex(retain->findData(s.isNull(S("RetainHist")) ? 36 : s.integer(S("RetainHist"))));
    connect(retain, &QComboBox::activated, retain, [this, retain, &s](int i) {
        // The warning appears only when the pick differs from the stored value; the pick is stored
        // either way.
        if (retain->itemData(i).toInt() != s.integer(S("RetainHist")))
            m_prompter.warn(CompanyDetails::retainHistWarning());
        s.set(S("RetainHist"), retain->itemData(i).toInt());
    });
    f->addRow(S("Months of invoices kept in history"), retain);
    f->addRow(S("Default method of payment"),
              comboFor(s, S("DefPayment"), {S("NONE"), S("CASH"), S("CHEQUE"), S("CREDIT CARD"), S("DEBIT CARD")}, w));
    f->addRow(checkFor(s, S("Reminder"), S("Use Reminders"), w));
    f->addRow(checkFor(s, S("Log File"), S("Use Log File"), w));
    f->addRow(checkFor(s, S("Customer Notes"), S("Show customer notes when opening an invoice"), w, true));
    f->addRow(checkFor(s, S("Group Labour"), S("Total all labour items at the bottom of invoice"), w));
    f->addRow(checkFor(s, S("Labour"), S("Use Labour analysis"), w));
    f->addRow(checkFor(s, S("PrintList"), S("Show the List price on invoices"), w));
    f->addRow(checkFor(s, S("TuneVat"), S("Allow VAT to be tuned on invoice"), w));
    f->addRow(checkFor(s, S("PrevRef"), S("Remember previous reference on opening new invoice"), w));
    f->addRow(checkFor(s, S("OneOff"), S("Warn of several one off orders"), w));
    f->addRow(checkFor(s, S("WebDefRetail"), S("Blank Web prices default to RETAIL (uncheck to default to TRADE)"), w, true));

    store::Row &g = m_details.graphics();
    const QStringList pictures = CompanyDetails::logoFiles(sharedStockDirectory);
    f->addRow(S("Invoice Full Logo (2500 x 500 pixels at 300 dpi)"),
              comboFor(g, S("LetterHeadLogo"), QStringList{S("NONE")} + pictures, w));
    // The open invoice logo has no NONE entry, unlike the other two logos.
    f->addRow(S("Open Invoice Logo (200 x 40 pixels at 70 dpi)"), comboFor(g, S("OpenInvLogo"), pictures, w));
    f->addRow(S("Invoice Mini Logo (450 x 300 pixels at 300 dpi)"),
              comboFor(g, S("MiniLogo"), QStringList{S("NONE")} + pictures, w));
    f->addRow(S("Mini logo position"), comboFor(g, S("Position"), {S("Left"), S("Right"), S("Both")}, w));
    f->addRow(S("Logo printed on invoices"), comboFor(g, S("Active"), {S("None"), S("Full"), S("Mini")}, w));
    return w;
}

void CompanyDetailsDialog::fillAccounts(const QString &program)
{
    // The signal blocker stops itemChanged from firing while the table is refilled. Without it,
    // each setItem would run accountEdited and write the value back.
    const QSignalBlocker block(m_accounts);
    m_accountsProgram = program;
    m_accounts->setHorizontalHeaderLabels({S("Account"), CompanyDetails::accountColumnTitle(program)});
    const auto rows = history::AccountMappings(m_store, program);
    m_accounts->setRowCount(int(rows.size()));
    for (int i = 0; i < int(rows.size()); ++i) {
        auto *account = new QTableWidgetItem(rows[i].exportField);
        // The account name column is read-only.
        account->setFlags(account->flags() & ~Qt::ItemIsEditable);
        // The account type is kept in column 0's user data so accountEdited can look it up by row.
        account->setData(Qt::UserRole, rows[i].type);
        m_accounts->setItem(i, 0, account);
        m_accounts->setItem(i, 1, new QTableWidgetItem(rows[i].importField));
    }
}

void CompanyDetailsDialog::accountEdited(QTableWidgetItem *item)
{
    // Only edits to the import-field column are persisted.
    if (!item || item->column() != 1)
        return;
    const QString type = m_accounts->item(item->row(), 0)->data(Qt::UserRole).toString();
    try {
        history::SetImportField(m_store, m_accountsProgram, type, item->text());
    } catch (const store::StoreError &e) {
        m_prompter.error(e.message());
        // On failure the table is refilled from the store, which reverts the text shown.
        fillAccounts(m_accountsProgram);
    }
}

void CompanyDetailsDialog::accountsProgramChanged(const QString &program)
{
    fillAccounts(program);
    // Every customer needs an account code once an accounts program is chosen.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString why;
    try {
        // A returned message and a store error are reported the same way; an empty string means
        // there is nothing to report.
        why = customers::AssignAccountCodes(m_store, true);
    } catch (const store::StoreError &e) {
        why = e.message();
    }
    QApplication::restoreOverrideCursor();
    if (!why.isEmpty())
        m_prompter.error(why);
}

QWidget *CompanyDetailsDialog::accountsTab()
{
    auto *w = new QWidget(this);
    auto *v = new QVBoxLayout(w);
    store::Row &s = m_details.system();
    // The Tax String field holds the accounts program name.
    auto *program = comboFor(s, S("Tax String"), CompanyDetails::accountsPrograms(), w);
    v->addWidget(new QLabel(S("Accounts program"), w));
    v->addWidget(program);
    m_accounts = new QTableWidget(0, 2, w);
    m_accounts->setObjectName(S("dbgAccounts"));
    m_accounts->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    m_accounts->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(m_accounts);
    // The table is filled with the stored program before the handlers are connected.
    fillAccounts(s.text(S("Tax String")));
    // comboFor has already connected textActivated to store the field. That handler was connected
    // first, so it runs before this one refills the table and assigns codes.
    connect(program, &QComboBox::textActivated, this, &CompanyDetailsDialog::accountsProgramChanged);
    connect(m_accounts, &QTableWidget::itemChanged, this, &CompanyDetailsDialog::accountEdited);
    auto *defaults = new QPushButton(S("Import defaults"), w);
    defaults->setObjectName(S("btnImportDefaults"));
    connect(defaults, &QPushButton::clicked, this, [this] {
        history::ImportAccountDefaults(m_store, m_prompter, m_reportsDirectory, m_view);
        // After the defaults are imported, the table is refilled to show them.
        fillAccounts(m_accountsProgram);
    });
    v->addWidget(defaults, 0, Qt::AlignLeft);
    return w;
}

QWidget *CompanyDetailsDialog::varnwellTab()
{
    auto *w = new QWidget(this);
    auto *f = new QFormLayout(w);
    store::Row &r = m_details.varnwell();
    struct Bar {
        const char *caption, *field;
        int min, max, step;
    };
    // Each entry gives a caption, a field, a minimum, a maximum and a step; for example, Re Order
    // quantities run from 2 to 4 in steps of 2.
    const Bar bars[] = {{"Warning level", "WarnLevel", 0, 10, 1},
                        {"Minimum stock level in weeks", "MinWeeks", 1, 4, 1},
                        {"Re Order quantities in weeks", "OrderWeeks", 2, 4, 2},
                        {"Slow moving sales level", "SlowSL", 1, 8, 1},
                        {"High Value reporting level", "HighValRL", 20, 100, 10},
                        {"High Value sales level", "HVSales", 1, 12, 1},
                        {"Low value cost", "LVCost", 10, 50, 1},
                        {"Low value minimum", "LVMin", 1, 10, 1}};
    for (const Bar &b : bars) {
        const QString field = QString::fromLatin1(b.field);
        auto *slider = new QSlider(Qt::Horizontal, w);
        slider->setObjectName(field);
        slider->setRange(b.min, b.max);
        slider->setSingleStep(b.step);
        slider->setPageStep(b.step);
        slider->setTickInterval(b.step);
        slider->setTickPosition(QSlider::TicksBelow);
        const QVariant v = r.value(field);
        // A Money value is converted to int by truncation, so a stored 50.00 shows as 50.
        const int value = v.canConvert<Money>() && v.userType() == qMetaTypeId<Money>()
            ? int(v.value<Money>().toDouble())
            : v.toInt();
        // A null field starts at the bar's minimum.
        slider->setValue(r.isNull(field) ? b.min : value);
        auto *shown = new QLabel(QString::number(slider->value()), w);
        connect(slider, &QSlider::valueChanged, slider, [&r, field, shown, step = b.step, slider](int n) {
            // Off-step values snap down: on a step-2 bar, 3 becomes 2, and on the High Value bar,
            // 55 becomes 50. setValue re-emits valueChanged with the snapped value, and that call
            // writes it.
            if (step > 1 && n % step != 0) {
                slider->setValue(n - n % step);
                return;
            }
            shown->setNum(n);
            // High Value reporting level is stored as Money; the other bars are stored as plain
            // ints.
            if (field == QLatin1String("HighValRL"))
                r.set(field, QVariant::fromValue(Money::fromDouble(n)));
            else
                r.set(field, n);
        });
        auto *row = new QHBoxLayout;
        row->addWidget(slider);
        row->addWidget(shown);
        f->addRow(QString::fromLatin1(b.caption), row);
    }
    f->addRow(checkFor(r, S("SellIn"), S("SellIn"), w));
    f->addRow(checkFor(r, S("LowValUp"), S("LowValUp"), w));
    f->addRow(checkFor(r, S("RT"), S("RT"), w));
    f->addRow(checkFor(r, S("UseDeadStock"), S("UseDeadStock"), w));
    // UpTrades shows on this tab but belongs to the system row.
    f->addRow(checkFor(m_details.system(), S("UpTrades"), S("Price increases import Varnwell L4 as your trade"), w));
    f->addRow(S("MinOrder"), lineFor(r, S("MinOrder"), w, S("[0-9]*")));
    return w;
}

// Every way of closing goes through here. m_saved makes the checks and the save happen only once.
void CompanyDetailsDialog::done(int result)
{
    // Whatever way it closes, what was typed is kept (the system posts its tables on close).
    if (!m_saved) {
        // The numbers typed as text are read strictly. A refused one keeps the window open on its
        // box; when the window closes for being idle, that value is left as stored instead.
        struct Typed {
            store::Row &row;
            QString field, caption;
            bool whole;
            double maximum;
        };
        const Typed typedFields[] = {
            {m_details.system(), S("Minimum Profit"), S("% minimum gross profit"), false, 100},
            {m_details.varnwell(), S("MinOrder"), S("MinOrder"), true, 32767},
        };
        TypedNumbers typed;
        for (const Typed &t : typedFields) {
            // Only fields currently held as text are checked, which lineFor edits leave behind;
            // values already stored with another type are skipped.
            if (!t.row.contains(t.field) || t.row.value(t.field).userType() != QMetaType::QString)
                continue;
            auto *box = findChild<QLineEdit *>(t.field);
            // A missing or blank box clears the field to null.
            if (!box || box->text().trimmed().isEmpty()) {
                t.row.set(t.field, QVariant());
                continue;
            }
            // before records whether an earlier field was already refused, so only the first
            // refused box's tab is brought forward.
            const bool before = typed.refused();
            QVariant value;
            if (t.whole) {
                // MinOrder must be a whole number from 0 to 32767; Minimum Profit may be any
                // number from 0 to 100.
                if (const auto n = typed.whole(box, t.caption, 0, qint64(t.maximum)))
                    value = int(*n);
            } else if (const auto n = typed.numberIn(box, t.caption, 0, t.maximum)) {
                value = *n;
            }
            if (value.isValid())
                t.row.set(t.field, value);
            else if (m_idleClosing)
                t.row.remove(t.field);
            else if (!before) {
                // The tab holding the refused box is selected so the user sees it.
                for (int i = 0; i < m_tabs->count(); ++i)
                    if (m_tabs->widget(i)->isAncestorOf(box))
                        m_tabs->setCurrentIndex(i);
            }
        }
        // On a user close, refusals are reported and the window stays open. m_saved is still
        // false, so the next close checks again, and the idle timer keeps running.
        if (typed.refused() && !m_idleClosing) {
            typed.tell(m_prompter);
            return;
        }
        // m_saved is set before saving, so a failed save is reported once and the window still
        // closes.
        m_saved = true;
        // The timer is stopped so it cannot call accept again after the save.
        m_timer->stop();
        try {
            m_details.save();
        } catch (const store::StoreError &e) {
            m_prompter.error(e.message());
        }
    }
    QDialog::done(result);
}

} // namespace lumora::desktop
