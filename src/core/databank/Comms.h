// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "databank/Databank.h"
#include "store/RecordLock.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>

namespace lumora::platform {
class Prompter;
}
namespace lumora::store {
class Sessions;
class Store;
}

namespace lumora::databank {

/// What the communications schedule shows on the window (or in the service's log).
struct CommsView {
    std::function<void(const QString &)> status; ///< lComms
    std::function<void(int)> progress;           ///< pbOrders, 0-100
    std::function<void(bool)> warning;           ///< the window coloured 7780595 (light orange)
    /// An information message; a self-closing one goes after 450000 ms.
    std::function<void(const QString &text, bool selfClosing)> message;
};

/// The communications computer's schedule as a state machine driven by tick(now): the schedule
/// timer (one step each 20 s, a scan at 100), the retry countdown (one step each 300 ms) after a
/// failed attempt, and the ten-failure stop. The session itself (with its 180-second guard) is
/// the runner's.
class Comms {
public:
    enum class Timer { None, Schedule, Retry };
    static constexpr int ScheduleStepMs = 20000;
    static constexpr int RetryStepMs = 300;
    static constexpr int SelfCloseMs = 450000;

    using Runner = std::function<SessionResult(bool forced)>;
    /// Whether this workstation still holds the role (re-read before every scan).
    using RoleCheck = std::function<bool()>;

    Comms(Runner runner, CommsView view, RoleCheck roleCheck = {});

    /// The role is this workstation's: the schedule counts down within business hours,
    /// otherwise "Comms inactive".
    void start(const QDateTime &now);
    /// The role is given up: every timer stops and the status is cleared.
    void stop();
    /// Advances the running timer to `now`; starts the scan when its countdown is complete.
    /// Outside a countdown, the schedule starts again when business hours begin.
    void tick(const QDateTime &now);
    /// "Transmit to VARNWELL": a send run now.
    SessionResult transmit(const QDateTime &now);

    bool active() const { return m_active; }
    bool inSession() const { return m_inSession; }
    Timer timer() const { return m_timer; }
    int position() const { return m_position; }
    int failures() const { return m_failures; }
    int sessions() const { return m_sessions; }
    const std::optional<SessionResult> &lastSession() const { return m_last; }
    /// When the running countdown reaches 100; invalid without one.
    QDateTime nextScan() const;

private:
    void startSchedule(const QDateTime &now);
    void startRetry(const QDateTime &now);
    SessionResult runSession(bool forced, const QDateTime &now);
    void show(const QString &text);
    void progress(int position);
    void warn(bool on);

    Runner m_runner;
    CommsView m_view;
    RoleCheck m_roleCheck;
    bool m_active = false;
    bool m_inSession = false;
    Timer m_timer = Timer::None;
    int m_position = 0;
    int m_failures = 0;
    int m_sessions = 0;
    QDateTime m_lastStep;
    std::optional<SessionResult> m_last;
};

/// The communications-computer role: System `Comms` names the workstation, and a record lock
/// makes sure that only one running program acts on it, so two workstations that both believe
/// they communicate never both send the same order.
class CommsRole {
public:
    CommsRole(store::Store &store, store::Sessions *sessions, QString computerName);

    enum class Change { Taken, Released, Unchanged };

    /// The computer System `Comms` names (trimmed, as stored).
    QString commsComputer() const;
    /// Whether System `Comms` names this computer.
    bool isMine() const;
    /// Takes the role's lock; false while another live program holds it.
    bool hold();
    bool held() const { return m_lock.held(); }
    /// isMine() and hold(): asked before every scan.
    bool check();
    /// Releases the lock only (the program ends).
    void release();
    /// Gives the role up: `Comms` cleared when it names this computer, the lock released.
    void clear();

    /// The "Communications computer" menu: releases the role or takes it, with its questions
    /// and the access password. Every question comes before the write.
    Change toggle(platform::Prompter &prompter, const std::function<bool()> &askPassword);

    /// Writes the databank's standard dial-up number into the main agent's record when it has none.
    void ensureDialUpNumber(const QString &standardNumber);

private:
    store::Store &m_store;
    store::Sessions *m_sessions;
    QString m_computer;
    store::RecordLock m_lock;
};

} // namespace lumora::databank
