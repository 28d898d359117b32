// SPDX-License-Identifier: GPL-3.0-or-later
// lumora-admin's history commands on the fixture history: list, show, set-payment (with the
// batched invoice's question and password), the exports and the sales history of a part.
#include "AdminRun.h"
#include "HistoryFixture.h"

#include "app/Password.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using namespace lumora;
using namespace Qt::StringLiterals;
using lumora::test::HistoryFixture;

namespace {

// Result of one lumora-admin process; exitCode stays -1 when admin() could not get a code from the
// run.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    // Parses stdout as a JSON object; output that is not a JSON object yields an empty object, so
    // later lookups come back undefined and the comparisons fail rather than crash.
    QJsonObject json() const { return QJsonDocument::fromJson(out).object(); }
};

} // namespace

// Drives the lumora-admin history commands as a separate process against a fresh HistoryFixture
// per test; m_config is one temporary XDG_CONFIG_HOME shared by every run in the class, so the
// tool never reads or writes the real user configuration.
class TestHistoryAdmin : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;

    // Prepends the fixture's connection arguments and a fixed --today of 2026-03-06, so
    // date-dependent output is the same on every run; input is fed to the process's stdin, which
    // is how --password-stdin receives the password.
    Run admin(HistoryFixture &f, const QStringList &args, const QByteArray &input = {})
    {
        const test::AdminRun run = test::runAdmin(f.ts.adminArguments() + QStringList{u"--today"_s, u"2026-03-06"_s} + args, input, {{u"XDG_CONFIG_HOME"_s, m_config.path()}}, 60000);
        // A negative code from runAdmin becomes a default Run whose exitCode of -1 cannot equal
        // any expected code.
        if (run.code < 0)
            return {};
        return {run.code, run.out, run.err};
    }

private Q_SLOTS:
    // Skips the whole class when there is no PostgreSQL server or when LUMORA_ADMIN is unset.
    void initTestCase()
    {
        if (test::skipWithoutServer())
            QSKIP("no PostgreSQL server");
        if (qEnvironmentVariableIsEmpty("LUMORA_ADMIN"))
            QSKIP("LUMORA_ADMIN is not set (run through ctest)");
    }

    // Each row gives the extra filter arguments and the invoice numbers expected, in the order the
    // command lists them.
    void shouldListAndShowIssuedInvoices_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QList<int>>("numbers");
        QTest::newRow("all by date") << QStringList{} << QList<int>{501, 502, 503, 504, 505};
        // Customer 100 with --from 2026-03-04 leaves only invoice 504.
        QTest::newRow("a customer in a range")
            << QStringList{u"--customer"_s, u"100"_s, u"--from"_s, u"2026-03-04"_s} << QList<int>{504};
        QTest::newRow("a part's invoices") << QStringList{u"--part"_s, u"filter-1"_s} << QList<int>{501, 502, 505};
    }
    void shouldListAndShowIssuedInvoices()
    {
        QFETCH(QStringList, args);
        QFETCH(QList<int>, numbers);
        HistoryFixture f;
        const Run r = admin(f, QStringList{u"history"_s, u"list"_s, u"--json"_s} + args);
        QCOMPARE(r.exitCode, 0);
        QList<int> seen;
        // Collects invoiceNo from the "invoices" array in output order, so the comparison checks
        // the ordering as well as the membership.
        for (const QJsonValue &v : r.json().value(u"invoices"_s).toArray())
            seen << v.toObject().value(u"invoiceNo"_s).toInt();
        QCOMPARE(seen, numbers);
    }

    void shouldShowOneInvoice()
    {
        HistoryFixture f;
        const Run r = admin(f, {u"history"_s, u"show"_s, u"502"_s, u"--json"_s});
        QCOMPARE(r.exitCode, 0);
        const QJsonObject o = r.json().value(u"invoice"_s).toObject();
        QCOMPARE(o.value(u"invoiced"_s).toString(), u"120.00"_s);
        QCOMPARE(o.value(u"lines"_s).toArray().size(), 2);
        // An invoice number that does not exist makes the command exit with 1.
        QCOMPARE(admin(f, {u"history"_s, u"show"_s, u"999"_s}).exitCode, 1);
    }

    // Each row gives the extra arguments, the stdin text, the expected exit code and the Payment
    // Code that header 1002 must hold afterwards.
    void shouldSetThePaymentOfABatchedInvoiceOnlyWithPassword_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("code");
        QTest::newRow("yes and the password") << QStringList{u"--yes"_s, u"--password-stdin"_s} << QByteArray("sesame\n")
                                              << 0 << u"p4"_s;
        // Answering --no leaves the code at p2 and exits with 3, the same exit as a wrong
        // password.
        QTest::newRow("no") << QStringList{u"--no"_s} << QByteArray() << 3 << u"p2"_s;
        QTest::newRow("wrong password") << QStringList{u"--yes"_s, u"--password-stdin"_s} << QByteArray("guess\n") << 3
                                        << u"p2"_s;
    }
    void shouldSetThePaymentOfABatchedInvoiceOnlyWithPassword()
    {
        QFETCH(QStringList, extra);
        QFETCH(QByteArray, input);
        QFETCH(int, exitCode);
        QFETCH(QString, code);
        HistoryFixture f;
        // Stores "sesame" as the access password before the run, so only the first data row
        // supplies the right one.
        AccessPassword(*f.s, f.prompter).store(u"sesame"_s);
        // Invoice 503 is the batched one, held in header 1002, which is why f.head reads key 1002
        // below.
        const Run r = admin(f, QStringList{u"history"_s, u"set-payment"_s, u"503"_s, u"p4"_s, u"--json"_s} + extra, input);
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(f.head(1002).text(u"Payment Code"_s), code);
        // An unbatched invoice needs neither; an internal transfer keeps its code.
        QCOMPARE(admin(f, {u"history"_s, u"set-payment"_s, u"501"_s, u"p3"_s}).exitCode, 0);
        // Invoice 501 lives in header 1000; its change succeeds without --yes or a password.
        QCOMPARE(f.head(1000).text(u"Payment Code"_s), u"p3"_s);
        // Invoice 504 (header 1003) carries p9, so the request exits with 3 and the code stays p9.
        QCOMPARE(admin(f, {u"history"_s, u"set-payment"_s, u"504"_s, u"p1"_s}).exitCode, 3);
        QCOMPARE(f.head(1003).text(u"Payment Code"_s), u"p9"_s);
    }

    void shouldExportToTheNamedFile()
    {
        HistoryFixture f;
        QTemporaryDir dir;
        const QString cheques = dir.filePath(u"cheques.txt"_s);
        // February has no cheques, so count is 0, yet the file is still written and begins with
        // its "CHEQUES from " heading.
        Run r = admin(f, {u"history"_s, u"export"_s, u"cheques"_s, u"--from"_s, u"2026-02-01"_s, u"--to"_s,
                          u"2026-02-28"_s, u"--output"_s, cheques, u"--json"_s});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.json().value(u"count"_s).toInt(), 0);
        QFile file(cheques);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().startsWith("CHEQUES from "));
        const QString parts = dir.filePath(u"parts.csv"_s);
        // Run without --json; only the file's existence is checked.
        r = admin(f, {u"history"_s, u"export"_s, u"part-sales"_s, u"--output"_s, parts});
        QCOMPARE(r.exitCode, 0);
        QVERIFY(QFile::exists(parts));
        // An unknown export kind exits with 2, apart from the 1 and 3 seen elsewhere in this
        // class.
        QCOMPARE(admin(f, {u"history"_s, u"export"_s, u"nonsense"_s, u"--output"_s, parts}).exitCode, 2);
    }

    void shouldGiveAPartsSalesHistory()
    {
        HistoryFixture f;
        // Adds a tracer row for part LUM000001 on 1 March with a movement of -2 and type "C"; the
        // first period is then expected to report a quantity of 2.
        f.s->insert(u"tracer"_s, store::Row{{u"Date"_s, QDateTime(QDate(2026, 3, 1), QTime(9, 0))},
                                           {u"PartID"_s, u"LUM000001"_s},
                                           {u"PartNo"_s, u"FILTER-1"_s},
                                           {u"Movement"_s, -2.0},
                                           {u"Type"_s, u"C"_s}});
        const Run r = admin(f, {u"history"_s, u"part-sales"_s, u"filter-1"_s, u"--json"_s});
        QCOMPARE(r.exitCode, 0);
        const QJsonArray periods = r.json().value(u"periods"_s).toArray();
        QVERIFY(!periods.isEmpty());
        QCOMPARE(periods.first().toObject().value(u"quantity"_s).toInt(), 2);
        // A part number that is not found makes the command exit with 1.
        QCOMPARE(admin(f, {u"history"_s, u"part-sales"_s, u"NOPE"_s}).exitCode, 1);
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestHistoryAdmin)
#include "tst_historyadmin.moc"
