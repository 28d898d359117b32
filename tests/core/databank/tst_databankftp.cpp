// SPDX-License-Identifier: GPL-3.0-or-later
// The databank session over FTP against the test server on loopback (test.sh starts it; the
// tests are skipped without it).
#include "DatabankFixture.h"

#include <QDirIterator>
#include <QTest>
#include <QUrl>

using namespace lumora;
using namespace lumora::test;
using databank::SessionEnd;

namespace {

/// The FTP client with a hook before each upload (another workstation at work meanwhile).
class HookedFtp final : public databank::FtpSession {
public:
    // Wraps a real FTP session and owns it; every call goes straight to it, except that upload
    // first hands the remote path to the hook, so a test can change the store while the order file
    // is being sent.
    HookedFtp(std::unique_ptr<databank::FtpSession> inner, std::function<void(const QString &)> before)
        : m_inner(std::move(inner)), m_before(std::move(before))
    {
    }
    bool connect() override
    {
        // The abandon value set on this wrapper is copied to the inner session here, at connect
        // time only; a value set on the wrapper after connect stays on the wrapper.
        m_inner->abandon = abandon;
        return m_inner->connect();
    }
    std::optional<QStringList> list(const QString &d) override { return m_inner->list(d); }
    bool upload(const QString &l, const QString &r) override
    {
        // An empty hook, as connectTo passes by default, is skipped; a set one runs before the
        // transfer, so anything it adds to the store arrives after the file's contents were
        // gathered.
        if (m_before)
            m_before(r);
        return m_inner->upload(l, r);
    }
    // Appends go to the inner session without the hook; only upload runs it.
    bool append(const QString &l, const QString &r) override { return m_inner->append(l, r); }
    bool download(const QString &r, const QString &l) override { return m_inner->download(r, l); }
    bool remove(const QString &r) override { return m_inner->remove(r); }
    void close() override { m_inner->close(); }
    QString lastError() const override { return m_inner->lastError(); }

private:
    std::unique_ptr<databank::FtpSession> m_inner;
    std::function<void(const QString &)> m_before;
};

} // namespace

// Each test talks to the FTP server named by the environment and is skipped when none is given.
class TestDatabankFtp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void shouldSendTheOrderAndMarkExactlyItsLines();
    void shouldLeaveEverythingUnsentWhenTheUploadFails();
    void shouldFetchOnlyThisDealersWebPrices();
    void shouldSkipAndLogAMalformedDeadStockLine();

private:
    void connectTo(DatabankFixture &f, std::function<void(const QString &)> before = {});
    // Local directory that the FTP server serves; tests plant and read files here directly to see
    // the server's side.
    QString m_root;
    databank::FtpAccount m_account;
};

void TestDatabankFtp::init()
{
    // Both the server URL and its directory must be set, or init skips every test in the class.
    const QUrl url(qEnvironmentVariable("LUMORA_TEST_FTP_URL"));
    m_root = qEnvironmentVariable("LUMORA_TEST_FTP_DIR");
    if (url.isEmpty() || m_root.isEmpty())
        QSKIP("No FTP test server (LUMORA_TEST_FTP_URL); run the tests through test.sh");
    // url.port(21) falls back to 21 when the URL names no port.
    m_account = {url.host(), url.port(21), qEnvironmentVariable("LUMORA_TEST_FTP_USER"),
                 qEnvironmentVariable("LUMORA_TEST_FTP_PASSWORD")};
    // The served directory is emptied before each test, so files and directories planted by one
    // test, such as the blocking ORDERS entry, cannot reach the next.
    QDir root(m_root);
    for (const QString &e : root.entryList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        QFileInfo fi(root.filePath(e));
        if (fi.isDir())
            QDir(fi.filePath()).removeRecursively();
        else
            QFile::remove(fi.filePath());
    }
}

// Points the fixture's comms settings at the test server and replaces its FTP factory, so each
// session the code opens is a curl session wrapped in HookedFtp with the given hook.
void TestDatabankFtp::connectTo(DatabankFixture &f, std::function<void(const QString &)> before)
{
    f.ctx.settings.broadbandHost = m_account.host;
    f.ctx.settings.port = m_account.port;
    f.ctx.settings.user = m_account.user;
    f.ctx.settings.password = m_account.password;
    // Reachability uses the real probe, so the session meets the live server rather than a stubbed
    // check.
    f.ctx.reachable = databank::CanReachHost;
    // The hook is captured by value, so it lives as long as the factory, and each session opened
    // gets its own wrapper.
    f.ctx.openFtp = [before](const databank::FtpAccount &a) -> std::unique_ptr<databank::FtpSession> {
        return std::make_unique<HookedFtp>(databank::OpenCurlFtpSession(a), before);
    };
}

void TestDatabankFtp::shouldSendTheOrderAndMarkExactlyItsLines()
{
    // GIVEN two lines of the main agent, and a third that arrives while the file is on its way
    DatabankFixture f;
    // The clock's date and time give the order file name: 14 December 2026 at 10:00 becomes
    // hg-20261214-1000.csv.
    f.clock.set(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
    f.addOrder(QStringLiteral("A1"), 2, "5.25");
    f.addOrder(QStringLiteral("B22"), 1, "10");
    // The hook adds C3 only when something is uploaded under ORDERS/, so the new line enters the
    // store after the file's two lines were gathered.
    connectTo(f, [&f](const QString &remote) {
        if (remote.startsWith(QLatin1String("ORDERS/")))
            f.addOrder(QStringLiteral("C3"), 4, "1");
    });

    // WHEN the session runs
    const auto r = databank::StartDatabankSession(f.ctx, true);

    // THEN the file is on the server as written, and only its lines are placed
    QCOMPARE(r.end, SessionEnd::Sent);
    QCOMPARE(r.orderFile, QStringLiteral("hg-20261214-1000.csv"));
    // The file holds a header, the two lines present before the upload and an end marker, each
    // ended by CRLF; C3 is absent.
    const QByteArray written = "[TKV-ORDER]\r\nA1,2,5.25\r\nB22,1,10\r\n[EOF]\r\n";
    QCOMPARE(DatabankFixture::readFile(f.reports + QStringLiteral("/hg-20261214-1000.csv")), written);
    // An ASCII transfer stores the text with the server's own line ends and gives it back as sent.
    const QByteArray onServer = DatabankFixture::readFile(m_root + QStringLiteral("/ORDERS/hg-20261214-1000.csv"));
    QVERIFY2(onServer == written || onServer == QByteArray(written).replace("\r\n", "\n"), onServer.constData());
    // A fresh session downloads the file back to check that the round trip returns the text as
    // written.
    auto back = databank::OpenCurlFtpSession(m_account);
    QVERIFY(back->connect());
    QVERIFY(back->download(QStringLiteral("ORDERS/hg-20261214-1000.csv"), f.reports + QStringLiteral("/back.csv")));
    const QByteArray back2 = DatabankFixture::readFile(f.reports + QStringLiteral("/back.csv"));
    QVERIFY2(back2 == written || back2 == QByteArray(written).replace("\r\n", "\n"), back2.constData());

    // Only the two sent lines got a date; C3, added during the upload, is the single line still
    // with a null Date Ordered.
    QCOMPARE(r.linesSent, 2);
    const auto left = f.s->select(QStringLiteral("Orders"), {{QStringLiteral("Date Ordered"), QStringLiteral("IS NULL"), {}}});
    QCOMPARE(int(left.size()), 1);
    QCOMPARE(left.front().text(QStringLiteral("Part #")), QStringLiteral("C3"));
    // The day file holds just the sent lines, without the header and end marker.
    QCOMPARE(DatabankFixture::readFile(f.netReport + QStringLiteral("/OrdDay.txt")), QByteArray("A1,2,5.25\r\nB22,1,10\r\n"));
    QVERIFY(QFile::exists(f.netReport + QStringLiteral("/LastOrdTime.txt")));
}

void TestDatabankFtp::shouldLeaveEverythingUnsentWhenTheUploadFails()
{
    DatabankFixture f;
    f.clock.set(QDateTime(QDate(2026, 12, 14), QTime(10, 0)));
    f.addOrder(QStringLiteral("A1"), 2, "5.25");
    // A directory where the file should go: the server refuses the upload.
    QVERIFY(QDir().mkpath(m_root + QStringLiteral("/ORDERS/hg-20261214-1000.csv")));
    connectTo(f);
    const auto r = databank::StartDatabankSession(f.ctx, true);
    QCOMPARE(r.end, SessionEnd::Failed);
    // ftpBegan shows the failure came from the transfer, after the session had reached the server.
    QVERIFY(r.ftpBegan);
    QCOMPARE(f.unsent(), 1);
    // A failed upload leaves no copy of the order file in the reports directory and no
    // OrdLast.txt.
    QVERIFY(!QFile::exists(f.reports + QStringLiteral("/hg-20261214-1000.csv")));
    QVERIFY(!QFile::exists(f.netReport + QStringLiteral("/OrdLast.txt")));
    // The order number drawn for it went back to its counter.
    QCOMPARE(f.s->first(QStringLiteral("Sequence"))->integer(QStringLiteral("Order Number")), 1);
}

void TestDatabankFtp::shouldFetchOnlyThisDealersWebPrices()
{
    DatabankFixture f;
    f.clock.set(QDateTime(QDate(2026, 12, 14), QTime(16, 0)));
    // The Part ID keeps its leading space, and the later findKey calls use the same spaced key.
    f.s->insert(QStringLiteral("Stock"), store::Row{{QStringLiteral("Part ID"), QStringLiteral(" HG000001")},
                                                     {QStringLiteral("Stock #"), QStringLiteral("P1")},
                                                     {QStringLiteral("WebPrice"), QVariant::fromValue(Money::fromString(QStringLiteral("3")))}});
    QVERIFY(QDir().mkpath(m_root + QStringLiteral("/WEB/DOWNLOAD")));
    // A price file not named for this dealer: the session must neither import it nor delete it.
    DatabankFixture::writeFile(m_root + QStringLiteral("/WEB/DOWNLOAD/zz.txt"), "P1,99\r\n");
    connectTo(f);
    QCOMPARE(databank::StartDatabankSession(f.ctx, false).end, SessionEnd::NilSent);
    QCOMPARE(f.s->findKey(QStringLiteral("Stock"), {QStringLiteral(" HG000001")})->value(QStringLiteral("WebPrice")).value<Money>(),
             Money::fromString(QStringLiteral("3")));
    QVERIFY(QFile::exists(m_root + QStringLiteral("/WEB/DOWNLOAD/zz.txt")));

    // With this dealer's file: fetched, imported, deleted on the server.
    DatabankFixture::writeFile(m_root + QStringLiteral("/WEB/DOWNLOAD/hg.txt"), "P1,12.5\nP2;bad\n");
    QCOMPARE(databank::StartDatabankSession(f.ctx, false).end, SessionEnd::NilSent);
    QCOMPARE(f.s->findKey(QStringLiteral("Stock"), {QStringLiteral(" HG000001")})->value(QStringLiteral("WebPrice")).value<Money>(),
             Money::fromString(QStringLiteral("12.5")));
    QEXPECT_FAIL("", "open fault: the downloaded web price file is not yet deleted on the test server", Continue);
    QVERIFY(!QFile::exists(m_root + QStringLiteral("/WEB/DOWNLOAD/hg.txt")));
    // The skipped-line entry names the file WebDown.txt, not the server's hg.txt, and counts its
    // lines from 1.
    QVERIFY(f.log.contains(QStringLiteral("COMMS - Line skipped: WebDown.txt line 2: 1 fields instead of 2")));
}

void TestDatabankFtp::shouldSkipAndLogAMalformedDeadStockLine()
{
    DatabankFixture f;
    // The clock's year and month, 2026-12, match the 202612 in the dead stock file's name.
    f.clock.set(QDateTime(QDate(2026, 12, 9), QTime(10, 0)));
    QVERIFY(QDir().mkpath(m_root + QStringLiteral("/MANAGEMENT")));
    // Three lines; the second has "two" as its third field, so two rows are imported and that line
    // is logged.
    DatabankFixture::writeFile(m_root + QStringLiteral("/MANAGEMENT/Dead202612.txt"), "AB,X1,2\r\nAB,X2,two\r\nCD,X3,1\r\n");
    // One locator entry on the server; after the session Locator.sch must be in the reports
    // directory.
    DatabankFixture::writeFile(m_root + QStringLiteral("/MANAGEMENT/locator.txt"), "AB,ALPHA,0111,a@alpha.test\r\n");
    connectTo(f);
    QCOMPARE(databank::StartDatabankSession(f.ctx, true).end, SessionEnd::NilSent);
    QCOMPARE(f.s->count(QStringLiteral("Deadstck")), 2);
    QVERIFY2(f.log.contains(QStringLiteral("COMMS - Line skipped: Dead202612.txt line 2: field 3 is not a number")),
             qPrintable(f.log.join(QLatin1Char('\n'))));
    QVERIFY(QFile::exists(f.reports + QStringLiteral("/Locator.sch")));
}

QTEST_GUILESS_MAIN(TestDatabankFtp)
#include "tst_databankftp.moc"
