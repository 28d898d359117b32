// SPDX-License-Identifier: GPL-3.0-or-later
// lumora-admin's purchasing commands: listing order lines, placing a supplier's order under one
// order number, and the suppliers.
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

// Runs the lumora-admin program as a separate process against the fixture's database and checks
// its JSON output. m_config is used as both the XDG config and data home for every run.
class TestPurchasingAdmin : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;

    // A code of -1 means the process did not run at all; json and err then stay empty.
    struct Run {
        int code = -1;
        QJsonObject json;
        QString err;
    };
    Run admin(const PurchasingFixture &f, const QStringList &args)
    {
        // The date is fixed with --today 2026-03-06, so due dates and other dates worked out from
        // today do not depend on when the test runs.
        const test::AdminRun run = test::runAdmin(f.ts.adminArguments() + QStringList{QStringLiteral("--json"), QStringLiteral("--today"), QStringLiteral("2026-03-06")} + args, {}, {{QStringLiteral("XDG_CONFIG_HOME"), m_config.path()}, {QStringLiteral("XDG_DATA_HOME"), m_config.path()}}, 30000);
        Run r;
        if (run.code < 0)
            return r;
        r.code = run.code;
        r.json = run.json();
        r.err = run.errText();
        return r;
    }

    /// ACME (lead 1) with two unplaced lines and one placed by hand; BETA with one unplaced line.
    static void orders(PurchasingFixture &f)
    {
        f.addSupplier(QStringLiteral("ACME"), QStringLiteral("ACME PARTS"), 130, 1);
        f.addSupplier(QStringLiteral("BETA"), QStringLiteral("BETA FACTORS"), 131);
        f.addSource(QStringLiteral("ACME"), QStringLiteral("A1"), "2.50");
        f.addLine(QStringLiteral("ACME"), QStringLiteral("A1"), QStringLiteral("LUM000001"), 4);
        f.addLine(QStringLiteral("ACME"), QStringLiteral("A2"), QStringLiteral("LUM000002"), 1);
        f.addLine(QStringLiteral("ACME"), QStringLiteral("A3"), QStringLiteral("LUM000003"), 2,
                  Row{{QStringLiteral("Date Ordered"), QDate(2026, 3, 2)}});
        f.addLine(QStringLiteral("BETA"), QStringLiteral("B1"), QStringLiteral("LUM000004"), 1);
        // Sets the next order number to 41; drawing it leaves the sequence at 42, as the
        // mark-ordered test checks.
        f.s->update(QStringLiteral("Sequence"), Row{{QStringLiteral("Order Number"), 41}}, {});
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Both checks skip the whole class rather than single tests, because every test needs the
        // admin program and the database server.
        if (qEnvironmentVariable("LUMORA_ADMIN").isEmpty())
            QSKIP("LUMORA_ADMIN is not set (run through ctest)");
        if (test::skipWithoutServer())
            QSKIP("No PostgreSQL test server (run through test.sh)");
    }

    void shouldListOrderLines_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("parts");
        QTest::newRow("all") << QStringList{} << "A1 A2 A3 B1";
        // The supplier filter ignores case ("acme" matches ACME). --unplaced drops A3, the only
        // line with a Date Ordered.
        QTest::newRow("one supplier") << QStringList{QStringLiteral("--supplier"), QStringLiteral("acme")} << "A1 A2 A3";
        QTest::newRow("unplaced") << QStringList{QStringLiteral("--supplier"), QStringLiteral("ACME"), QStringLiteral("--unplaced")}
                                  << "A1 A2";
    }
    void shouldListOrderLines()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, parts);
        PurchasingFixture f;
        orders(f);
        const Run r = admin(f, QStringList{QStringLiteral("orders"), QStringLiteral("list")} + args);
        QCOMPARE(r.code, 0);
        QStringList seen;
        const QJsonArray lines = r.json.value(QStringLiteral("lines")).toArray();
        for (const QJsonValue &v : lines)
            seen << v.toObject().value(QStringLiteral("partNo")).toString();
        QCOMPARE(seen.join(QLatin1Char(' ')), parts);
        // The first line in every row is A1, whose total is 4 × 2.50 = 10.00, sent as a string.
        QCOMPARE(lines.first().toObject().value(QStringLiteral("lineTotal")).toString(), QStringLiteral("10.00"));
    }

    void shouldMarkASuppliersOrderUnderOneNumber()
    {
        PurchasingFixture f;
        orders(f);
        // Only ACME's two unplaced lines, A1 and A2, take the drawn number. A3 was already placed
        // and B1 belongs to BETA.
        const Run r = admin(f, {QStringLiteral("orders"), QStringLiteral("mark-ordered"), QStringLiteral("--supplier"),
                                QStringLiteral("ACME")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.json.value(QStringLiteral("orderNumber")).toInt(), 41);
        QCOMPARE(r.json.value(QStringLiteral("lines")).toArray().size(), 2);
        for (const Row &o : f.s->select(QStringLiteral("Orders"), {}, {{QStringLiteral("Order #")}})) {
            const QString part = o.text(QStringLiteral("Part #"));
            if (part == QLatin1String("A1") || part == QLatin1String("A2")) {
                QCOMPARE(o.integer(QStringLiteral("OrderNum")), 41);
                // 6 March 2026 is a Friday. One day of lead time would land on Saturday, and the
                // due date comes out as Monday 9 March.
                QCOMPARE(o.value(QStringLiteral("Due")).toDate(), QDate(2026, 3, 9)); // Friday + 1 day
            } else {
                QVERIFY(o.isNull(QStringLiteral("OrderNum")));
            }
        }
        // Nothing left to order: refused, and no number drawn.
        const Run again = admin(f, {QStringLiteral("orders"), QStringLiteral("mark-ordered"), QStringLiteral("--supplier"),
                                    QStringLiteral("ACME")});
        // Exit code 3 marks the refusal. The sequence is still 42, so the refused run drew no
        // number.
        QCOMPARE(again.code, 3);
        QCOMPARE(f.s->first(QStringLiteral("Sequence"))->integer(QStringLiteral("Order Number")), 42);
        // recalc still belongs to the stock commands
        QCOMPARE(admin(f, {QStringLiteral("orders"), QStringLiteral("mark-ordered")}).code, 2);
    }

    void shouldListAndShowSuppliersWithThePasswordMasked()
    {
        PurchasingFixture f;
        orders(f);
        // A stored login password must never be shown, whatever its value.
        f.s->update(QStringLiteral("Supplier"), Row{{QStringLiteral("LogInPass"), QStringLiteral("sb1:xyz")}},
                    {{QStringLiteral("Supplier #"), QStringLiteral("="), QStringLiteral("BETA")}});
        const Run list = admin(f, {QStringLiteral("supplier"), QStringLiteral("list")});
        QCOMPARE(list.code, 0);
        QStringList codes;
        for (const QJsonValue &v : list.json.value(QStringLiteral("suppliers")).toArray())
            codes << v.toObject().value(QStringLiteral("code")).toString();
        QCOMPARE(codes, (QStringList{QStringLiteral("ACME"), QStringLiteral("BETA")}));
        // The supplier code given to show ignores case, and a code that does not exist exits with
        // 1.
        const Run show = admin(f, {QStringLiteral("supplier"), QStringLiteral("show"), QStringLiteral("beta")});
        QCOMPARE(show.code, 0);
        const QJsonObject s = show.json.value(QStringLiteral("supplier")).toObject();
        QCOMPARE(s.value(QStringLiteral("Name")).toString(), QStringLiteral("BETA FACTORS"));
        // The password is replaced by eight asterisks rather than by a mask matching its length.
        QCOMPARE(s.value(QStringLiteral("LogInPass")).toString(), QStringLiteral("********"));
        QCOMPARE(admin(f, {QStringLiteral("supplier"), QStringLiteral("show"), QStringLiteral("NOPE")}).code, 1);
    }
};

QTEST_MAIN(TestPurchasingAdmin)
#include "tst_purchasingadmin.moc"
