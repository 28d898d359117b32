// SPDX-License-Identifier: GPL-3.0-or-later
// lumora-admin at the doors of the store: outputs that would replace it, dates ahead of the
// clock, numbers that are not numbers, the check, and the guarded history and counters.
#include "AdminRun.h"
#include "SafetyFixture.h"
#include "ScriptedPrompter.h"

#include "app/Password.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using namespace lumora;
using namespace lumora::store;
using lumora::test::ScriptedPrompter;
using lumora::test::SoundBooks;
using lumora::test::TestStore;

namespace {
#define S QStringLiteral

struct Run {
    int code = -1;
    QJsonObject json;
    QString err;
};
} // namespace

class TestSafetyAdmin : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;

    Run admin(const TestStore &ts, const QStringList &args, const QByteArray &input = {})
    {
        const test::AdminRun run = test::runAdmin(ts.adminArguments() + QStringList{S("--json")} + args, input, {{S("XDG_CONFIG_HOME"), m_config.path()}}, 60000);
        Run r;
        if (run.code < 0)
            return r;
        r.code = run.code;
        r.json = run.json();
        r.err = run.errText();
        return r;
    }

    static QString text(const Run &r) { return r.json.value(S("error")).toString() + r.err; }

private Q_SLOTS:
    void initTestCase()
    {
        if (TestStore::backendFromEnvironment() == TestStore::Backend::PostgreSQL && !TestStore::postgresAvailable())
            QSKIP("No PostgreSQL test server (run through test.sh)");
        QVERIFY(!qEnvironmentVariableIsEmpty("LUMORA_ADMIN"));
    }

    void shouldRefuseAnOutputThatIsTheStore_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("table export") << QStringList{S("table"), S("export"), S("Stock"), S("--output")};
        QTest::newRow("invoice printout") << QStringList{S("print"), S("invoice"), S("901"), S("--pdf")};
        QTest::newRow("sample report") << QStringList{S("report-sample"), S("--pdf")};
    }
    void shouldRefuseAnOutputThatIsTheStore()
    {
        QFETCH(QStringList, args);
        // GIVEN a store whose books add up
        SoundBooks b;
        const QString target = b.s->isSQLite() ? b.ts.location().sqliteFile()
                                               : QDir(b.ts.dataDirectory()).filePath(S("log.txt"));
        b.s.reset(); // closing checkpoints the journal into the file: read it as it then stands
        QFile(target).open(QIODevice::Append);
        const QByteArray before = [&] { QFile f(target); f.open(QIODevice::ReadOnly); return f.readAll(); }();
        // WHEN an output is pointed at it
        const Run r = admin(b.ts, args << target);
        // THEN nothing is written and the store is still sound
        QVERIFY2(r.code != 0, qPrintable(QJsonDocument(r.json).toJson()));
        QVERIFY2(text(r).contains(S("nothing was written")), qPrintable(text(r)));
        QFile f(target);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        const Run check = admin(b.ts, {S("check")});
        QVERIFY2(check.code == 0, qPrintable(QJsonDocument(check.json).toJson()));
    }

    void shouldRefuseBadOptionsBeforeTouchingTheStore_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("words");
        const QString tomorrow = QDate::currentDate().addDays(1).toString(Qt::ISODate);
        QTest::newRow("today ahead of the clock") << QStringList{S("--today"), tomorrow, S("info")} << "later than";
        QTest::newRow("empty data directory") << QStringList{S("--data="), S("info")} << "--data needs a value";
        QTest::newRow("quantity nan") << QStringList{S("stock"), S("adjust"), S("P1"), S("--qty"), S("nan"),
                                                     S("--reason"), S("COUNT")}
                                      << "--qty: \"nan\"";
        QTest::newRow("quantity inf") << QStringList{S("stock"), S("adjust"), S("P1"), S("--qty"), S("inf"),
                                                     S("--reason"), S("COUNT")}
                                      << "--qty: \"inf\"";
        QTest::newRow("quantity with a decimal comma") << QStringList{S("stock"), S("adjust"), S("P1"), S("--qty"),
                                                                      S("12,5"), S("--reason"), S("COUNT")}
                                                       << "decimal point";
        QTest::newRow("line number nan") << QStringList{S("document"), S("delete-line"), S("950"), S("nan")}
                                         << "LINE#: \"nan\"";
        QTest::newRow("count with a comma") << QStringList{S("sequence"), S("next"), S("Invoice #"), S("--count"), S("1,5")}
                                            << "--count: \"1,5\"";
        QTest::newRow("received part of a unit")
            << QStringList{S("goods"), S("receive"), S("--order-line"), S("1"), S("--qty"), S("2.5"), S("--cost"),
                           S("1.00"), S("--document"), S("D1")}
            << "--qty: \"2.5\"";
    }
    void shouldRefuseBadOptionsBeforeTouchingTheStore()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, words);
        SoundBooks b;
        b.s.reset();
        const Run r = admin(b.ts, args);
        QCOMPARE(r.code, 2);
        QVERIFY2(text(r).contains(words), qPrintable(text(r)));
        auto s = b.ts.open();
        QCOMPARE(s->count(S("tracer")), qint64(2));
    }

    void shouldReportTheCheckAndFailOnAFault()
    {
        SoundBooks b;
        b.s.reset();
        const Run sound = admin(b.ts, {S("check")});
        QCOMPARE(sound.code, 0);
        QCOMPARE(sound.json.value(S("sound")).toBool(), true);
        b.s = b.ts.open();
        b.s->update(S("Stock"), Row{{S("Allocated"), 1.0}, {S("Stock In Hand"), 7.0}}, {Equals(S("Part ID"), S("P1"))});
        b.s.reset();
        const Run faulty = admin(b.ts, {S("check")});
        QCOMPARE(faulty.code, 1);
        QCOMPARE(faulty.json.value(S("faults")).toInt(), 1);
        QStringList faultRules;
        for (const auto &f : faulty.json.value(S("findings")).toArray())
            if (f.toObject().value(S("severity")).toString() == QLatin1String("fault"))
                faultRules << f.toObject().value(S("rule")).toString();
        QCOMPARE(faultRules, QStringList{S("allocated")});
    }

    void shouldGuardTheInvoiceCounterAndTheHistoryWithThePassword()
    {
        // GIVEN a store with an access password
        SoundBooks b;
        ScriptedPrompter prompter;
        AccessPassword(*b.s, prompter).store(S("OWNER1"));
        QTemporaryDir files;
        const QString forged = files.filePath(S("forged.csv"));
        {
            QFile f(forged);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("Invoice #,Invoice No,Invoice Date\r\n990,4,2026-03-05\r\n");
        }
        b.s.reset();
        const auto counter = [&] { return b.ts.open()->first(S("Sequence"))->integer(S("InvoiceNo")); };

        // WHEN invoice numbers are drawn, history imported or an invoice redated without it
        // THEN each is refused and nothing changes
        QCOMPARE(admin(b.ts, {S("sequence"), S("next"), S("InvoiceNo"), S("--count"), S("3")}).code, 3);
        QCOMPARE(admin(b.ts, {S("table"), S("import"), S("Histhead"), forged}).code, 3);
        QCOMPARE(admin(b.ts, {S("history"), S("redate"), S("3"), S("--date"), S("2026-03-01"), S("--password-stdin")},
                       "WRONG\n").code,
                 3);
        QCOMPARE(counter(), 4);

        // WHEN they are given the password THEN they are done and logged
        const Run drawn = admin(b.ts, {S("sequence"), S("next"), S("InvoiceNo"), S("--password-stdin")}, "OWNER1\n");
        QVERIFY2(drawn.code == 0, qPrintable(text(drawn)));
        QCOMPARE(counter(), 5);
        const Run imported = admin(b.ts, {S("table"), S("import"), S("Histhead"), forged, S("--password-stdin")},
                                   "OWNER1\n");
        QVERIFY2(imported.code == 0, qPrintable(text(imported)));
        const Run redated = admin(b.ts, {S("history"), S("redate"), S("3"), S("--date"), S("2026-03-01"),
                                         S("--password-stdin")},
                                  "OWNER1\n");
        QVERIFY2(redated.code == 0, qPrintable(text(redated)));
        QFile log(QDir(b.ts.dataDirectory()).filePath(S("log.txt")));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString logged = QString::fromUtf8(log.readAll());
        QVERIFY2(logged.contains(S("invoice numbers drawn by hand: 4")), qPrintable(logged));
        QVERIFY2(logged.contains(S("IMPORTED 1 rows into Histhead")), qPrintable(logged));
        QVERIFY2(logged.contains(S("HISTORY REDATED - invoice 3 from 2026-03-03 to 2026-03-01")), qPrintable(logged));

        // AND an issued number imported again is refused even with the password
        const Run again = admin(b.ts, {S("table"), S("import"), S("Histhead"), forged, S("--password-stdin")},
                                "OWNER1\n");
        QCOMPARE(again.code, 1);
    }
};

QTEST_GUILESS_MAIN(TestSafetyAdmin)
#include "tst_safetyadmin.moc"
