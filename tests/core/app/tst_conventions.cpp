// SPDX-License-Identifier: GPL-3.0-or-later
// The company's currency symbol and date format: first filled from the user's locale (the
// United Kingdom's conventions for a locale without a country), then the same everywhere.
#include "app/Conventions.h"
#include "app/ReferenceData.h"
#include "store/Store.h"
#include "TestStore.h"

#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace lumora;
using namespace Qt::StringLiterals;
using lumora::test::TestStore;

class TestConventions : public QObject {
    Q_OBJECT

    static Conventions system(store::Store &s)
    {
        const auto row = s.first(u"System"_s);
        return {row->text(u"Currency Symbol"_s), row->text(u"Date Format"_s)};
    }

private Q_SLOTS:
    void shouldTakeTheLocalesConventions_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<QString>("dateFormat");
        QTest::newRow("C has no country: the United Kingdom's") << QLocale::c() << u"£"_s << u"dd/MM/yyyy"_s;
        QTest::newRow("POSIX") << QLocale(u"POSIX"_s) << u"£"_s << u"dd/MM/yyyy"_s;
        QTest::newRow("en_GB") << QLocale(u"en_GB"_s) << u"£"_s << u"dd/MM/yyyy"_s;
        QTest::newRow("en_US: four-digit year") << QLocale(u"en_US"_s) << u"$"_s << u"M/d/yyyy"_s;
        QTest::newRow("de_DE") << QLocale(u"de_DE"_s) << u"€"_s << u"dd.MM.yyyy"_s;
    }

    void shouldTakeTheLocalesConventions()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, symbol);
        QFETCH(QString, dateFormat);
        QCOMPARE(LocaleConventions(locale), (Conventions{symbol, dateFormat}));
    }

    void shouldFillTheCompanySettingsOnceAndKeepThem()
    {
        // GIVEN a new store, whose System record holds no conventions yet
        TestStore ts(TestStore::Backend::SQLite);
        auto s = ts.openWithSchema();
        InitializeStore(*s);
        // WHEN the first workstation starts under a German locale
        QCOMPARE(CompanyConventions(*s, {u"€"_s, u"dd.MM.yyyy"_s}), (Conventions{u"€"_s, u"dd.MM.yyyy"_s}));
        // THEN they are stored, and a workstation with another locale uses the company's
        QCOMPARE(system(*s), (Conventions{u"€"_s, u"dd.MM.yyyy"_s}));
        QCOMPARE(CompanyConventions(*s, {u"$"_s, u"M/d/yyyy"_s}), (Conventions{u"€"_s, u"dd.MM.yyyy"_s}));
        // WHEN the settings window changes the symbol only THEN the date format stays
        SetCompanyConventions(*s, {u"£"_s, QString()});
        QCOMPARE(CompanyConventions(*s, {u"$"_s, u"M/d/yyyy"_s}), (Conventions{u"£"_s, u"dd.MM.yyyy"_s}));
    }

    void shouldAddTheFieldsToAnOlderStore()
    {
        // GIVEN a store made before the fields existed
        TestStore ts(TestStore::Backend::SQLite);
        auto s = ts.openWithSchema();
        InitializeStore(*s);
        s->exec(u"ALTER TABLE \"System\" DROP COLUMN \"Currency Symbol\""_s);
        s->exec(u"ALTER TABLE \"System\" DROP COLUMN \"Date Format\""_s);
        s->exec(u"UPDATE \"_Meta\" SET \"Value\" = '2' WHERE \"Name\" = 'schema version'"_s);
        // WHEN the program starts on it THEN the fields are added and filled, nothing else changes
        const int before = int(s->count(u"Location"_s));
        QCOMPARE(CompanyConventions(*s, {u"£"_s, u"dd/MM/yyyy"_s}), (Conventions{u"£"_s, u"dd/MM/yyyy"_s}));
        QCOMPARE(system(*s), (Conventions{u"£"_s, u"dd/MM/yyyy"_s}));
        QCOMPARE(s->schemaVersion(), s->catalogue().version());
        QCOMPARE(int(s->count(u"Location"_s)), before);
    }

    void shouldPrintADemoProgressLinePerStageIntoAPipe()
    {
        const QString admin = qEnvironmentVariable("LUMORA_ADMIN");
        if (admin.isEmpty())
            QSKIP("LUMORA_ADMIN is set by ctest");
        // GIVEN an empty store and lumora-admin writing into a pipe
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_CONFIG_HOME"_s, home.filePath(u"config"_s));
        env.insert(u"XDG_DATA_HOME"_s, home.filePath(u"share"_s));
        env.insert(u"XDG_RUNTIME_DIR"_s, home.path());
        const QString data = home.filePath(u"data"_s);
        auto run = [&](const QStringList &args) {
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(admin, QStringList{u"--data"_s, data} + args);
            p.closeWriteChannel();
            if (!p.waitForFinished(300000))
                p.kill();
            return QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        };
        // WHEN the small demo data is loaded THEN each stage has one line, no line twice
        const QStringList lines = run({u"demo-data"_s, u"--scale"_s, u"small"_s});
        QVERIFY2(lines.size() < 30, qPrintable(lines.join(u'\n')));
        QStringList stages;
        for (const QString &l : lines) {
            QVERIFY2(!l.contains(u'\r'), qPrintable(l));
            const int at = l.indexOf(u'%');
            if (at > 0 && l.endsWith(u" s)"_s))
                stages << l.mid(at + 1, l.lastIndexOf(u'(') - at - 1).trimmed();
        }
        QVERIFY(stages.size() >= 3);
        QCOMPARE(QSet<QString>(stages.begin(), stages.end()).size(), stages.size());
        // AND info lists the tables with their row counts only
        const QStringList info = run({u"info"_s});
        const int first = int(info.indexOf(QRegularExpression(u"^Live sessions:.*"_s))) + 1;
        QVERIFY(first > 0);
        for (const QString &l : info.mid(first))
            QVERIFY2(QRegularExpression(u"^  \\S+( \\S+)*\\s+\\d+$"_s).match(l).hasMatch(), qPrintable(l));
    }
};

QTEST_GUILESS_MAIN(TestConventions)
#include "tst_conventions.moc"
