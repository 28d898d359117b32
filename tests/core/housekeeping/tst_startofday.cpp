// SPDX-License-Identifier: GPL-3.0-or-later
// The day's checks and housekeeping: which files go, which invoices are archived, which
// documents are trimmed, how stock records are repaired and allocations recounted, and that a
// failure leaves history, archive and the snapshot tables sound.
#include "AdminRun.h"
#include "base/Money.h"
#include "app/ReferenceData.h"
#include "app/Settings.h"
#include "app/Startup.h"
#include "housekeeping/StartOfDay.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "store/RecordLock.h"
#include "store/Sessions.h"
#include "store/Store.h"
#include "ScriptedPrompter.h"
#include "TestStore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace lumora;
using namespace Qt::StringLiterals;
using lumora::test::ScriptedPrompter;
using lumora::test::TestStore;
using store::Equals;
using store::Row;

namespace {

// The fixed "now" of every fixture clock: 15 January 2027 at 08:30:05. The snapshot name
// 20270115OpenInv.txt, its "08:30:05 on 15/01/2027" header and the ages of the test documents all
// derive from it.
const QDateTime kNow(QDate(2027, 1, 15), QTime(8, 30, 5));

// Wraps a Money value in a QVariant so it can go into a store::Row field.
QVariant money(double v)
{
    return QVariant::fromValue(Money::fromDouble(v));
}

// Creates an empty file at the path. A failed open ends only this helper, and the calling test
// goes on.
void touch(const QString &path)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
}

// The members are destroyed in reverse order, so ctx and registry go first and s closes before ts.
struct Fixture {
    TestStore ts;
    std::unique_ptr<store::Store> s;
    QTemporaryDir dir;
    platform::FixedClock clock{kNow};
    ScriptedPrompter prompter;
    AppSettings settings;
    std::unique_ptr<platform::QSettingsRegistry> registry;
    AppContext ctx;

    // Opens the store, fills its reference data and lays the program and data folders out under
    // the temporary directory. Housekeeping expects the data, report, net report and old log
    // folders to exist, so they are all created first. Every pointer in ctx then refers to a
    // member of this fixture.
    Fixture()
    {
        s = ts.open();
        InitializeStore(*s);
        settings.dirs = Directories::form(dir.filePath(u"program"_s), dir.filePath(u"data"_s));
        for (const QString &d : {settings.dirs.data, settings.dirs.reports, settings.dirs.netReport, settings.dirs.oldLogs()})
            QDir().mkpath(d);
        settings.partPrefix = u"GAR"_s;
        settings.company = u"Test Garage"_s;
        registry = std::make_unique<platform::QSettingsRegistry>(dir.filePath(u"user.ini"_s), dir.filePath(u"machine.ini"_s));
        ctx.store = s.get();
        ctx.settings = &settings;
        ctx.prompter = &prompter;
        ctx.clock = &clock;
        ctx.registry = registry.get();
    }

    // Adds an open document header with sale type "i0". The location letter decides what
    // housekeeping does with it: "E" is an estimate and "Z" a deleted document, as the trimming
    // rows name them.
    void document(int number, const QString &location, QDate date, int customer = 10)
    {
        s->insert(u"Invhead"_s, Row{{u"Invoice #"_s, number}, {u"Customer ID"_s, customer},
                                    {u"Location"_s, location}, {u"Date"_s, date}, {u"SaleType"_s, u"i0"_s}});
    }
    // The stock number is "P-" plus the part ID, or empty for a line without a part, so the
    // snapshot prints ",," for such a line.
    void line(int number, int lineNo, const QString &type, const QString &partId, double qty, double price)
    {
        s->insert(u"InvLine"_s, Row{{u"Invoice #"_s, number}, {u"Line #"_s, lineNo}, {u"Quantity"_s, qty},
                                    {u"Unit Price"_s, money(price)}, {u"Part ID"_s, partId},
                                    {u"Stock #"_s, partId.isEmpty() ? QString() : QString(u"P-"_s + partId)},
                                    {u"Description"_s, QString(u"Item "_s + QString::number(lineNo))}, {u"Type #"_s, type}});
    }
    // Adds a stock record with trade 10, base 8, retail 12 and cost 8 and the given in-hand and
    // allocated quantities; the allocation is the figure the data checks recount.
    void part(const QString &id, double inHand, double allocated)
    {
        s->insert(u"Stock"_s, Row{{u"Part ID"_s, id}, {u"Stock #"_s, QString(u"P-"_s + id)}, {u"Type #"_s, u"s1"_s},
                                  {u"Trade Price"_s, money(10)}, {u"BasePrice"_s, money(8)},
                                  {u"Retail Price"_s, money(12)}, {u"Cost Price"_s, money(8)},
                                  {u"Stock In Hand"_s, inHand}, {u"Allocated"_s, allocated}});
    }
    // Adds an issued invoice whose Invoice No is number + 5000. It has two lines of 2 × 5.00: part
    // GAR000001 of type s1 and GAR000002 of type s2.
    void issued(int number, QDate date, int customer = 10)
    {
        s->insert(u"Histhead"_s, Row{{u"Invoice #"_s, number}, {u"Invoice Date"_s, date}, {u"Invoice No"_s, number + 5000},
                                     {u"Customer ID"_s, customer}, {u"CustomerName"_s, u"Customer %1"_s.arg(customer)}});
        for (int l = 1; l <= 2; ++l)
            s->insert(u"HistLine"_s, Row{{u"Invoice #"_s, number}, {u"Line #"_s, l}, {u"Quantity"_s, 2.0},
                                         {u"Stock #"_s, u"P-%1"_s.arg(l)}, {u"Unit Price"_s, money(5)},
                                         {u"Part ID"_s, u"GAR00000%1"_s.arg(l)}, {u"Type #"_s, l == 1 ? u"s1"_s : u"s2"_s}});
    }
    // Invoice numbers of every row of the table in Invoice # order, repeated once per line for
    // line tables.
    QList<int> numbers(const QString &table)
    {
        QList<int> out;
        for (const Row &r : s->select(table, {}, {{u"Invoice #"_s}}))
            out << r.integer(u"Invoice #"_s);
        return out;
    }
};

} // namespace

class TestStartOfDay : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The cleaned month is always two months back and crosses the year end in January and
    // February: 15 January 2027 gives November 2026.
    void shouldCleanTheMonthBeforeLast_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("month");
        QTest::newRow("January: November of last year") << QDate(2027, 1, 15) << 2026 << 11;
        QTest::newRow("February: December of last year") << QDate(2027, 2, 1) << 2026 << 12;
        QTest::newRow("March: January") << QDate(2027, 3, 31) << 2027 << 1;
        QTest::newRow("December: October") << QDate(2026, 12, 13) << 2026 << 10;
    }
    void shouldCleanTheMonthBeforeLast()
    {
        QFETCH(QDate, today);
        QFETCH(int, year);
        QFETCH(int, month);
        QCOMPARE(housekeeping::CleaningMonth(today), std::make_pair(year, month));
    }

    void shouldDeleteOnlyTheOldFilesOfEachFolder_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("deleted");
        // today 15 January 2027: the cleaned month is November 2026
        QTest::newRow("report of last year") << "reports" << "2025sales.txt" << true;
        QTest::newRow("report of two years before") << "reports" << "2024sales.txt" << true;
        QTest::newRow("report of three years before") << "reports" << "2023sales.txt" << false;
        QTest::newRow("report of the cleaned month") << "reports" << "202611stock.txt" << true;
        QTest::newRow("report of last month") << "reports" << "202612stock.txt" << false;
        QTest::newRow("old order file") << "reports" << "GAR-202611x.csv" << true;
        QTest::newRow("other prefix's order file") << "reports" << "ABC-202611x.csv" << false;
        QTest::newRow("dead stock report") << "reports" << "Dead202611.txt" << true;
        QTest::newRow("old marker") << "data" << "20261201OpenInv.txt" << true;
        QTest::newRow("temporary file, any case") << "data" << "TEMP.dat" << true;
        QTest::newRow("the store") << "data" << "lumora.db" << false;
        QTest::newRow("net report of the month") << "net" << "202611a.txt" << true;
        QTest::newRow("tune list of the month") << "net" << "Tune202611.txt" << true;
        QTest::newRow("net report of last month") << "net" << "202612a.txt" << false;
        QTest::newRow("old log of two years before") << "logs" << "2025log.txt" << false;
        QTest::newRow("old log of three years") << "logs" << "2024log.txt" << true;
    }
    // Each row makes all four folders, touches one file and runs the cleaning for 15 January 2027.
    // A folder named 2025keep.txt matches the yearly report pattern but must survive; the
    // Temp.link link is made, yet only the file and the folder are checked.
    void shouldDeleteOnlyTheOldFilesOfEachFolder()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(bool, deleted);
        QTemporaryDir root;
        const housekeeping::HousekeepingFolders f{root.filePath(u"data"_s), root.filePath(u"reports"_s),
                                                  root.filePath(u"net"_s), root.filePath(u"logs"_s)};
        const QString dir = root.filePath(folder);
        for (const QString &d : {f.data, f.reports, f.netReport, f.oldLogs})
            QDir().mkpath(d);
        touch(QDir(dir).filePath(name));
        // a folder and a link that match a pattern are left alone
        QDir(dir).mkdir(u"2025keep.txt"_s);
        QFile::link(QDir(dir).filePath(name), QDir(dir).filePath(u"Temp.link"_s));
        housekeeping::CleanOldFiles(f, u"GAR"_s, QDate(2027, 1, 15));
        QCOMPARE(!QFileInfo::exists(QDir(dir).filePath(name)), deleted);
        QVERIFY(QFileInfo(QDir(dir).filePath(u"2025keep.txt"_s)).isDir());
    }

    // The prefix "*" must not act as a wildcard, so the order-like file x-202611a.csv stays. The
    // other folders are left empty.
    void shouldLeaveOutAnUnsafePrefix()
    {
        QTemporaryDir root;
        const housekeeping::HousekeepingFolders f{{}, root.path(), {}, {}};
        touch(root.filePath(u"x-202611a.csv"_s));
        housekeeping::CleanOldFiles(f, u"*"_s, QDate(2027, 1, 15));
        QVERIFY(QFileInfo::exists(root.filePath(u"x-202611a.csv"_s)));
    }

    // Only document 1 appears; the estimate at location "E" is left out. The line values are 2 ×
    // 4.5 = 9 and 1.5 × 30 = 45, for a total of 54.00. Lines end in CRLF and the file is named
    // yyyyMMdd plus OpenInv.txt.
    void shouldWriteTheSnapshotOfTheOpenInvoices()
    {
        Fixture fx;
        fx.s->insert(u"Customer"_s, Row{{u"Customer ID"_s, 10}, {u"Name"_s, u"SMITH J"_s}});
        fx.document(1, u"A"_s, kNow.date());
        fx.line(1, 1, u"s1"_s, u"GAR000001"_s, 2, 4.5);
        fx.line(1, 2, u"s2"_s, QString(), 1.5, 30);
        fx.document(2, u"E"_s, kNow.date());
        fx.line(2, 1, u"s1"_s, u"GAR000001"_s, 9, 9);
        const QString path = housekeeping::WriteOpenInvoiceSnapshot(*fx.s, fx.settings.dirs.data, u"Test Garage"_s, kNow,
                                                                    u"dd/MM/yyyy"_s);
        QCOMPARE(QFileInfo(path).fileName(), u"20270115OpenInv.txt"_s);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()),
                 u"Test Garage - Open invoices content as at 08:30:05 on 15/01/2027\r\n\r\n"
                 "SMITH J\r\n2,P-GAR000001,Item 1,4.5,9\r\n1.5,,Item 2,30,45\r\n\r\n\r\n"
                 "Value of items listed = 54.00\r\n"_s);
    }

    // Invoice 1 (366 days old) and invoice 3 (customer 3, supplier returns) give no movement.
    // Invoices 2 and 4 each give one movement of -2 valued at 2 × 5 = 10 under their Invoice No.
    void shouldRebuildTheMovementsOfTheLastYear()
    {
        Fixture fx;
        const QDate today = kNow.date();
        fx.issued(1, today.addDays(-366));
        fx.issued(2, today.addDays(-365));
        fx.issued(3, today.addDays(-10), 3); // supplier returns
        fx.issued(4, today.addDays(-1));
        QCOMPARE(housekeeping::RebuildMovementsFromHistory(*fx.s, today), 2);
        QStringList docs;
        for (const Row &r : fx.s->select(u"tracer"_s, {}, {{u"DocNo"_s}})) {
            docs << r.text(u"DocNo"_s);
            QCOMPARE(r.number(u"Movement"_s), -2.0);
            QCOMPARE(r.text(u"Type"_s), u"C"_s);
            QCOMPARE(r.value(u"Transval"_s).value<Money>(), Money::fromDouble(10));
        }
        QCOMPARE(docs, (QStringList{u"5002"_s, u"5004"_s}));
        // only when the movements are empty
        QCOMPARE(housekeeping::RebuildMovementsFromHistory(*fx.s, today), 0);
    }

    // A retention of 12 months is 365 days, so only the invoice 366 days old moves to the archive,
    // header and both lines.
    void shouldArchiveByTheRetention()
    {
        Fixture fx;
        fx.s->update(u"System"_s, Row{{u"RetainHist"_s, 12}}, {});
        fx.issued(1, kNow.date().addDays(-366));
        fx.issued(2, kNow.date().addDays(-365));
        fx.issued(3, kNow.date().addDays(-364));
        QCOMPARE(housekeeping::RetentionDays(*fx.s), 365);
        QCOMPARE(housekeeping::ArchiveHistory(*fx.s, kNow.date()), 1);
        QCOMPARE(fx.numbers(u"ArchHead"_s), QList<int>{1});
        QCOMPARE(fx.numbers(u"ArchLine"_s), (QList<int>{1, 1}));
        QCOMPARE(fx.numbers(u"Histhead"_s), (QList<int>{2, 3}));
        QCOMPARE(fx.numbers(u"HistLine"_s), (QList<int>{2, 2, 3, 3}));
        // an empty retention becomes 36 months
        fx.s->update(u"System"_s, Row{{u"RetainHist"_s, QVariant()}}, {});
        // An empty RetainHist counts as 36 months (1095 days), and RetentionDays writes 36 back to
        // System.
        QCOMPARE(housekeeping::RetentionDays(*fx.s), 1095);
        QCOMPARE(fx.s->first(u"System"_s)->integer(u"RetainHist"_s), 36);
    }

    // All five invoices are past the retention. The callback throws on the third invoice, and
    // afterwards each invoice must have its header and both lines together in history or in the
    // archive, never split.
    void shouldKeepEveryInvoiceWholeInOnePlaceWhenArchivingFails()
    {
        Fixture fx;
        fx.s->update(u"System"_s, Row{{u"RetainHist"_s, 12}}, {});
        for (int n = 1; n <= 5; ++n)
            fx.issued(n, kNow.date().addDays(-400 - n));
        int seen = 0;
        QVERIFY_THROWS_EXCEPTION(store::StoreError, housekeeping::ArchiveHistory(*fx.s, kNow.date(), [&](int) {
                                     if (++seen == 3)
                                         throw store::StoreError(u"disk full"_s);
                                 }));
        QList<int> all = fx.numbers(u"Histhead"_s) + fx.numbers(u"ArchHead"_s);
        std::sort(all.begin(), all.end());
        QCOMPARE(all, (QList<int>{1, 2, 3, 4, 5}));
        for (int n = 1; n <= 5; ++n) {
            const bool archived = fx.s->count(u"ArchHead"_s, {Equals(u"Invoice #"_s, n)}) == 1;
            QCOMPARE(fx.s->count(archived ? u"ArchLine"_s : u"HistLine"_s, {Equals(u"Invoice #"_s, n)}), 2);
            QCOMPARE(fx.s->count(archived ? u"HistLine"_s : u"ArchLine"_s, {Equals(u"Invoice #"_s, n)}), 0);
        }
        // the next run finishes the work
        QCOMPARE(housekeeping::ArchiveHistory(*fx.s, kNow.date()), 5);
        QCOMPARE(fx.s->count(u"Histhead"_s), 0);
    }

    // With prefix GAR, estimates and deleted documents go between 20 and 22 days old, and an
    // invoice at "A" stays even at 400 days. With GOT, estimates go between 59 and 61 days.
    void shouldTrimOldEstimatesAndDeletedDocuments_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("location");
        QTest::addColumn<int>("age");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("estimate of 22 days") << "GAR" << "E" << 22 << true;
        QTest::newRow("estimate of 20 days") << "GAR" << "E" << 20 << false;
        QTest::newRow("deleted document of 22 days") << "GAR" << "Z" << 22 << true;
        QTest::newRow("invoice of 400 days") << "GAR" << "A" << 400 << false;
        QTest::newRow("GOT: estimate of 59 days") << "GOT" << "E" << 59 << false;
        QTest::newRow("GOT: estimate of 61 days") << "GOT" << "E" << 61 << true;
    }
    // Header and lines must disappear together or stay together.
    void shouldTrimOldEstimatesAndDeletedDocuments()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, location);
        QFETCH(int, age);
        QFETCH(bool, deleted);
        Fixture fx;
        fx.document(7, location, kNow.date().addDays(-age));
        fx.line(7, 1, u"s2"_s, QString(), 1, 1);
        housekeeping::TrimTables(*fx.s, kNow.date(), prefix, nullptr);
        QCOMPARE(fx.s->count(u"Invhead"_s) == 0, deleted);
        QCOMPARE(fx.s->count(u"InvLine"_s) == 0, deleted);
    }

    // Another session holding a lock on Invhead "8" keeps the old estimate. Once the lock goes out
    // of scope, the same trim removes it.
    void shouldKeepADocumentHeldOpen()
    {
        Fixture fx;
        fx.document(8, u"E"_s, kNow.date().addDays(-30));
        auto other = fx.ts.open();
        store::Sessions editor(*other, {u"PC2"_s, u"clerk"_s, 2, kNow}, fx.clock);
        store::Sessions mine(*fx.s, {u"PC1"_s, u"owner"_s, 1, kNow}, fx.clock);
        {
            store::RecordLock held(&editor, u"Invhead"_s, u"8"_s);
            QVERIFY(held.held());
            housekeeping::TrimTables(*fx.s, kNow.date(), u"GAR"_s, &mine);
            QCOMPARE(fx.s->count(u"Invhead"_s), 1);
        }
        housekeeping::TrimTables(*fx.s, kNow.date(), u"GAR"_s, &mine);
        QCOMPARE(fx.s->count(u"Invhead"_s), 0);
    }

    // Each list runs trade, base, retail, cost. A cost of 0 takes the base, and a cost above the
    // base lifts the base to it. When the base is above retail, the expected 8.8 and 9.6 equal 8 ×
    // 1.1 and 8 × 1.2. With no base and no cost, both become 9, which is 90% of the trade of 10. A
    // record with no price at all is deleted.
    void shouldRepairStockPrices_data()
    {
        QTest::addColumn<QList<double>>("before"); // trade, base, retail, cost
        QTest::addColumn<QList<double>>("after");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("no trade: from base and retail") << QList<double>{0, 10, 16, 0} << QList<double>{14, 10, 16, 10} << false;
        QTest::newRow("no trade, no base: 90% of retail") << QList<double>{0, 0, 20, 5}
                                                          << QList<double>{18, 5, 20, 5} << false;
        QTest::newRow("no price at all") << QList<double>{0, 0, 0, 0} << QList<double>{0, 0, 0, 0} << true;
        QTest::newRow("cost above base lifts base") << QList<double>{12, 5, 15, 8} << QList<double>{12, 8, 15, 8} << false;
        QTest::newRow("base above retail: both from base") << QList<double>{9, 8, 7, 8}
                                                           << QList<double>{8.8, 8, 9.6, 8} << false;
        QTest::newRow("no cost, no base: from trade") << QList<double>{10, 0, 12, 0} << QList<double>{10, 9, 12, 9} << false;
    }
    void shouldRepairStockPrices()
    {
        QFETCH(QList<double>, before);
        QFETCH(QList<double>, after);
        QFETCH(bool, deleted);
        // The prices are compared only when the record is kept, since a deleted record's prices
        // mean nothing.
        const housekeeping::StockPrices p = housekeeping::RepairStockPrices({before[0], before[1], before[2], before[3]});
        QCOMPARE(p.deleteRecord, deleted);
        if (!deleted)
            QCOMPARE((QList<double>{p.trade, p.base, p.retail, p.cost}), after);
    }

    // GAR000001 drops from 99 to 2 + 1.5 = 3.5 from open document 1. GAR000002 drops to 0 because
    // it is only on an estimate. GAR000003 counts only the 1 on document "W": the type s2 line and
    // the "Z" document add nothing. The unpriced record GAR000009 is removed.
    void shouldRecountAllocationsAndMoveLocations()
    {
        Fixture fx;
        fx.part(u"GAR000001"_s, 5, 99);
        fx.part(u"GAR000002"_s, 5, 3);
        fx.part(u"GAR000003"_s, 5, 0);
        fx.document(1, u"A"_s, kNow.date());
        fx.line(1, 1, u"s1"_s, u"GAR000001"_s, 2, 1);
        fx.line(1, 2, u"s1"_s, u"GAR000001"_s, 1.5, 1);
        fx.line(1, 3, u"s2"_s, u"GAR000003"_s, 4, 1);
        fx.document(2, u"W"_s, kNow.date());
        fx.line(2, 1, u"s1"_s, u"GAR000003"_s, 1, 1);
        fx.document(3, u"E"_s, kNow.date());
        fx.line(3, 1, u"s1"_s, u"GAR000002"_s, 7, 1);
        fx.document(4, u"Z"_s, kNow.date());
        fx.line(4, 1, u"s1"_s, u"GAR000003"_s, 8, 1);
        fx.document(5, u"N"_s, kNow.date());
        fx.s->insert(u"Histhead"_s, Row{{u"Invoice #"_s, 90}, {u"Location"_s, u"N"_s}});
        fx.s->insert(u"Stock"_s, Row{{u"Part ID"_s, u"GAR000009"_s}, {u"Stock #"_s, u"NOPRICE"_s}});

        // The reports and old log folders are empty here; only data and net report are used.
        housekeeping::RunDataChecks(fx.ctx, {fx.settings.dirs.data, {}, fx.settings.dirs.netReport, {}},
                                    platform::noProgress());
        auto allocated = [&](const QString &id) { return fx.s->findKey(u"Stock"_s, {id})->number(u"Allocated"_s); };
        QCOMPARE(allocated(u"GAR000001"_s), 3.5);
        QCOMPARE(allocated(u"GAR000002"_s), 0.0);
        QCOMPARE(allocated(u"GAR000003"_s), 1.0);
        QVERIFY(!fx.s->findKey(u"Stock"_s, {u"GAR000009"_s}));
        // Allocated.txt lists only the parts with a non-zero allocation, in CRLF lines.
        QFile report(QDir(fx.settings.dirs.netReport).filePath(u"Allocated.txt"_s));
        QVERIFY(report.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(report.readAll()),
                 u"STOCK ALLOCATED to INVOICES on 15/01/2027\r\n\r\nP-GAR000001 - 3.5\r\nP-GAR000003 - 1\r\n"_s);
        // "N" locations: issued ones always, open ones once per workstation (Data Version 720 → 721)
        QCOMPARE(fx.s->findKey(u"Histhead"_s, {90})->text(u"Location"_s), u"A"_s);
        QCOMPARE(fx.s->findKey(u"Invhead"_s, {5})->text(u"Location"_s), u"A"_s);
        QCOMPARE(fx.registry->number(setting::kThisComputer, u"Data Version"_s, 0), 721);
        // After the first run the workstation's Data Version is 721, so a second run leaves the
        // open document's "N" as it is.
        fx.s->update(u"Invhead"_s, Row{{u"Location"_s, u"N"_s}}, {Equals(u"Invoice #"_s, 5)});
        housekeeping::RunDataChecks(fx.ctx, {fx.settings.dirs.data, {}, fx.settings.dirs.netReport, {}},
                                    platform::noProgress());
        QCOMPARE(fx.s->findKey(u"Invhead"_s, {5})->text(u"Location"_s), u"N"_s);
    }

    // Dropping Jobline makes the day's work throw. The snapshot tables still hold one row each,
    // with OpenStock 2 from the open line of 2, and the snapshot file is still written.
    void shouldTakeTheSnapshotTablesAfterAFailedStep()
    {
        // GIVEN a store whose job lines cannot be read
        Fixture fx;
        fx.part(u"GAR000001"_s, 5, 0);
        fx.document(1, u"A"_s, kNow.date());
        fx.line(1, 1, u"s1"_s, u"GAR000001"_s, 2, 1);
        fx.s->exec(u"DROP TABLE "_s + store::Store::quote(u"Jobline"_s));
        // WHEN the day's work runs THEN it fails, and the snapshot tables are filled all the same
        QVERIFY_THROWS_EXCEPTION(store::StoreError, housekeeping::RunStartOfDay(fx.ctx, platform::noProgress()));
        QCOMPARE(fx.s->count(u"Stkchk1"_s), 1);
        const auto held = fx.s->first(u"Stkchk2"_s);
        QVERIFY(held);
        QCOMPARE(held->number(u"OpenStock"_s), 2.0);
        QVERIFY(QFileInfo::exists(QDir(fx.settings.dirs.data).filePath(u"20270115OpenInv.txt"_s)));
    }

    // ReIndex is set to 1 December 2026, and every run uses --today 2026-12-13 with JSON output.
    void shouldRunOnceADayFromTheCommandLine()
    {
        TestStore ts;
        {
            auto s = ts.open();
            InitializeStore(*s);
            s->update(u"System"_s, Row{{u"ReIndex"_s, QDate(2026, 12, 1)}}, {});
        }
        // Returns an empty object when the process could not run (a negative code), otherwise the
        // JSON with its exit code added.
        auto run = [&](const QStringList &extra) {
            const test::AdminRun r = test::runAdmin(
                ts.adminArguments() + QStringList{u"start-of-day"_s, u"--today"_s, u"2026-12-13"_s, u"--json"_s} + extra, {}, {},
                120000);
            if (r.code < 0)
                return QJsonObject();
            QJsonObject o = r.json();
            o.insert(u"exit"_s, r.code);
            return o;
        };
        const QJsonObject first = run({});
        QCOMPARE(first.value(u"exit"_s).toInt(), 0);
        QVERIFY(first.value(u"ran"_s).toBool());
        const QStringList statuses = first.value(u"statuses"_s).toVariant().toStringList();
        for (const QString &status : {u"Cleaning old files . . ."_s, u"Trimming TRACER"_s, u"Reviewing ALLOCATED stock . . ."_s,
                                      u"Checking CUSTOMER Data for errors . . ."_s})
            QVERIFY2(statuses.contains(status), qPrintable(statuses.join(u" | "_s)));
        QVERIFY(QFileInfo::exists(first.value(u"snapshot"_s).toString()));
        // busy.txt is gone once the run ends.
        QVERIFY(!QFileInfo::exists(QDir(ts.dataDirectory()).filePath(u"busy.txt"_s)));
        // A second run on the same day does nothing unless --force is given.
        QCOMPARE(run({}).value(u"ran"_s).toBool(), false);
        QCOMPARE(run({u"--force"_s}).value(u"ran"_s).toBool(), true);
        // a busy file of another workstation: refused
        touch(QDir(ts.dataDirectory()).filePath(u"busy.txt"_s));
        QCOMPARE(run({u"--force"_s}).value(u"exit"_s).toInt(), 3);
    }
};

QTEST_GUILESS_MAIN(TestStartOfDay)
#include "tst_startofday.moc"
