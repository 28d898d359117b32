// SPDX-License-Identifier: GPL-3.0-or-later
// lumora-admin's stock commands: show, the manual adjustment path, order recalculation, and a
// record held by a workstation.
#include "AdminRun.h"
#include "StockFixture.h"

#include "store/Sessions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using namespace lumora;
using lumora::test::StockFixture;
using store::Row;

namespace {
// Part ID of the one record both tests create; the commands name it either by this ID with --id or
// by its stock number BP100, which adjust also accepts in lower case.
const QString kPart = QStringLiteral("LUM000001");
}

// Runs the admin tool as a separate process against the fixture's store, then checks its exit
// code, its JSON reply and what it left in the store.
class TestStockAdmin : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;

    // Result of one run. When the process gave no exit code, code stays -1 and json stays empty,
    // so the first QCOMPARE on code fails plainly instead of reading output that isn't there.
    struct Run {
        int code = -1;
        QJsonObject json;
        QString err;
    };
    // Puts the fixture's connection arguments, --json and a fixed --today before the command's own
    // arguments, so date-based output does not vary between runs. XDG_CONFIG_HOME points at this
    // test's temporary directory, so the tool's configuration location starts empty.
    Run admin(const StockFixture &f, QStringList args)
    {
        const test::AdminRun run = test::runAdmin(f.ts.adminArguments() + QStringList{QStringLiteral("--json"), QStringLiteral("--today"), QStringLiteral("2026-03-04")} + args, {}, {{QStringLiteral("XDG_CONFIG_HOME"), m_config.path()}}, 30000);
        Run r;
        if (run.code < 0)
            return r;
        r.code = run.code;
        r.json = run.json();
        r.err = run.errText();
        return r;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Both skips apply to the whole class: without the tool's path or a test database, none of
        // the runs can happen.
        if (qEnvironmentVariable("LUMORA_ADMIN").isEmpty())
            QSKIP("LUMORA_ADMIN is not set (run through ctest)");
        if (test::skipWithoutServer())
            QSKIP("No PostgreSQL test server (run through test.sh)");
    }

    void shouldShowAdjustAndRecalculate()
    {
        // GIVEN 5 in hand at 2.50, minimum 4, from ACME in fours
        StockFixture f;
        f.addPart(kPart, QStringLiteral("BP100"),
                  Row{{QStringLiteral("Stock In Hand"), 5.0}, {QStringLiteral("Minimum Stock"), 4},
                      {QStringLiteral("Allocated"), 1.0}, {QStringLiteral("Cost Price"), test::money("2.50")}});
        // The trailing 4 is the source's unit of issue, which show reads back below as "uoi".
        f.addSource(QStringLiteral("ACME"), QStringLiteral("BP100"), "2.50", kPart, 4);

        // WHEN stock in hand is set to 3
        const Run adj = admin(f, {QStringLiteral("stock"), QStringLiteral("adjust"), QStringLiteral("bp100"),
                                  QStringLiteral("--qty"), QStringLiteral("3"), QStringLiteral("--reason"),
                                  QStringLiteral("Count difference")});
        // THEN the movement, its reason and the recalculated order are there
        QCOMPARE(adj.code, 0);
        // -2 is the new figure 3 less the 5 held before.
        QCOMPARE(adj.json.value(QStringLiteral("movement")).toDouble(), -2.0);
        QCOMPARE(adj.json.value(QStringLiteral("order")).toObject().value(QStringLiteral("need")).toInt(), 4);
        QCOMPARE(adj.json.value(QStringLiteral("log")).toArray().first().toString(),
                 QStringLiteral("STOCK RECORD MANUAL ADJUST BP100 x -2 = 3"));
        const auto t = f.movements(kPart);
        QCOMPARE(t.size(), size_t(1));
        // -5.00 is the -2 movement valued at the 2.50 cost price.
        QCOMPARE(test::moneyText(t.front(), QStringLiteral("Transval")), QStringLiteral("-5.00"));
        QCOMPARE(f.reasonOf(t.front()), QStringLiteral("Count difference"));

        // Here show names the record by Part ID with --id, where adjust named it by stock number.
        const Run show = admin(f, {QStringLiteral("stock"), QStringLiteral("show"), QStringLiteral("--id"), kPart});
        QCOMPARE(show.code, 0);
        const QJsonObject rec = show.json.value(QStringLiteral("record")).toObject();
        QCOMPARE(rec.value(QStringLiteral("Stock In Hand")).toDouble(), 3.0);
        QCOMPARE(rec.value(QStringLiteral("Cost Price")).toString(), QStringLiteral("2.50"));
        QCOMPARE(show.json.value(QStringLiteral("derived")).toObject().value(QStringLiteral("VatDescription")).toString(),
                 QStringLiteral("STANDARD"));
        QCOMPARE(show.json.value(QStringLiteral("sources")).toArray().first().toObject().value(QStringLiteral("uoi")).toInt(), 4);
        QCOMPARE(show.json.value(QStringLiteral("orders")).toArray().size(), 1);

        // a recalculation after the minimum dropped removes the line again
        f.s->update(QStringLiteral("Stock"), Row{{QStringLiteral("Minimum Stock"), 0}}, {});
        // The update above has an empty filter, so it sets minimum stock to 0 on every Stock row,
        // and this fixture holds just one. The recalculation then deletes the order line the
        // adjustment created and logs the deletion.
        const Run recalc = admin(f, {QStringLiteral("orders"), QStringLiteral("recalc"), QStringLiteral("--all")});
        QCOMPARE(recalc.code, 0);
        QCOMPARE(recalc.json.value(QStringLiteral("log")).toArray().first().toString(),
                 QStringLiteral("CALC ORDER deleted BP100 from orders"));
        QCOMPARE(f.s->count(QStringLiteral("Orders")), 0);

        // Without --id the argument is taken as a stock number; an unknown one exits with code 1
        // and this error text.
        const Run missing = admin(f, {QStringLiteral("stock"), QStringLiteral("show"), QStringLiteral("NOPE")});
        QCOMPARE(missing.code, 1);
        QCOMPARE(missing.json.value(QStringLiteral("error")).toString(), QStringLiteral("Part Not Found"));
    }

    void shouldRefuseToAdjustARecordAWorkstationHolds()
    {
        StockFixture f;
        f.addPart(kPart, QStringLiteral("BP100"), Row{{QStringLiteral("Stock In Hand"), 5.0}});
        // A second session on the same store takes the lock on this Stock record, as a workstation
        // with the record open would.
        store::Sessions desk(*f.s, {QStringLiteral("bay1"), QStringLiteral("ann"), 1, f.clock.now()}, f.clock);
        QVERIFY(desk.tryLock(QStringLiteral("Stock"), kPart));
        const QStringList args{QStringLiteral("stock"), QStringLiteral("adjust"), QStringLiteral("BP100"),
                               QStringLiteral("--qty"), QStringLiteral("4"), QStringLiteral("--reason"),
                               QStringLiteral("Count difference")};
        const Run refused = admin(f, args);
        // Exit code 3 marks a record that is held, and nothing is moved while the lock stands.
        QCOMPARE(refused.code, 3);
        QCOMPARE(refused.json.value(QStringLiteral("error")).toString(), QStringLiteral("Sorry, Record already being edited !"));
        QVERIFY(f.movements(kPart).empty());
        desk.unlock(QStringLiteral("Stock"), kPart);
        // After the unlock, the same arguments succeed and in hand becomes 4.
        QCOMPARE(admin(f, args).code, 0);
        QCOMPARE(f.stockRow(kPart).number(QStringLiteral("Stock In Hand")), 4.0);
    }
};

QTEST_GUILESS_MAIN(TestStockAdmin)
#include "tst_stockadmin.moc"
