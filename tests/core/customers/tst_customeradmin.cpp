// SPDX-License-Identifier: GPL-3.0-or-later
// lumora-admin's customer commands, run as a separate process against a test store.
#include "AdminRun.h"
#include "CustomerFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using namespace lumora;
using lumora::test::CustomerFixture;
using store::Row;

namespace {

struct Run {
    // -1 stays when the process could not be run, because admin returns a default Run in that
    // case.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    // Output that is not a JSON object gives an empty object, so a missing key reads as empty.
    QJsonObject json() const { return QJsonDocument::fromJson(out).object(); }
};

} // namespace

class TestCustomerAdmin : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;

    Run admin(CustomerFixture &f, const QStringList &args, const QByteArray &input = {})
    {
        // --today matches the fixture clock's date and the reports folder is the fixture's own;
        // XDG_CONFIG_HOME points at a temporary folder so no user configuration is read; the run
        // is given 60 seconds.
        const test::AdminRun run = test::runAdmin(f.ts.adminArguments() + QStringList{"--today", "2026-03-04", "--reports-dir", f.ctx.reportsDirectory} + args, input, {{QStringLiteral("XDG_CONFIG_HOME"), m_config.path()}}, 60000);
        if (run.code < 0)
            return {};
        return {run.code, run.out, run.err};
    }

    /// The fixture's own session would count as another running workstation.
    static void leave(CustomerFixture &f)
    {
        // The pointer is cleared before the session is freed, so ctx never holds a dangling
        // pointer.
        f.ctx.sessions = nullptr;
        f.sessions.reset();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Tests run against PostgreSQL need the server; the admin binary path comes from
        // LUMORA_ADMIN.
        if (test::skipWithoutServer())
            QSKIP("No PostgreSQL test server (run through test.sh)");
        if (qEnvironmentVariableIsEmpty("LUMORA_ADMIN"))
            QSKIP("LUMORA_ADMIN is not set (run through ctest)");
    }

    void shouldCreateACustomerByTheRecordWindowsRules()
    {
        CustomerFixture f;
        leave(f);
        // Customer 150 already holds ACEGA001, so the new customer, given ID 100, gets ACEGA002.
        f.addCustomer(150, "ACE OLD", Row{{"AccountRef", "ACEGA001"}});
        const Run r = admin(f, {"customer", "new", "--name", "the ace garage", "--terms", "t3", "--json"});
        QCOMPARE(r.exitCode, 0);
        const QJsonObject o = r.json();
        QCOMPARE(o.value("Customer ID").toInt(), 100);
        QCOMPARE(o.value("AccountRef").toString(), QStringLiteral("ACEGA002"));
        const Row c = *f.s->findKey("Customer", {100});
        QCOMPARE(c.text("Name"), QStringLiteral("THE ACE GARAGE"));
        QCOMPARE(c.text("Terms #"), QStringLiteral("t3"));
        QCOMPARE(c.logical("Charge Vat"), false);
    }

    void shouldRefuseANameTheRecordWindowRefuses_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("created");
        // Each row fixes the exit code for one kind of refusal; only --yes lets the confusing name
        // be created.
        QTest::newRow("hash") << QStringList{"--name", "#SYSTEM"} << 2 << false;
        QTest::newRow("blank") << QStringList{"--name", "   "} << 3 << false;
        QTest::newRow("leading space") << QStringList{"--name", " ACE"} << 3 << false;
        QTest::newRow("confusing, no answer") << QStringList{"--name", "NEW RECORD"} << 3 << false;
        QTest::newRow("confusing, --yes") << QStringList{"--name", "NEW RECORD", "--yes"} << 0 << true;
        QTest::newRow("bad terms") << QStringList{"--name", "ACE", "--terms", "t9"} << 2 << false;
    }
    void shouldRefuseANameTheRecordWindowRefuses()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(bool, created);
        CustomerFixture f;
        leave(f);
        const Run r = admin(f, QStringList{"customer", "new"} + args);
        QCOMPARE(r.exitCode, exitCode);
        // 100 is the ID the new customer gets here, so its absence shows nothing was created.
        QCOMPARE(f.customerExists(100), created);
    }

    void shouldListAndShowWithoutCardSecrets()
    {
        CustomerFixture f;
        leave(f);
        f.addCustomer(201, "ZED", Row{{"AccountRef", "ZEDOO001"}});
        // The card number and security code are stored in plain form, so the checks below show the
        // output masks or omits them.
        f.addCustomer(200, "ACE", Row{{"Credit Card", "4929123456789012"}, {"SecurityCode", "123"}});
        const Run list = admin(f, {"customer", "list", "--json"});
        QCOMPARE(list.exitCode, 0);
        const QJsonArray rows = list.json().value("customers").toArray();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).toObject().value("Name").toString(), QStringLiteral("ACE"));
        QCOMPARE(rows.at(1).toObject().value("AccountRef").toString(), QStringLiteral("ZEDOO001"));

        const Run show = admin(f, {"customer", "show", "200", "--json"});
        QCOMPARE(show.exitCode, 0);
        const QJsonObject c = show.json().value("customer").toObject();
        // Only the last four digits are shown; the rest are replaced by stars.
        QCOMPARE(c.value("Credit Card").toString(), QStringLiteral("************9012"));
        QVERIFY(!c.contains("SecurityCode"));
        QVERIFY(!show.out.contains("4929123456789012"));
        // An unknown ID ends with exit code 1.
        QCOMPARE(admin(f, {"customer", "show", "999"}).exitCode, 1);
    }

    void shouldExportCodesAndPurge()
    {
        CustomerFixture f;
        leave(f);
        f.addCustomer(200, "RECENT", Row{{"AccountRef", "RECEN001"}});
        f.addHistory(5000, 200, "RECENT", QDate(2025, 12, 1), "10");
        f.addCustomer(201, "GONE", Row{{"AccountRef", "GONEO001"}});
        f.addHistory(5001, 201, "GONE", QDate(2024, 1, 1), "10");

        // Without --yes the question is left unanswered and the command stops with 3.
        QCOMPARE(admin(f, {"customer", "export-codes"}).exitCode, 3); // the question needs an answer
        const Run codes = admin(f, {"customer", "export-codes", "--yes", "--json"});
        QCOMPARE(codes.exitCode, 0);
        // One CRLF line per customer, ordered by name and including the two reference customers
        // that InitializeStore adds.
        QCOMPARE(CustomerFixture::readFile(codes.json().value("file").toString()),
                 QByteArray("#CASH SALE#,CASHS001\r\n#TRADE SALE#,TRADE001\r\nGONE,GONEO001\r\nRECENT,RECEN001\r\n"));

        // Eighteen months before 2026-03-04 is 2024-09-04; GONE's last invoice, from 2024-01-01,
        // is older than that, while RECENT's, from 2025-12-01, is not, so one customer is deleted.
        const Run purge = admin(f, {"customer", "purge", "--months", "18", "--yes", "--json"});
        QCOMPARE(purge.exitCode, 0);
        QCOMPARE(purge.json().value("deleted").toInt(), 1);
        QVERIFY(f.customerExists(200));
        QVERIFY(!f.customerExists(201));
        QVERIFY(purge.json().value("log").toArray().contains(QJsonValue("CUSTOMERS deleted in bulk - Inactive for (18 months)")));
    }

    void shouldAskForTheStoredPasswordBeforeAPurge()
    {
        CustomerFixture f;
        leave(f);
        f.addCustomer(201, "GONE");
        // With a password stored, a purge needs it on standard input.
        f.s->update("System", Row{{"Password", QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$invalid")}}, {});
        // With a password stored and no input given, the purge stops with 3 even with --yes, and
        // the customer is kept.
        QCOMPARE(admin(f, {"customer", "purge", "--months", "18", "--yes"}).exitCode, 3);
        QVERIFY(f.customerExists(201));
    }
};

QTEST_GUILESS_MAIN(TestCustomerAdmin)
#include "tst_customeradmin.moc"
