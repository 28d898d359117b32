// SPDX-License-Identifier: GPL-3.0-or-later
// The backup's small rules: dated folder suffixes, typed paths, "branch.txt", the support
// upload's folder name, and the Help menu's pages and manual.
#include "ScriptedPrompter.h"

#include "comms/Backup.h"
#include "comms/Support.h"
#include "platform/Registry.h"
#include "platform/Shell.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace lumora;
using namespace Qt::StringLiterals;
using lumora::test::ScriptedPrompter;

// Each data-driven pair feeds fixed inputs to one pure rule and compares the result; only the help
// test below also uses a scripted prompter, a recording shell and a registry.
class TestBackupRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shouldNumberDatedFolders_data()
    {
        // The test first takes this many folders for the same day, so the row's expected name is
        // the one the next call must choose; with 2, for example, the set holds 20261213 and
        // 20261213_1, so the next is 20261213_2.
        QTest::addColumn<int>("existing"); // backups already taken today
        QTest::addColumn<QString>("expected");
        QTest::newRow("first of the day") << 0 << u"/b/20261213"_s;
        QTest::newRow("second") << 1 << u"/b/20261213_1"_s;
        QTest::newRow("third") << 2 << u"/b/20261213_2"_s;
        // Ten folders already exist here, the bare date and _1 to _9, so the suffix has to go on
        // to _10.
        QTest::newRow("after _9") << 10 << u"/b/20261213_10"_s;
        QTest::newRow("after _10") << 11 << u"/b/20261213_11"_s;
    }
    void shouldNumberDatedFolders()
    {
        QFETCH(int, existing);
        QFETCH(QString, expected);
        QSet<QString> present;
        // Each call sees the folders made so far through the lambda, so the set grows in the order
        // DatedBackupFolder itself picks names.
        for (int i = 0; i < existing; ++i) {
            const QString f = comms::DatedBackupFolder(u"/b"_s, QDate(2026, 12, 13),
                                                       [&](const QString &p) { return present.contains(p); });
            present.insert(f);
        }
        // The final call is asked with the same date and the same set, and must skip every name
        // already in it.
        QCOMPARE(comms::DatedBackupFolder(u"/b"_s, QDate(2026, 12, 13), [&](const QString &p) { return present.contains(p); }),
                 expected);
    }

    void shouldTidyTheTypedPath_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("path");
        QTest::newRow("drive") << u"H:\\"_s << u"H:"_s;
        QTest::newRow("folder with slash") << u"  /media/backup/ "_s << u"/media/backup"_s;
        // Only one trailing separator is dropped, so a doubled one leaves the second in place.
        QTest::newRow("only one separator removed") << u"/srv//"_s << u"/srv/"_s;
        // A lone root separator is not stripped to an empty path.
        QTest::newRow("root stays") << u"/"_s << u"/"_s;
        // Input that is only spaces gives a null QString, not a path.
        QTest::newRow("blank") << u"   "_s << QString();
    }
    void shouldTidyTheTypedPath()
    {
        QFETCH(QString, typed);
        QFETCH(QString, path);
        QCOMPARE(comms::NormaliseBackupPath(typed), path);
    }

    void shouldWriteTheBranchFile()
    {
        // The expected bytes use CRLF line ends, and the given name is the first line, followed by
        // a blank line.
        QCOMPARE(comms::BranchFileText(u"HSM"_s),
                 QByteArray("HSM\r\n\r\n**************************************\r\nFile is for ID purposes. Do not "
                            "remove\r\n**************************************\r\n"));
    }

    void shouldNameTheSupportFolderSafely_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("name");
        // The folder name is the prefix cut and lower-cased, then the date and time as
        // yyyyMMdd_HHmm; "HSMX" at 09:05 on 2026-12-13 gives hsm_20261213_0905.
        QTest::newRow("prefix") << u"HSMX"_s << u"hsm_20261213_0905"_s;
        // Path characters are not kept, so nothing of "../" is left and the name starts with the
        // underscore.
        QTest::newRow("path characters left out") << u"../"_s << u"_20261213_0905"_s;
        QTest::newRow("spaces and quotes") << u"A \""_s << u"a_20261213_0905"_s;
    }
    void shouldNameTheSupportFolderSafely()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, name);
        QCOMPARE(comms::SupportFolderName(prefix, QDateTime(QDate(2026, 12, 13), QTime(9, 5))), name);
    }

    void shouldOpenTheHelpAndThePages()
    {
        ScriptedPrompter p;
        platform::RecordingShell shell;
        // No manual installed: the user is told where help can be had.
        p.expectInform(comms::HelpMissingMessage());
        // "/nowhere" holds no manual, so there is nothing to open and the prompter must get
        // HelpMissingMessage.
        comms::OpenHelpContents(p, shell, comms::FindHelpManual({u"/nowhere"_s}));
        QTemporaryDir dir;
        QFile manual(dir.filePath(u"index.html"_s));
        QVERIFY(manual.open(QIODevice::WriteOnly));
        manual.close();
        p.expectInform(comms::HelpContactNote());
        // The first folder still misses, but the second holds index.html, so the search goes on to
        // it and the manual is opened with HelpContactNote shown.
        comms::OpenHelpContents(p, shell, comms::FindHelpManual({u"/nowhere"_s, dir.path()}));
        // Exactly one shell call, because the run without a manual started nothing.
        QCOMPARE(shell.calls().size(), 1);
        QCOMPARE(shell.calls().first().program, QFileInfo(manual).absoluteFilePath());

        // A page not set up, or one the desktop cannot open: "An error occurred."
        p.expectError(u"An error occurred."_s);
        // An empty page address is refused before the shell is asked to start anything.
        comms::OpenSupportPage(p, shell, QString());
        // From here the recording shell reports every start as failed, so a set-up page also ends
        // in the error.
        shell.startSucceeds = false;
        p.expectError(u"An error occurred."_s);
        comms::OpenSupportPage(p, shell, u"https://support.example/"_s);
        // Every expectation scripted above must have been consumed.
        QVERIFY(p.verifyDone());

        platform::MemoryRegistry registry;
        registry.setValue(comms::kSupportKey, u"ClientWebPage"_s, u"https://garage.example/"_s);
        // This password is written to the default hive, not the Machine hive, so
        // ReadSupportSettings must ignore it.
        registry.setValue(comms::kSupportKey, u"Password"_s, u"in the user's hive"_s);
        const comms::SupportSettings s = comms::ReadSupportSettings(registry);
        QCOMPARE(s.clientWebPage, u"https://garage.example/"_s);
        QVERIFY(s.password.isEmpty()); // only an administrator's machine setting counts
        // No RemotePath was stored, so this value comes from ReadSupportSettings itself.
        QCOMPARE(s.remotePath, u"/public_html/data/"_s);
    }
};

QTEST_GUILESS_MAIN(TestBackupRules)
#include "tst_backuprules.moc"
