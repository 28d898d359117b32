// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh store with the reference rows, a fixed clock, a scripted prompter, a recorded
// activity log, a session and a card vault, plus helpers that lay down customers and invoices.
#pragma once

#include "ScriptedPrompter.h"
#include "TestStore.h"

#include "base/Money.h"
#include "app/ReferenceData.h"
#include "platform/CardVault.h"
#include "customers/CustomerContext.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "store/Sessions.h"
#include "store/Store.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace lumora::test {

// Only a PostgreSQL run with no reachable server is skipped; SQLite runs always go ahead.
inline bool skipWithoutServer()
{
    return TestStore::backendFromEnvironment() == TestStore::Backend::PostgreSQL && !TestStore::postgresAvailable();
}

inline store::Sessions::Identity testIdentity(const platform::Clock &clock, const QString &host)
{
    // The session identity uses the given host, user "tester", the number 1 and the clock's
    // current time.
    return {host, QStringLiteral("tester"), 1, clock.now()};
}

// One call to ctx.log: the text and the flag passed with it.
struct LogEntry {
    QString text;
    bool always = false;
};

// Members are initialised in declaration order, so ts opens s before ctx takes a reference to *s,
// and clock and registry exist before waiter and vault take theirs.
struct CustomerFixture {
    TestStore ts;
    std::unique_ptr<store::Store> s;
    platform::FixedClock clock{QDateTime(QDate(2026, 3, 4), QTime(9, 30))};
    platform::ClockWaiter waiter{clock};
    ScriptedPrompter prompter;
    platform::MemoryRegistry registry;
    platform::RecordingShell shell;
    platform::CardVault vault{registry};
    std::unique_ptr<store::Sessions> sessions;
    QList<LogEntry> log;
    bool passwordOk = true;
    int passwordAsked = 0;
    customers::CustomerContext ctx;

    CustomerFixture()
        : s(ts.openWithSchema()),
          ctx{*s, prompter, clock, waiter}
    {
        // Reference rows go in before the session is opened and before any test adds rows.
        InitializeStore(*s);
        sessions = std::make_unique<store::Sessions>(*s, testIdentity(clock, QStringLiteral("bay1")), clock);
        // ctx only borrows the session; the fixture owns it through sessions.
        ctx.sessions = sessions.get();
        ctx.log = [this](const QString &entry, bool always) { log.append({entry, always}); };
        ctx.reportsDirectory = ts.dataDirectory() + QStringLiteral("/Reports");
        // Counts each password request and returns passwordOk, so a test can make the check fail
        // and see how often it was asked.
        ctx.askPassword = [this] {
            ++passwordAsked;
            return passwordOk;
        };
        ctx.shell = &shell;
        ctx.cards = &vault;
        // The reports folder is created up front so code that writes there finds it present.
        QDir().mkpath(ctx.reportsDirectory);
    }

    QStringList logTexts() const
    {
        QStringList out;
        for (const LogEntry &e : log)
            out << e.text;
        return out;
    }

    /// A customer with a name and terms; `extra` sets any other field.
    void addCustomer(int id, const QString &name, const store::Row &extra = {})
    {
        store::Row r{{QStringLiteral("Customer ID"), id},
                     {QStringLiteral("Name"), name},
                     {QStringLiteral("Terms #"), QStringLiteral("t0")},
                     {QStringLiteral("+/-"), QStringLiteral("+")},
                     {QStringLiteral("Adjustment %"), 0},
                     {QStringLiteral("Charge Vat"), true},
                     {QStringLiteral("Account?"), false},
                     {QStringLiteral("Stop"), false}};
        // Fields in extra are set by name after the defaults, so they replace any default with the
        // same name.
        for (int i = 0; i < extra.size(); ++i)
            r.set(extra.nameAt(i), extra.valueAt(i));
        s->insert(QStringLiteral("Customer"), r);
    }

    /// An issued invoice in the history; batch < 1 or empty is not yet batched.
    void addHistory(int invoice, int customerId, const QString &name, QDate date, const char *goods,
                    QVariant batch = 1)
    {
        // Invoice # and Invoice No get the same number; goods is parsed as Money from the given
        // text, for example "10".
        s->insert(QStringLiteral("Histhead"),
                  store::Row{{QStringLiteral("Invoice #"), invoice},
                             {QStringLiteral("Invoice No"), invoice},
                             {QStringLiteral("Invoice Date"), date},
                             {QStringLiteral("Customer ID"), customerId},
                             {QStringLiteral("CustomerName"), name},
                             {QStringLiteral("Invoice Goods Total"),
                              QVariant::fromValue(Money::fromString(QString::fromLatin1(goods)))},
                             {QStringLiteral("Account Batch"), batch}});
    }

    /// An open invoice or estimate.
    void addOpenInvoice(int invoice, int customerId, QDate date = QDate(2020, 1, 1))
    {
        // Location is always "A"; the date defaults to 2020-01-01.
        s->insert(QStringLiteral("Invhead"), store::Row{{QStringLiteral("Invoice #"), invoice},
                                                        {QStringLiteral("Customer ID"), customerId},
                                                        {QStringLiteral("Location"), QStringLiteral("A")},
                                                        {QStringLiteral("Date"), date}});
    }

    // Looks the customer up by its key, the ID.
    bool customerExists(int id) { return s->findKey(QStringLiteral("Customer"), {id}).has_value(); }

    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        // A file that cannot be opened gives an empty array, the same as an empty file.
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return f.readAll();
    }
};

/// The golden file kept beside the tests.
inline QByteArray golden(const QString &name)
{
    // LUMORA_CUSTOMERS_GOLDEN must be defined as a string at compile time for this line to build.
    return CustomerFixture::readFile(QStringLiteral(LUMORA_CUSTOMERS_GOLDEN) + QLatin1Char('/') + name);
}

} // namespace lumora::test
