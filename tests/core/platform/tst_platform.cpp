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
using namespace Qt::StringLiterals;

namespace {

// The QTest macros return only from this helper, so a caller keeps running after a failed open or
// short write. The failure is still recorded against the current test.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A missing file and an empty one both give an empty array. A caller that must tell them apart has
// to check for the file separately.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/// One registry of either kind over a private folder: "ini" on QSettings files, "memory" the fake.
class RegistryFixture {
public:
    // Both subfolders exist before open() runs, because the ini kind is given file paths inside
    // them. The memory kind never looks at the folder.
    explicit RegistryFixture(const QString &kind)
        : m_kind(kind)
    {
        QDir(m_dir.path()).mkpath(u"user"_s);
        QDir(m_dir.path()).mkpath(u"machine"_s);
        m_registry = open();
    }
    // For the ini kind, reopen() and makeMachineReadOnly() replace the object behind this
    // reference. A reference taken earlier must not be used after either call.
    Registry &registry() { return *m_registry; }
    // Any kind other than "ini", including a misspelt one, silently becomes the memory fake.
    bool isIni() const { return m_kind == QLatin1String("ini"); }
    QString userFile() const { return m_dir.filePath(u"user/Lumora4.conf"_s); }
    QString machineFile() const
    {
        // Below a plain file no folder can be made, which stops even the super-user.
        return m_dir.filePath(m_machineBlocked ? u"blocker/Lumora4.conf"_s
                                               : u"machine/Lumora4.conf"_s);
    }

    /// A fresh registry over the same files, as the next start of the program sees them.
    Registry &reopen()
    {
        // The memory kind keeps the same object, since a new MemoryRegistry would start empty. Its
        // values outlast a "restart" only because the object does.
        if (isIni())
            m_registry = open();
        return *m_registry;
    }

    /// Makes the machine hive unwritable, as it is for an ordinary user.
    void makeMachineReadOnly()
    {
        // A plain file named "blocker" makes the blocker/ path impossible to create. The registry
        // is opened again so it takes up the new machine path. The cast in the other branch relies
        // on open() having built a MemoryRegistry for every non-ini kind.
        if (isIni()) {
            writeFile(m_dir.filePath(u"blocker"_s), "");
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
    // Declared before m_registry, so it is destroyed after it. The registry goes first, then the
    // folder and its files are removed.
    QTemporaryDir m_dir;
    // Once set it is never cleared. It only switches the path that machineFile() returns.
    bool m_machineBlocked = false;
    std::unique_ptr<Registry> m_registry;
};

// Adds the single "kind" column, so each registry test fed by this runs twice: once on files, once
// on the fake.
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
    // With the C locale as default, number and date text does not vary with the locale of the
    // machine running the tests.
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
    void shouldKeepTheLockInThePrivateRuntimeFolder();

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

    QVERIFY(fx.registry().setValue(u"ThisComputer"_s, u"Filter"_s, u"W"_s));
    QVERIFY(fx.registry().setValue(u"ThisComputer"_s, u"StickyInvoice"_s, true));
    // A name with a space and a value with a comma check that neither is split or escaped wrongly
    // on the round trip through the file.
    QVERIFY(fx.registry().setValue(u"ThisComputer"_s, u"Last Invoice"_s, u"a, b"_s));
    QVERIFY(fx.registry().setValue(u"InvoiceCopies"_s, u"InvoiceCopies"_s, 3));
    QVERIFY(fx.registry().setValue(u"Backup"_s, u"Directory"_s, u"/srv/backup"_s));

    // For the ini kind this reads only what reached the files. A value held only in memory by the
    // old object would be missing here.
    Registry &r = fx.reopen();
    QCOMPARE(r.text(u"ThisComputer"_s, u"Filter"_s), u"W"_s);
    QCOMPARE(r.flag(u"ThisComputer"_s, u"StickyInvoice"_s, false), true);
    QCOMPARE(r.text(u"ThisComputer"_s, u"Last Invoice"_s), u"a, b"_s);
    QCOMPARE(r.number(u"InvoiceCopies"_s, u"InvoiceCopies"_s, 1), 3);
    QCOMPARE(r.text(u"Backup"_s, u"Directory"_s), u"/srv/backup"_s);
    // "Colourize" is never written, so contains() is false and value() hands back the given
    // default, 42.
    QVERIFY(!r.contains(u"ThisComputer"_s, u"Colourize"_s));
    QCOMPARE(r.value(u"ThisComputer"_s, u"Colourize"_s, 42).toInt(), 42);
}

// Three spelling pairs for each kind, six rows in all. The last pairs a backslash sub-key with a
// forward-slash one that differs in case.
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
            << kind << "ThisComputer" << "Invoice Show Printer"
            << "thiscomputer" << "Invoice Show printer";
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

    QVERIFY(r.setValue(writtenKey, writtenName, u"first"_s));
    QVERIFY(r.contains(readKey, readName));
    QCOMPARE(r.text(readKey, readName), u"first"_s);

    // WHEN the other spelling is written THEN it replaces the value rather than adding a second.
    QVERIFY(r.setValue(readKey, readName, u"second"_s));
    // The read goes through a fresh registry with the first spelling, so the stored value itself
    // must have changed.
    QCOMPARE(fx.reopen().text(writtenKey, writtenName), u"second"_s);
    // Only the ini kind has a file to inspect. Exactly one key must remain after writing under
    // both spellings.
    if (fx.isIni())
        QCOMPARE(QSettings(fx.userFile(), QSettings::IniFormat).allKeys().size(), 1);

    // Removal uses all-upper-case names through a reopened registry. The next reopen checks that
    // the removal reached storage.
    QVERIFY(fx.reopen().remove(writtenKey.toUpper(), writtenName.toUpper()));
    QVERIFY(!fx.reopen().contains(readKey, readName));
}

void TestPlatform::shouldReadAValueTheSystemSpeltDifferently()
{
    RegistryFixture fx(u"ini"_s);
    // The file is written behind the registry's back: group and value names in other case, spaces
    // encoded as %20 as QSettings writes them in INI keys. reopen() is needed so the registry
    // reads it.
    writeFile(fx.userFile(), "[thiscomputer]\nShowlogo=false\nInvoice%20Show%20printer=true\n");

    Registry &r = fx.reopen();
    // Each default is the opposite of the stored value, so a match proves the value was read
    // rather than defaulted.
    QCOMPARE(r.flag(u"ThisComputer"_s, u"ShowLogo"_s, true), false);
    QCOMPARE(r.flag(u"ThisComputer"_s, u"Invoice Show Printer"_s, false), true);
}

void TestPlatform::shouldFallBackToTheMachineHive()
{
    QFETCH(QString, kind);
    RegistryFixture fx(kind);
    Registry &r = fx.registry();
    QVERIFY(r.setValue(u"Backup"_s, u"Directory"_s, u"/srv/all"_s, Hive::Machine));

    // GIVEN only the machine hive holds the value THEN the user reads it but does not hold it.
    QCOMPARE(r.text(u"Backup"_s, u"Directory"_s), u"/srv/all"_s);
    // Without a hive argument contains() asks the user hive only. text(), as shown just above,
    // also falls back to the machine hive.
    QVERIFY(!r.contains(u"Backup"_s, u"Directory"_s));
    QVERIFY(r.contains(u"backup"_s, u"directory"_s, Hive::Machine));

    QVERIFY(r.setValue(u"Backup"_s, u"Directory"_s, u"/home/me"_s));
    // Once both hives hold a value, the user's wins on reading. The machine hive keeps its own,
    // which the explicit Hive::Machine read confirms.
    QCOMPARE(fx.reopen().text(u"Backup"_s, u"Directory"_s), u"/home/me"_s);
    QCOMPARE(fx.reopen().text(u"Backup"_s, u"Directory"_s, {}, Hive::Machine),
             u"/srv/all"_s);
}

void TestPlatform::shouldRefuseWritesToAReadOnlyMachineHive()
{
    QFETCH(QString, kind);
    RegistryFixture fx(kind);
    // Called before registry(), because for the ini kind it replaces the registry object.
    fx.makeMachineReadOnly();
    Registry &r = fx.registry();
    const QString key = u"Backup"_s;
    const QString name = u"Automated"_s;

    // The write is refused through the return value. The checks that follow make sure no cached
    // copy pretends it succeeded.
    QVERIFY(!r.setValue(key, name, u"false"_s, Hive::Machine));
    // The refused change is not shown as if it had been stored, in either hive.
    QVERIFY(!r.contains(key, name, Hive::Machine));
    QCOMPARE(r.text(key, name, u"none"_s, Hive::Machine), u"none"_s);
    QCOMPARE(r.text(key, name, u"none"_s), u"none"_s);
    // The user's own hive is still written.
    QVERIFY(r.setValue(key, name, u"true"_s));
    QCOMPARE(fx.reopen().text(key, name), u"true"_s);
}

void TestPlatform::shouldReadFlagsAndNumbersOnlyWhenTheyConvert()
{
    // Values are stored as text so flag() and number() must convert them.
    MemoryRegistry r;
    const QString key = u"ThisComputer"_s;
    r.setValue(key, u"Copies"_s, u"two"_s);
    // Spaces around the digits are accepted: " 721 " reads as 721 with ok set.
    r.setValue(key, u"Level"_s, u" 721 "_s);
    r.setValue(key, u"On"_s, u"TRUE"_s);
    r.setValue(key, u"Off"_s, u"0"_s);
    r.setValue(key, u"Odd"_s, u"yes"_s);

    bool ok = true;
    // "two" does not convert, so the default 1 comes back and ok is cleared.
    QCOMPARE(r.number(key, u"Copies"_s, 1, &ok), 1);
    QVERIFY(!ok);
    QCOMPARE(r.number(key, u"Level"_s, 720, &ok), 721);
    QVERIFY(ok);
    // A missing value also clears ok, even though the default is returned just as for a bad one.
    QCOMPARE(r.number(key, u"Missing"_s, 720, &ok), 720);
    QVERIFY(!ok);
    QCOMPARE(r.flag(key, u"On"_s, false), true);
    QCOMPARE(r.flag(key, u"Off"_s, true), false);
    // "yes" is not taken as a flag. Each call returns whichever default it was given.
    QCOMPARE(r.flag(key, u"Odd"_s, true), true);
    QCOMPARE(r.flag(key, u"Odd"_s, false), false);
}

// ---- Single instance --------------------------------------------------------------------------

void TestPlatform::shouldRefuseASecondHolderUntilTheFirstLetsGo()
{
    // Two guards share a name in the same folder; a third with another name checks that locks are
    // kept apart by name.
    QTemporaryDir dir;
    InstanceGuard first(u"VarnwellTKV"_s, dir.path());
    InstanceGuard second(u"VarnwellTKV"_s, dir.path());
    InstanceGuard other(u"Other"_s, dir.path());

    QVERIFY(first.tryAcquire());
    // Each guard opens the file afresh, so even within one process the second one is refused.
    QVERIFY(!second.tryAcquire());
    // Being refused because another holder exists is not an error, so errorString stays empty.
    QVERIFY(second.errorString().isEmpty());
    QVERIFY(other.tryAcquire());

    first.release();
    QVERIFY(second.tryAcquire());
    // The lock file holds the holder's process id as text. trimmed() drops any line ending around
    // it.
    QCOMPARE(readFile(second.lockFilePath()).trimmed(), QByteArray::number(qint64(::getpid())));
}

void TestPlatform::shouldFreeTheLockWhenTheHolderIsKilled()
{
    QTemporaryDir dir;
    InstanceGuard mine(u"VarnwellTKV"_s, dir.path());
    // The pipe makes the parent wait until the child has tried to acquire. Otherwise the parent's
    // checks could run before the child holds the lock.
    int ready[2];
    QCOMPARE(::pipe(ready), 0);

    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    // The child ends with _exit so it never returns into the test runner or runs the parent's exit
    // handlers.
    if (child == 0) {
        InstanceGuard theirs(u"VarnwellTKV"_s, dir.path());
        const char answer = theirs.tryAcquire() ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        ::pause();
        ::_exit(0);
    }
    ::close(ready[1]);
    // The parent closes its write end first, so if the child dies without writing, read() returns
    // 0 and the test fails instead of hanging.
    char answer = 0;
    QCOMPARE(::read(ready[0], &answer, 1), ssize_t(1));
    ::close(ready[0]);
    QCOMPARE(answer, 'y');

    // While the child holds the lock the parent is refused, so the lock works across processes and
    // not only inside one.
    QVERIFY(!mine.tryAcquire());
    ::kill(child, SIGKILL);
    int status = 0;
    // SIGKILL gives the child no chance to release. Reaping it with waitpid ensures its
    // descriptors are closed before the retry.
    QCOMPARE(::waitpid(child, &status, 0), child);
    QVERIFY(mine.tryAcquire());
}

// The lock is held while "sleep" starts. If the lock's descriptor were handed on to that program,
// the lock would outlive the guard.
void TestPlatform::shouldNotPassTheLockToAStartedProgram()
{
    QTemporaryDir dir;
    auto first = std::make_unique<InstanceGuard>(u"VarnwellTKV"_s, dir.path());
    QVERIFY(first->tryAcquire());
    QProcess started;
    started.start(u"sleep"_s, {u"30"_s});
    QVERIFY(started.waitForStarted());

    // WHEN the holder ends while the program it started runs on THEN the lock is free.
    first.reset();
    InstanceGuard next(u"VarnwellTKV"_s, dir.path());
    // The result is kept and checked only after the program is killed, so a failed check does not
    // leave "sleep" running.
    const bool acquired = next.tryAcquire();
    started.kill();
    started.waitForFinished();
    QVERIFY(acquired);
}

// The guard works out its lock path when it is built. The environment variable is needed only for
// that moment and is put back at once.
void TestPlatform::shouldKeepTheLockInThePrivateRuntimeFolder()
{
    QTemporaryDir runtime;
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    InstanceGuard guard(u"VarnwellTKV"_s);
    // qgetenv gives a null array when the variable is unset, which keeps unset apart from
    // set-but-empty when restoring.
    if (saved.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", saved);
    QCOMPARE(guard.lockFilePath(), runtime.filePath(u"VarnwellTKV.lock"_s));
    QVERIFY(guard.tryAcquire());

    // A link put where the folder should be (the shared /tmp fallback) is not followed.
    const QString link = runtime.filePath(u"link"_s);
    // The link points at a real, private folder. The guard must still refuse to use a linked
    // folder, report why, and create no lock file through it.
    QVERIFY(QFile::link(runtime.path(), link));
    InstanceGuard linked(u"Other"_s, link);
    QVERIFY(!linked.tryAcquire());
    QVERIFY(!linked.errorString().isEmpty());
    QVERIFY(!QFileInfo::exists(runtime.filePath(u"Other.lock"_s)));
}

// ---- Shell ------------------------------------------------------------------------------------

void TestPlatform::shouldReturnTheExitCodeOfAProgram_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("expected");
    const QString sh = u"/bin/sh"_s;
    // Each row gives a program, its arguments and the code runAndWait() must return.
    QTest::newRow("success") << sh << QStringList{"-c", "exit 0"} << 0;
    QTest::newRow("exit code") << sh << QStringList{"-c", "exit 3"} << 3;
    // An argument reaches the program as it is, spaces and ";" included.
    QTest::newRow("argument verbatim")
        << sh << QStringList{"-c", "test \"$1\" = 'a b; exit 9'", "sh", "a b; exit 9"} << 0;
    // A program that cannot start and one killed by a signal both give -1, so -1 means there was
    // no normal exit code.
    QTest::newRow("missing program")
        << u"/nonexistent/lumora-no-such-program"_s << QStringList{} << -1;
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
    // Taken when the rows are built; relative targets are expected to be resolved against this
    // folder.
    const QString cwd = QDir::currentPath();
    QTest::newRow("absolute file") << "/srv/reports/log.txt" << "/srv/reports/log.txt";
    QTest::newRow("relative file") << "log.txt" << QString(cwd + u"/log.txt"_s);
    // A target that looks like an option becomes an absolute path, so it reaches xdg-open as a
    // file.
    QTest::newRow("file named like an option") << "--help" << QString(cwd + u"/--help"_s);
    // A mail link, spaces and all, passes through unchanged, as does the web address below.
    const QString mail = u"mailto:parts@example.com?subject=Order 12"_s;
    QTest::newRow("mail") << mail << mail;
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

    // The extension matches without regard to case, with or without a leading dot. The folder
    // "folder.bmp" and the file "x.bmpx" never match.
    QTest::newRow("names") << "bmp" << false << false << QStringList{"b.bmp", "logo.bmp"};
    QTest::newRow("leading dot, trailing slash")
        << ".BMP" << false << true << QStringList{"b.bmp", "logo.bmp"};
    // With paths, names keep their spelling on disk. The order is still case-blind: .../b.bmp
    // comes before .../Logo.BMP, although 'L' sorts before 'b' by code value.
    QTest::newRow("with path, as spelt on disk")
        << "bmp" << true << true << QStringList{"b.bmp", "Logo.BMP"};
    // An empty extension lists only files with none, here "readme".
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
    QVERIFY(QDir(dir.path()).mkdir(u"folder.bmp"_s));

    // The expected paths are built with a single '/', so a trailing slash on the folder must not
    // lead to "//" in the result.
    const QString folder = trailingSlash ? dir.path() + u'/' : dir.path();
    const QStringList listed = ListFiles(folder, extension, withPath);

    if (withPath) {
        for (QString &name : expected)
            name = dir.path() + QLatin1Char('/') + name;
        for (const QString &path : listed)
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    }
    QCOMPARE(listed, expected);
    // A folder that does not exist gives an empty list, not an error.
    QVERIFY(ListFiles(dir.filePath(u"missing"_s), extension, withPath).isEmpty());
}

void TestPlatform::shouldConcatenateFilesOrLeaveTheTargetAlone()
{
    QTemporaryDir dir;
    const QString a = dir.filePath(u"a.txt"_s);
    const QString b = dir.filePath(u"b.bin"_s);
    const QString target = dir.filePath(u"all.txt"_s);
    writeFile(a, "first\r\n");
    // The length is passed explicitly because the bytes hold a NUL, where text-based construction
    // would stop.
    writeFile(b, QByteArray("\0\xff second", 9));
    writeFile(target, "old");

    QVERIFY(ConcatenateFiles(target, {a, b, a}));
    const QByteArray binary("\0\xff second", 9);
    // The old content "old" is replaced, not appended to. Sources are joined in the order given,
    // repeats included.
    QCOMPARE(readFile(target), QByteArray("first\r\n") + binary + "first\r\n");

    // A missing source fails and leaves the target as it was.
    QVERIFY(!ConcatenateFiles(target, {a, dir.filePath(u"missing"_s)}));
    // 23 is 7 + 9 + 7, the size left by the first join. The failed call did not touch the target.
    QCOMPARE(readFile(target).size(), 23);

    // The target may be one of its own sources.
    QVERIFY(ConcatenateFiles(a, {a, a}));
    QCOMPARE(readFile(a), QByteArray("first\r\nfirst\r\n"));

    // An empty source list still succeeds and leaves an empty target.
    QVERIFY(ConcatenateFiles(target, {}));
    QCOMPARE(readFile(target), QByteArray());
}

void TestPlatform::shouldGiveTheFileDateOnlyForAFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"log.txt"_s);
    writeFile(path, "x");
    // The time is given in UTC, and the file is closed at the end of the block before its date is
    // read.
    const QDateTime stamp(QDate(2023, 11, 5), QTime(14, 30, 0), Qt::UTC);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }

    // Both sides are compared in UTC, so the local time zone of the machine does not matter.
    QCOMPARE(FileDateOf(path).toUTC(), stamp);
    QVERIFY(!FileDateOf(dir.filePath(u"missing"_s)).isValid());
    // A folder, like a missing path, gives an invalid date.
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
    // Checked in every row: the running program's version is exactly three dot-separated numbers.
    QVERIFY(QRegularExpression(u"^\\d+\\.\\d+\\.\\d+$"_s).match(ExecutableVersion()).hasMatch());
}

// Runs without a GUI application object. The moc include is needed because the Q_OBJECT class is
// defined in this source file.
QTEST_GUILESS_MAIN(TestPlatform)
#include "tst_platform.moc"
