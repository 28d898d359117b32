// SPDX-License-Identifier: GPL-3.0-or-later
// The text search indexes: a search through the trigram index finds exactly the rows, in the
// same order, that the scanning search finds, whatever the text holds; the index follows every
// write and every rollback; stores made without it gain it, on whichever backend the run is for.
#include "TestStore.h"

#include "store/Store.h"
#include "store/TextIndex.h"

#include <QSqlQuery>
#include <QTest>

using namespace lumora;
using namespace lumora::store;
using lumora::test::TestStore;

namespace {

const QString kStock = QStringLiteral("Stock");
const QString kDescription = QStringLiteral("Description");

/// Descriptions that tell a literal match from a pattern, and case from accent.
const QStringList kDescriptions = {
    QStringLiteral("BRAKE PAD FRONT"),
    QStringLiteral("brake pad rear"),
    QStringLiteral("PADDED SEAT COVER"),
    QStringLiteral("DISC 50% OFF"),
    QStringLiteral("DISC 500 MM"),
    QStringLiteral("A_B CLIP"),
    QStringLiteral("AXB CLIP"),
    QStringLiteral("PIPE \\ BEND"),
    QStringLiteral("HOSE \"BLUE\" 1M"),
    QStringLiteral("O'REILLY BRACKET"),
    QStringLiteral("ÉCROU M8"),
    QStringLiteral("écrou m10"),
    QStringLiteral("FILTER PAD"),
    QStringLiteral("PA"),
};

/// The part numbers whose description holds the text, in the part search's order.
QStringList search(Store &s, const QString &text, ContainsPlan plan = ContainsPlan::Candidates)
{
    QVariantList binds;
    const QString condition = containsCondition(s, kStock, kDescription, text, binds, {}, plan);
    QSqlQuery q = s.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4, %5")
                             .arg(s.f(kStock, QStringLiteral("Stock #")), s.t(kStock), condition,
                                  s.f(kStock, kDescription), Store::quote(Store::rowIdField(s.table(kStock)))),
                         binds);
    QStringList found;
    while (q.next())
        found << q.value(0).toString();
    return found;
}

void addStock(Store &s, int n, const QString &description)
{
    s.insert(kStock, Row{{QStringLiteral("Part ID"), QStringLiteral("TST%1").arg(n, 6, 10, QLatin1Char('0'))},
                         {QStringLiteral("Stock #"), QStringLiteral("P%1").arg(n, 3, 10, QLatin1Char('0'))},
                         {kDescription, description}});
}

} // namespace

class TestTextIndex : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (TestStore::backendFromEnvironment() == TestStore::Backend::PostgreSQL && !TestStore::postgresAvailable())
            QSKIP("No PostgreSQL test server (run through test.sh)");
    }

    void shouldFindTheSameRowsWithAndWithoutTheIndex_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("atLeast"); // rows the text must find on every engine
        QTest::newRow("a word") << QStringLiteral("PAD") << 4;
        QTest::newRow("mixed case") << QStringLiteral("Brake Pad") << 2;
        QTest::newRow("shorter than a trigram") << QStringLiteral("PA") << 5;
        QTest::newRow("one letter") << QStringLiteral("C") << 6;
        QTest::newRow("a whole word between spaces") << QStringLiteral(" PAD ") << 2;
        QTest::newRow("percent is literal") << QStringLiteral("50%") << 1;
        QTest::newRow("underscore is literal") << QStringLiteral("A_B") << 1;
        QTest::newRow("backslash is literal") << QStringLiteral("E \\ B") << 1;
        QTest::newRow("double quotes") << QStringLiteral("\"BLUE\"") << 1;
        QTest::newRow("a lone double quote") << QStringLiteral("E \"") << 1;
        QTest::newRow("single quote") << QStringLiteral("O'REI") << 1;
        QTest::newRow("accented capital") << QStringLiteral("ÉCROU") << 1;
        QTest::newRow("accented small") << QStringLiteral("écrou") << 1;
        QTest::newRow("found nowhere") << QStringLiteral("GEARBOX") << 0;
        QTest::newRow("a pattern character alone") << QStringLiteral("%%%") << 0;
    }
    void shouldFindTheSameRowsWithAndWithoutTheIndex()
    {
        QFETCH(QString, text);
        QFETCH(int, atLeast);
        // GIVEN a stock file with descriptions that hold pattern characters, quotes and accents
        TestStore ts;
        auto s = ts.openWithSchema();
        for (int i = 0; i < kDescriptions.size(); ++i)
            addStock(*s, i, kDescriptions.at(i));
        QVERIFY(hasTextIndex(*s, kStock, kDescription));
        // WHEN the text is searched through the index (either plan) and then by reading every row
        const QStringList indexed = search(*s, text);
        QCOMPARE(search(*s, text, ContainsPlan::OrderedWalk), indexed);
        dropTextIndexes(*s);
        QVERIFY(!hasTextIndex(*s, kStock, kDescription));
        const QStringList scanned = search(*s, text);
        // THEN both find the same rows in the same order
        QCOMPARE(indexed, scanned);
        QVERIFY2(indexed.size() >= atLeast, qPrintable(indexed.join(QLatin1Char(','))));
        if (atLeast == 0)
            QVERIFY(indexed.isEmpty());
    }

    void shouldMatchPatternCharactersOnlyLiterally()
    {
        TestStore ts;
        auto s = ts.openWithSchema();
        for (int i = 0; i < kDescriptions.size(); ++i)
            addStock(*s, i, kDescriptions.at(i));
        QCOMPARE(search(*s, QStringLiteral("50%")), QStringList{QStringLiteral("P003")});
        QCOMPARE(search(*s, QStringLiteral("A_B")), QStringList{QStringLiteral("P005")});
        QCOMPARE(search(*s, QStringLiteral("PE \\ B")), QStringList{QStringLiteral("P007")});
        QCOMPARE(search(*s, QStringLiteral(" PAD ")), (QStringList{QStringLiteral("P000"), QStringLiteral("P001")}));
        // Case is ignored on both engines (ASCII letters on SQLite).
        QCOMPARE(search(*s, QStringLiteral("brake")), (QStringList{QStringLiteral("P000"), QStringLiteral("P001")}));
    }

    void shouldFollowEveryWriteAndForgetARolledBackEdit()
    {
        // GIVEN an indexed stock file
        TestStore ts;
        auto s = ts.openWithSchema();
        addStock(*s, 1, QStringLiteral("WIPER BLADE"));
        addStock(*s, 2, QStringLiteral("WIPER ARM"));
        QCOMPARE(search(*s, QStringLiteral("WIPER")).size(), 2);

        // WHEN a description is changed inside a transaction that is rolled back
        {
            Transaction tx(*s);
            s->update(kStock, Row{{kDescription, QStringLiteral("ZZQUUX SPECIAL")}},
                      {Equals(QStringLiteral("Stock #"), QStringLiteral("P001"))});
            QCOMPARE(search(*s, QStringLiteral("ZZQUUX")), QStringList{QStringLiteral("P001")});
        }
        // THEN the index holds the old text, not the new
        QVERIFY(search(*s, QStringLiteral("ZZQUUX")).isEmpty());
        QCOMPARE(search(*s, QStringLiteral("BLADE")), QStringList{QStringLiteral("P001")});

        // AND committed edits, inserts and deletes are followed
        s->update(kStock, Row{{kDescription, QStringLiteral("WASHER JET")}},
                  {Equals(QStringLiteral("Stock #"), QStringLiteral("P001"))});
        addStock(*s, 3, QStringLiteral("WIPER MOTOR"));
        s->remove(kStock, {Equals(QStringLiteral("Stock #"), QStringLiteral("P002"))});
        QCOMPARE(search(*s, QStringLiteral("WIPER")), QStringList{QStringLiteral("P003")});
        QCOMPARE(search(*s, QStringLiteral("WASHER")), QStringList{QStringLiteral("P001")});
        s->empty(kStock);
        QVERIFY(search(*s, QStringLiteral("WIPER")).isEmpty());
    }

    void shouldGiveAStoreWithoutIndexesItsIndexesFilledFromItsRows()
    {
        // GIVEN a store whose indexes are missing (made by an earlier version)
        TestStore ts;
        auto s = ts.openWithSchema();
        addStock(*s, 1, QStringLiteral("TIMING BELT"));
        s->insert(QStringLiteral("Customer"), Row{{QStringLiteral("Customer ID"), 100}, {QStringLiteral("Name"), QStringLiteral("SMITH MOTORS")}});
        dropTextIndexes(*s);
        // WHEN the store is next opened by this version
        const QStringList created = ensureTextIndexes(*s);
        // THEN both indexes exist and hold the rows already there; a second run changes nothing
        QCOMPARE(created.size(), 2);
        QVERIFY(hasTextIndex(*s, QStringLiteral("Customer"), QStringLiteral("Name")));
        QCOMPARE(search(*s, QStringLiteral("TIMING")), QStringList{QStringLiteral("P001")});
        QVERIFY(ensureTextIndexes(*s).isEmpty());
        QCOMPARE(rebuildTextIndexes(*s).size(), 2);
        QCOMPARE(search(*s, QStringLiteral("BELT")), QStringList{QStringLiteral("P001")});
    }
};

QTEST_GUILESS_MAIN(TestTextIndex)
#include "tst_textindex.moc"
