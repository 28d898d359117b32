// SPDX-License-Identifier: GPL-3.0-or-later
// A fresh store with the reference rows and this dealer's details, a fixed clock, a scripted
// prompter, and an in-memory databank server that records what was done on it.
#pragma once

#include "ScriptedPrompter.h"
#include "TestStore.h"

#include "base/Money.h"
#include "app/ReferenceData.h"
#include "databank/Comms.h"
#include "databank/Databank.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "store/Store.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTest>

namespace lumora::test {

/// The databank as a map of remote paths to contents.
struct MemoryServer {
    // Keys are full remote paths with '/' separators, such as "MANAGEMENT/locator.txt"; there are
    // no directory entries, so a directory exists only through the files beneath it.
    QMap<QString, QByteArray> files;
    // Counts every connect attempt, refused ones included.
    int connects = 0;
    // Each operation in call order, as "CONNECT", "LIST dir", "STOR path", "APPE path", "RETR
    // path" or "DELE path"; tests join and search it.
    QStringList ops;
    bool refuseConnect = false;
    /// Run before a transfer of that operation ("STOR ORDERS/…"): simulates a hang or a change.
    std::function<void(const QString &op)> during;
};

// Serves every session call from the shared MemoryServer, so several sessions in one test see and
// change the same files.
class MemoryFtp final : public databank::FtpSession {
public:
    explicit MemoryFtp(MemoryServer &server) : m_s(server) {}
    bool connect() override
    {
        // The attempt is counted and recorded before the refusal check, so a refused connect still
        // shows in connects and ops.
        ++m_s.connects;
        m_s.ops << QStringLiteral("CONNECT");
        if (m_s.refuseConnect)
            m_error = QStringLiteral("refused");
        return !m_s.refuseConnect;
    }
    std::optional<QStringList> list(const QString &directory) override
    {
        m_s.ops << QStringLiteral("LIST ") + directory;
        // Example: with "WEB/DOWNLOAD/hg.txt" stored, listing "WEB" leaves the rest
        // "DOWNLOAD/hg.txt" and reports "DOWNLOAD" once; an empty directory lists the top-level
        // names, and the trailing slash keeps "WEBX/a" out of a "WEB" listing.
        const QString prefix = directory.isEmpty() ? QString() : directory + QLatin1Char('/');
        QStringList names;
        for (auto it = m_s.files.cbegin(); it != m_s.files.cend(); ++it)
            if (it.key().startsWith(prefix)) {
                const QString rest = it.key().mid(prefix.size());
                const QString name = rest.section(QLatin1Char('/'), 0, 0);
                if (!names.contains(name))
                    names << name;
            }
        // Never fails: an unknown directory yields an empty list.
        return names;
    }
    bool upload(const QString &local, const QString &remote) override { return put(local, remote, false); }
    bool append(const QString &local, const QString &remote) override { return put(local, remote, true); }
    bool download(const QString &remote, const QString &local) override
    {
        // The step runs first, so a RETR of a missing file is still recorded and still fires the
        // during hook before failing.
        if (!step(QStringLiteral("RETR ") + remote) || !m_s.files.contains(remote))
            return false;
        QFile f(local);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(m_s.files.value(remote)) >= 0;
    }
    bool remove(const QString &remote) override
    {
        // Removal bypasses step, so neither the during hook nor the abandon check applies; it
        // fails only when the path is absent.
        m_s.ops << QStringLiteral("DELE ") + remote;
        return m_s.files.remove(remote) > 0;
    }
    void close() override {}
    QString lastError() const override { return m_error; }

private:
    // Shared by transfers only: records the operation, runs the hook, then asks the abandon
    // callback, so anything the hook changed, such as a clock jump, is already in place when that
    // callback decides.
    bool step(const QString &op)
    {
        m_s.ops << op;
        if (m_s.during)
            m_s.during(op);
        if (abandon && abandon()) {
            m_error = QStringLiteral("abandoned");
            return false;
        }
        return true;
    }
    bool put(const QString &local, const QString &remote, bool appendTo)
    {
        if (!step((appendTo ? QStringLiteral("APPE ") : QStringLiteral("STOR ")) + remote))
            return false;
        QFile f(local);
        // The operation is already recorded when an unreadable local file makes the transfer fail.
        if (!f.open(QIODevice::ReadOnly))
            return false;
        // Appending to an absent path starts from empty bytes, because operator[] inserts a
        // default value first.
        if (appendTo)
            m_s.files[remote] += f.readAll();
        else
            m_s.files[remote] = f.readAll();
        return true;
    }
    MemoryServer &m_s;
    QString m_error;
};

// Members are built in declaration order, which the constructor relies on: the store exists before
// ctx binds to it, and the clock before the waiter.
struct DatabankFixture {
    TestStore ts;
    std::unique_ptr<store::Store> s;
    platform::FixedClock clock{QDateTime(QDate(2026, 12, 14), QTime(9, 0))}; // a Monday
    platform::ClockWaiter waiter{clock};
    ScriptedPrompter prompter;
    platform::MemoryRegistry registry;
    QStringList log;
    MemoryServer server;
    QString reports;
    QString netReport;
    databank::DatabankContext ctx;

    // ctx takes references to the store, clock, waiter and prompter here; its remaining fields are
    // filled in the body.
    DatabankFixture() : s(ts.openWithSchema()), ctx{*s, clock, waiter, prompter}
    {
        InitializeStore(*s);
        s->update(QStringLiteral("System"),
                  store::Row{{QStringLiteral("Part Prefix"), QStringLiteral("HG")},
                             {QStringLiteral("Company"), QStringLiteral("HILLSIDE GARAGE")},
                             {QStringLiteral("Phone"), QStringLiteral("01234 567890")},
                             {QStringLiteral("E-Mail"), QStringLiteral("parts@hillside.test")}},
                  {});
        reports = ts.dataDirectory() + QStringLiteral("/Reports");
        netReport = ts.dataDirectory() + QStringLiteral("/NetReport");
        // mkpath also succeeds when the directory is already there.
        QDir().mkpath(reports);
        QDir().mkpath(netReport);
        ctx.registry = &registry;
        // The bool argument is dropped; only the text lines are kept, in order.
        ctx.log = [this](const QString &line, bool) { log << line; };
        ctx.reportsDirectory = reports;
        ctx.netReportDirectory = netReport;
        ctx.settings.broadbandHost = QStringLiteral("databank.test");
        // Any host and port count as reachable, so no session stops at the reachability check.
        ctx.reachable = [](const QString &, int, int) { return true; };
        // Each session gets a new MemoryFtp, whatever the account, on the one shared server.
        ctx.openFtp = [this](const databank::FtpAccount &) { return std::make_unique<MemoryFtp>(server); };
    }

    // Sets the Varnwell MinOrder value that the schedule rows vary.
    void setMinOrder(int n) { s->update(QStringLiteral("Varnwell"), store::Row{{QStringLiteral("MinOrder"), n}}, {}); }

    /// An unplaced line of the main agent with its price row; returns its "Order #".
    qint64 addOrder(const QString &partNo, int qty, const char *price)
    {
        // The price row is added only on a part's first use, so a later call with another price
        // keeps the first; the text is parsed as Latin-1, e.g. "12.50".
        if (!s->findKey(QStringLiteral("Source"), {QStringLiteral("VARN"), partNo}))
            s->insert(QStringLiteral("Source"),
                      store::Row{{QStringLiteral("Supplier #"), QStringLiteral("VARN")},
                                 {QStringLiteral("Part #"), partNo},
                                 {QStringLiteral("Price"), QVariant::fromValue(Money::fromString(QString::fromLatin1(price)))},
                                 {QStringLiteral("Date"), clock.today()}});
        return s->insert(QStringLiteral("Orders"), store::Row{{QStringLiteral("Supplier #"), QStringLiteral("VARN")},
                                                               {QStringLiteral("Part #"), partNo},
                                                               {QStringLiteral("Qty to Order"), qty}});
    }

    int unsent()
    {
        // Counts Orders rows whose "Date Ordered" is null, the lines not yet marked as placed.
        return int(s->count(QStringLiteral("Orders"), {{QStringLiteral("Date Ordered"), QStringLiteral("IS NULL"), {}}}));
    }

    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        // On failure QVERIFY records a test failure and returns only from writeFile; the calling
        // test carries on.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static QByteArray readFile(const QString &path)
    {
        QFile f(path);
        // A missing or unreadable file reads as empty bytes, the same as an empty file.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace lumora::test
