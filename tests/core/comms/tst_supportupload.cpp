// SPDX-License-Identifier: GPL-3.0-or-later
// "SEND DATA to Lumora Support" against real FTP servers on loopback, started by the test: one
// that requires TLS, with a throwaway certificate made here, and a plain one that refuses TLS.
#include "ScriptedPrompter.h"
#include "TestStore.h"

#include "app/ReferenceData.h"
#include "comms/Support.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "store/Store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace lumora;
using namespace Qt::StringLiterals;
using lumora::test::ScriptedPrompter;
using lumora::test::TestStore;

namespace {

// initTestCase skips the whole class when this interpreter is missing.
const QString kPython = u"/usr/bin/python3"_s;

// Run with python3 -c, the script reads the upload root, "tls" or another mode word, and the
// certificate and key paths from its arguments. It binds port 0 so the system picks a free port,
// prints that port as its first line of output and then serves until killed. In TLS mode both
// control and data connections must be encrypted; the only login is support / s3cret.
const char *kServer = R"PY(
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.servers import FTPServer
root, tls = sys.argv[1], sys.argv[2] == "tls"
if tls:
    from pyftpdlib.handlers import TLS_FTPHandler as Handler, TLS_DTPHandler
    class DataHandler(TLS_DTPHandler):
        # The upload opens TLS on the data connection before it sends STOR; the stock handler
        # takes that early handshake for a client gone and closes the connection.
        def readable(self):
            return True if self._ssl_accepting else super().readable()
    Handler.dtp_handler = DataHandler
    Handler.certfile = sys.argv[3]
    Handler.keyfile = sys.argv[4]
    Handler.tls_control_required = True
    Handler.tls_data_required = True
else:
    from pyftpdlib.handlers import FTPHandler as Handler
a = DummyAuthorizer()
a.add_user("support", "s3cret", root, perm="elradfmwMT")
Handler.authorizer = a
Handler.passive_ports = None
s = FTPServer(("127.0.0.1", 0), Handler)
print(s.socket.getsockname()[1], flush=True)
s.serve_forever()
)PY";

// Paths are made relative to dir and sorted, so the comparisons below do not depend on the order
// the directory is walked.
QStringList filesUnder(const QString &dir)
{
    QStringList out;
    QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

// SHA-256 of the whole file, used to check that the uploaded zip matches the local copy byte for
// byte.
QByteArray digest(const QString &file)
{
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Takes the suggested path without asking anyone, and records what was offered and whether it was
// marked fixed, so the tests can check both.
class FixedWindow final : public comms::BackupWindow {
public:
    QString shown;
    bool fixed = false;
    std::optional<QString> choosePath(const QString &preset, bool, bool pathFixed) override
    {
        shown = preset;
        fixed = pathFixed;
        return preset;
    }
};

} // namespace

class TestSupportUpload : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // One server process per test; cleanup kills it, so the next test can start its own.
    QProcess server;
    QString cert, key;
    std::unique_ptr<TestStore> ts;
    std::unique_ptr<store::Store> store;
    // 09:05 on 2026-12-13 is where the folder name hsm_20261213_0905 expected below comes from.
    platform::FixedClock clock{QDateTime(QDate(2026, 12, 13), QTime(9, 5))};
    platform::MemoryRegistry registry;

    // Returns the port from the server's first output line, or 0 when nothing arrives within 15
    // seconds, which the tests reject with QVERIFY(port > 0).
    int startServer(bool tls, const QString &root)
    {
        QDir().mkpath(root);
        server.setProgram(kPython);
        // The script's own arguments follow it as sys.argv[1] to [4]; the plain server is given
        // the certificate and key too, but never reads them.
        server.setArguments({u"-c"_s, QString::fromLatin1(kServer), root, tls ? u"tls"_s : u"plain"_s, cert, key});
        server.start();
        if (!server.waitForReadyRead(15000))
            return 0;
        return server.readLine().trimmed().toInt();
    }

    void setUp(int port)
    {
        registry.setValue(comms::kSupportKey, u"Host"_s, u"127.0.0.1"_s);
        registry.setValue(comms::kSupportKey, u"Port"_s, QString::number(port));
        registry.setValue(comms::kSupportKey, u"User"_s, u"support"_s);
        // The password goes to the Machine hive because only that hive's setting is read.
        registry.setValue(comms::kSupportKey, u"Password"_s, u"s3cret"_s, platform::Hive::Machine);
        // The throwaway certificate is named as the trusted CA, so the TLS server's certificate
        // passes verification.
        registry.setValue(comms::kSupportKey, u"CACertificates"_s, cert);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Importing TLS_FTPHandler fails without TLS support, so this checks both pyftpdlib and
        // its TLS part before any test runs.
        if (!QFile::exists(kPython)
            || QProcess::execute(kPython, {u"-c"_s, u"import pyftpdlib.handlers; pyftpdlib.handlers.TLS_FTPHandler"_s}) != 0)
            QSKIP("pyftpdlib with TLS (python3-pyftpdlib, python3-openssl) is not installed");
        cert = dir.filePath(u"cert.pem"_s);
        key = dir.filePath(u"key.pem"_s);
        // A throwaway certificate for 127.0.0.1, trusted by the upload through its setting.
        const int made = QProcess::execute(u"openssl"_s,
                                           {u"req"_s, u"-x509"_s, u"-newkey"_s, u"rsa:2048"_s, u"-nodes"_s, u"-days"_s,
                                            u"2"_s, u"-subj"_s, u"/CN=127.0.0.1"_s, u"-addext"_s,
                                            u"subjectAltName=IP:127.0.0.1"_s, u"-keyout"_s, key, u"-out"_s, cert});
        // Without a certificate neither server could be given one, so the tests are skipped
        // instead of failing.
        if (made != 0)
            QSKIP("openssl cannot make a certificate here");
    }
    void init()
    {
        ts = std::make_unique<TestStore>(TestStore::Backend::SQLite);
        store = ts->openWithSchema();
        InitializeStore(*store);
        // A fresh registry for each test, so settings written by setUp never reach a later test.
        registry = platform::MemoryRegistry();
    }
    void cleanup()
    {
        if (server.state() != QProcess::NotRunning) {
            server.kill();
            server.waitForFinished();
        }
        // The store is dropped before the TestStore it was opened from.
        store.reset();
        ts.reset();
    }

    void shouldUploadTheVerifiedBackupOverTls()
    {
        const QString root = dir.filePath(u"tls-root"_s);
        const int port = startServer(true, root);
        QVERIFY(port > 0);
        setUp(port);
        ScriptedPrompter p;
        comms::BackupContext b(*store, p, clock, registry);
        b.dataDirectory = ts->dataDirectory();
        b.reportsDirectory = dir.filePath(u"Reports"_s);
        b.dataHome = dir.filePath(u"home"_s);
        b.partPrefix = u"HSM"_s;
        QStringList logged;
        b.log = [&](const QString &l, bool) { logged << l; };
        comms::SupportContext ctx{b};
        FixedWindow window;
        // The expected sequence: the question answered yes, then the uploading note, then the done
        // note.
        p.expectConfirm(comms::UploadQuestion(), true);
        p.expectInform(comms::UploadingMessage());
        p.expectInform(comms::UploadedMessage());
        QVERIFY(comms::SendDataToSupport(ctx, window).isDone());
        QVERIFY(p.verifyDone());
        // The local copy is made under dataHome/lumora/backup/user, in the same folder name that
        // is used on the server.
        const QString local = dir.filePath(u"home/lumora/backup/user/hsm_20261213_0905"_s);
        QCOMPARE(window.shown, local);
        // The window is told the path cannot be changed.
        QVERIFY(window.fixed);
        // The server must hold exactly branch.txt and the zip, under the default remote path
        // public_html/data.
        QCOMPARE(filesUnder(root), QStringList({u"public_html/data/hsm_20261213_0905/branch.txt"_s,
                                                u"public_html/data/hsm_20261213_0905/lumora-backup.zip"_s}));
        QCOMPARE(digest(root + u"/public_html/data/hsm_20261213_0905/lumora-backup.zip"_s),
                 digest(local + u"/lumora-backup.zip"_s));
        // The password must not appear in any line given to the log.
        for (const QString &line : logged)
            QVERIFY(!line.contains(u"s3cret"_s));
    }

    void shouldSendNothingToAServerWithoutTls()
    {
        const QString root = dir.filePath(u"plain-root"_s);
        const int port = startServer(false, root);
        QVERIFY(port > 0);
        setUp(port);
        comms::SupportSettings s = comms::ReadSupportSettings(registry);
        const QString file = dir.filePath(u"data.zip"_s);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("data");
        f.close();
        bool told = false;
        // Called directly, without the menu; the callback must not run, since no connection is
        // made to a server that refuses TLS.
        const comms::UploadResult r = comms::UploadOverFtps(s, u"hsm_20261213_0905"_s, {file}, [&] { told = true; });
        QVERIFY(!r.connected);
        QVERIFY(!r.ok);
        QVERIFY(!told);
        QVERIFY(!r.error.isEmpty());
        QVERIFY(!r.error.contains(u"s3cret"_s));
        QCOMPARE(filesUnder(root), QStringList());
        // Not even an empty folder may be created on the server.
        QVERIFY(QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());

        // Through the menu: the user is told, and the local copy stays to be sent again.
        ScriptedPrompter p;
        comms::BackupContext b(*store, p, clock, registry);
        b.dataDirectory = ts->dataDirectory();
        b.reportsDirectory = dir.filePath(u"Reports"_s);
        b.dataHome = dir.filePath(u"home2"_s);
        b.partPrefix = u"HSM"_s;
        comms::SupportContext ctx{b};
        FixedWindow window;
        p.expectConfirm(comms::UploadQuestion(), true);
        const QString local = dir.filePath(u"home2/lumora/backup/user/hsm_20261213_0905"_s);
        // The error names the failure and the copy kept for another try.
        p.expectError(comms::UploadFailedMessage(r.error, local));
        // A failed upload counts as refused, and the local zip must still be there afterwards.
        QVERIFY(comms::SendDataToSupport(ctx, window).isRefused());
        QVERIFY(p.verifyDone());
        QVERIFY(QFile::exists(local + u"/lumora-backup.zip"_s));
        QCOMPARE(filesUnder(root), QStringList());
    }

    void shouldAskFirstAndRefuseWithoutAnAccount()
    {
        ScriptedPrompter p;
        comms::BackupContext b(*store, p, clock, registry);
        b.dataHome = dir.filePath(u"home3"_s);
        comms::SupportContext ctx{b};
        FixedWindow window;
        p.expectConfirm(comms::UploadQuestion(), false);
        // Declining the question cancels before anything else is asked or built.
        QVERIFY(comms::SendDataToSupport(ctx, window).isCancelled());
        p.expectConfirm(comms::UploadQuestion(), true);
        // The registry is empty after init, so once the question is answered yes the missing
        // account is reported.
        p.expectError(comms::SupportNotSetUpMessage());
        QVERIFY(comms::SendDataToSupport(ctx, window).isRefused());
        QVERIFY(p.verifyDone());
        // The window was never offered a path in either run.
        QVERIFY(window.shown.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSupportUpload)
#include "tst_supportupload.moc"
