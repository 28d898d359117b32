// SPDX-License-Identifier: GPL-3.0-or-later
// lumora-admin's stock level commands: the batch run, a category's recommendations, applying one,
// and the figures of one review.
#include "AdminRun.h"
#include "StockFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using namespace lumora;
using lumora::test::StockFixture;
using store::Row;

namespace {
QString S(const char *t) { return QString::fromLatin1(t); }
}

class TestAslmAdmin : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;

    struct Run {
        int code = -1;
        QJsonObject json;
        QString err;
    };
    Run admin(const StockFixture &f, QStringList args)
    {
        const test::AdminRun run = test::runAdmin(f.ts.adminArguments() + QStringList{S("--json"), S("--today"), S("2026-03-04")} + args, {}, {{S("XDG_CONFIG_HOME"), m_config.path()}}, 60000);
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
        if (qEnvironmentVariable("LUMORA_ADMIN").isEmpty())
            QSKIP("LUMORA_ADMIN is not set (run through ctest)");
        if (test::skipWithoutServer())
            QSKIP("No PostgreSQL test server (run through test.sh)");
    }

    void shouldRunListReviewAndApply()
    {
        // GIVEN two parts that sold 10 each 100 days ago (three months of history: 40 a year,
        // a minimum of 2 at two weeks) at minimum 1, and a warning level of 1
        StockFixture f;
        for (const char *id : {"LUM000001", "LUM000002"}) {
            f.addPart(S(id), S(id).right(4), Row{{S("Minimum Stock"), 1}, {S("Cost Price"), test::money("2")}});
            f.addSource(S("ACME"), S(id).right(4), "2", S(id));
            f.s->insert(S("tracer"), Row{{S("Date"), QDateTime(f.clock.today().addDays(-100), QTime(10, 0))},
                                         {S("PartID"), S(id)}, {S("PartNo"), S(id).right(4)},
                                         {S("Movement"), -10.0}, {S("Type"), S("C")}});
        }
        f.s->update(S("Varnwell"), Row{{S("WarnLevel"), 1}, {S("MinWeeks"), 2}, {S("OrderWeeks"), 0},
                                       {S("HighValRL"), test::money("100")}},
                    {});

        // WHEN the batch runs without --yes, it refuses with the question
        const Run unanswered = admin(f, {S("aslm"), S("run")});
        QCOMPARE(unanswered.code, 3);

        // WHEN it runs with --yes
        const Run run = admin(f, {S("--yes"), S("aslm"), S("run")});
        QCOMPARE(run.code, 0);
        QCOMPARE(run.json.value(S("reviewed")).toInt(), 2);
        QCOMPARE(run.json.value(S("recommendations")).toInt(), 2);
        QCOMPARE(run.json.value(S("months")).toInt(), 3);

        // THEN category A lists both with their figures
        const Run list = admin(f, {S("aslm"), S("list"), S("--category"), S("a")});
        QCOMPARE(list.code, 0);
        const QJsonArray items = list.json.value(S("items")).toArray();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items.at(0).toObject().value(S("new")).toInt(), 2);
        QCOMPARE(items.at(0).toObject().value(S("12month")).toInt(), 40);
        QCOMPARE(list.json.value(S("difference")).toString(), S("4.00")); // two parts at 2.00, one more each

        // AND the review of one part shows every figure and writes nothing
        const Run review = admin(f, {S("aslm"), S("review"), S("LUM000001")});
        QCOMPARE(review.code, 0);
        QCOMPARE(review.json.value(S("M")).toInt(), 3);
        QCOMPARE(review.json.value(S("S6")).toInt(), 10);
        QCOMPARE(review.json.value(S("Y")).toInt(), 40);
        QCOMPARE(review.json.value(S("N")).toInt(), 2);
        QCOMPARE(review.json.value(S("category")).toString(), S("A"));

        // AND applying one by its Part ID changes that record only
        const Run apply = admin(f, {S("aslm"), S("apply"), S("--category"), S("A"), S("--part"), S("LUM000001")});
        QCOMPARE(apply.code, 0);
        QCOMPARE(f.stockRow(S("LUM000001")).integer(S("Minimum Stock")), 2);
        QCOMPARE(f.stockRow(S("LUM000002")).integer(S("Minimum Stock")), 1);
        QCOMPARE(f.s->count(S("ASLM")), 1);
        const Run unknown = admin(f, {S("aslm"), S("list"), S("--category"), S("Q")});
        QCOMPARE(unknown.code, 2);
    }
};

QTEST_GUILESS_MAIN(TestAslmAdmin)
#include "tst_aslmadmin.moc"
