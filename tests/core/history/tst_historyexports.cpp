// SPDX-License-Identifier: GPL-3.0-or-later
// The history exports as files: "Marketing.csv", "PartSales.csv" and the cheque list, byte for
// byte against golden files; the kept cheque start, sealed; no export over a protected file.
#include "HistoryFixture.h"

#include "platform/CardVault.h"
#include "history/HistoryExports.h"
#include "platform/SafeFile.h"

#include <QFile>

using namespace lumora;
using namespace lumora::history;
using namespace Qt::StringLiterals;
using lumora::test::HistoryFixture;

namespace {

QByteArray golden(const QString &name)
{
    QFile f(QStringLiteral(LUMORA_HISTORY_GOLDEN) + u"/"_s + name);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing golden file " + name.toUtf8() + ">";
    return f.readAll();
}

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class TestHistoryExports : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        if (test::skipWithoutServer())
            QSKIP("no PostgreSQL server");
    }

    void shouldWriteTheMarketingFileAndOfferIt()
    {
        HistoryFixture f;
        f.prompter.expectConfirm(exporttext::MarketingDone, true);
        QString path;
        QVERIFY(ExportMarketing(f.ctx, std::nullopt, true, &path).isDone());
        QCOMPARE(path, f.ctx.reportsDirectory + u"/Marketing.csv"_s);
        QCOMPARE(contents(path), golden(u"Marketing.csv"_s));
        QCOMPARE(f.viewed, QStringList{path});
        QCOMPARE(f.log, QStringList{u"Exported to CSV, Marketing.csv from history"_s});
        QVERIFY(f.prompter.verifyDone());
        // The filtered payment view takes only the current row's customer.
        const QByteArray one = MarketingCsv(*f.s, f.ctx.dateFormat, f.ctx.currencySymbol, u"BETTY JONES"_s);
        QCOMPARE(one.count('\n'), 1);
        QVERIFY(one.contains("BETTY JONES"));
    }

    void shouldWriteThePartsSold()
    {
        HistoryFixture f;
        f.prompter.expectConfirm(exporttext::PartSalesDone, false);
        QString path;
        QVERIFY(ExportPartSales(f.ctx, true, &path).isDone());
        QCOMPARE(contents(path), golden(u"PartSales.csv"_s));
        QVERIFY(f.viewed.isEmpty());
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldWriteTheChequeList_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<QString>("goldenFile");
        QTest::newRow("two cheques") << QDate(2026, 3, 1) << QDate(2026, 3, 6) << u"Cheques-two.txt"_s;
        QTest::newRow("none") << QDate(2026, 2, 1) << QDate(2026, 2, 28) << u"Cheques-none.txt"_s;
    }
    void shouldWriteTheChequeList()
    {
        QFETCH(QDate, start);
        QFETCH(QDate, end);
        QFETCH(QString, goldenFile);
        HistoryFixture f;
        QByteArray seenByViewer;
        f.ctx.viewAndWait = [&](const QString &path) { seenByViewer = contents(path); };
        f.prompter.expectConfirm(exporttext::ChequeView, true);
        QString path;
        QVERIFY(WriteChequeList(f.ctx, start, end, true, &path).isDone());
        QCOMPARE(path, f.ctx.reportsDirectory + u"/Cheques 20260306"_s);
        QCOMPARE(seenByViewer, golden(goldenFile));
        QVERIFY(!QFile::exists(path)); // deleted once the viewer closed
        QVERIFY(f.prompter.verifyDone());
        // The end date is kept, not in the clear, and the next list starts there.
        QVERIFY(!f.registry.text(u"ThisComputer"_s, u"ChequeStart"_s).contains(end.toString(Qt::ISODate)));
        QCOMPARE(ChequeStart(&f.registry, QDate(2026, 3, 20)), end);
    }

    void shouldStartTheChequeListAWeekBackWithoutAKeptDate()
    {
        platform::MemoryRegistry registry;
        QCOMPARE(ChequeStart(&registry, QDate(2026, 3, 6)), QDate(2026, 2, 27));
        registry.setValue(u"ThisComputer"_s, u"ChequeStart"_s, u"not scrambled"_s);
        QCOMPARE(ChequeStart(&registry, QDate(2026, 3, 6)), QDate(2026, 2, 27));
        registry.setValue(u"ThisComputer"_s, u"ChequeStart"_s, u"sb1:AAAA"_s);
        QCOMPARE(ChequeStart(&registry, QDate(2026, 3, 6)), QDate(2026, 2, 27));
    }

    void shouldReadAnOldScrambledStartAndSealItWhenKept()
    {
        // GIVEN the start kept by an earlier version: 1 March 2026, scrambled with its fixed key
        platform::MemoryRegistry registry;
        registry.setValue(u"ThisComputer"_s, u"ChequeStart"_s, u"007e007c007f007b0063007e007c006200600061"_s);
        // THEN it still reads
        QCOMPARE(ChequeStart(&registry, QDate(2026, 3, 20)), QDate(2026, 3, 1));
        // WHEN the next end is kept THEN it is sealed with the computer's key, and reads back
        QVERIFY(SaveChequeStart(registry, QDate(2026, 3, 6)));
        const QString kept = registry.text(u"ThisComputer"_s, u"ChequeStart"_s);
        QVERIFY2(platform::CardVault::isSealed(kept), qPrintable(kept));
        QVERIFY(!kept.contains(u"2026"_s));
        QCOMPARE(ChequeStart(&registry, QDate(2026, 3, 20)), QDate(2026, 3, 6));
        // AND another computer's key does not open it
        platform::MemoryRegistry other;
        other.setValue(u"ThisComputer"_s, u"ChequeStart"_s, kept);
        QCOMPARE(ChequeStart(&other, QDate(2026, 3, 20)), QDate(2026, 3, 13));
    }

    void shouldRefuseToWriteAnExportOverAProtectedFile()
    {
        // GIVEN an export aimed at the data store's own file
        HistoryFixture f;
        const QString storeFile = f.ts.dataDirectory() + u"/lumora.db"_s;
        {
            QFile db(storeFile);
            QVERIFY(db.open(QIODevice::WriteOnly));
            db.write("store");
        }
        f.ctx.protect.files = QStringList{storeFile};
        QString path = storeFile;
        f.prompter.expectError(u"Cannot write "_s + storeFile + u": "_s
                               + platform::ProtectedOutputProblem(storeFile, f.ctx.protect));
        // THEN it is refused and the file is left as it was
        QVERIFY(!ExportMarketing(f.ctx, std::nullopt, true, &path).isDone());
        QCOMPARE(contents(storeFile), QByteArray("store"));
        QVERIFY(f.prompter.verifyDone());
    }
};

QTEST_GUILESS_MAIN(TestHistoryExports)
#include "tst_historyexports.moc"
