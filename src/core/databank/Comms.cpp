// SPDX-License-Identifier: GPL-3.0-or-later
#include "databank/Comms.h"

#include "platform/Prompter.h"
#include "store/Store.h"

namespace lumora::databank {

using S = QString;

// roleCheck may be empty; runSession then skips the role test.
Comms::Comms(Runner runner, CommsView view, RoleCheck roleCheck)
    : m_runner(std::move(runner)), m_view(std::move(view)), m_roleCheck(std::move(roleCheck))
{
}

// Each CommsView callback is optional; show, progress and warn do nothing for a member that is
// unset.
void Comms::show(const QString &text)
{
    if (m_view.status)
        m_view.status(text);
}

void Comms::progress(int position)
{
    // The position is kept even without a progress callback, because tick and nextScan count from
    // it.
    m_position = position;
    if (m_view.progress)
        m_view.progress(position);
}

void Comms::warn(bool on)
{
    if (m_view.warning)
        m_view.warning(on);
}

// When a timer is already running, start only marks the schedule active and leaves the countdown
// as it is. Outside business hours no timer starts, and tick starts the schedule once hours begin.
void Comms::start(const QDateTime &now)
{
    m_active = true;
    if (m_timer != Timer::None)
        return;
    if (IsBusinessHours(now))
        startSchedule(now);
    else
        show(text::CommsInactive);
}

// Clears the timer, progress, warning and status, but keeps the failure and session counts.
void Comms::stop()
{
    m_active = false;
    m_timer = Timer::None;
    progress(0);
    warn(false);
    show(QString());
}

// startSchedule clears the warning. startRetry leaves it on, so it stays visible during a retry
// countdown.
void Comms::startSchedule(const QDateTime &now)
{
    m_timer = Timer::Schedule;
    m_lastStep = now;
    progress(0);
    warn(false);
}

void Comms::startRetry(const QDateTime &now)
{
    m_timer = Timer::Retry;
    m_lastStep = now;
    progress(0);
}

// Example: a schedule timer at position 40 has 60 steps × 20000 ms left, so the scan is due 20
// minutes after the last step.
QDateTime Comms::nextScan() const
{
    if (m_timer == Timer::None)
        return {};
    const int step = m_timer == Timer::Schedule ? ScheduleStepMs : RetryStepMs;
    return m_lastStep.addMSecs(qint64(100 - m_position) * step);
}

void Comms::tick(const QDateTime &now)
{
    // Ticks are ignored while inactive or while the runner is in a session.
    if (!m_active || m_inSession)
        return;
    if (m_timer == Timer::None) {
        if (IsBusinessHours(now))
            startSchedule(now);
        return;
    }
    // Catches up on missed steps. m_lastStep moves forward by exactly one step each time, not to
    // now, so a schedule tick arriving 65 s late advances three steps and carries the 5 s
    // remainder. The loop stops after a session runs.
    while (m_timer != Timer::None) {
        const int step = m_timer == Timer::Schedule ? ScheduleStepMs : RetryStepMs;
        if (m_lastStep.msecsTo(now) < step)
            break;
        m_lastStep = m_lastStep.addMSecs(step);
        progress(m_position + 1);
        if (m_timer == Timer::Schedule) {
            show(text::ScanInMinutes(m_position));
            if (m_position >= 90)
                warn(true);
        } else {
            show(text::ScanInSeconds(m_position));
        }
        if (m_position >= 100) {
            runSession(false, now);
            break;
        }
    }
}

SessionResult Comms::transmit(const QDateTime &now)
{
    return runSession(true, now);
}

SessionResult Comms::runSession(bool forced, const QDateTime &now)
{
    // A call made during a session returns a default SessionResult.
    if (m_inSession)
        return {};
    // When the role check fails, stop() clears everything except m_active, which is restored. tick
    // can then restart the schedule within business hours, and the role is checked again before
    // the next scan.
    if (m_roleCheck && !m_roleCheck()) {
        // Another workstation took the role, or another program of this name holds it.
        const bool wasActive = m_active;
        stop();
        m_active = wasActive;
        show(text::CommsInactive);
        SessionResult r;
        r.end = SessionEnd::Failed;
        r.error = text::RoleHeldElsewhere();
        r.finished = now;
        return r;
    }
    m_timer = Timer::None;
    progress(0);
    show(QString());
    m_inSession = true;
    SessionResult r;
    // m_inSession is cleared even when the runner throws, and the exception is passed on.
    try {
        r = m_runner(forced);
    } catch (...) {
        m_inSession = false;
        throw;
    }
    m_inSession = false;
    ++m_sessions;
    m_last = r;
    // The new timers count from the runner's finish time when it reports one, and from now
    // otherwise.
    const QDateTime after = r.finished.isValid() ? r.finished : now;
    const bool hours = IsBusinessHours(after);
    // The failure count goes back to zero whenever the FTP stage began, even in a session that
    // then failed.
    if (r.ftpBegan)
        m_failures = 0;
    switch (r.end) {
    case SessionEnd::NotNeeded:
    case SessionEnd::Cancelled:
        warn(false);
        if (hours)
            startSchedule(after);
        break;
    case SessionEnd::Sent:
    case SessionEnd::NilSent:
        warn(false);
        if (hours) {
            startSchedule(after);
            show(text::ResettingTimer);
        }
        if (r.end == SessionEnd::Sent && m_view.message)
            m_view.message(text::OrderSent, true);
        break;
    case SessionEnd::Failed:
        // The count is tested before it is raised. Starting from zero, ten failures each start a
        // retry and raise it to 10. The next failure finds it above 9, clears it and reports
        // instead of retrying.
        if (m_failures > 9) {
            m_failures = 0;
            warn(false);
            if (m_view.message)
                m_view.message(hours ? text::TenFailedReport : text::TenFailedLast, false);
            if (hours)
                startSchedule(after);
        } else {
            warn(true);
            startRetry(after);
            ++m_failures;
        }
        break;
    }
    return r;
}

// ---- the role -----------------------------------------------------------------------------

namespace {
// Names both the System table and the record locked for the role.
const QString kSystem = S("System");
const QString kComms = S("Comms");
} // namespace

CommsRole::CommsRole(store::Store &store, store::Sessions *sessions, QString computerName)
    : m_store(store), m_sessions(sessions), m_computer(std::move(computerName))
{
}

QString CommsRole::commsComputer() const
{
    const auto system = m_store.first(kSystem);
    return system ? system->text(kComms).trimmed() : QString();
}

bool CommsRole::isMine() const
{
    const QString c = commsComputer();
    // An empty Comms names no computer. The comparison ignores case.
    return !c.isEmpty() && c.compare(m_computer, Qt::CaseInsensitive) == 0;
}

bool CommsRole::hold()
{
    // A new lock is taken only when none is held, so repeated checks reuse the held one.
    if (!m_lock.held())
        m_lock = store::RecordLock(m_sessions, kSystem, kComms);
    return m_lock.held();
}

bool CommsRole::check()
{
    // isMine is tested first, so no lock is taken while Comms names another computer.
    return isMine() && hold();
}

void CommsRole::release()
{
    m_lock.release();
}

void CommsRole::clear()
{
    // The field is cleared only when it names this computer, but the lock is released either way.
    if (isMine())
        m_store.update(kSystem, store::Row{{kComms, QString()}}, {});
    release();
}

CommsRole::Change CommsRole::toggle(platform::Prompter &prompter, const std::function<bool()> &askPassword)
{
    if (isMine()) {
        // Declining the confirmation, or a password check that is missing or fails, leaves both
        // the field and the lock untouched.
        if (!prompter.confirm(text::SureRelease) || !(askPassword && askPassword()))
            return Change::Unchanged;
        clear();
        return Change::Released;
    }
    const QString other = commsComputer();
    // When another computer is named, the user must agree and is then told about that computer.
    // The confirmation and the password are still asked afterwards.
    if (!other.isEmpty()) {
        if (!prompter.confirm(text::AlreadyDesignated(other)))
            return Change::Unchanged;
        prompter.inform(text::RebootOther(other));
    }
    if (!prompter.confirm(text::SureTake) || !(askPassword && askPassword()))
        return Change::Unchanged;
    // The empty Where applies the update to the System rows with no filter. The field is written
    // before the lock is taken.
    m_store.update(kSystem, store::Row{{kComms, m_computer}}, {});
    hold();
    return Change::Taken;
}

void CommsRole::ensureDialUpNumber(const QString &standardNumber)
{
    // A blank standard number does nothing. An existing dial-up number is never overwritten, and
    // without a main agent record nothing is written.
    if (standardNumber.trimmed().isEmpty())
        return;
    const auto supplier = m_store.findKey(S("Supplier"), {kMainAgent});
    if (supplier && supplier->text(S("DialupNumber")).trimmed().isEmpty())
        m_store.update(S("Supplier"), store::Row{{S("DialupNumber"), standardNumber.trimmed()}},
                       {store::Equals(S("Supplier #"), kMainAgent)});
}

} // namespace lumora::databank
