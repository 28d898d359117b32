// SPDX-License-Identifier: GPL-3.0-or-later
// The table engine: schema and names, values, transactions, CSV, numbering and record locks,
// on whichever backend the run was started for.
#include "ScriptedPrompter.h"
#include "TestStore.h"

#include "base/Money.h"
#include "app/ReferenceData.h"
#include "platform/Clock.h"
#include "platform/ConsolePrompter.h"
#include "platform/PromptCheck.h"
#include "store/Csv.h"
#include "store/Sequence.h"
#include "store/Sessions.h"
#include "store/RowsModel.h"
#include "store/Store.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace lumora;
using namespace lumora::store;
using lumora::test::ScriptedPrompter;
using lumora::test::TestStore;

// Qt Test suite for the table engine, run against the backend chosen through the environment; each
// private slot is one test, and the ones ending in _data feed rows to the test of the same name.
// Most tests build their own TestStore and open one or more connections to it. Some open it bare
// and run InitializeStore, others use openWithSchema.
class TestStoreEngine : public QObject {
    Q_OBJECT

private:
    // Reads the column names from the database itself rather than from the store's schema, so a
    // test can catch a table created under the wrong spelling.
    static QStringList columnsOf(Store &s, const QString &table)
    {
        // WHERE 1 = 0 returns no rows but still carries the result's field list, so the names come
        // back without reading any data; the table name is passed through Store::quote.
        QSqlQuery q = s.exec(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(Store::quote(table)));
        QStringList names;
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i)
            names << r.fieldName(i);
        return names;
    }

    // Clock fixed at one moment. Sessions, ClockWaiter and the inserted timestamps read it, and
    // the busy test compares it before and after a draw to count how far the waiter moved it.
    platform::FixedClock m_clock{QDateTime(QDate(2026, 3, 4), QTime(9, 30))};

private Q_SLOTS:
    // Qt runs initTestCase once before every other slot, so skipping here skips the whole suite
    // when PostgreSQL is asked for but no server answers, instead of failing each test.
    void initTestCase()
    {
        if (TestStore::backendFromEnvironment() == TestStore::Backend::PostgreSQL && !TestStore::postgresAvailable())
            QSKIP("No PostgreSQL test server (run through test.sh)");
    }

    void shouldCreateTablesAndFieldsWithTheSystemsNames_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        // Each row pairs a table with a field spelled as InitializeStore must create it, with
        // spaces, '#', mixed case and a lower-case table name ("tracer") included.
        QTest::newRow("open header") << "Invhead" << "Invoice #";
        QTest::newRow("stock in hand") << "Stock" << "Stock In Hand";
        QTest::newRow("lot size") << "Stock" << "Buy in lots of";
        QTest::newRow("history goods") << "Histhead" << "Invoice Goods Total";
        QTest::newRow("line number") << "InvLine" << "Line #";
        QTest::newRow("counter") << "Sequence" << "Order Number";
        QTest::newRow("system in use") << "System" << "In Use";
        QTest::newRow("movement table") << "tracer" << "Date";
    }
    void shouldCreateTablesAndFieldsWithTheSystemsNames()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        TestStore ts;
        auto s = ts.open();
        InitializeStore(*s);
        // The table's stored name from the schema is used for the query, and the check is against
        // the real column list, so a field that the schema knows but the table lacks fails with
        // "table.field" as the message.
        QVERIFY2(columnsOf(*s, s->table(table).name).contains(field), qPrintable(table + "." + field));
    }

    // InitializeStore runs twice on one store through two connections: the first run creates the
    // tables and seeds reference rows, and the second must report no change and keep a user's
    // edits.
    void shouldInitialiseOnceAndLoseNothingTheSecondTime()
    {
        TestStore ts;
        auto s = ts.open();
        const InitializeResult first = InitializeStore(*s);
        QVERIFY(first.tablesCreated > 40);
        // rowsAdded lists what the first run seeded by name, here the Payment row with key p9.
        QVERIFY(first.rowsAdded.contains(QStringLiteral("Payment p9")));
        QCOMPARE(s->count(QStringLiteral("Location")), 3);
        QCOMPARE(s->first(QStringLiteral("System"))->value(QStringLiteral("RetainHist")).toInt(), 36);
        QCOMPARE(s->first(QStringLiteral("System"))->logical(QStringLiteral("WebDefRetail")), true);
        // A user's change survives a second init.
        s->update(QStringLiteral("Payment"), Row{{QStringLiteral("Pay Method"), QStringLiteral("CASH ONLY")}},
                  {{QStringLiteral("Payment #"), QStringLiteral("="), QStringLiteral("p1")}});
        s->insert(QStringLiteral("Customer"), Row{{QStringLiteral("Customer ID"), 100}, {QStringLiteral("Name"), QStringLiteral("A. SMITH")}});
        // A second connection to the same store, standing in for a later start of the program.
        auto again = ts.open();
        const InitializeResult second = InitializeStore(*again);
        QVERIFY(!second.changed());
        QCOMPARE(again->findKey(QStringLiteral("Payment"), {QStringLiteral("p1")})->text(QStringLiteral("Pay Method")),
                 QStringLiteral("CASH ONLY"));
        // Four counts the customer added above together with the customers the first run seeded. A
        // second run that seeded again or emptied the table would change this count.
        QCOMPARE(again->count(QStringLiteral("Customer")), 4);
    }

    // Table and field lookups fold case and return the schema's own spelling, and t() gives the
    // quoted identifier.
    void shouldMatchNamesWithoutCaseAndRefuseUnknownOnes()
    {
        TestStore ts;
        auto s = ts.openWithSchema();
        QCOMPARE(s->field(QStringLiteral("invhead"), QStringLiteral("INVOICE #")).name, QStringLiteral("Invoice #"));
        QCOMPARE(s->field(QStringLiteral("System"), QStringLiteral("Defpayment")).name, QStringLiteral("DefPayment"));
        QCOMPARE(s->t(QStringLiteral("TRACER")), QStringLiteral("\"tracer\""));
        // Both a name carrying SQL and a plain unknown name must throw BadName before anything
        // reaches the database.
        for (const QString &bad : {QStringLiteral("Invhead; DROP TABLE Stock"), QStringLiteral("NoSuchTable")}) {
            try {
                s->count(bad);
                QFAIL("an unknown table was accepted");
            } catch (const StoreError &e) {
                QCOMPARE(e.kind(), StoreError::Kind::BadName);
            }
        }
        try {
            // The same rule holds for a field name inside a select condition: the injected text is
            // not a field, so it is refused.
            s->select(QStringLiteral("Stock"), {{QStringLiteral("\"Part ID\" OR 1=1 --"), QStringLiteral("="), 1}});
            QFAIL("an unknown field was accepted");
        } catch (const StoreError &e) {
            QCOMPARE(e.kind(), StoreError::Kind::BadName);
        }
    }

    void shouldRoundTripAwkwardText_data()
    {
        QTest::addColumn<QString>("text");
        // Each row is text that naive SQL, LIKE or CSV handling would break: quotes, the % and _
        // wildcards, commas, CR/LF breaks, an injected statement and non-ASCII characters.
        QTest::newRow("quotes") << QStringLiteral("O'Brien \"Quick\" Fit");
        QTest::newRow("wildcards") << QStringLiteral("100% _under_ cost");
        QTest::newRow("commas") << QStringLiteral("1, High St, Town");
        QTest::newRow("line breaks") << QStringLiteral("Line one\r\nLine two\nLine three");
        QTest::newRow("sql") << QStringLiteral("x'); DELETE FROM \"Customer\"; --");
        QTest::newRow("unicode") << QStringLiteral("Škoda £12.50 — ok");
    }
    void shouldRoundTripAwkwardText()
    {
        QFETCH(QString, text);
        TestStore ts;
        auto s = ts.openWithSchema();
        // A name is one line: line breaks go only into the address (a memo).
        const QString name = QString(text.left(40)).replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        s->insert(QStringLiteral("Customer"), Row{{QStringLiteral("Customer ID"), 500},
                                                  {QStringLiteral("Name"), name},
                                                  {QStringLiteral("Invoice Address"), text}});
        auto row = s->findKey(QStringLiteral("Customer"), {500});
        QVERIFY(row);
        QCOMPARE(row->text(QStringLiteral("Name")), name);
        QCOMPARE(row->text(QStringLiteral("Invoice Address")), text);
        // The same through a LIKE match on the exact value and through CSV out and back in.
        QCOMPARE(s->count(QStringLiteral("Customer"), {{QStringLiteral("Invoice Address"), QStringLiteral("="), text}}), 1);
        QBuffer csv;
        csv.open(QIODevice::WriteOnly);
        // The export goes into an in-memory buffer and returns the number of rows written, one
        // here. The table is then emptied, and the same bytes must import without errors and give
        // back the address unchanged.
        QCOMPARE(ExportTableCsv(*s, QStringLiteral("Customer"), {}, csv), 1);
        s->empty(QStringLiteral("Customer"));
        const ImportResult r = ImportTableCsv(*s, QStringLiteral("Customer"), csv.data());
        QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join('\n')));
        QCOMPARE(s->findKey(QStringLiteral("Customer"), {500})->text(QStringLiteral("Invoice Address")), text);
    }

    // Prices are kept as whole ten-thousandths: "12.3456" reads back as 123456. A price stored as
    // 0.0 is not null, while a price never given stays null, so zero and blank stay apart.
    void shouldKeepTypedValuesAndEmptyApartFromZero()
    {
        TestStore ts;
        auto s = ts.openWithSchema();
        s->insert(QStringLiteral("Stock"), Row{{QStringLiteral("Part ID"), QStringLiteral("VAR000001")},
                                               {QStringLiteral("Stock #"), QStringLiteral("AB123")},
                                               {QStringLiteral("Retail Price"), QVariant::fromValue(Money::fromString(QStringLiteral("12.3456")))},
                                               {QStringLiteral("Trade Price"), 0.0},
                                               {QStringLiteral("Stock In Hand"), 2.5},
                                               {QStringLiteral("Lock"), false}});
        auto r = s->findKey(QStringLiteral("Stock"), {QStringLiteral("VAR000001")});
        QVERIFY(r);
        QCOMPARE(r->value(QStringLiteral("Retail Price")).value<Money>().tenThousandths(), 123456);
        QCOMPARE(r->value(QStringLiteral("Trade Price")).value<Money>(), Money());
        QVERIFY(!r->isNull(QStringLiteral("Trade Price")));
        QVERIFY(r->isNull(QStringLiteral("Cost Price")));  // blank price, not 0
        QCOMPARE(r->number(QStringLiteral("Stock In Hand")), 2.5);
        QCOMPARE(r->value(QStringLiteral("Lock")), QVariant(false));
        QVERIFY(r->isNull(QStringLiteral("Minimum Stock")));
        // Money sums exactly in SQL.
        s->insert(QStringLiteral("Stock"), Row{{QStringLiteral("Part ID"), QStringLiteral("VAR000002")},
                                               {QStringLiteral("Retail Price"), QStringLiteral("0.0001")}});
        // The SUM runs on the raw stored column, so it yields ten-thousandths: 123456 plus 1 (the
        // "0.0001" given as text) is 123457. The result is exact, and text input is parsed into
        // the same units.
        QSqlQuery q = s->exec(QStringLiteral("SELECT SUM(%1) FROM %2").arg(s->f("Stock", "Retail Price"), s->t("Stock")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toLongLong(), 123457);
    }

    // "AB" is longer than Location's Code field allows. The insert must throw BadValue, and a
    // count of 0 shows nothing was written.
    void shouldRefuseTextLongerThanItsField()
    {
        TestStore ts;
        auto s = ts.openWithSchema();
        try {
            s->insert(QStringLiteral("Location"), Row{{QStringLiteral("Code"), QStringLiteral("AB")}});
            QFAIL("an over-long value was stored");
        } catch (const StoreError &e) {
            QCOMPARE(e.kind(), StoreError::Kind::BadValue);
        }
        QCOMPARE(s->count(QStringLiteral("Location")), 0);
    }

    // The inner insert repeats Code "B" and throws KeyViolation before inner.commit. The exception
    // unwinds both guards without commit, and the count of 0 shows the outer insert was rolled
    // back with it.
    void shouldRollBackEverythingWhenAnOperationFails()
    {
        TestStore ts;
        auto s = ts.openWithSchema();
        try {
            Transaction tx(*s);
            s->insert(QStringLiteral("Location"), Row{{QStringLiteral("Code"), QStringLiteral("B")}, {QStringLiteral("Location"), QStringLiteral("BAY")}});
            {
                Transaction inner(*s);
                s->insert(QStringLiteral("Location"), Row{{QStringLiteral("Code"), QStringLiteral("B")}}); // key violation
                inner.commit();
            }
            tx.commit();
            QFAIL("the duplicate key was accepted");
        } catch (const StoreError &e) {
            QCOMPARE(e.kind(), StoreError::Kind::KeyViolation);
        }
        QCOMPARE(s->count(QStringLiteral("Location")), 0);
        // The connection is usable afterwards.
        s->insert(QStringLiteral("Location"), Row{{QStringLiteral("Code"), QStringLiteral("C")}});
        QCOMPARE(s->count(QStringLiteral("Location")), 1);
    }

    // The prompters must refuse to ask anything while the connection has a transaction open,
    // because a question would keep the transaction and its locks open while waiting on the user.
    void shouldRefuseAPromptWhileATransactionIsOpen()
    {
        // GIVEN a store with an open (nested) transaction
        QVERIFY(lumora::platform::promptCheckEnabled());
        TestStore ts;
        auto s = ts.openWithSchema();
        lumora::test::ScriptedPrompter prompter;
        // The script expects one refusal and then a single "Save ?" answered yes. ConsolePrompter
        // with Policy Yes answers every question itself.
        prompter.expectRefusalInsideTransaction().expectConfirm(QStringLiteral("Save ?"), true);
        lumora::platform::ConsolePrompter console(lumora::platform::ConsolePrompter::Policy::Yes);
        {
            Transaction tx(*s);
            {
                Transaction inner(*s);
                // Committing the inner guard does not end the outer transaction, so the prompts
                // below still fall inside an open transaction.
                inner.commit();
            }
            // WHEN an operation asks a question inside it THEN the prompters refuse to show it
            QVERIFY_THROWS_EXCEPTION(lumora::platform::PromptInTransaction, prompter.confirm(QStringLiteral("Delete ?")));
            QVERIFY_THROWS_EXCEPTION(lumora::platform::PromptInTransaction, console.confirm(QStringLiteral("Delete ?")));
            QVERIFY_THROWS_EXCEPTION(lumora::platform::PromptInTransaction, console.inform(QStringLiteral("Done")));
            tx.commit();
        }
        // AND after the commit (and after a rollback) the question is asked
        QVERIFY(prompter.confirm(QStringLiteral("Save ?")));
        {
            // This guard is left without commit, so its destructor rolls back. The confirm after
            // it shows a rollback also ends the refusal.
            Transaction tx(*s);
        }
        QVERIFY(console.confirm(QStringLiteral("Delete ?")));
        // Every transaction opened in this test has been committed or rolled back, so the global
        // count must be back to zero.
        QCOMPARE(lumora::platform::transactions::open(), 0);

        // AND another workstation's transaction on a second connection does not stop a prompter
        // that watches its own connection
        auto other = ts.open();
        // This transaction on another connection stays open to the end of the test. The prompter
        // watches only s, so it may still ask, and verifyDone checks that the scripted answer was
        // used.
        Transaction elsewhere(*other);
        lumora::test::ScriptedPrompter own;
        own.watchConnection(s.get()).expectConfirm(QStringLiteral("Save ?"), false);
        QVERIFY(!own.confirm(QStringLiteral("Save ?")));
        QVERIFY(own.verifyDone());
    }

    // findNearest gives the row with the smallest key at or after the text: "AB150" finds AB200,
    // an exact "AB100" finds itself, and "ZZ", past every key, finds nothing.
    void shouldFindKeyAndNearest()
    {
        TestStore ts;
        auto s = ts.openWithSchema();
        for (const char *n : {"AB100", "AB200", "CD050"})
            s->insert(QStringLiteral("Partnos"), Row{{QStringLiteral("Part #"), QString::fromLatin1(n)},
                                                     {QStringLiteral("Supplier #"), QStringLiteral("MAIN")},
                                                     {QStringLiteral("Part ID"), QString(QStringLiteral("X") + QString::fromLatin1(n))}});
        QCOMPARE(s->findNearest(QStringLiteral("Partnos"), QStringLiteral("Part #"), QStringLiteral("AB150"))->text(QStringLiteral("Part #")),
                 QStringLiteral("AB200"));
        QCOMPARE(s->findNearest(QStringLiteral("Partnos"), QStringLiteral("Part #"), QStringLiteral("AB100"))->text(QStringLiteral("Part #")),
                 QStringLiteral("AB100"));
        QVERIFY(!s->findNearest(QStringLiteral("Partnos"), QStringLiteral("Part #"), QStringLiteral("ZZ")));
        // An empty text given as a value is stored and found as empty text, not as "no value".
        s->insert(QStringLiteral("Partnos"), Row{{QStringLiteral("Part #"), QStringLiteral("EF1")},
                                                 {QStringLiteral("Supplier #"), QString()}});
        // The key values go in as Supplier # then Part #, as the lookup below shows. An empty
        // QString given as Supplier # must match the empty text stored above and not a null.
        QVERIFY(s->findKey(QStringLiteral("Partnos"), {QString(), QStringLiteral("EF1")}));
        QCOMPARE(s->findKey(QStringLiteral("Partnos"), {QStringLiteral("MAIN"), QStringLiteral("CD050")})->text(QStringLiteral("Part ID")),
                 QStringLiteral("XCD050"));
    }

    // A temporary table exists only on the connection that made it: a can insert into "Report" and
    // read it, while the same query on b throws StoreError.
    void shouldKeepScratchTablesPrivateToTheConnection()
    {
        TestStore ts;
        auto a = ts.openWithSchema();
        auto b = ts.open();
        a->createTemporaryTable(a->table(QStringLiteral("Report")));
        a->exec(QStringLiteral("INSERT INTO \"Report\" DEFAULT VALUES"));
        QCOMPARE(a->exec(QStringLiteral("SELECT COUNT(*) FROM \"Report\"")).next(), true);
        bool seenByOther = true;
        try {
            b->exec(QStringLiteral("SELECT COUNT(*) FROM \"Report\""));
        } catch (const StoreError &) {
            seenByOther = false;
        }
        QVERIFY(!seenByOther);
    }

    void shouldRejectABadCsvAndWriteNothing_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("expected");
        const QByteArray header = "Customer ID,Name,Charge Vat,Adjustment %\r\n";
        const QByteArray good = "200,\"SMITH, J\",true,5\r\n201,BROWN,false,0\r\n";
        QTest::newRow("bad number") << header + good + "202,GREEN,true,five\r\n" << "line 4, field Adjustment %";
        QTest::newRow("bad logical") << header + good + "202,GREEN,maybe,1\r\n" << "line 4, field Charge Vat";
        QTest::newRow("too long") << header + good + "202," + QByteArray(41, 'X') + ",true,1\r\n" << "line 4, field Name";
        QTest::newRow("duplicate in file") << header + good + "200,AGAIN,true,1\r\n" << "line 4, field Customer ID";
        // Customer ID 1 already exists after InitializeStore, so the file clashes with the table
        // rather than with itself.
        QTest::newRow("duplicate in table") << header + good + "1,CASH,true,1\r\n" << "line 4, field Customer ID";
        QTest::newRow("unknown field") << QByteArray("Customer ID,Nmae\r\n1,X\r\n") << "line 1, field Nmae";
        QTest::newRow("short line") << header + good + "202,GREEN\r\n" << "line 4:";
        // 2026-02-30 has the right form but is not a real date, so it is rejected as a bad value.
        QTest::newRow("date") << QByteArray("Invoice #,Invoice Date\r\n5,2026-02-30\r\n") << "line 2, field Invoice Date";
    }
    // Import is all or nothing: rows is 0 and neither table's count changes, even though the good
    // records came before the bad one. The first error must start with the expected location.
    void shouldRejectABadCsvAndWriteNothing()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QString, expected);
        TestStore ts;
        auto s = ts.open();
        InitializeStore(*s);
        const qint64 before = s->count(QStringLiteral("Customer"));
        // The target table is picked from the header. Only the date case starts with "Invoice #"
        // and goes to Histhead.
        const QString table = csv.startsWith("Invoice #") ? QStringLiteral("Histhead") : QStringLiteral("Customer");
        const ImportResult r = ImportTableCsv(*s, table, csv);
        QCOMPARE(r.rows, 0);
        QVERIFY2(!r.errors.isEmpty() && r.errors.first().startsWith(expected), qPrintable(r.errors.join(" | ")));
        QCOMPARE(s->count(QStringLiteral("Customer")), before);
        QCOMPARE(s->count(QStringLiteral("Histhead")), 0);
    }

    // Category's Profile # is filled in by the store when the file has no such column or leaves
    // the field blank.
    void shouldDrawAnAutoIncrementKeyTheFileLeavesOut_data()
    {
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QStringList>("expected"); // "number item" by number
        QTest::newRow("no key column") << QByteArray("Profile Item,Category\r\nFORD,MAKE\r\nAUDI,MAKE\r\n")
                                       << QStringList{"1 FORD", "2 AUDI"};
        // The file's own numbers go in first; the drawn ones come after the highest of them.
        QTest::newRow("some keys empty") << QByteArray("Profile #,Profile Item,Category\r\n,FORD,MAKE\r\n7,AUDI,MAKE\r\n,SEAT,MAKE\r\n")
                                         << QStringList{"7 AUDI", "8 FORD", "9 SEAT"};
    }
    void shouldDrawAnAutoIncrementKeyTheFileLeavesOut()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QStringList, expected);
        TestStore ts;
        auto s = ts.openWithSchema();
        const ImportResult r = ImportTableCsv(*s, QStringLiteral("Category"), csv);
        QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join('\n')));
        QCOMPARE(r.rows, int(expected.size()));
        QStringList got;
        for (const Row &row : s->select(QStringLiteral("Category"), {}, {{QStringLiteral("Profile #")}}))
            got << QString::number(row.integer(QStringLiteral("Profile #"))) + QLatin1Char(' ') + row.text(QStringLiteral("Profile Item"));
        QCOMPARE(got, expected);
        // AND the next number drawn follows them
        const qint64 next = s->insert(QStringLiteral("Category"), Row{{QStringLiteral("Profile Item"), QStringLiteral("KIA")},
                                                                      {QStringLiteral("Category"), QStringLiteral("MAKE")}});
        // insert returns the key it drew. After FORD 1 and AUDI 2 the next is 3. After the file's
        // own 7 and the drawn 8 and 9 it is 10.
        QCOMPARE(next, qint64(expected.size() == 2 ? 3 : 10));
    }

    // The table name, the field names and their order in the header need not match the schema.
    // Fields left out or empty import as null.
    void shouldImportASubsetOfFieldsInAnyOrder()
    {
        TestStore ts;
        auto s = ts.openWithSchema();
        const ImportResult r = ImportTableCsv(*s, QStringLiteral("stock"),
            "Retail Price,stock #,Part ID,Stock In Hand,Lock\n12.5,AB1,VAR000001,3,true\n,AB2,VAR000002,,\n");
        QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join('\n')));
        QCOMPARE(r.rows, 2);
        auto one = s->findKey(QStringLiteral("Stock"), {QStringLiteral("VAR000001")});
        // 12.5 reads back as "12.50": money is shown with two decimals however it was written.
        QCOMPARE(one->value(QStringLiteral("Retail Price")).value<Money>().toString(), QStringLiteral("12.50"));
        QCOMPARE(one->logical(QStringLiteral("Lock")), true);
        auto two = s->findKey(QStringLiteral("Stock"), {QStringLiteral("VAR000002")});
        QVERIFY(two->isNull(QStringLiteral("Retail Price")));
        QVERIFY(two->isNull(QStringLiteral("Stock In Hand")));
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        ExportTableCsv(*s, QStringLiteral("Stock"), {{QStringLiteral("Part ID"), QStringLiteral("="), QStringLiteral("VAR000001")}}, out);
        const QList<QByteArray> lines = out.data().split('\n');
        // The exported header quotes every field name and lists fields the file never had, such as
        // Stock #. Money goes out with two decimals and logicals as true.
        QVERIFY(lines.at(0).contains("\"Part ID\"") && lines.at(0).contains("\"Stock #\""));
        QVERIFY(lines.at(1).contains(",12.50,"));
        QVERIFY(lines.at(1).contains(",true,"));
    }

    // NextSequenceNumber returns the first of count numbers and moves the Sequence row's counter
    // past them: drawing one from 1000 leaves 1001. Only the last number drawn can be given back,
    // which moves the counter back to it.
    void shouldDrawNumbersAndGiveBackOnlyTheLastOne()
    {
        TestStore ts;
        auto s = ts.open();
        InitializeStore(*s);
        ScriptedPrompter prompter;
        platform::ClockWaiter waiter(m_clock);
        QCOMPARE(NextSequenceNumber(*s, prompter, waiter, QStringLiteral("Invoice #"), 1), 1000);
        QCOMPARE(s->first(QStringLiteral("Sequence"))->integer(QStringLiteral("Invoice #")), 1001);
        QVERIFY(GiveBackSequenceNumber(*s, QStringLiteral("Invoice #"), 1000));
        QCOMPARE(NextSequenceNumber(*s, prompter, waiter, QStringLiteral("invoice #"), 1), 1000);
        QCOMPARE(NextSequenceNumber(*s, prompter, waiter, QStringLiteral("Invoice #"), 1), 1001);
        // 1000 cannot go back once 1001 was drawn: it would be handed out twice.
        QVERIFY(!GiveBackSequenceNumber(*s, QStringLiteral("Invoice #"), 1000));
        // Drawing 5 returns 1002 and keeps 1002 to 1006, so the next single draw gives 1007.
        QCOMPARE(NextSequenceNumber(*s, prompter, waiter, QStringLiteral("Invoice #"), 5), 1002);
        QCOMPARE(NextSequenceNumber(*s, prompter, waiter, QStringLiteral("Invoice #"), 1), 1007);
        // With no other connection in the way, the draws neither wait nor prompt.
        QCOMPARE(waiter.waits(), 0);
        QVERIFY(prompter.verifyDone());
    }

    // The holder keeps its transaction open after writing the Sequence row, and a 20 ms busy
    // timeout keeps each attempt short. The drawer tries 20 times, then warns with
    // SequenceBusyMessage and returns -1.
    void shouldGiveUpAfterTwentyBusyAttempts()
    {
        TestStore ts;
        store::StoreLocation quick = ts.location();
        quick.busyTimeoutMs = 20;
        auto holder = Store::open(quick);
        InitializeStore(*holder);
        auto drawer = Store::open(quick);
        Transaction hold(*holder);
        holder->update(QStringLiteral("Sequence"), Row{{QStringLiteral("Job #"), 7}}, {});
        ScriptedPrompter prompter;
        // Watching only the drawer's connection keeps the holder's open transaction from making
        // the prompter refuse the warning.
        prompter.watchConnection(drawer.get()); // the holder plays another workstation
        prompter.expectWarn(SequenceBusyMessage());
        platform::ClockWaiter waiter(m_clock);
        const QDateTime before = m_clock.now();
        QCOMPARE(NextSequenceNumber(*drawer, prompter, waiter, QStringLiteral("Invoice #"), 1), -1);
        // Each retry waits through ClockWaiter, which moves the fixed clock on one second per
        // wait: 20 waits, 20 seconds.
        QCOMPARE(waiter.waits(), 20);
        QCOMPARE(before.secsTo(m_clock.now()), 20);
        QVERIFY(prompter.verifyDone());
    }

    // Inside the caller's own transaction the draw does not retry or warn. It throws Busy at once,
    // with no waits and no prompt, because a retry could not succeed while the transaction stays
    // open.
    void shouldLeaveTheRetryToTheOperationInsideATransaction()
    {
        // GIVEN another workstation holding the counters
        TestStore ts;
        store::StoreLocation quick = ts.location();
        quick.busyTimeoutMs = 20;
        auto holder = Store::open(quick);
        InitializeStore(*holder);
        auto drawer = Store::open(quick);
        Transaction hold(*holder);
        holder->update(QStringLiteral("Sequence"), Row{{QStringLiteral("Job #"), 7}}, {});
        ScriptedPrompter prompter; // no busy message: the operation decides what to say
        prompter.watchConnection(drawer.get());
        platform::ClockWaiter waiter(m_clock);
        // WHEN an operation draws a number inside its own transaction
        try {
            Transaction tx(*drawer);
            NextSequenceNumber(*drawer, prompter, waiter, QStringLiteral("Invoice #"), 1);
            QFAIL("a number was drawn while another workstation held the counters");
        } catch (const StoreError &e) {
            // THEN the busy store reaches the operation at once, for its one retry loop
            QCOMPARE(e.kind(), StoreError::Kind::Busy);
        }
        QCOMPARE(waiter.waits(), 0);
        QVERIFY(prompter.verifyDone());
    }

    // Two Sessions on separate connections register as live sessions on the same store. tryLock
    // succeeds again for the holder even with the table name in another case, and is refused to
    // the other session.
    void shouldLockRecordsBetweenSessions()
    {
        TestStore ts;
        auto s1 = ts.openWithSchema();
        auto s2 = ts.open();
        Sessions a(*s1, {QStringLiteral("bay1"), QStringLiteral("ann"), 1, m_clock.now()}, m_clock);
        Sessions b(*s2, {QStringLiteral("bay2"), QStringLiteral("bob"), 2, m_clock.now()}, m_clock);
        QCOMPARE(a.liveSessionCount(), 2);
        QVERIFY(a.tryLock(QStringLiteral("Invhead"), QStringLiteral("1001")));
        QVERIFY(a.tryLock(QStringLiteral("invhead"), QStringLiteral("1001"))); // held across edits
        QVERIFY(!b.tryLock(QStringLiteral("Invhead"), QStringLiteral("1001")));
        // isLockedElsewhere answers for the asking session, so it is true for b and false for a,
        // the holder. isLockedByAnyone ignores who asks.
        QVERIFY(b.isLockedElsewhere(QStringLiteral("Invhead"), QStringLiteral("1001")));
        QVERIFY(!a.isLockedElsewhere(QStringLiteral("Invhead"), QStringLiteral("1001")));
        QVERIFY(a.isLockedByAnyone(QStringLiteral("Invhead"), QStringLiteral("1001")));
        QVERIFY(b.tryLock(QStringLiteral("Invhead"), QStringLiteral("1002")));
        // unlock only frees a lock held by the calling session. b's call leaves a's lock in place,
        // as the next check shows.
        b.unlock(QStringLiteral("Invhead"), QStringLiteral("1001")); // not b's to release
        QVERIFY(b.isLockedElsewhere(QStringLiteral("Invhead"), QStringLiteral("1001")));
        // Running alone is refused while another live session exists.
        QVERIFY(!a.tryRunAlone());
        a.unlock(QStringLiteral("Invhead"), QStringLiteral("1001"));
        QVERIFY(b.tryLock(QStringLiteral("Invhead"), QStringLiteral("1001")));
    }

    // tryRunAlone succeeds only when this is the only live session. Once b's Sessions and
    // connection go at the end of the inner scope, the live count falls back to 1 and running
    // alone is allowed again.
    void shouldRunAloneOnlyWithoutOtherSessions()
    {
        TestStore ts;
        auto s1 = ts.openWithSchema();
        Sessions a(*s1, {QStringLiteral("bay1"), QStringLiteral("ann"), 1, m_clock.now()}, m_clock);
        QVERIFY(a.tryRunAlone());
        a.endRunAlone();
        {
            auto s2 = ts.open();
            Sessions b(*s2, {QStringLiteral("bay2"), QStringLiteral("bob"), 2, m_clock.now()}, m_clock);
            QVERIFY(!a.tryRunAlone());
            QCOMPARE(b.liveSessionCount(), 2);
        }
        QCOMPARE(a.liveSessionCount(), 1);
        QVERIFY(a.tryRunAlone());
    }

    // RowsModel keeps its own copy of the selected rows. QAbstractItemModelTester checks the
    // model's consistency as it changes and reports failures through QtTest.
    void shouldShowASnapshotInAGridModel()
    {
        TestStore ts;
        auto s = ts.open();
        InitializeStore(*s);
        RowsModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Columns come from the VAT table's schema and rows are ordered by Vat Code. Column 1's
        // header is "Vat Rate", and row 1 is v1 with rate 20.
        model.setColumns(RowsModel::columnsOf(s->table(QStringLiteral("VAT"))));
        model.setRows(s->select(QStringLiteral("VAT"), {}, {{QStringLiteral("Vat Code")}}));
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Vat Rate"));
        QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("v1"));
        QCOMPARE(model.index(1, 1).data().toString(), QStringLiteral("20"));
        // The snapshot stays as loaded while the table changes underneath.
        s->empty(QStringLiteral("VAT"));
        // After the table is emptied, the model still shows the row it loaded, because it keeps
        // its own copy.
        QCOMPARE(model.index(1, 2).data().toString(), QStringLiteral("STANDARD"));
    }
};

// QTEST_GUILESS_MAIN builds a main with a QCoreApplication and no GUI. Including the .moc supplies
// the Q_OBJECT code for this class, which is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestStoreEngine)
#include "tst_store.moc"
