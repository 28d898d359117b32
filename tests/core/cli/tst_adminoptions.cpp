// SPDX-License-Identifier: GPL-3.0-or-later
// lumora-admin refuses an option that the command given does not use, before it touches the
// store, instead of silently dropping it.
#include "AdminRun.h"
#include "TestStore.h"

#include "app/ReferenceData.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using lumora::test::TestStore;

#define S QStringLiteral

class TestAdminOptions : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;

private Q_SLOTS:
    void shouldRefuseAnOptionTheCommandDoesNotTake_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("refused"); // the option named in the message; empty: accepted
        // The output file of another command: nothing would be written, yet the issue would run.
        QTest::newRow("document issue with --pdf") << QStringList{S("document"), S("issue"), S("7"), S("--pdf"), S("@OUT@")}
                                                   << 2 << S("\"document issue\" does not take the option --pdf");
        // An option that another verb of the same command takes.
        QTest::newRow("document show with --estimate")
            << QStringList{S("document"), S("show"), S("7"), S("--estimate")} << 2
            << S("\"document show\" does not take the option --estimate");
        QTest::newRow("a verb without options") << QStringList{S("backup"), S("verify"), S("@OUT@"), S("--dated")} << 2
                                                << S("\"backup verify\" does not take the option --dated");
        QTest::newRow("a command without verbs") << QStringList{S("info"), S("--months"), S("3")} << 2
                                                 << S("\"info\" does not take the option --months");
        // Accepted: the verb's own options, the global ones, and a report's own options.
        QTest::newRow("document list with --location") << QStringList{S("document"), S("list"), S("--location"), S("A")}
                                                        << 0 << QString();
        QTest::newRow("global options anywhere") << QStringList{S("document"), S("list"), S("--json"), S("--no")} << 0
                                                 << QString();
        QTest::newRow("a report's options") << QStringList{S("report"), S("dead-stock"), S("--months"), S("6"),
                                                           S("--limit"), S("20"), S("--pdf"), S("@OUT@")}
                                            << 0 << QString();
    }

    void shouldRefuseAnOptionTheCommandDoesNotTake()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, refused);
        if (TestStore::backendFromEnvironment() == TestStore::Backend::PostgreSQL && !TestStore::postgresAvailable())
            QSKIP("No PostgreSQL test server (run through test.sh)");
        // GIVEN a store
        TestStore ts;
        lumora::InitializeStore(*ts.open());
        QTemporaryDir outDir;
        const QString out = outDir.filePath(S("out.pdf"));
        args.replaceInStrings(S("@OUT@"), out);
        // WHEN lumora-admin runs the command
        const lumora::test::AdminRun run = lumora::test::runAdmin(
            ts.adminArguments() + QStringList{S("--today"), S("2026-03-04")} + args, {},
            {{S("XDG_CONFIG_HOME"), m_config.path()}, {S("XDG_DATA_HOME"), m_config.path()}});
        // THEN a usage fault names the option, and nothing was written
        QVERIFY2(run.code == exitCode, qPrintable(run.errText() + run.outText()));
        if (!refused.isEmpty()) {
            QVERIFY2(run.errText().contains(refused), qPrintable(run.errText()));
            QVERIFY(!QFile::exists(out));
        }
    }
};

QTEST_GUILESS_MAIN(TestAdminOptions)
#include "tst_adminoptions.moc"
