// SPDX-License-Identifier: GPL-3.0-or-later
#include "databank/DatabankController.h"

#include "app/ActivityLog.h"
#include "app/Settings.h"
#include "platform/CardVault.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "purchasing/OrderManager.h"
#include "store/Store.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace lumora::desktop {

using S = QString;

namespace {
// The on-line colour is painted through colour() whenever setOnLine(true) runs, and it overrides
// any warning colour while the window stays on line.
constexpr quint32 kOnLineColour = 0x0000FF; // red, as Windows colours are written (00BBGGRR)
constexpr quint32 kWarningColour = 7780595;
} // namespace

// Stacks the panel's four widgets from top to bottom: picture, progress bar (given the stretch and
// centred), status text, then the Data button. The object names let each widget be found by name.
DatabankPanel::DatabankPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(S("DatabankPanel"));
    m_data = new QPushButton(S("Data"), this);
    m_data->setObjectName(S("lData"));
    m_data->setFlat(true);
    m_picture = new QLabel(S("OFF LINE"), this);
    m_picture->setObjectName(S("imgComms"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_status = new QLabel(this);
    m_status->setObjectName(S("lComms"));
    m_status->setWordWrap(true);
    m_status->setAlignment(Qt::AlignCenter);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(S("pbOrders"));
    m_progress->setOrientation(Qt::Vertical);
    // The bar works in percent, so values passed to CommsView::progress belong in 0–100.
    // QProgressBar ignores a value outside its range.
    m_progress->setRange(0, 100);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_picture);
    layout->addWidget(m_progress, 1, Qt::AlignHCenter);
    layout->addWidget(m_status);
    layout->addWidget(m_data);
    setMinimumWidth(110);
}

// Builds the card vault and the role from the context, then a Comms object that reports through
// the panel and runs sessions through runSession. The one-second timer is created stopped and the
// panel hidden. Nothing runs until startIfMine or toggleRole starts the schedule.
DatabankController::DatabankController(AppContext ctx, QWidget *frame, DatabankPanel *panel,
                                       std::function<bool()> askPassword, QObject *parent)
    : QObject(parent), m_ctx(ctx), m_frame(frame), m_panel(panel), m_askPassword(std::move(askPassword))
{
    setObjectName(S("DatabankController"));
    // m_ctx.registry and m_ctx.store are dereferenced without a check, so the context must carry
    // both. Settings may be null, which gives an empty computer name.
    m_vault = std::make_unique<platform::CardVault>(*m_ctx.registry);
    const QString computer = m_ctx.settings ? m_ctx.settings->computerName : QString();
    m_role = std::make_unique<databank::CommsRole>(*m_ctx.store, m_ctx.sessions, computer);
    databank::CommsView view;
    view.status = [this](const QString &t) { m_panel->status()->setText(t); };
    view.progress = [this](int p) { m_panel->progress()->setValue(p); };
    // While on line the window keeps its on-line colour. A warning recolours it only off line, and
    // switching the warning off restores the configured window colour, or kWindowColour when there
    // are no settings.
    view.warning = [this](bool on) {
        if (!m_onLine)
            colour(on ? kWarningColour : (m_ctx.settings ? m_ctx.settings->windowColour : kWindowColour));
    };
    // A message that must be acknowledged goes to the prompter and waits. A self-closing one gets
    // a non-modal box instead.
    view.message = [this](const QString &text, bool selfClosing) {
        if (!selfClosing) {
            m_ctx.prompter->inform(text);
            return;
        }
        // The order message does not hold up the counter: it closes itself.
        auto *box = new QMessageBox(QMessageBox::Information, databank::text::InformationCaption, text, QMessageBox::Ok,
                                    m_frame);
        box->setObjectName(S("DatabankInformation"));
        // The box frees itself when it is closed. The single-shot close uses the box as its
        // context object, so a box the user closes early takes the pending close with it.
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        QTimer::singleShot(databank::Comms::SelfCloseMs, box, &QWidget::close);
        box->show();
    };
    // Comms runs each session through runSession, passing whether it was forced, and asks the role
    // through m_role->check().
    m_comms = std::make_unique<databank::Comms>([this](bool forced) { return runSession(forced); }, view,
                                                [this] { return m_role->check(); });
    m_timer = new QTimer(this);
    // The timer starts at one second. tick changes the interval whenever the schedule's timer mode
    // changes.
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &DatabankController::tick);
    // The Data button doubles as Cancel. Clicked off line it does nothing, because cancel only
    // acts while on line.
    connect(m_panel->dataLabel(), &QPushButton::clicked, this, &DatabankController::cancel);
    m_panel->hide();
}

// The role's lock goes with the role object, quietly, when the program ends.
DatabankController::~DatabankController() = default;

// Takes a colour written the Windows way (00BBGGRR) and sets it as the frame's window background
// through its palette.
void DatabankController::colour(quint32 bgr)
{
    QPalette pal = m_frame->palette();
    pal.setColor(QPalette::Window, ColourFromWindows(bgr));
    m_frame->setPalette(pal);
}

// The panel's status and progress are reset either way. On starts the schedule from the clock's
// current time and starts the timer; off stops both. roleChanged is emitted on every call, even
// when the state is unchanged.
void DatabankController::showRole(bool on)
{
    m_active = on;
    m_panel->setVisible(on);
    m_panel->status()->clear();
    m_panel->progress()->setValue(0);
    if (on) {
        m_comms->start(m_ctx.clock->now());
        m_timer->start();
    } else {
        m_comms->stop();
        m_timer->stop();
        m_panel->status()->clear();
    }
    Q_EMIT roleChanged(on);
}

// Does nothing unless the role belongs to this computer. When hold fails, the panel and schedule
// start as showRole would, but with the held-elsewhere message and no dial-up step. Otherwise the
// standard dial-up number from the databank settings is ensured before showRole starts the
// schedule.
void DatabankController::startIfMine()
{
    if (!m_role->isMine())
        return;
    if (!m_role->hold()) {
        m_active = true;
        m_panel->show();
        m_panel->status()->setText(databank::text::RoleHeldElsewhere());
        m_comms->start(m_ctx.clock->now());
        m_timer->start();
        Q_EMIT roleChanged(true);
        return;
    }
    m_role->ensureDialUpNumber(databank::ReadDatabankSettings(*m_ctx.registry, m_vault.get()).standardNumber);
    showRole(true);
}

// Returns m_active, so Unchanged reports whatever state the computer was already in. Taken first
// makes sure the order file schemas exist in the net-report directory, but only when there are
// settings.
bool DatabankController::toggleRole()
{
    switch (m_role->toggle(*m_ctx.prompter, m_askPassword)) {
    case databank::CommsRole::Change::Taken:
        if (m_ctx.settings)
            purchasing::EnsureOrderFileSchemas(m_ctx.settings->dirs.netReport);
        showRole(true);
        // showRole has just cleared the status, so this message has to be set after it.
        if (!m_role->held())
            m_panel->status()->setText(databank::text::RoleHeldElsewhere());
        break;
    case databank::CommsRole::Change::Released:
        showRole(false);
        break;
    case databank::CommsRole::Change::Unchanged:
        break;
    }
    return m_active;
}

// Each tick hands the current time to Comms. The interval then follows the timer mode: RetryStepMs
// while retrying, one second otherwise.
void DatabankController::tick()
{
    m_comms->tick(m_ctx.clock->now());
    m_timer->setInterval(m_comms->timer() == databank::Comms::Timer::Retry ? databank::Comms::RetryStepMs : 1000);
}

// Ignored unless this computer holds the role and no session is running, so a transmit cannot
// start a session inside another.
void DatabankController::transmit()
{
    if (!m_active || m_comms->inSession())
        return;
    m_comms->transmit(m_ctx.clock->now());
}

void DatabankController::cancel()
{
    // Only sets a flag. The running session picks it up through cancelRequested.
    if (m_onLine)
        m_cancel = true;
}

// On line, the button reads Cancel and the picture ON LINE, the frozen widgets and a main window's
// menu bar are disabled, and the frame takes the on-line colour. Off line reverses each of these
// and clears the status. Null entries in the freeze list are skipped.
void DatabankController::setOnLine(bool on)
{
    m_onLine = on;
    m_panel->dataLabel()->setText(on ? S("Cancel") : S("Data"));
    m_panel->picture()->setText(on ? S("ON LINE") : S("OFF LINE"));
    for (QWidget *w : std::as_const(m_freeze))
        if (w)
            w->setEnabled(!on);
    if (auto *main = qobject_cast<QMainWindow *>(m_frame))
        main->menuBar()->setEnabled(!on);
    colour(on ? kOnLineColour : (m_ctx.settings ? m_ctx.settings->windowColour : kWindowColour));
    if (!on)
        m_panel->status()->clear();
}

// A fresh DatabankContext is built for every session. The databank settings are read again each
// time, so a change applies from the next session. The test FTP factory replaces the default only
// when one was set.
databank::SessionResult DatabankController::runSession(bool forced)
{
    databank::DatabankContext ctx{*m_ctx.store, *m_ctx.clock, *m_ctx.waiter, *m_ctx.prompter};
    ctx.registry = m_ctx.registry;
    if (m_ctx.settings) {
        ctx.reportsDirectory = m_ctx.settings->dirs.reports;
        ctx.netReportDirectory = m_ctx.settings->dirs.netReport;
    }
    if (ActivityLog *log = m_ctx.log)
        ctx.log = [log](const QString &line, bool) { log->write(line); };
    ctx.settings = databank::ReadDatabankSettings(*m_ctx.registry, m_vault.get());
    ctx.dialUp = databank::CommandDialUp(ctx.settings);
    if (m_ftpFactory)
        ctx.openFtp = m_ftpFactory;
    ctx.status = [this](const QString &t) {
        m_panel->status()->setText(t);
        QCoreApplication::processEvents();
    };
    ctx.onLine = [this](bool on) { setOnLine(on); };
    // Reset before each session, so a Cancel clicked during an earlier session does not stop this
    // one.
    m_cancel = false;
    ctx.cancelRequested = [this] {
        // The transfers ask often: the window stays painted and "Cancel" can be clicked.
        QCoreApplication::processEvents();
        return m_cancel;
    };
    // The busy cursor is restored and the window taken off line before an exception is rethrown,
    // so a failed session does not leave the window frozen. sessionFinished is not emitted in that
    // case.
    QApplication::setOverrideCursor(Qt::BusyCursor);
    databank::SessionResult r;
    try {
        r = databank::StartDatabankSession(ctx, forced);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        setOnLine(false);
        throw;
    }
    QApplication::restoreOverrideCursor();
    // The session may already have gone off line through ctx.onLine. setOnLine(false) runs again
    // only when it did not.
    if (m_onLine)
        setOnLine(false);
    Q_EMIT sessionFinished();
    return r;
}

} // namespace lumora::desktop
