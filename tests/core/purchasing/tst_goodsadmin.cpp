// SPDX-License-Identifier: GPL-3.0-or-later
// lumora-admin's goods commands: receiving a placed line and an order number in bulk.
#include "AdminRun.h"
#include "PurchasingFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using namespace lumora;
using store::Row;
using test::PurchasingFixture;

class TestGoodsAdmin : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;

    // The outcome of one admin run; `code` stays -1 when `runAdmin` reports a negative code, and
    // `json` and `err` then stay empty.
    struct Run {
        int code = -1;
        QJsonObject json;
        QString err;
    };
    // Puts the fixture's admin arguments first, then JSON output, a fixed `--today` and the
    // fixture's reports directory, and appends `args` last. XDG config and data homes both point
    // at the temporary directory, so the run does not read the user's own settings.
    Run admin(const PurchasingFixture &f, const QStringList &args)
    {
        const test::AdminRun run = test::runAdmin(f.ts.adminArguments() + QStringList{QStringLiteral("--json"), QStringLiteral("--today"), QStringLiteral("2026-03-06"), QStringLiteral("--reports-dir"), f.ctx.reportsDirectory} + args, {}, {{QStringLiteral("XDG_CONFIG_HOME"), m_config.path()}, {QStringLiteral("XDG_DATA_HOME"), m_config.path()}}, 30000);
        Run r;
        // A negative code is returned as the default `Run`, so callers see -1 and never read
        // output from a run that did not finish.
        if (run.code < 0)
            return r;
        r.code = run.code;
        r.json = run.json();
        r.err = run.errText();
        return r;
    }

    /// ACME's part P1 with 4 in hand and a placed line of 5 on order number 7; returns its Order #.
    static int placed(PurchasingFixture &f, const Row &extra = {})
    {
        f.addSupplier(QStringLiteral("ACME"), QStringLiteral("ACME PARTS"), 130);
        f.addPart(QStringLiteral("LUM000001"), QStringLiteral("P1"), QStringLiteral("ACME"),
                  Row{{QStringLiteral("Stock In Hand"), 4.0}, {QStringLiteral("Retail Price"), test::money("30")},
                      {QStringLiteral("Trade Price"), test::money("25")}});
        f.addSource(QStringLiteral("ACME"), QStringLiteral("P1"), "12.50", QStringLiteral("LUM000001"));
        Row line{{QStringLiteral("Date Ordered"), QDate(2026, 3, 2)}, {QStringLiteral("OrderNum"), 7}};
        // Each field of `extra` is set by name onto the line row, adding a column or replacing
        // `Date Ordered` or `OrderNum`.
        for (int i = 0; i < extra.size(); ++i)
            line.set(extra.nameAt(i), extra.valueAt(i));
        return f.addLine(QStringLiteral("ACME"), QStringLiteral("P1"), QStringLiteral("LUM000001"), 5, line);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Checks the admin binary first, so a plain run without ctest is skipped before any server
        // check.
        if (qEnvironmentVariable("LUMORA_ADMIN").isEmpty())
            QSKIP("LUMORA_ADMIN is not set (run through ctest)");
        if (test::skipWithoutServer())
            QSKIP("No PostgreSQL test server (run through test.sh)");
    }

    // Each row gives the extra arguments, the expected exit code and the stock in hand afterwards.
    // "3 of 5" books 3 onto 4 for 7. The other rows expect a non-zero code and 4 unchanged. "trade
    // below cost" passes a trade of 10 against the cost of 12.50.
    void shouldReceiveAPlacedLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<double>("inHand");
        QTest::newRow("3 of 5") << QStringList{QStringLiteral("--qty"), QStringLiteral("3")} << 0 << 7.0;
        QTest::newRow("no quantity") << QStringList{} << 2 << 4.0;
        QTest::newRow("trade below cost")
            << QStringList{QStringLiteral("--qty"), QStringLiteral("3"), QStringLiteral("--trade"), QStringLiteral("10")} << 3 << 4.0;
    }
    void shouldReceiveAPlacedLine()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(double, inHand);
        PurchasingFixture f;
        const int no = placed(f);
        // Every row receives against the placed line with cost 12.50 and document DN1; only the
        // row's own arguments differ.
        const Run r = admin(f, QStringList{QStringLiteral("goods"), QStringLiteral("receive"), QStringLiteral("--order-line"),
                                           QString::number(no), QStringLiteral("--cost"), QStringLiteral("12.50"),
                                           QStringLiteral("--document"), QStringLiteral("DN1")}
                                   + args);
        QCOMPARE(r.code, code);
        // Stock in hand is checked for every row, so the failing rows show that nothing was
        // booked.
        QCOMPARE(f.s->findKey(QStringLiteral("Stock"), {QStringLiteral("LUM000001")})->number(QStringLiteral("Stock In Hand")), inHand);
        // Only a successful run reports what was received: 3 booked, 5 - 3 = 2 left, and the order
        // line itself now wants 2.
        if (code == 0) {
            const QJsonObject got = r.json.value(QStringLiteral("received")).toObject();
            QCOMPARE(got.value(QStringLiteral("booked")).toInt(), 3);
            QCOMPARE(got.value(QStringLiteral("lineQtyLeft")).toInt(), 2);
            QCOMPARE(f.order(no)->integer(QStringLiteral("Qty to Order")), 2);
        }
    }

    void shouldReceiveAnOrderNumberInBulk()
    {
        PurchasingFixture f;
        const int no = placed(f);
        // The part is named in lower case (`p1=2`) while the fixture's part number is P1. The run
        // limits the bulk receipt to stock lines of order number 7.
        const Run r = admin(f, {QStringLiteral("goods"), QStringLiteral("bulk"), QStringLiteral("--order-number"), QStringLiteral("7"),
                                QStringLiteral("--kind"), QStringLiteral("stock"), QStringLiteral("--received"), QStringLiteral("p1=2")});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.json.value(QStringLiteral("reportLines")).toArray().at(2).toString(),
                 QStringLiteral("Bulk Receive P1 x 2, , Total now in stock - 6"));
        QVERIFY(QFile::exists(f.ctx.reportsDirectory + QStringLiteral("/bulk_order_7.txt")));
        // The placed line of 5 is reduced by the 2 received to 3, not removed.
        QCOMPARE(f.order(no)->integer(QStringLiteral("Qty to Order")), 3);
        // A bulk receipt records its movement with type "B".
        const auto mv = f.s->first(QStringLiteral("tracer"));
        QCOMPARE(mv->text(QStringLiteral("Type")), QStringLiteral("B"));
    }
};

QTEST_GUILESS_MAIN(TestGoodsAdmin)
#include "tst_goodsadmin.moc"
