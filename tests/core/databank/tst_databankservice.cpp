// SPDX-License-Identifier: GPL-3.0-or-later
// `lumora-admin databank`: the service runs the schedule on an accelerated clock against an FTP
// server of its own, and stops between sessions on SIGTERM with the role released.
#include "DatabankFixture.h"

#include "store/Sessions.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace lumora;
using namespace lumora::test;

namespace {
// Asks the kernel for a free loopback TCP port by binding to port 0, reads back the port it chose
// and closes the socket, leaving the number for the FTP server to bind.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zero-initialised, so sin_port is 0, which is what makes bind choose a port.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    ::close(fd);
    // getsockname fills the port in network byte order; ntohs turns it into a host integer.
    return ntohs(a.sin_port);
}
} // namespace

class TestDatabankService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shouldRunScheduledSessionsAndStopCleanlyOnSigterm();
};

void TestDatabankService::shouldRunScheduledSessionsAndStopCleanlyOnSigterm()
{
    if (qEnvironmentVariableIsEmpty("LUMORA_ADMIN"))
        QSKIP("LUMORA_ADMIN is not set (run through ctest)");
    if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
        QSKIP("No Debian python3 for the FTP server");

    // GIVEN an FTP server with the databank's standard login, and a store with no order lines
    QTemporaryDir ftpRoot, config;
    const int port = freePort();
    QProcess ftp;
    // pyftpdlib serves ftpRoot on loopback at the chosen port, with write access (-w) for one user
    // and password.
    ftp.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-m"), QStringLiteral("pyftpdlib"), QStringLiteral("-i"),
                                                   QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port),
                                                   QStringLiteral("-w"), QStringLiteral("-d"), ftpRoot.path(),
                                                   QStringLiteral("-u"), QStringLiteral("lumora"), QStringLiteral("-P"),
                                                   QStringLiteral("9plums")});
    QVERIFY(ftp.waitForStarted());
    // Retries, each attempt with a 200 ms connect timeout, until the server accepts, for up to 20
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(databank::CanReachHost(QStringLiteral("127.0.0.1"), port, 200), 20000);
    // Kills the server however the test ends, including an early return from a failed check.
    auto cleanup = qScopeGuard([&ftp] {
        ftp.kill();
        ftp.waitForFinished();
    });

    DatabankFixture f;
    f.setMinOrder(0);
    // Closes the fixture's store so only the service process has it open; f.ts opens it again for
    // the final checks.
    f.s.reset(); // the service has the store to itself

    // Runs lumora-admin on the test store with XDG_CONFIG_HOME set to a temporary directory, so
    // per-user configuration stays out of the real home.
    auto admin = [&](const QStringList &args) {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        p->setProcessEnvironment(env);
        p->start(qEnvironmentVariable("LUMORA_ADMIN"), f.ts.adminArguments() + args);
        return p;
    };
    {
        auto set = admin({QStringLiteral("databank"), QStringLiteral("settings"), QStringLiteral("--set"),
                          QStringLiteral("BroadbandHost=127.0.0.1"), QStringLiteral("--set"),
                          QStringLiteral("Port=%1").arg(port)});
        // Closing stdin lets a command that reads input see end of file instead of waiting.
        set->closeWriteChannel();
        QVERIFY(set->waitForFinished(60000));
        QVERIFY2(set->exitCode() == 0, set->readAllStandardError().constData());
        // The settings printout must not show the FTP server's password.
        QVERIFY(!set->readAllStandardOutput().contains("9plums"));
    }

    // WHEN the service runs a Monday morning at 2000 times the speed of the clock
    auto run = admin({QStringLiteral("--yes"), QStringLiteral("databank"), QStringLiteral("run"), QStringLiteral("--speed"),
                      QStringLiteral("2000"), QStringLiteral("--start"), QStringLiteral("2026-12-14T10:00:00")});
    run->closeWriteChannel();
    QVERIFY(run->waitForStarted());
    QByteArray out;
    // readAllStandardOutput drains the buffer, so each poll appends to out; the check passes once
    // two sessions have reported no order lines.
    QTRY_VERIFY_WITH_TIMEOUT((out += run->readAllStandardOutput(), out.count("session F: no order lines") >= 2), 60000);

    // THEN SIGTERM ends it between sessions, with the role given back
    ::kill(pid_t(run->processId()), SIGTERM);
    QVERIFY(run->waitForFinished(30000));
    // Output written between the last poll and the exit is collected before the final checks.
    out += run->readAllStandardOutput();
    QCOMPARE(run->exitStatus(), QProcess::NormalExit);
    QVERIFY2(run->exitCode() == 0, run->readAllStandardError().constData());
    QVERIFY2(out.contains("the communications role was released"), out.constData());
    auto store = f.ts.open();
    // An empty Comms field in System means no workstation holds the communications role.
    QCOMPARE(store->first(QStringLiteral("System"))->text(QStringLiteral("Comms")), QString());
    platform::FixedClock clock(QDateTime::currentDateTime());
    // A separate session probing the store must find no lock on the Comms field held by another
    // session.
    store::Sessions probe(*store, {QStringLiteral("probe"), QStringLiteral("t"), 1, clock.now()}, clock);
    QVERIFY(!probe.isLockedElsewhere(QStringLiteral("System"), QStringLiteral("Comms")));
    QVERIFY(QFile::exists(f.netReport + QStringLiteral("/LastOrdTime.txt")));
}

QTEST_GUILESS_MAIN(TestDatabankService)
#include "tst_databankservice.moc"
