// SPDX-License-Identifier: GPL-3.0-or-later
// Upgrading an older store: the fields, rows and table a first-release store lacks, the fields
// widened since, once only, under a lock that a second workstation waits for; a newer store is
// never touched.
#include "app/ReferenceData.h"
#include "store/SchemaUpgrade.h"
#include "store/Store.h"
#include "TestStore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace lumora;
using namespace Qt::StringLiterals;
using lumora::test::TestStore;
using store::Store;
using store::UpgradeReport;

namespace {

/// A store as the first release (or an import of the older system's tables) left it: no field of
/// a later version, no PayPal and BACS rows, no Export table, the old Sage 2012 names.
void makeOldest(Store &s)
{
    InitializeStore(s);
    s.insert(u"Notes"_s, store::Row{{u"Part ID"_s, u"GAR000001"_s}, {u"Important"_s, true}});
    for (const store::TableDef &def : s.catalogue().tables())
        for (const store::FieldDef &f : def.fields)
            if (f.sinceVersion > 1 && !def.temporary)
                s.exec(u"ALTER TABLE %1 DROP COLUMN %2"_s.arg(Store::quote(def.name), Store::quote(f.name)));
    s.exec(u"DROP TABLE "_s + Store::quote(u"Export"_s));
    for (const char *code : {"p5", "p6"})
        s.remove(u"Payment"_s, {store::Equals(u"Payment #"_s, QString::fromLatin1(code))});
    for (const char *type : {"p5", "p6"})
        s.remove(u"Accounts"_s, {store::Equals(u"Type"_s, QString::fromLatin1(type))});
    s.remove(u"Accounts"_s, {store::Equals(u"Program"_s, u"Sage 2012"_s), store::Equals(u"Type"_s, u"p1"_s)});
    s.insert(u"Accounts"_s, store::Row{{u"Program"_s, u"Sage 2012"_s}, {u"Type"_s, u"p1"_s},
                                       {u"ExportField"_s, u"Cash"_s}, {u"ImportField"_s, u"1230"_s}});
    s.setSchemaVersion(1);
}

bool hasColumn(Store &s, const QString &table, const QString &field)
{
    const QSqlRecord r = s.database().record(Store::quote(table));
    for (int i = 0; i < r.count(); ++i)
        if (r.fieldName(i).compare(field, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString admin()
{
    return qEnvironmentVariable("LUMORA_ADMIN");
}

} // namespace

class TestSchemaUpgrade : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shouldBringTheOldestStoreUpToDate()
    {
        // GIVEN a store of the first release
        TestStore ts;
        auto s = ts.open();
        makeOldest(*s);

        // WHEN it is only checked THEN the changes are listed and nothing is changed
        store::UpgradeOptions check;
        check.checkOnly = true;
        const UpgradeReport planned = store::UpgradeSchema(*s, check);
        QCOMPARE(planned.status, UpgradeReport::Status::Upgraded);
        QCOMPARE(planned.fromVersion, 1);
        QVERIFY2(planned.changes.contains(u"add field System.WebDefRetail"_s), qPrintable(planned.changes.join(u'\n')));
        QVERIFY(planned.changes.contains(u"create table Export"_s));
        QVERIFY(planned.changes.contains(u"payment method p5 := PAYPAL"_s));
        QCOMPARE(s->schemaVersion(), 1);
        QVERIFY(!hasColumn(*s, u"System"_s, u"WebDefRetail"_s));

        // WHEN it is upgraded
        const UpgradeReport done = store::UpgradeSchema(*s);
        QCOMPARE(done.status, UpgradeReport::Status::Upgraded);
        QCOMPARE(done.changes, planned.changes);
        QCOMPARE(s->schemaVersion(), store::ProgramSchemaVersion());

        // THEN the fields are there with their first values
        const auto system = s->first(u"System"_s);
        for (const QString &flag : {u"WebDefRetail"_s, u"OneOff"_s, u"PrevRef"_s})
            QVERIFY2(system->logical(flag), qPrintable(flag));
        QCOMPARE(s->first(u"Notes"_s)->value(u"Purchase"_s).toBool(), false);
        QVERIFY(!s->first(u"Notes"_s)->isNull(u"Purchase"_s));
        QVERIFY(hasColumn(*s, u"Customer"_s, u"Country"_s));
        QVERIFY(hasColumn(*s, u"Orders"_s, u"OrderNum"_s));
        QVERIFY(hasColumn(*s, u"Reminder"_s, u"Sent"_s));
        // the payment methods, their accounts rows and the Sage 2012 names
        QCOMPARE(s->findKey(u"Payment"_s, {u"p5"_s})->text(u"Pay Method"_s), u"PAYPAL"_s);
        QCOMPARE(s->findKey(u"Payment"_s, {u"p6"_s})->text(u"Pay Method"_s), u"BACS"_s);
        QCOMPARE(s->count(u"Accounts"_s, {store::Equals(u"Type"_s, u"p5"_s)}), 3);
        QCOMPARE(s->findKey(u"Accounts"_s, {u"Sage 2012"_s, u"p6"_s})->text(u"ImportField"_s), u"1200"_s);
        QCOMPARE(s->findKey(u"Accounts"_s, {u"Sage 2012"_s, u"p1"_s})->text(u"ExportField"_s), u"Sale by CASH"_s);
        QCOMPARE(s->findKey(u"Accounts"_s, {u"Sage 2012"_s, u"p1"_s})->text(u"ImportField"_s), u"1230"_s);
        // and the empty Export table
        QVERIFY(s->existingTables().contains(u"Export"_s));
        QCOMPARE(s->count(u"Export"_s), 0);

        // WHEN it runs again after the owner switched a setting off THEN nothing changes
        s->update(u"System"_s, store::Row{{u"WebDefRetail"_s, false}}, {});
        const UpgradeReport again = store::UpgradeSchema(*s);
        QCOMPARE(again.status, UpgradeReport::Status::UpToDate);
        QVERIFY(again.changes.isEmpty());
        QCOMPARE(s->first(u"System"_s)->logical(u"WebDefRetail"_s), false);
    }

    void shouldCreateATableMissingFromACurrentStore()
    {
        TestStore ts;
        auto s = ts.openWithSchema();
        s->exec(u"DROP TABLE "_s + Store::quote(u"Stkchk2"_s));
        const UpgradeReport r = store::UpgradeSchema(*s);
        QCOMPARE(r.changes, QStringList{u"create table Stkchk2"_s});
        QVERIFY(s->existingTables().contains(u"Stkchk2"_s));
        QCOMPARE(store::UpgradeSchema(*s).status, UpgradeReport::Status::UpToDate);
    }

    void shouldWidenTheAccountBatchOfAnOlderStore()
    {
        // GIVEN a store at version 3 whose history headers still hold the batch number as a short
        // integer (as PostgreSQL stores of that version do), with a batched invoice
        TestStore ts;
        auto s = ts.openWithSchema();
        const QStringList headers{u"Histhead"_s, u"ArchHead"_s};
        if (!s->isSQLite())
            for (const QString &table : headers)
                s->exec(u"ALTER TABLE %1 ALTER COLUMN %2 TYPE SMALLINT"_s.arg(Store::quote(table), Store::quote(u"Account Batch"_s)));
        s->insert(u"Histhead"_s, store::Row{{u"Invoice #"_s, 501}, {u"Invoice No"_s, 9001}, {u"Account Batch"_s, 32767}});
        s->setSchemaVersion(3);
        QCOMPARE(s->isNarrowerThanDeclared(u"Histhead"_s, u"Account Batch"_s), !s->isSQLite());

        // WHEN it is upgraded
        const UpgradeReport r = store::UpgradeSchema(*s);

        // THEN the field is widened on PostgreSQL (SQLite needs nothing), the batch kept, and
        // batches past 32767 fit
        QCOMPARE(r.status, UpgradeReport::Status::Upgraded);
        QStringList widened;
        if (!s->isSQLite())
            widened = {u"widen field Histhead.Account Batch"_s, u"widen field ArchHead.Account Batch"_s};
        QCOMPARE(r.changes, widened);
        QCOMPARE(s->schemaVersion(), store::ProgramSchemaVersion());
        QVERIFY(!s->isNarrowerThanDeclared(u"Histhead"_s, u"Account Batch"_s));
        QVERIFY(!s->isNarrowerThanDeclared(u"ArchHead"_s, u"Account Batch"_s));
        QCOMPARE(s->findKey(u"Histhead"_s, {501})->integer(u"Account Batch"_s), 32767);
        s->update(u"Histhead"_s, store::Row{{u"Account Batch"_s, 40000}}, {store::Equals(u"Invoice #"_s, 501)});
        QCOMPARE(s->findKey(u"Histhead"_s, {501})->integer(u"Account Batch"_s), 40000);

        // AND a second run (even from version 3 again) changes nothing
        s->setSchemaVersion(3);
        const UpgradeReport again = store::UpgradeSchema(*s);
        QVERIFY2(again.changes.isEmpty(), qPrintable(again.changes.join(u'\n')));
        QCOMPARE(s->schemaVersion(), store::ProgramSchemaVersion());
    }

    void shouldIndexAnOlderStoreByPart()
    {
        // GIVEN a store at version 4: its history lines and movements lack the indexes by part
        TestStore ts;
        auto s = ts.openWithSchema();
        for (const char *name : {"HistLine_Stock#Invoice#", "ArchLine_Stock#Invoice#", "tracer_PartIDType"})
            s->exec(u"DROP INDEX "_s + Store::quote(QString::fromLatin1(name)));
        s->setSchemaVersion(4);
        const QStringList added{u"add index HistLine.Stock#Invoice#"_s, u"add index ArchLine.Stock#Invoice#"_s,
                                u"add index tracer.PartIDType"_s};

        // WHEN it is checked THEN the indexes are listed and none is made
        store::UpgradeOptions check;
        check.checkOnly = true;
        QCOMPARE(store::UpgradeSchema(*s, check).changes, added);
        QVERIFY(!s->existingIndexes().contains(u"tracer_PartIDType"_s));

        // WHEN it is upgraded THEN they are made, and a second run from version 4 changes nothing
        const UpgradeReport r = store::UpgradeSchema(*s);
        QCOMPARE(r.changes, added);
        QCOMPARE(s->schemaVersion(), store::ProgramSchemaVersion());
        const QStringList present = s->existingIndexes();
        for (const char *name : {"HistLine_Stock#Invoice#", "ArchLine_Stock#Invoice#", "tracer_PartIDType"})
            QVERIFY2(present.contains(QString::fromLatin1(name)), name);
        s->setSchemaVersion(4);
        QVERIFY(store::UpgradeSchema(*s).changes.isEmpty());
    }

    void shouldRefuseANewerStore()
    {
        // GIVEN a store written by a later program
        TestStore ts;
        auto s = ts.openWithSchema();
        const int newer = store::ProgramSchemaVersion() + 1;
        s->setSchemaVersion(newer);
        // THEN the upgrade refuses it and the start-up ends with the message
        const UpgradeReport r = store::UpgradeSchema(*s);
        QCOMPARE(r.status, UpgradeReport::Status::NewerStore);
        QCOMPARE(r.message, store::NewerStoreMessage(newer, store::ProgramSchemaVersion()));
        QVERIFY_THROWS_EXCEPTION(store::StoreError, store::UpgradeSchemaOnStart(*s));
        QCOMPARE(s->schemaVersion(), newer);
        // AND lumora-admin neither upgrades nor works on it
        for (const QStringList &command : {QStringList{u"upgrade"_s}, QStringList{u"log"_s, u"view"_s}}) {
            QProcess p;
            p.start(admin(), ts.adminArguments() + command);
            QVERIFY(p.waitForFinished(60000));
            QCOMPARE(p.exitCode(), command.first() == u"upgrade"_s ? 3 : 1);
            QVERIFY2(p.readAllStandardError().contains("newer version of Lumora"), qPrintable(command.join(u' ')));
        }
        QCOMPARE(s->schemaVersion(), newer);
    }

    void shouldWaitForTheWorkstationThatUpgrades()
    {
        // GIVEN an old store whose upgrade lock another workstation holds
        TestStore ts;
        auto s = ts.open();
        makeOldest(*s);
        auto holder = ts.open();
        store::UpgradeLock lock(*holder);
        QVERIFY(lock.tryAcquire());
        // WHEN lumora-admin starts THEN it waits with the message and changes nothing
        QProcess p;
        p.start(admin(), ts.adminArguments() + QStringList{u"upgrade"_s});
        QVERIFY(p.waitForStarted());
        QByteArray out;
        QTRY_VERIFY_WITH_TIMEOUT((out += p.readAllStandardOutput()).contains("Another workstation is bringing the data up to date"),
                                 30000);
        QCOMPARE(s->schemaVersion(), 1);
        // WHEN the lock is given up THEN it upgrades and ends
        lock.release();
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(s->schemaVersion(), store::ProgramSchemaVersion());
    }

    void shouldUpgradeOnceWhenTwoStartTogether()
    {
        TestStore ts;
        {
            auto s = ts.open();
            makeOldest(*s);
        }
        QProcess a, b;
        for (QProcess *p : {&a, &b})
            p->start(admin(), ts.adminArguments() + QStringList{u"upgrade"_s, u"--json"_s});
        int changed = 0;
        for (QProcess *p : {&a, &b}) {
            QVERIFY(p->waitForFinished(60000));
            QCOMPARE(p->exitCode(), 0);
            const QJsonObject o = QJsonDocument::fromJson(p->readAllStandardOutput()).object();
            if (!o.value(u"changes"_s).toArray().isEmpty())
                ++changed;
        }
        QCOMPARE(changed, 1);
        auto s = ts.open();
        QCOMPARE(s->schemaVersion(), store::ProgramSchemaVersion());
        QCOMPARE(s->count(u"Accounts"_s, {store::Equals(u"Type"_s, u"p6"_s)}), 3);
    }
};

QTEST_GUILESS_MAIN(TestSchemaUpgrade)
#include "tst_schemaupgrade.moc"
