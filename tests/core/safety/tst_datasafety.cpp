// SPDX-License-Identifier: GPL-3.0-or-later
// Data safety of the store: no partial read passes for the whole answer, no value that is not
// a number or not text is written, no output replaces the store, and the store check proves the
// books add up — on whichever backend the run was started for.
#include "SafetyFixture.h"
#include "ScriptedPrompter.h"

#include "app/HistoryClock.h"
#include "base/StrictNumber.h"
#include "check/StoreCheck.h"
#include "comms/BackupArchive.h"
#include "platform/SafeFile.h"
#include "platform/Clock.h"
#include "store/Csv.h"
#include "store/Sessions.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unistd.h>

using namespace lumora;
using namespace lumora::store;
using lumora::test::ScriptedPrompter;
using lumora::test::SoundBooks;
using lumora::test::TestStore;

namespace {
// Shorthand for every string literal below. It is defined after the fixture header is included, so
// the fixture's own lambda named S is untouched by it.
#define S QStringLiteral

// True only for a finding of Fault severity under exactly this rule name. A note under the same
// rule does not count, which is how the sound-books test can accept a note while still proving
// there is no fault.
bool hasFault(const check::CheckReport &r, const QString &rule)
{
    for (const check::Finding &f : r.findings)
        if (f.severity == check::Finding::Severity::Fault && f.rule == rule)
            return true;
    return false;
}

// Joins every line of the report, notes as well as faults, with newlines. It serves both as the
// failure text of QVERIFY2 and as the text searched for the expected wording.
QString describe(const check::CheckReport &r)
{
    return r.lines().join(QLatin1Char('\n'));
}

/// Breaks one rule of a sound fixture's books the way a fault in the field would.
void spoil(Store &s, const QString &change)
{
    // Each change name breaks one rule, and an unknown name leaves the books as they are. "dup"
    // renumbers invoice 903 to 2, so 2 is used twice and 3 is gone. "gap" renumbers it to 4, so 3
    // is missing. "nolines" deletes the only line of 902. "total" gives 901 goods of 9.00 against
    // a line of 2 × 4.00 = 8.00. "allocated" sets allocated to 4 while open document 950 holds 3.
    // "inhand" raises in hand from 5 to 6. "counter" sets the next invoice number back to 3, which
    // is already issued. "session" registers a session for another host.
    if (change == QLatin1String("dup"))
        s.update(S("Histhead"), Row{{S("Invoice No"), 2}}, {Equals(S("Invoice #"), 903)});
    else if (change == QLatin1String("gap"))
        s.update(S("Histhead"), Row{{S("Invoice No"), 4}}, {Equals(S("Invoice #"), 903)});
    else if (change == QLatin1String("nolines"))
        s.remove(S("HistLine"), {Equals(S("Invoice #"), 902)});
    else if (change == QLatin1String("total"))
        s.update(S("Histhead"), Row{{S("Invoice Goods Total"), QVariant::fromValue(Money::fromString(S("9.00")))}},
                 {Equals(S("Invoice #"), 901)});
    else if (change == QLatin1String("allocated"))
        s.update(S("Stock"), Row{{S("Allocated"), 4.0}, {S("Stock In Hand"), 4.0}}, {Equals(S("Part ID"), S("P1"))});
    else if (change == QLatin1String("inhand"))
        s.update(S("Stock"), Row{{S("Stock In Hand"), 6.0}}, {Equals(S("Part ID"), S("P1"))});
    else if (change == QLatin1String("counter"))
        s.update(S("Sequence"), Row{{S("InvoiceNo"), 3}}, {});
    else if (change == QLatin1String("session"))
        s.insert(S("_Session"), Row{{S("Host"), S("COUNTER2")}, {S("User"), S("SUE")}, {S("Process"), 99999}});
}
} // namespace

// Data-driven test class: each *_data slot builds named rows whose columns its twin slot reads
// with QFETCH. Most tests open a fresh TestStore or SoundBooks, so nothing written by one row is
// seen by the next.
class TestDataSafety : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before any test. On a PostgreSQL run with no reachable server, the whole class is
    // skipped instead of every test failing.
    void initTestCase()
    {
        if (TestStore::backendFromEnvironment() == TestStore::Backend::PostgreSQL && !TestStore::postgresAvailable())
            QSKIP("No PostgreSQL test server (run through test.sh)");
    }

    // ---- reads ------------------------------------------------------------------------------

    void shouldFailARead_WhenAPageOfTheTableIsDamaged()
    {
        // The damage is done by writing into the SQLite file itself, so the test has no meaning on
        // another backend.
        if (TestStore::backendFromEnvironment() != TestStore::Backend::SQLite)
            QSKIP("The damaged-page fixture writes into the SQLite file");
        // GIVEN an invoice of 2,000 lines whose middle page is overwritten by a disk fault
        SoundBooks b;
        {
            // One transaction around all 2,000 inserts commits them together. That many lines
            // spread the table over enough leaf pages for damageTable to find at least three and
            // spoil the middle one.
            Transaction tx(*b.s);
            for (int i = 1; i <= 2000; ++i)
                b.s->insert(S("HistLine"), Row{{S("Invoice #"), 777}, {S("Line #"), double(i)},
                                               {S("Description"), S("LINE %1 OF A LONG INVOICE").arg(i)}});
            tx.commit();
        }
        // damageTable is false when dbstat is missing or the table has fewer than three leaves.
        // Either way the row is skipped rather than counted as passed or failed.
        if (!b.damageTable(S("HistLine")))
            QSKIP("This SQLite has no page statistics (dbstat) to find a page of the table");
        // WHEN the lines are read THEN the read fails naming the damaged store, instead of
        // passing the rows before the damage for all of them
        try {
            // Reaching the next line means the select returned rows despite the damaged page. The
            // test treats that as the failure: a read that stopped at the damage must not pass as
            // the whole answer.
            const auto rows = b.s->select(S("HistLine"), {Equals(S("Invoice #"), 777)});
            QFAIL(qPrintable(S("%1 of 2000 lines were read as if they were all").arg(rows.size())));
        } catch (const StoreError &e) {
            // The error must be of the Damaged kind. Its message must mention damage and a backup,
            // and give the exact SQLite file path, so the user is told which file to restore.
            QCOMPARE(e.kind(), StoreError::Kind::Damaged);
            QVERIFY2(e.message().contains(S("damaged")) && e.message().contains(S("backup")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(b.ts.location().sqliteFile()), qPrintable(e.message()));
        }
        // AND the store check names the damage
        const check::CheckReport report = check::CheckStore(*b.s);
        // The check runs on the store reopened after the failed read. It must report the books
        // unsound, with a Fault under the store integrity rule.
        QVERIFY(!report.sound());
        QVERIFY2(hasFault(report, S("store integrity")), qPrintable(describe(report)));
    }

    // ---- values written ---------------------------------------------------------------------

    void shouldRefuseAValueThatIsNotANumberOrNotText_data()
    {
        // Columns: the table and field written, the bad value, and a word the refusal message must
        // contain.
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("reason");
        // NaN and the infinities come from numeric_limits because no literal spells them. Quantity
        // and amount fields alike must refuse them as not finite.
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        QTest::newRow("quantity NaN") << "Stock" << "Stock In Hand" << QVariant(nan) << "finite";
        QTest::newRow("quantity infinity") << "Stock" << "Allocated" << QVariant(inf) << "finite";
        QTest::newRow("quantity minus infinity") << "Stock" << "Stock In Hand" << QVariant(-inf) << "finite";
        // The text "nan" sent to a numeric field must be refused as not a number, not parsed into
        // a NaN.
        QTest::newRow("quantity text nan") << "Stock" << "Stock In Hand" << QVariant(S("nan")) << "number";
        QTest::newRow("amount NaN") << "Stock" << "Cost Price" << QVariant(nan) << "finite";
        // The NUL sits between two ordinary words, so a check that only looks at the ends of the
        // text would miss it.
        QTest::newRow("NUL in a name") << "Stock" << "Description" << QVariant(S("BRAKE") + QChar(0) + S("PAD"))
                                       << "NUL";
        // Backspace, tab and line break are all control characters in a one-line field. Tab and
        // line break are refused here but kept in a memo, as the memo test below shows.
        QTest::newRow("backspace in a name") << "Stock" << "Description" << QVariant(S("BRA\bKE")) << "control";
        QTest::newRow("tab in a one-line field") << "Stock" << "Description" << QVariant(S("BRAKE\tPAD")) << "control";
        QTest::newRow("line break in a one-line field") << "Stock" << "Description" << QVariant(S("BRAKE\nPAD"))
                                                        << "control";
        // QChar(0xD800) is a high surrogate with no low surrogate after it, so the text is not
        // valid UTF-16.
        QTest::newRow("lone surrogate") << "Stock" << "Description" << QVariant(S("A") + QChar(0xD800)) << "Unicode";
        // Invoice Address is a memo, yet an escape character is still refused there; only line
        // breaks and tabs are let through.
        QTest::newRow("escape in a memo") << "Invhead" << "Invoice Address" << QVariant(S("1 HIGH ST\x1b")) << "control";
        // Eleven characters, which must be refused as longer than the Part ID field allows.
        QTest::newRow("longer than the field") << "Stock" << "Part ID" << QVariant(S("ABCDEFGHIJK")) << "longer";
    }
    void shouldRefuseAValueThatIsNotANumberOrNotText()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QVariant, value);
        QFETCH(QString, reason);
        // A fresh store with the schema for each row, so the count check at the end sees only this
        // row's writes.
        TestStore ts;
        auto s = ts.openWithSchema();
        // Stock is keyed by the text Part ID and Invhead by the integer Invoice #. One row is
        // seeded first so the update path has a row to write over.
        const QString key = table == QLatin1String("Stock") ? S("Part ID") : S("Invoice #");
        const QVariant keyValue = table == QLatin1String("Stock") ? QVariant(S("P1")) : QVariant(1);
        s->insert(table, Row{{key, keyValue}});
        // WHEN the value is inserted or written over the row THEN it is refused, naming the field
        for (const bool inserting : {true, false}) {
            try {
                if (inserting)
                    s->insert(table, Row{{key, table == QLatin1String("Stock") ? QVariant(S("P2")) : QVariant(2)},
                                         {field, value}});
                else
                    s->update(table, Row{{field, value}}, {Equals(key, keyValue)});
                // Only reached when no StoreError was thrown. QFAIL returns from the test
                // function, so the loop stops at the first accepted write.
                QFAIL(inserting ? "the insert was accepted" : "the update was accepted");
            } catch (const StoreError &e) {
                QCOMPARE(e.kind(), StoreError::Kind::BadValue);
                // The message must name the field and give the reason, so the user can find what
                // to correct.
                QVERIFY2(e.message().contains(field) && e.message().contains(reason), qPrintable(e.message()));
            }
        }
        // After both refusals only the seeded row exists, so the refused insert left nothing
        // behind.
        QCOMPARE(s->count(table), qint64(1));
    }

    void shouldKeepLineBreaksAndTabsOfAMemo()
    {
        TestStore ts;
        auto s = ts.openWithSchema();
        // CR LF and a tab inside a memo must come back byte for byte, not stripped or normalised.
        const QString address = S("1 HIGH ST\r\n\tLOWER TOWN");
        s->insert(S("Invhead"), Row{{S("Invoice #"), 1}, {S("Invoice Address"), address}});
        // The row is read back by its key and the address is compared exactly.
        QCOMPARE(s->findKey(S("Invhead"), {1})->text(S("Invoice Address")), address);
    }

    // ---- outside numbers and text -----------------------------------------------------------

    void shouldReadNumbersFromOutsideStrictly_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        // An invalid QVariant means the text must be refused. Any other value is what it must be
        // read as.
        QTest::addColumn<QVariant>("expected"); // invalid: refused
        // The three kinds of numeric field: a quantity read as a double, an amount read as Money,
        // and a whole number read as an integer.
        const QString qty = S("Stock In Hand"), cost = S("Cost Price"), min = S("Minimum Stock");
        // Decimal commas, thousands separators in either style, NaN, inf, hex, and 1e400, which is
        // beyond the double range, are all refused. Only plain point notation is accepted.
        QTest::newRow("decimal comma") << qty << "12,50" << QVariant();
        QTest::newRow("continental thousands") << qty << "1.234,56" << QVariant();
        QTest::newRow("commas between digits") << qty << "1,2,3" << QVariant();
        QTest::newRow("NaN") << qty << "NaN" << QVariant();
        QTest::newRow("inf") << qty << "inf" << QVariant();
        QTest::newRow("huge") << qty << "1e400" << QVariant();
        QTest::newRow("hex") << qty << "0x10" << QVariant();
        QTest::newRow("amount decimal comma") << cost << "12,50" << QVariant();
        QTest::newRow("amount thousands") << cost << "1,234.56" << QVariant();
        // Minimum Stock is a whole-number field, so a fraction is refused, and so is 40000 as out
        // of its range.
        QTest::newRow("whole number with point") << min << "3.5" << QVariant();
        QTest::newRow("whole number out of range") << min << "40000" << QVariant();
        QTest::newRow("point") << qty << "12.50" << QVariant(12.5);
        QTest::newRow("negative") << qty << "-3" << QVariant(-3.0);
        // Exponent notation for small values is accepted, as the label says exported files can
        // carry it.
        QTest::newRow("small as exported") << qty << "1e-05" << QVariant(0.00001);
        // Money counts ten-thousandths, so 12.50 × 10000 = 125000.
        QTest::newRow("amount") << cost << "12.50" << QVariant::fromValue(Money::fromTenThousandths(125000));
        QTest::newRow("whole number") << min << "-12" << QVariant(qlonglong(-12));
    }
    void shouldReadNumbersFromOutsideStrictly()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QVariant, expected);
        // The field definition is taken from the system catalogue's Stock table. ImportValue
        // writes its refusal reason into why.
        const FieldDef &fd = *Catalogue::system().find(S("Stock"))->field(field);
        QString why;
        const QVariant v = ImportValue(fd, text, &why);
        // A refusal is judged by a non-empty reason, not by the returned value. The reason must
        // also quote the offending text.
        if (!expected.isValid()) {
            QVERIFY2(!why.isEmpty(), qPrintable(S("accepted as %1").arg(v.toString())));
            QVERIFY2(why.contains(text), qPrintable(why));
            return;
        }
        // An accepted value must come with no reason and equal the expected value.
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QCOMPARE(v, expected);
    }

    void shouldRefuseAnImportWithBadTextNamingLineFieldAndValue_data()
    {
        // Raw bytes, so that invalid UTF-8 and a NUL can be put in the file.
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("expected");
        QTest::newRow("not UTF-8") << QByteArray("Part ID,Description\r\nP1,OK\r\nP2,CAF\xe9\r\n") << "line 3";
        // The NUL byte is built separately because a string literal would end at it.
        QTest::newRow("NUL") << (QByteArray("Part ID,Description\r\nP1,A") + QByteArray(1, '\0') + QByteArray("B\r\n")) << "line 2, field Description";
        QTest::newRow("backspace") << QByteArray("Part ID,Description\r\nP1,A\bB\r\n") << "line 2, field Description";
        // Quoting the field does not excuse the tab; Description is a one-line field.
        QTest::newRow("tab") << QByteArray("Part ID,Description\r\nP1,\"A\tB\"\r\n") << "line 2, field Description";
        // A twelve-character Part ID, longer than the field.
        QTest::newRow("too long") << QByteArray("Part ID,Description\r\nP1234567890X,A\r\n") << "line 2, field Part ID";
        // The quotes keep "12,50" as one CSV field, so it reaches the number reader whole. It is
        // refused with the value shown in quotes.
        QTest::newRow("decimal comma") << QByteArray("Part ID,Stock In Hand\r\nP1,\"12,50\"\r\n")
                                       << "line 2, field Stock In Hand: \"12,50\"";
        QTest::newRow("NaN") << QByteArray("Part ID,Stock In Hand\r\nP1,NaN\r\n") << "line 2, field Stock In Hand: \"NaN\"";
    }
    void shouldRefuseAnImportWithBadTextNamingLineFieldAndValue()
    {
        QFETCH(QByteArray, csv);
        QFETCH(QString, expected);
        TestStore ts;
        auto s = ts.openWithSchema();
        const ImportResult r = ImportTableCsv(*s, S("Stock"), csv);
        // The whole file is refused: no rows are imported even when an earlier line such as P1,OK
        // is fine, and the table stays empty.
        QCOMPARE(r.rows, 0);
        QVERIFY2(!r.errors.isEmpty() && r.errors.join(S("; ")).contains(expected), qPrintable(r.errors.join(S("; "))));
        QCOMPARE(s->count(S("Stock")), qint64(0));
    }

    void shouldRefuseForgedHistoryAndTheStoresBookkeeping_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("expected");
        // The fixture has issued 1 to 3, so importing number 2 again must be refused.
        QTest::newRow("issued number again") << "Histhead" << QByteArray("Invoice #,Invoice No\r\n990,2\r\n")
                                             << "invoice number 2 is already issued";
        // Both lines of the file use 7, and the error names the other line carrying the same
        // number.
        QTest::newRow("one number twice") << "Histhead" << QByteArray("Invoice #,Invoice No\r\n990,7\r\n991,7\r\n")
                                          << "also on line 2";
        // A history header with no Invoice No is refused.
        QTest::newRow("no number") << "Histhead" << QByteArray("Invoice #,Invoice Date\r\n990,2026-03-05\r\n")
                                   << "needs its number";
        // Tables the store keeps for itself (_Session, _Lock, _Meta) refuse any import.
        QTest::newRow("sessions") << "_Session" << QByteArray("Host,User\r\nX,Y\r\n") << "kept by the store itself";
        QTest::newRow("locks") << "_Lock" << QByteArray("Table,Key,Session\r\nStock,P1,1\r\n") << "kept by the store";
        QTest::newRow("schema version") << "_Meta" << QByteArray("Name,Value\r\nx,1\r\n") << "kept by the store";
    }
    void shouldRefuseForgedHistoryAndTheStoresBookkeeping()
    {
        QFETCH(QString, table);
        QFETCH(QByteArray, csv);
        QFETCH(QString, expected);
        SoundBooks b;
        // The row count before the import must equal the count after, so nothing from a refused
        // file is written.
        const qint64 before = b.s->count(table);
        const ImportResult r = ImportTableCsv(*b.s, table, csv);
        QVERIFY2(r.errors.join(S("; ")).contains(expected), qPrintable(r.errors.join(S("; "))));
        QCOMPARE(b.s->count(table), before);
    }

    void shouldKeepSecretsSealedThroughImportAndExport_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QByteArray>("csv");
        QTest::addColumn<QString>("secret");
        QTest::newRow("card number") << "Customer" << "Credit Card"
                                     << QByteArray("Customer ID,Name,Credit Card,SecurityCode\r\n500,SUE,4111111111111111,123\r\n")
                                     << "4111111111111111";
        QTest::newRow("supplier log-in password") << "Supplier" << "LogInPass"
                                                  << QByteArray("Supplier #,Name,LogInPass\r\nS1,PARTS LTD,Hunter2pass\r\n")
                                                  << "Hunter2pass";
    }
    void shouldKeepSecretsSealedThroughImportAndExport()
    {
        QFETCH(QString, table);
        QFETCH(QString, field);
        QFETCH(QByteArray, csv);
        QFETCH(QString, secret);
        // Test sealer: seal puts "SEALED:" before the reversed text, and open strips those seven
        // characters and reverses the text back. Because it is deterministic, the expected stored
        // value is simply seal(secret).
        struct Reversing final : FieldSealer {
            QString seal(const QString &plain) override
            {
                QString r = plain;
                std::reverse(r.begin(), r.end());
                return S("SEALED:") + r;
            }
            std::optional<QString> open(const QString &sealed) override
            {
                // Text without the prefix is not sealed, so open gives nothing back.
                if (!isSealed(sealed))
                    return std::nullopt;
                QString r = sealed.mid(7);
                std::reverse(r.begin(), r.end());
                return r;
            }
            bool isSealed(const QString &stored) override { return stored.startsWith(S("SEALED:")); }
        } sealer;
        TestStore ts;
        auto s = ts.openWithSchema();
        // WHEN a secret is imported without a way to seal it THEN nothing is stored
        QVERIFY(!ImportTableCsv(*s, table, csv).errors.isEmpty());
        QCOMPARE(s->count(table), qint64(0));
        // WHEN it is imported with one THEN only its sealed text is stored, and no security code
        const ImportResult r = ImportTableCsv(*s, table, csv, &sealer);
        QVERIFY2(r.errors.isEmpty(), qPrintable(r.errors.join(S("; "))));
        const Row stored = s->select(table).front();
        // Only the sealed form is stored, never the plain secret. The security code given in the
        // CSV must end up null.
        QCOMPARE(stored.text(field), sealer.seal(secret));
        if (table == QLatin1String("Customer"))
            QVERIFY(stored.isNull(S("SecurityCode")));
        // AND an export shows it masked, unless revealed
        QBuffer masked, revealed;
        masked.open(QIODevice::WriteOnly);
        revealed.open(QIODevice::WriteOnly);
        // The export options pair the sealer with a reveal flag. The masked export must contain
        // neither the plain secret nor any sealed text, but must contain kMaskedSecret. The
        // revealed export opens the secret to plain text.
        ExportTableCsv(*s, table, {}, masked, {&sealer, false});
        ExportTableCsv(*s, table, {}, revealed, {&sealer, true});
        QVERIFY(!masked.data().contains(secret.toUtf8()) && !masked.data().contains("SEALED:"));
        QVERIFY(masked.data().contains(kMaskedSecret.toUtf8()));
        QVERIFY(revealed.data().contains(secret.toUtf8()));
        // ",123" would be the security code written as a field value, and it must not appear.
        QVERIFY(!masked.data().contains(",123"));
    }

    // ---- output files -----------------------------------------------------------------------

    void shouldRefuseToWriteOverTheStoreByAnyName_data()
    {
        // Each row reaches the store file by a different name or route.
        QTest::addColumn<QString>("how");
        QTest::newRow("the store by its name") << "name";
        QTest::newRow("a journal file not yet there") << "journal";
        QTest::newRow("the store through a relative path") << "relative";
        QTest::newRow("the store through a symbolic link") << "symlink";
        QTest::newRow("the store through a hard link") << "hardlink";
        QTest::newRow("a new file in the data directory") << "new";
    }
    void shouldRefuseToWriteOverTheStoreByAnyName()
    {
        QFETCH(QString, how);
        TestStore ts;
        auto s = ts.openWithSchema();
        QTemporaryDir elsewhere;
        // The SQLite path in the data directory is used even on a PostgreSQL run.
        const QString db = StoreLocation::sqlite(ts.dataDirectory()).sqliteFile();
        // An empty file is created so there is something to protect and compare on the PostgreSQL
        // run.
        if (!QFile::exists(db))
            QFile(db).open(QIODevice::WriteOnly); // PostgreSQL run: the data directory still counts
        // Snapshot of the store file's bytes, compared at the end.
        const QByteArray before = [&] { QFile f(db); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        QString target;
        // "journal" names a companion file that does not exist yet. "relative" only resolves to
        // the store because the working directory is switched to elsewhere before the write.
        if (how == QLatin1String("name"))
            target = db;
        else if (how == QLatin1String("journal"))
            target = db + S("-journal");
        else if (how == QLatin1String("relative"))
            target = QDir(elsewhere.path()).relativeFilePath(db);
        else if (how == QLatin1String("symlink")) {
            target = elsewhere.filePath(S("export.csv"));
            QVERIFY(QFile::link(db, target));
        } else if (how == QLatin1String("hardlink")) {
            target = elsewhere.filePath(S("export.csv"));
            // A hard link made with POSIX link() gives the same file a second name, so a check by
            // path alone would not catch it.
            QCOMPARE(::link(QFile::encodeName(db).constData(), QFile::encodeName(target).constData()), 0);
        } else {
            // A new file that does not exist yet in the data directory must be refused as well.
            target = QDir(ts.dataDirectory()).filePath(S("export.csv"));
        }
        // The working directory is changed only around the write and restored before any QVERIFY.
        // A failing check therefore cannot leave later tests running in the wrong directory.
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(elsewhere.path());
        QString error;
        // The files to protect come from the store location, not from the target's name.
        platform::ProtectedFiles protect = StoreLocation::sqlite(ts.dataDirectory()).protectedFiles();
        const bool written = platform::WriteFileSafely(target, "Part ID\r\n", protect, &error);
        QDir::setCurrent(cwd);
        QVERIFY(!written);
        // The error must say that nothing was written, and the store's bytes must equal the
        // snapshot.
        QVERIFY2(error.contains(S("nothing was written")), qPrintable(error));
        QFile f(db);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }

    void shouldReplaceAnOutputOnlyWhenItIsComplete()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(S("out.csv"));
        QString error;
        // The first write completes normally and sets the file's contents.
        QVERIFY2(platform::WriteFileSafely(path, "first\n", {}, &error), qPrintable(error));
        {
            // WHEN a second write is abandoned half-way
            platform::SafeFile out(path, {});
            QVERIFY(out.open(&error));
            out.device().write("second, but only half");
        }
        // THEN the first file is whole and no temporary file is left beside it
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("first\n"));
        // Hidden is included so that a dot-named temporary file left beside the output would also
        // be seen.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{S("out.csv")});
    }

    // ---- the clock --------------------------------------------------------------------------

    void shouldAskBeforeIssuingLongAfterTheNewestInvoice_data()
    {
        QTest::addColumn<QDate>("today");
        // The asked column uses -1 for not asked; 0 and 1 give the scripted answer.
        QTest::addColumn<int>("asked"); // -1 not asked, 0 answered No, 1 answered Yes
        QTest::addColumn<bool>("issue");
        // The newest invoice is 2026-03-03. The same month and the next month issue without a
        // question; a year later the answer decides.
        QTest::newRow("same month") << QDate(2026, 3, 20) << -1 << true;
        QTest::newRow("a closed month later") << QDate(2026, 4, 3) << -1 << true;
        QTest::newRow("a year later, Yes") << QDate(2027, 3, 3) << 1 << true;
        QTest::newRow("a year later, No") << QDate(2027, 3, 3) << 0 << false;
    }
    void shouldAskBeforeIssuingLongAfterTheNewestInvoice()
    {
        QFETCH(QDate, today);
        QFETCH(int, asked);
        QFETCH(bool, issue);
        SoundBooks b; // newest invoice 2026-03-03
        ScriptedPrompter prompter;
        // A question is expected only when the row says it is asked, and it must be the one
        // ClockJumpQuestion builds from today and the newest invoice date.
        if (asked >= 0)
            prompter.expectConfirm(ClockJumpQuestion(today, QDate(2026, 3, 3)), asked == 1);
        QCOMPARE(ConfirmIssueDate(*b.s, prompter, today), issue);
        QVERIFY(prompter.verifyDone());
    }

    void shouldRedateAnInvoiceButNotIntoTheFuture()
    {
        SoundBooks b;
        // Invoice 3 is pushed to 2099, so the newest invoice date lies far in the future.
        b.s->update(S("Histhead"), Row{{S("Invoice Date"), QDate(2099, 12, 31)}}, {Equals(S("Invoice No"), 3)});
        const QDate today(2026, 3, 10);
        QString log;
        // Redating to 03-11 is refused because it is after today, 03-10, and unknown invoice 42 is
        // refused. Redating invoice 3 back to 03-03 succeeds, logs the old and new date, and makes
        // 03-03 the newest date again.
        QVERIFY(RedateInvoice(*b.s, 3, QDate(2026, 3, 11), today, &log).isRefused());
        QVERIFY(RedateInvoice(*b.s, 42, QDate(2026, 3, 3), today, &log).isRefused());
        QVERIFY(RedateInvoice(*b.s, 3, QDate(2026, 3, 3), today, &log).isDone());
        QCOMPARE(log, S("HISTORY REDATED - invoice 3 from 2099-12-31 to 2026-03-03"));
        QCOMPARE(*NewestInvoiceDate(*b.s), QDate(2026, 3, 3));
    }

    void shouldClearSessionFilesOfKilledWorkstations()
    {
        if (TestStore::backendFromEnvironment() != TestStore::Backend::SQLite)
            QSKIP("Session files are kept on SQLite only");
        // GIVEN the file of a session whose program was killed after its registration was cleared
        TestStore ts;
        auto s = ts.openWithSchema();
        // Session lock files live in .sessions under the data directory.
        const QString dir = QDir(ts.dataDirectory()).filePath(S(".sessions"));
        QDir().mkpath(dir);
        // 1.lock has no session row, and session row 2 has no file. Both are leftovers of killed
        // programs.
        QFile orphan(QDir(dir).filePath(S("1.lock")));
        QVERIFY(orphan.open(QIODevice::WriteOnly));
        orphan.close();
        s->insert(S("_Session"), Row{{S("Id"), 2}, {S("Host"), S("GONE")}});
        // WHEN a program counts the live sessions
        platform::FixedClock clock(QDateTime(QDate(2026, 3, 4), QTime(9, 0)));
        Sessions sessions(*s, {S("HERE"), S("ME"), 1, clock.now()}, clock);
        // Only this program's own session may be counted as live.
        QCOMPARE(sessions.liveSessionCount(), 1);
        // THEN the dead session and every file left by killed programs are gone, its own kept
        QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList{S("%1.lock").arg(sessions.id())});
    }

    // ---- the store check --------------------------------------------------------------------

    void shouldFindTheBooksSound()
    {
        SoundBooks b;
        // an oversold part is a note, not a fault
        b.s->insert(S("Stock"), Row{{S("Part ID"), S("P9")}, {S("Stock In Hand"), -2.0}, {S("Allocated"), 0.0}});
        b.s->insert(S("tracer"), Row{{S("PartID"), S("P9")}, {S("Movement"), -2.0}, {S("TtlStock"), -2.0}});
        const check::CheckReport r = check::CheckStore(*b.s);
        QVERIFY2(r.sound(), qPrintable(describe(r)));
        QVERIFY2(describe(r).contains(S("part P9 is oversold")), qPrintable(describe(r)));
        QVERIFY(r.passed.contains(S("allocated")));
    }

    void shouldCallABackupVerifiedOnlyWhenItsBooksAddUp_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("rule");
        QTest::newRow("drifted allocated") << "allocated" << "allocated";
        QTest::newRow("duplicated invoice number") << "dup" << "invoice numbers";
        QTest::newRow("header without lines") << "nolines" << "history totals";
    }
    void shouldCallABackupVerifiedOnlyWhenItsBooksAddUp()
    {
        QFETCH(QString, change);
        QFETCH(QString, rule);
        // GIVEN a verified backup of sound books
        SoundBooks b;
        QTemporaryDir dir;
        // The backup path and time are fixed. The bytes of the first backup are kept to prove
        // later that it was not replaced.
        const QString zip = dir.filePath(S("Backup.zip"));
        const QDateTime now(QDate(2026, 3, 4), QTime(18, 0));
        const comms::BackupCheck first = comms::WriteBackup(*b.s, {}, zip, now);
        // The first backup, taken of sound books, must be verified.
        QVERIFY2(first.ok, qPrintable(first.message));
        QFile verified(zip);
        QVERIFY(verified.open(QIODevice::ReadOnly));
        const QByteArray verifiedBytes = verified.readAll();
        verified.close();

        // WHEN the books go wrong and the next backup is taken
        spoil(*b.s, change);
        const comms::BackupCheck next = comms::WriteBackup(*b.s, {}, zip, now.addDays(1));

        // THEN it is not called verified, names the fault, and leaves the verified one in place
        QVERIFY(!next.ok);
        // The second backup must not be called verified, and its message must name the rule
        // followed by ": ".
        QVERIFY2(next.message.contains(S("not a verified backup")) && next.message.contains(rule + S(": ")),
                 qPrintable(next.message));
        QVERIFY(verified.open(QIODevice::ReadOnly));
        // The verified backup must be byte for byte what it was.
        QCOMPARE(verified.readAll(), verifiedBytes);
        // AND the faithful copy is kept aside; checking it again finds the same fault
        QCOMPARE(next.keptAs, comms::UnverifiedBackupName(zip));
        QTemporaryDir work;
        const comms::BackupCheck aside = comms::VerifyBackup(next.keptAs, work.path(), b.s->catalogue().version());
        // VerifyBackup succeeding shows the archive itself is whole. CheckBackedUpStore must still
        // find the same rule, so the fault lies in the books, not in the copy.
        QVERIFY2(aside.ok, qPrintable(aside.message));
        const QStringList faults = comms::CheckBackedUpStore(work.path());
        QVERIFY2(!faults.filter(rule + S(": ")).isEmpty(), qPrintable(faults.join(S("\n"))));
    }

    void shouldNameTheFaultInTheBooks_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("words");
        // The wording follows from the fixture's numbers. Goods 8.00 is 2 × 4.00, and the 3 held
        // is the open document's quantity of P1.
        QTest::newRow("duplicated invoice number") << "dup" << "invoice numbers" << "issued 2 times";
        QTest::newRow("gap in the numbers") << "gap" << "invoice numbers" << "number 3 is missing";
        QTest::newRow("header without lines") << "nolines" << "history totals" << "has no lines";
        QTest::newRow("totals differ from the lines") << "total" << "history totals" << "add up to goods 8.00";
        QTest::newRow("drifted allocated") << "allocated" << "allocated" << "4 allocated, but the open documents hold 3";
        QTest::newRow("stock off its movements") << "inhand" << "stock movements" << "its movements come to 8";
        QTest::newRow("counter behind") << "counter" << "counters" << "invoice number 3 is already issued";
        QTest::newRow("session of an ended workstation") << "session" << "sessions and locks" << "has ended";
    }
    void shouldNameTheFaultInTheBooks()
    {
        QFETCH(QString, change);
        QFETCH(QString, rule);
        QFETCH(QString, words);
        SoundBooks b;
        Store &s = *b.s;
        spoil(s, change);
        // The check runs right after the spoiling change. The books must be unsound, with a Fault
        // under the rule and the expected words in the report.
        const check::CheckReport r = check::CheckStore(s);
        QVERIFY(!r.sound());
        QVERIFY2(hasFault(r, rule), qPrintable(describe(r)));
        QVERIFY2(describe(r).contains(words), qPrintable(describe(r)));
    }
};

// Builds main around a QCoreApplication without a GUI. The moc include supplies the meta-object
// for the class defined in this file.
QTEST_GUILESS_MAIN(TestDataSafety)
#include "tst_datasafety.moc"
