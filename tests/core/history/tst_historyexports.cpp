// SPDX-License-Identifier: GPL-3.0-or-later
// The history exports as files: "Marketing.csv", "PartSales.csv" and the cheque list, byte for
// byte against golden files; the kept cheque start; files replaced only when complete.
#include "HistoryFixture.h"

#include "history/HistoryExports.h"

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
        QCOMPARE(UnscrambleSetting(ScrambleSetting(u"2026-03-06"_s)).value_or(QString()), u"2026-03-06"_s);
    }

    void shouldLeaveTheOldFileWhenTheNewOneCannotBeWritten()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"Marketing.csv"_s);
        QVERIFY(WriteFileInPlace(path, "old", {}));
        QVERIFY(WriteFileInPlace(path, "new", {}));
        QCOMPARE(contents(path), QByteArray("new"));
        // a file the program keeps (here standing in for the store) is never written over
        QString error;
        QVERIFY(!WriteFileInPlace(path, "over the store", platform::ProtectedFiles{{}, {path}}, &error));
        QVERIFY2(error.contains(u"nothing was written"_s), qPrintable(error));
        QCOMPARE(contents(path), QByteArray("new"));
        error.clear();
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        const bool written = WriteFileInPlace(path, "newer", {}, &error);
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (written)
            QSKIP("running with rights that ignore the folder's permissions");
        QVERIFY(!error.isEmpty());
        QCOMPARE(contents(path), QByteArray("new"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"Marketing.csv"_s});
    }
};

QTEST_GUILESS_MAIN(TestHistoryExports)
#include "tst_historyexports.moc"
