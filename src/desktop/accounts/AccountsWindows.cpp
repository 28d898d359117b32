// SPDX-License-Identifier: GPL-3.0-or-later
#include "accounts/AccountsWindows.h"

#include "app/TypedNumbers.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "print/DocumentPreviewDialog.h"
#include "print/PrintIni.h"
#include "print/PrintSettings.h"
#include "store/Store.h"
#include "store/StoreError.h"

#include <QCalendarWidget>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lumora::desktop {

namespace {

QString S(const char *text) { return QString::fromLatin1(text); }

} // namespace

// When the services supply showReport it replaces the preview entirely and its answer is returned.
// Otherwise the accounts print settings are read from the store's print ini and the report is laid
// out inside a document preview. False comes back only when those settings fail to load, or when
// showReport says so.
bool PreviewAccountReport(QWidget *parent, AccountsWindowServices &s, const accounts::AccountReport &report)
{
    if (s.showReport)
        return s.showReport(report);
    const auto loaded = print::LoadPrintSettings(print::ReadPrintIni(s.ctx.store), accounts::text::PrintSection);
    if (!loaded.ok()) {
        s.ctx.prompter.error(loaded.error);
        return false;
    }
    // The layout lambda captures its own copies of the report, the settings, the currency symbol
    // and the date format. The preview can therefore call it whenever it lays out pages, without
    // relying on this function's locals.
    const print::PrintSettings settings = loaded.settings;
    const QString currency = s.ctx.currencySymbol;
    const QString dateFormat = s.ctx.dateFormat;
    DocumentPreviewDialog preview(
        accounts::text::PrintJobName,
        [report, settings, currency, dateFormat](print::Surface &surface) {
            return accounts::LayOutAccountReport(report, surface, settings, currency, dateFormat);
        },
        s.ctx.store.location().protectedFiles(), parent);
    preview.exec();
    // Returns true once the preview closes, whether or not anything was printed.
    return true;
}

BatchReportDialog::BatchReportDialog(AccountsWindowServices &services, QWidget *parent)
    : QDialog(parent), m_s(services)
{
    setWindowTitle(accounts::text::BatchCaption);
    // The package is ensured before it is read, so the label and HasExport below see a stored
    // value.
    accounts::EnsureAccountsPackage(m_s.ctx.store);
    const QString package = accounts::AccountsPackage(m_s.ctx.store);

    auto *layout = new QVBoxLayout(this);
    auto *newRow = new QHBoxLayout;
    m_new = new QPushButton(S("NEW batch of all UNBATCHED invoices"), this);
    m_new->setObjectName(S("bbNewBatch"));
    newRow->addWidget(m_new);
    newRow->addWidget(new QLabel(S("(default)"), this));
    newRow->addStretch();
    layout->addLayout(newRow);

    auto *repeatRow = new QHBoxLayout;
    auto *repeatLabel = new QLabel(S("Repeat an OLD Batch number"), this);
    m_repeat = new QLineEdit(this);
    m_repeat->setObjectName(S("edBatchNo"));
    // Typing is limited to 1 through 2147483647, the same range runRepeat checks again when the
    // number is read.
    m_repeat->setValidator(new QIntValidator(1, 2147483647, m_repeat));
    m_repeat->setMaximumWidth(100);
    repeatLabel->setBuddy(m_repeat);
    m_ok = new QPushButton(S("OK"), this);
    m_ok->setObjectName(S("bbOK"));
    // OK starts disabled; repeatChanged enables it once something other than blanks is typed.
    m_ok->setEnabled(false);
    repeatRow->addWidget(repeatLabel);
    repeatRow->addWidget(m_repeat);
    repeatRow->addWidget(m_ok);
    repeatRow->addStretch();
    layout->addLayout(repeatRow);

    // The last batch number is read once, when the dialog is built, and is not refreshed
    // afterwards.
    m_last = new QLabel(S("(Last batch number was %1)").arg(accounts::LastBatchNumber(m_s.ctx.store)), this);
    layout->addWidget(m_last);

    auto *group = new QGroupBox(S("Batch Options: "), this);
    auto *options = new QVBoxLayout(group);
    m_options << new QRadioButton(S("Print out a hard copy report"), group);
    // m_options holds either one button or three, and chosenOutput depends on exactly those two
    // counts.
    if (accounts::HasExport(package)) {
        m_options << new QRadioButton(S("Export to ") + package + S(" format"), group);
        m_options << new QRadioButton(S("Do both the above"), group);
    }
    for (QRadioButton *r : std::as_const(m_options))
        options->addWidget(r);
    // The last button is the default choice: "Do both" when an export exists, otherwise the single
    // print option.
    m_options.last()->setChecked(true);
    layout->addWidget(group);

    auto *buttons = new QHBoxLayout;
    auto *cancel = new QPushButton(S("Cancel"), this);
    buttons->addStretch();
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    m_new->setDefault(true);
    m_new->setFocus();
    connect(m_new, &QPushButton::clicked, this, &BatchReportDialog::runNew);
    connect(m_ok, &QPushButton::clicked, this, &BatchReportDialog::runRepeat);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_repeat, &QLineEdit::textChanged, this, &BatchReportDialog::repeatChanged);
}

void BatchReportDialog::repeatChanged()
{
    // Whitespace alone counts as empty. Typing a number disables New and moves the default button
    // to OK, so Enter repeats that batch instead of starting a new one.
    const bool typed = !m_repeat->text().trimmed().isEmpty();
    m_new->setEnabled(!typed);
    m_ok->setEnabled(typed);
    m_new->setDefault(!typed);
    m_ok->setDefault(typed);
}

accounts::BatchOutput BatchReportDialog::chosenOutput() const
{
    // With a single option, or with the first option checked, the result is Print. Otherwise index
    // 1 means Export and index 2 means Both.
    if (m_options.size() < 3 || m_options.at(0)->isChecked())
        return accounts::BatchOutput::Print;
    return m_options.at(1)->isChecked() ? accounts::BatchOutput::Export : accounts::BatchOutput::Both;
}

accounts::BatchHooks BatchReportDialog::hooks()
{
    accounts::BatchHooks h;
    // The Profit Control switch is read fresh on each run; an empty function counts as false.
    h.profitControl = m_s.profitControl && m_s.profitControl();
    h.protect = m_s.protect;
    // The print hook captures this dialog; it is only used inside the synchronous batch call,
    // while the dialog is still open.
    h.print = [this](const accounts::AccountReport &report) { return PreviewAccountReport(this, m_s, report); };
    return h;
}

void BatchReportDialog::runNew()
{
    try {
        // batch stays 0 unless RunNewBatch writes a number into it. At 0 the dialog stays open.
        int batch = 0;
        accounts::RunNewBatch(m_s.ctx, chosenOutput(), hooks(), &batch);
        // Once a batch is made the window has done its work; otherwise it stays for a repeat.
        if (batch > 0)
            accept();
    } catch (const store::StoreError &e) {
        // A store error is shown and the dialog stays open, so the user can try again.
        m_s.ctx.prompter.error(e.message());
    }
}

void BatchReportDialog::runRepeat()
{
    TypedNumbers typed;
    // The typed text is parsed strictly within 1 to 2147483647. tell reports any refusal to the
    // user and returns true, which leaves the dialog open.
    const auto number = typed.whole(m_repeat, S("Repeat an OLD Batch number"), 1, 2147483647);
    if (typed.tell(m_s.ctx.prompter))
        return;
    // Only reached when nothing was refused, so the parsed value is read directly.
    const int batch = int(*number);
    try {
        const Outcome o = accounts::RepeatBatch(m_s.ctx, batch, chosenOutput(), hooks());
        // An unknown batch number selects the text for retyping and keeps the dialog open. Every
        // other outcome, including other refusals, closes it.
        if (o.isRefused() && o.message == accounts::text::BatchNotFound) {
            m_repeat->selectAll();
            m_repeat->setFocus();
            return;
        }
        accept();
    } catch (const store::StoreError &e) {
        m_s.ctx.prompter.error(e.message());
    }
}

DailyReportDialog::DailyReportDialog(AccountsWindowServices &services, QWidget *parent)
    : QDialog(parent), m_s(services)
{
    setWindowTitle(S("Daily report"));
    auto *layout = new QVBoxLayout(this);
    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(S("calDaily"));
    m_calendar->setToolTip(S("Double click on date to generate report"));
    // The calendar opens on the clock's current date.
    m_calendar->setSelectedDate(m_s.ctx.clock.today());
    layout->addWidget(new QLabel(S("Double click on date to generate report"), this));
    layout->addWidget(m_calendar);
    // QCalendarWidget::activated comes with a double-click on a date or Enter on it.
    connect(m_calendar, &QCalendarWidget::activated, this, &DailyReportDialog::report);
    m_calendar->setFocus();
}

void DailyReportDialog::report(QDate day)
{
    // Only profitControl and print are set here; protect keeps its default.
    accounts::BatchHooks h;
    h.profitControl = m_s.profitControl && m_s.profitControl();
    h.print = [this](const accounts::AccountReport &r) { return PreviewAccountReport(this, m_s, r); };
    try {
        // The calendar closes only when the report is done; otherwise another date can be picked.
        if (accounts::RunDailyReport(m_s.ctx, day, h).isDone())
            accept();
    } catch (const store::StoreError &e) {
        m_s.ctx.prompter.error(e.message());
    }
}

void OpenBatchReport(QWidget *parent, AccountsWindowServices &services)
{
    BatchReportDialog dialog(services, parent);
    dialog.exec();
}

void OpenDailyReport(QWidget *parent, AccountsWindowServices &services)
{
    // Declining the daily question opens nothing.
    if (!services.ctx.prompter.confirm(accounts::text::DailyQuestion))
        return;
    DailyReportDialog dialog(services, parent);
    dialog.exec();
}

} // namespace lumora::desktop
