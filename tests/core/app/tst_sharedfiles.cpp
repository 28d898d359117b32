// SPDX-License-Identifier: GPL-3.0-or-later
// Finding the program's shared files from where it is installed, and keeping the user's
// folders out of an installed prefix.
#include "app/Settings.h"
#include "app/SharedFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace lumora;

class TestSharedFiles : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;

    QString path(const QString &relative) const { return m_root.filePath(relative); }

    void touch(const QString &relative) const
    {
        QVERIFY(QDir().mkpath(QFileInfo(path(relative)).path()));
        QFile f(path(relative));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

private Q_SLOTS:
    void init()
    {
        // Fresh layout per test: an installed prefix, a user's data home, a system data dir, a
        // source tree and a build folder.
        QVERIFY(QDir(m_root.path()).removeRecursively());
        QVERIFY(QDir().mkpath(path("usr/bin")));
        QVERIFY(QDir().mkpath(path("build/src/app")));
        QVERIFY(QDir().mkpath(path("home/.local/share")));
        QVERIFY(QDir().mkpath(path("opt/lumora/bin")));
    }

    // GIVEN the same picture in several places WHEN it is looked up THEN the copy beside the
    // running executable's prefix wins, then the data directories in order, then the source.
    void shouldFindTheFileInTheBestPlaceThatHoldsIt_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("exeDir");
        QTest::addColumn<QString>("expected");
        const QString pic = QStringLiteral("pictures/lumora.svg");
        QTest::newRow("installed prefix first")
            << QStringList{"usr/share/lumora/" + pic, "home/.local/share/lumora/" + pic, "src/share/" + pic}
            << "usr/bin" << "usr/share/lumora/" + pic;
        QTest::newRow("a prefix of its own, elsewhere")
            << QStringList{"opt/lumora/share/lumora/" + pic, "usr/share/lumora/" + pic}
            << "opt/lumora/bin" << "opt/lumora/share/lumora/" + pic;
        QTest::newRow("build folder: the user's copy over the source")
            << QStringList{"home/.local/share/lumora/" + pic, "src/share/" + pic} << "build/src/app"
            << "home/.local/share/lumora/" + pic;
        QTest::newRow("build folder: the system data dir over the source")
            << QStringList{"sys/lumora/" + pic, "src/share/" + pic} << "build/src/app" << "sys/lumora/" + pic;
        QTest::newRow("build folder: the source tree last")
            << QStringList{"src/share/" + pic} << "build/src/app" << "src/share/" + pic;
        QTest::newRow("prefix without the file falls through")
            << QStringList{"usr/share/lumora/other.txt", "src/share/" + pic} << "usr/bin" << "src/share/" + pic;
        QTest::newRow("nowhere") << QStringList{"usr/share/lumora/other.txt"} << "usr/bin" << "";
    }
    void shouldFindTheFileInTheBestPlaceThatHoldsIt()
    {
        QFETCH(QStringList, files);
        QFETCH(QString, exeDir);
        QFETCH(QString, expected);
        for (const QString &f : files)
            touch(f);
        QVERIFY(QDir().mkpath(path("sys")));
        const QStringList dirs =
            SharedFileDirectories(path(exeDir), {path("home/.local/share"), path("sys")}, path("src/share"));
        const QString found = FindSharedFile(dirs, QStringLiteral("pictures/lumora.svg"));
        QCOMPARE(found, expected.isEmpty() ? QString() : QDir::cleanPath(path(expected)));
    }

    void shouldListOnlyExistingFoldersOnce()
    {
        touch("usr/share/lumora/x");
        const QStringList dirs = SharedFileDirectories(path("usr/bin/"), {path("usr/share"), path("missing"), {}},
                                                       path("usr/share/lumora"));
        QCOMPARE(dirs, QStringList{QDir::cleanPath(path("usr/share/lumora"))});
    }

    void shouldNeverLeaveTheSharedFolder_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("parent") << "../secret.txt";
        QTest::newRow("parent inside") << "pictures/../../secret.txt";
        QTest::newRow("absolute") << path("secret.txt");
        QTest::newRow("empty") << "";
        QTest::newRow("the folder itself") << ".";
    }
    void shouldNeverLeaveTheSharedFolder()
    {
        QFETCH(QString, relative);
        touch("usr/share/lumora/pictures/x");
        touch("usr/share/secret.txt");
        touch("secret.txt");
        const QStringList dirs = SharedFileDirectories(path("usr/bin"), {}, {});
        QCOMPARE(FindSharedFile(dirs, relative), QString());
    }

    // GIVEN a writable prefix WHEN it was laid out by the install rules THEN the user's folders
    // (reports, prices, private) go to XDG, not into the prefix; a plain writable prefix keeps
    // them, as a self-contained installation does.
    void shouldKeepUserFoldersOutOfAnInstalledPrefix_data()
    {
        QTest::addColumn<bool>("installed");
        QTest::addColumn<QString>("expected");
        QTest::newRow("installed by the package") << true << "home/.local/share/lumora";
        QTest::newRow("self-contained folder") << false << "usr";
    }
    void shouldKeepUserFoldersOutOfAnInstalledPrefix()
    {
        QFETCH(bool, installed);
        QFETCH(QString, expected);
        if (installed)
            QVERIFY(QDir().mkpath(path("usr/share/lumora")));
        QCOMPARE(IsInstalledPrefix(path("usr/bin")), installed);
        QCOMPARE(InstallationRoot(path("usr/bin"), path("home/.local/share")), QDir::cleanPath(path(expected)));
    }
};

QTEST_GUILESS_MAIN(TestSharedFiles)
#include "tst_sharedfiles.moc"
