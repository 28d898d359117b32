// SPDX-License-Identifier: GPL-3.0-or-later
// A viewing station loading a branch's data from the databank.
#include "app/BranchData.h"
#include "app/ReferenceData.h"
#include "store/Store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace lumora;

// Checks that a viewing station can list the databank's branches, accept only short plain branch
// codes, and take over a branch's data folder only when the branch's files are all there.
class TestBranchData : public QObject {
    Q_OBJECT

    static void write(const QString &path, const QByteArray &bytes)
    {
        // Creates the parent folders first, so nested paths such as databank/branch/B2/lumora.db
        // can be written in one call.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        // A failed QVERIFY here returns only from this helper and marks the test failed; the
        // calling test keeps running.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        // A missing or unreadable file reads as an empty array, so comparing with QByteArray()
        // also checks that a file is absent.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    void shouldListBranchesByNameAndKnowTheLoadedOne()
    {
        QTemporaryDir dir;
        {
            // The store lives in its own block, so it is destroyed before ListBranches reads the
            // same databank path.
            auto s = store::Store::open(store::StoreLocation::sqlite(dir.filePath(QStringLiteral("databank"))));
            s->createSchema();
            // ZZ1/ALDERTON sorts after B2 by code but first by name, so the expected order below
            // shows that branches are listed by name.
            s->insert(QStringLiteral("Branch"), store::Row{{QStringLiteral("Code"), QStringLiteral("ZZ1")}, {QStringLiteral("Branch"), QStringLiteral("ALDERTON")}});
            s->insert(QStringLiteral("Branch"), store::Row{{QStringLiteral("Code"), QStringLiteral("B2")}, {QStringLiteral("Branch"), QStringLiteral("BRIGG")}});
        }
        const auto branches = ListBranches(dir.filePath(QStringLiteral("databank")));
        QCOMPARE(int(branches.size()), 2);
        QCOMPARE(branches.at(0).name, QStringLiteral("ALDERTON"));
        QCOMPARE(branches.at(1).code, QStringLiteral("B2"));
        // The file holds the code on its first CR LF line plus a further line, and only the first
        // line is expected back as the code.
        write(dir.filePath(QStringLiteral("data/Branch.txt")), "B2\r\nmore\r\n");
        QCOMPARE(ExistingBranchCode(dir.filePath(QStringLiteral("data"))), QStringLiteral("B2"));
    }

    void shouldCheckBranchCodes_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("valid");
        // Accepted codes here have one to three characters; the rejected rows include empty, four
        // characters, "..", a slash and a space, so a code cannot name a path outside the branch
        // folder.
        QTest::newRow("three") << "AB1" << true;
        QTest::newRow("one") << "Z" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("four") << "ABCD" << false;
        QTest::newRow("parent") << ".." << false;
        QTest::newRow("path") << "A/B" << false;
        QTest::newRow("space") << "A B" << false;
    }
    void shouldCheckBranchCodes()
    {
        QFETCH(QString, code);
        QFETCH(bool, valid);
        QCOMPARE(IsValidBranchCode(code), valid);
    }

    void shouldSwapInTheBranchOnlyWhenEverythingArrived()
    {
        QTemporaryDir dir;
        const QString databank = dir.filePath(QStringLiteral("databank"));
        const QString data = dir.filePath(QStringLiteral("data"));
        write(databank + QStringLiteral("/branch/B2/lumora.db"), "branch store");
        write(databank + QStringLiteral("/branch/B2/branch.txt"), "B2\r\n");
        write(databank + QStringLiteral("/branch/B2/notes.bin"), "not copied");
        write(data + QStringLiteral("/lumora.db"), "old store");
        write(data + QStringLiteral("/old.txt"), "old");
        write(dir.filePath(QStringLiteral("outside.txt")), "stays");

        // A code that is not one or the folder missing leaves everything as it was.
        QVERIFY(!LoadBranchData(databank, QStringLiteral("../.."), data).isEmpty());
        // No databank/branch/C3 folder exists, so the load must fail with a non-empty message and
        // leave the old store in place.
        QVERIFY(!LoadBranchData(databank, QStringLiteral("C3"), data).isEmpty());
        QCOMPARE(read(data + QStringLiteral("/lumora.db")), QByteArray("old store"));

        // An empty message means the load succeeded.
        QCOMPARE(LoadBranchData(databank, QStringLiteral("B2"), data), QString());
        QCOMPARE(read(data + QStringLiteral("/lumora.db")), QByteArray("branch store"));
        QCOMPARE(ExistingBranchCode(data), QStringLiteral("B2"));
        QVERIFY(!QFile::exists(data + QStringLiteral("/old.txt")));
        // notes.bin sat in the branch folder but is not expected in data, so only some of the
        // branch's files are taken.
        QVERIFY(!QFile::exists(data + QStringLiteral("/notes.bin")));
        QVERIFY(!QFileInfo::exists(data + QStringLiteral("/.branch-loading")));
        // The sibling file outside data and the databank's own copy must both be unchanged: the
        // branch files are copied, not moved, and only data is cleared.
        QCOMPARE(read(dir.filePath(QStringLiteral("outside.txt"))), QByteArray("stays"));
        QCOMPARE(read(databank + QStringLiteral("/branch/B2/lumora.db")), QByteArray("branch store"));
    }
};

QTEST_GUILESS_MAIN(TestBranchData)
#include "tst_branchdata.moc"
