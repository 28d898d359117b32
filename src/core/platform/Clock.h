// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDate>
#include <QDateTime>

namespace lumora::platform {

/// Today's date and the time of day. Core code reads the time only through a Clock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }
};

/// The computer's own clock.
class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

/// A clock that stands still until it is moved: tests and `--today`.
class FixedClock final : public Clock {
public:
    explicit FixedClock(QDateTime at) : m_now(std::move(at)) {}
    QDateTime now() const override { return m_now; }
    void set(const QDateTime &at) { m_now = at; }
    void advanceSeconds(qint64 s) { m_now = m_now.addSecs(s); }
    void advanceMSecs(qint64 ms) { m_now = m_now.addMSecs(ms); }

private:
    QDateTime m_now;
};

/// Waiting between retries. Tests use a waiter that moves a FixedClock instead of sleeping.
class Waiter {
public:
    virtual ~Waiter() = default;
    virtual void waitSeconds(int seconds) = 0;
};

/// Sleeps for real (lumora-admin, background work).
class SleepingWaiter final : public Waiter {
public:
    void waitSeconds(int seconds) override;
};

/// Moves a fixed clock forward instead of sleeping.
class ClockWaiter final : public Waiter {
public:
    explicit ClockWaiter(FixedClock &clock) : m_clock(clock) {}
    void waitSeconds(int seconds) override
    {
        m_clock.advanceSeconds(seconds);
        ++m_waits;
    }
    int waits() const { return m_waits; }

private:
    FixedClock &m_clock;
    int m_waits = 0;
};

} // namespace lumora::platform
