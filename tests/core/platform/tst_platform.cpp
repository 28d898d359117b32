// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/InstanceGuard.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/SystemInfo.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace lumora::platform;

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// One registry of either kind over a private folder: "ini" on QSettings files, "memory" the fake.
class RegistryFixture {
public:
    explicit RegistryFixture(const QString &kind)
        : m_kind(kind)
    {
        QDir(m_dir.path()).mkpath(QStringLiteral("user"));
        QDir(m_dir.path()).mkpath(QStringLiteral("machine"));
        m_registry = open();
    }
    Registry &registry() { return *m_registry; }
    bool isIni() const { return m_kind == QLatin1String("ini"); }
    QString userFile() const { return m_dir.filePath(QStringLiteral("user/Lumora4.conf")); }
    QString machineFile() const
    {
        // Below a plain file no folder can be made, which stops even the super-user.
        return m_dir.filePath(m_machineBlocked ? QStringLiteral("blocker/Lumora4.conf")
                                               : QStringLiteral("machine/Lumora4.conf"));
    }

    /// A fresh registry over the same files, as the next start of the program sees them.
    Registry &reopen()
    {
        if (isIni())
            m_registry = open();
        return *m_registry;
    }

    /// Makes the machine hive unwritable, as it is for an ordinary user.
    void makeMachineReadOnly()
    {
        if (isIni()) {
            writeFile(m_dir.filePath(QStringLiteral("blocker")), "");
            m_machineBlocked = true;
            m_registry = open();
        } else {
            static_cast<MemoryRegistry &>(*m_registry).setReadOnly(Hive::Machine, true);
        }
    }

private:
    std::unique_ptr<Registry> open()
    {
        if (isIni())
            return std::make_unique<QSettingsRegistry>(userFile(), machineFile());
        return std::make_unique<MemoryRegistry>();
    }

    QString m_kind;
    QTemporaryDir m_dir;
    bool m_machineBlocked = false;
    std::unique_ptr<Registry> m_registry;
};

void addRegistryKinds()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("ini") << "ini";
    QTest::newRow("memory") << "memory";
}

} // namespace

class TestPlatform : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QLocale::setDefault(QLocale::c()); }

    // Registry
    void shouldKeepValuesFromOneStartToTheNext_data() { addRegistryKinds(); }
    void shouldKeepValuesFromOneStartToTheNext();
    void shouldMatchKeyAndValueNamesWithoutRegardToCase_data();
    void shouldMatchKeyAndValueNamesWithoutRegardToCase();
    void shouldReadAValueTheSystemSpeltDifferently();
    void shouldFallBackToTheMachineHive_data() { addRegistryKinds(); }
    void shouldFallBackToTheMachineHive();
    void shouldRefuseWritesToAReadOnlyMachineHive_data() { addRegistryKinds(); }
    void shouldRefuseWritesToAReadOnlyMachineHive();
    void shouldReadFlagsAndNumbersOnlyWhenTheyConvert();

    // Single instance
    void shouldRefuseASecondHolderUntilTheFirstLetsGo();
    void shouldFreeTheLockWhenTheHolderIsKilled();
    void shouldNotPassTheLockToAStartedProgram();

    // Shell
    void shouldReturnTheExitCodeOfAProgram_data();
    void shouldReturnTheExitCodeOfAProgram();
    void shouldHandXdgOpenAnAbsolutePathOrAUrl_data();
    void shouldHandXdgOpenAnAbsolutePathOrAUrl();

    // Files and version
    void shouldListFilesOfAnExtension_data();
    void shouldListFilesOfAnExtension();
    void shouldConcatenateFilesOrLeaveTheTargetAlone();
    void shouldGiveTheFileDateOnlyForAFile();
    void shouldLeaveTheMinorNumberOutOfTheVersion_data();
    void shouldLeaveTheMinorNumberOutOfTheVersion();
};

// ---- Registry ---------------------------------------------------------------------------------

void TestPlatform::shouldKeepValuesFromOneStartToTheNext()
{
    QFETCH(QString, kind);
    RegistryFixture fx(kind);

    QVERIFY(fx.registry().setValue(QStringLiteral("ThisComputer"), QStringLiteral("Filter"), QStringLiteral("W")));
    QVERIFY(fx.registry().setValue(QStringLiteral("ThisComputer"), QStringLiteral("StickyInvoice"), true));
    QVERIFY(fx.registry().setValue(QStringLiteral("ThisComputer"), QStringLiteral("Last Invoice"), QStringLiteral("a, b")));
    QVERIFY(fx.registry().setValue(QStringLiteral("InvoiceCopies"), QStringLiteral("InvoiceCopies"), 3));
    QVERIFY(fx.registry().setValue(QStringLiteral("Backup"), QStringLiteral("Directory"), QStringLiteral("/srv/backup")));

    Registry &r = fx.reopen();
    QCOMPARE(r.text(QStringLiteral("ThisComputer"), QStringLiteral("Filter")), QStringLiteral("W"));
    QCOMPARE(r.flag(QStringLiteral("ThisComputer"), QStringLiteral("StickyInvoice"), false), true);
    QCOMPARE(r.text(QStringLiteral("ThisComputer"), QStringLiteral("Last Invoice")), QStringLiteral("a, b"));
    QCOMPARE(r.number(QStringLiteral("InvoiceCopies"), QStringLiteral("InvoiceCopies"), 1), 3);
    QCOMPARE(r.text(QStringLiteral("Backup"), QStringLiteral("Directory")), QStringLiteral("/srv/backup"));
    QVERIFY(!r.contains(QStringLiteral("ThisComputer"), QStringLiteral("Colourize")));
    QCOMPARE(r.value(QStringLiteral("ThisComputer"), QStringLiteral("Colourize"), 42).toInt(), 42);
}

void TestPlatform::shouldMatchKeyAndValueNamesWithoutRegardToCase_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("writtenKey");
    QTest::addColumn<QString>("writtenName");
    QTest::addColumn<QString>("readKey");
    QTest::addColumn<QString>("readName");

    for (const char *kind : {"ini", "memory"}) {
        QTest::addRow("%s: ShowLogo / Showlogo", kind)
            << kind << "ThisComputer" << "ShowLogo" << "ThisComputer" << "Showlogo";
        QTest::addRow("%s: Invoice Show Printer / printer", kind)
            << kind << "ThisComputer" << "Invoice Show Printer" << "thiscomputer" << "Invoice Show printer";
        QTest::addRow("%s: sub-key separators", kind)
            << kind << "Reminder\\View" << "Mode" << "reminder/VIEW" << "mode";
    }
}

void TestPlatform::shouldMatchKeyAndValueNamesWithoutRegardToCase()
{
    QFETCH(QString, kind);
    QFETCH(QString, writtenKey);
    QFETCH(QString, writtenName);
    QFETCH(QString, readKey);
    QFETCH(QString, readName);
    RegistryFixture fx(kind);
    Registry &r = fx.registry();

    QVERIFY(r.setValue(writtenKey, writtenName, QStringLiteral("first")));
    QVERIFY(r.contains(readKey, readName));
    QCOMPARE(r.text(readKey, readName), QStringLiteral("first"));

    // WHEN the other spelling is written THEN it replaces the value rather than adding a second.
    QVERIFY(r.setValue(readKey, readName, QStringLiteral("second")));
    QCOMPARE(fx.reopen().text(writtenKey, writtenName), QStringLiteral("second"));
    if (fx.isIni())
        QCOMPARE(QSettings(fx.userFile(), QSettings::IniFormat).allKeys().size(), 1);

    QVERIFY(fx.reopen().remove(writtenKey.toUpper(), writtenName.toUpper()));
    QVERIFY(!fx.reopen().contains(readKey, readName));
}

void TestPlatform::shouldReadAValueTheSystemSpeltDifferently()
{
    RegistryFixture fx(QStringLiteral("ini"));
    writeFile(fx.userFile(), "[thiscomputer]\nShowlogo=false\nInvoice%20Show%20printer=true\n");

    Registry &r = fx.reopen();
    QCOMPARE(r.flag(QStringLiteral("ThisComputer"), QStringLiteral("ShowLogo"), true), false);
    QCOMPARE(r.flag(QStringLiteral("ThisComputer"), QStringLiteral("Invoice Show Printer"), false), true);
}

void TestPlatform::shouldFallBackToTheMachineHive()
{
    QFETCH(QString, kind);
    RegistryFixture fx(kind);
    Registry &r = fx.registry();
    QVERIFY(r.setValue(QStringLiteral("Backup"), QStringLiteral("Directory"), QStringLiteral("/srv/all"), Hive::Machine));

    // GIVEN only the machine hive holds the value THEN the user reads it but does not hold it.
    QCOMPARE(r.text(QStringLiteral("Backup"), QStringLiteral("Directory")), QStringLiteral("/srv/all"));
    QVERIFY(!r.contains(QStringLiteral("Backup"), QStringLiteral("Directory")));
    QVERIFY(r.contains(QStringLiteral("backup"), QStringLiteral("directory"), Hive::Machine));

    QVERIFY(r.setValue(QStringLiteral("Backup"), QStringLiteral("Directory"), QStringLiteral("/home/me")));
    QCOMPARE(fx.reopen().text(QStringLiteral("Backup"), QStringLiteral("Directory")), QStringLiteral("/home/me"));
    QCOMPARE(fx.reopen().text(QStringLiteral("Backup"), QStringLiteral("Directory"), {}, Hive::Machine),
             QStringLiteral("/srv/all"));
}

void TestPlatform::shouldRefuseWritesToAReadOnlyMachineHive()
{
    QFETCH(QString, kind);
    RegistryFixture fx(kind);
    fx.makeMachineReadOnly();
    Registry &r = fx.registry();
    const QString key = QStringLiteral("Backup");
    const QString name = QStringLiteral("Automated");

    QVERIFY(!r.setValue(key, name, QStringLiteral("false"), Hive::Machine));
    // The refused change is not shown as if it had been stored, in either hive.
    QVERIFY(!r.contains(key, name, Hive::Machine));
    QCOMPARE(r.text(key, name, QStringLiteral("none"), Hive::Machine), QStringLiteral("none"));
    QCOMPARE(r.text(key, name, QStringLiteral("none")), QStringLiteral("none"));
    // The user's own hive is still written.
    QVERIFY(r.setValue(key, name, QStringLiteral("true")));
    QCOMPARE(fx.reopen().text(key, name), QStringLiteral("true"));
}

void TestPlatform::shouldReadFlagsAndNumbersOnlyWhenTheyConvert()
{
    MemoryRegistry r;
    const QString key = QStringLiteral("ThisComputer");
    r.setValue(key, QStringLiteral("Copies"), QStringLiteral("two"));
    r.setValue(key, QStringLiteral("Level"), QStringLiteral(" 721 "));
    r.setValue(key, QStringLiteral("On"), QStringLiteral("TRUE"));
    r.setValue(key, QStringLiteral("Off"), QStringLiteral("0"));
    r.setValue(key, QStringLiteral("Odd"), QStringLiteral("yes"));

    bool ok = true;
    QCOMPARE(r.number(key, QStringLiteral("Copies"), 1, &ok), 1);
    QVERIFY(!ok);
    QCOMPARE(r.number(key, QStringLiteral("Level"), 720, &ok), 721);
    QVERIFY(ok);
    QCOMPARE(r.number(key, QStringLiteral("Missing"), 720, &ok), 720);
    QVERIFY(!ok);
    QCOMPARE(r.flag(key, QStringLiteral("On"), false), true);
    QCOMPARE(r.flag(key, QStringLiteral("Off"), true), false);
    QCOMPARE(r.flag(key, QStringLiteral("Odd"), true), true);
    QCOMPARE(r.flag(key, QStringLiteral("Odd"), false), false);
}

// ---- Single instance --------------------------------------------------------------------------

void TestPlatform::shouldRefuseASecondHolderUntilTheFirstLetsGo()
{
    QTemporaryDir dir;
    InstanceGuard first(QStringLiteral("VarnwellTKV"), dir.path());
    InstanceGuard second(QStringLiteral("VarnwellTKV"), dir.path());
    InstanceGuard other(QStringLiteral("Other"), dir.path());

    QVERIFY(first.tryAcquire());
    // Each guard opens the file afresh, so even within one process the second one is refused.
    QVERIFY(!second.tryAcquire());
    QVERIFY(second.errorString().isEmpty());
    QVERIFY(other.tryAcquire());

    first.release();
    QVERIFY(second.tryAcquire());
    QCOMPARE(readFile(second.lockFilePath()).trimmed(), QByteArray::number(qint64(::getpid())));
}

void TestPlatform::shouldFreeTheLockWhenTheHolderIsKilled()
{
    QTemporaryDir dir;
    InstanceGuard mine(QStringLiteral("VarnwellTKV"), dir.path());
    int ready[2];
    QCOMPARE(::pipe(ready), 0);

    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        InstanceGuard theirs(QStringLiteral("VarnwellTKV"), dir.path());
        const char answer = theirs.tryAcquire() ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    char answer = 0;
    QCOMPARE(::read(ready[0], &answer, 1), ssize_t(1));
    ::close(ready[0]);
    QCOMPARE(answer, 'y');

    QVERIFY(!mine.tryAcquire());
    ::kill(child, SIGKILL);
    int status = 0;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(mine.tryAcquire());
}

void TestPlatform::shouldNotPassTheLockToAStartedProgram()
{
    QTemporaryDir dir;
    auto first = std::make_unique<InstanceGuard>(QStringLiteral("VarnwellTKV"), dir.path());
    QVERIFY(first->tryAcquire());
    QProcess started;
    started.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    QVERIFY(started.waitForStarted());

    // WHEN the holder ends while the program it started runs on THEN the lock is free.
    first.reset();
    InstanceGuard next(QStringLiteral("VarnwellTKV"), dir.path());
    const bool acquired = next.tryAcquire();
    started.kill();
    started.waitForFinished();
    QVERIFY(acquired);
}

// ---- Shell ------------------------------------------------------------------------------------

void TestPlatform::shouldReturnTheExitCodeOfAProgram_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("expected");
    const QString sh = QStringLiteral("/bin/sh");
    QTest::newRow("success") << sh << QStringList{"-c", "exit 0"} << 0;
    QTest::newRow("exit code") << sh << QStringList{"-c", "exit 3"} << 3;
    // An argument reaches the program as it is, spaces and ";" included.
    QTest::newRow("argument verbatim") << sh << QStringList{"-c", "test \"$1\" = 'a b; exit 9'", "sh", "a b; exit 9"} << 0;
    QTest::newRow("missing program") << QStringLiteral("/nonexistent/lumora-no-such-program") << QStringList{} << -1;
    QTest::newRow("killed") << sh << QStringList{"-c", "kill -9 $$"} << -1;
}

void TestPlatform::shouldReturnTheExitCodeOfAProgram()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(int, expected);
    ProcessShell shell;
    QCOMPARE(shell.runAndWait(program, arguments), expected);
}

void TestPlatform::shouldHandXdgOpenAnAbsolutePathOrAUrl_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("expected");
    const QString cwd = QDir::currentPath();
    QTest::newRow("absolute file") << "/srv/reports/log.txt" << "/srv/reports/log.txt";
    QTest::newRow("relative file") << "log.txt" << QString(cwd + QStringLiteral("/log.txt"));
    QTest::newRow("file named like an option") << "--help" << QString(cwd + QStringLiteral("/--help"));
    QTest::newRow("mail") << "mailto:parts@example.com?subject=Order 12" << "mailto:parts@example.com?subject=Order 12";
    QTest::newRow("web") << "https://example.com/a" << "https://example.com/a";
}

void TestPlatform::shouldHandXdgOpenAnAbsolutePathOrAUrl()
{
    QFETCH(QString, target);
    QFETCH(QString, expected);
    QCOMPARE(ProcessShell::openTarget(target), expected);
}

// ---- Files and version ------------------------------------------------------------------------

void TestPlatform::shouldListFilesOfAnExtension_data()
{
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("withPath");
    QTest::addColumn<bool>("trailingSlash");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("names") << "bmp" << false << false << QStringList{"b.bmp", "logo.bmp"};
    QTest::newRow("leading dot, trailing slash") << ".BMP" << false << true << QStringList{"b.bmp", "logo.bmp"};
    QTest::newRow("with path, as spelt on disk") << "bmp" << true << true << QStringList{"b.bmp", "Logo.BMP"};
    QTest::newRow("no extension") << "" << false << false << QStringList{"readme"};
    QTest::newRow("none of that kind") << "db" << false << false << QStringList{};
}

void TestPlatform::shouldListFilesOfAnExtension()
{
    QFETCH(QString, extension);
    QFETCH(bool, withPath);
    QFETCH(bool, trailingSlash);
    QFETCH(QStringList, expected);

    QTemporaryDir dir;
    for (const char *name : {"Logo.BMP", "b.bmp", "c.txt", "readme", "x.bmpx"})
        writeFile(dir.filePath(QString::fromLatin1(name)), "x");
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.bmp")));

    const QStringList listed = ListFiles(dir.path() + (trailingSlash ? "/" : ""), extension, withPath);

    if (withPath) {
        for (QString &name : expected)
            name = dir.path() + QLatin1Char('/') + name;
        for (const QString &path : listed)
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    }
    QCOMPARE(listed, expected);
    QVERIFY(ListFiles(dir.filePath(QStringLiteral("missing")), extension, withPath).isEmpty());
}

void TestPlatform::shouldConcatenateFilesOrLeaveTheTargetAlone()
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a.txt"));
    const QString b = dir.filePath(QStringLiteral("b.bin"));
    const QString target = dir.filePath(QStringLiteral("all.txt"));
    writeFile(a, "first\r\n");
    writeFile(b, QByteArray("\0\xff second", 9));
    writeFile(target, "old");

    QVERIFY(ConcatenateFiles(target, {a, b, a}));
    QCOMPARE(readFile(target), QByteArray("first\r\n") + QByteArray("\0\xff second", 9) + "first\r\n");

    // A missing source fails and leaves the target as it was.
    QVERIFY(!ConcatenateFiles(target, {a, dir.filePath(QStringLiteral("missing"))}));
    QCOMPARE(readFile(target).size(), 23);

    // The target may be one of its own sources.
    QVERIFY(ConcatenateFiles(a, {a, a}));
    QCOMPARE(readFile(a), QByteArray("first\r\nfirst\r\n"));

    QVERIFY(ConcatenateFiles(target, {}));
    QCOMPARE(readFile(target), QByteArray());
}

void TestPlatform::shouldGiveTheFileDateOnlyForAFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    writeFile(path, "x");
    const QDateTime stamp(QDate(2023, 11, 5), QTime(14, 30, 0), Qt::UTC);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }

    QCOMPARE(FileDateOf(path).toUTC(), stamp);
    QVERIFY(!FileDateOf(dir.filePath(QStringLiteral("missing"))).isValid());
    QVERIFY(!FileDateOf(dir.path()).isValid());
}

void TestPlatform::shouldLeaveTheMinorNumberOutOfTheVersion_data()
{
    QTest::addColumn<QString>("full");
    QTest::addColumn<QString>("expected");
    QTest::newRow("four numbers") << "4.7.2.1" << "4.2.1";
    QTest::newRow("three numbers") << "4.7.2" << "4.2.0";
}

void TestPlatform::shouldLeaveTheMinorNumberOutOfTheVersion()
{
    QFETCH(QString, full);
    QFETCH(QString, expected);
    QCOMPARE(VersionWithoutMinor(full), expected);
    QVERIFY(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(ExecutableVersion()).hasMatch());
}

QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
