// SPDX-License-Identifier: GPL-3.0-or-later
// The part search on a full manufacturer's list: a keystroke of incremental search (nearest
// record plus a screenful), the exact part-number search with its fallbacks, and the wild
// description search (through the descriptions' trigram index, and by reading every record as
// it did before the index), each next to the raw SQL on the same data; adding and saving a stock
// record with and without the index, and what the index adds to the store's size. Prints the
// medians and the ratio of each pair at the end. With LUMORA_BENCH_SCALE set (small, garage, large) it
// searches the kept demo store of that scale instead of its own generated list.
#include "DemoStore.h"
#include "MedianTable.h"

#include "app/ReferenceData.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "stock/PartSearch.h"
#include "stock/StockRecordEditor.h"
#include "store/Sessions.h"
#include "store/Store.h"
#include "store/TextIndex.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <cstdio>
#include <map>

using namespace lumora;
using namespace lumora::store;

namespace {

// Used only by generate(): a kept demo store brings its own sizes, so these three counts shape
// only the generated list (200,000 stock records, 300,000 Partnos rows, 1,000,000 MAIN list rows).
constexpr int kStock = 200000;
constexpr int kExtraPartnos = 100000; // 300,000 Partnos rows with the stock records' own
constexpr int kMainList = 1000000;
// Both the row count asked of nearest() and the LIMIT of RawPage's page, and also the number of
// placeholders RawPage builds for the orders lookup, so one constant keeps the two queries
// matched.
constexpr int kScreenful = 25;
constexpr int kWildPage = 100; // the part search window's first page of found records

/// Answers every question the same way and says nothing (the fallbacks' dialogue).
class QuietPrompter final : public platform::Prompter {
public:
    void inform(const QString &) override {}
    void warn(const QString &) override {}
    void error(const QString &) override {}
    bool confirm(const QString &text) override
    {
        // Look in the manufacturer's list, but decline the nearest number and the rest.
        return text.contains(QLatin1String("manufacturer's list"));
    }
    // The remaining questions are answered No or with no value, so any dialogue past confirm ends
    // there instead of waiting for a person.
    platform::Answer ask(const QString &) override { return platform::Answer::No; }
    std::optional<QString> askValue(const QString &, const QString &) override { return std::nullopt; }
    std::optional<QString> askPassword(const QString &) override { return std::nullopt; }
    std::optional<QString> chooseFile(const QString &, const QString &, const QString &) override { return std::nullopt; }
    std::optional<QString> chooseFolder(const QString &, const QString &) override { return std::nullopt; }
};

// Two random capital letters then eight zero-padded digits: if bounded gives 10, 16 and 412735 the
// number is "KQ00412735", one of 67.6 billion possible numbers.
QString partNumber(QRandomGenerator &rng)
{
    return QStringLiteral("%1%2%3")
        .arg(QChar('A' + int(rng.bounded(26))))
        .arg(QChar('A' + int(rng.bounded(26))))
        .arg(rng.bounded(100000000u), 8, 10, QLatin1Char('0'));
}

// Words for the generated descriptions; a few contain a hyphen, so not every description is
// letters and spaces only.
const char *const kWords[] = {
    "BRAKE", "PAD", "SET", "DISC", "FRONT", "REAR", "LEFT", "RIGHT", "OIL", "FILTER", "AIR", "FUEL", "PUMP", "SEAL",
    "GASKET", "BOLT", "NUT", "WASHER", "CLIP", "HOSE", "PIPE", "BELT", "TIMING", "KIT", "BULB", "LAMP", "MIRROR",
    "GLASS", "WIPER", "BLADE", "ARM", "LINK", "BUSH", "MOUNT", "ENGINE", "GEARBOX", "CLUTCH", "PLATE", "COVER", "CAP",
    "SENSOR", "SWITCH", "RELAY", "FUSE", "CABLE", "HANDLE", "LOCK", "KEY", "SPRING", "SHOCK", "ABSORBER", "STRUT",
    "BEARING", "HUB", "WHEEL", "TYRE", "VALVE", "PLUG", "SPARK", "COIL", "INJECTOR", "THERMOSTAT", "RADIATOR", "FAN",
    "MOTOR", "ALTERNATOR", "STARTER", "BATTERY", "TERMINAL", "BRACKET", "SCREW", "GROMMET", "O-RING", "PADDLE", "TRIM",
    "PANEL", "DOOR", "BONNET", "BOOT", "BUMPER", "GRILLE", "BADGE", "MAT", "SEAT", "BELT-TENSIONER", "IDLER", "PULLEY",
    "WATER", "COOLANT", "EXPANSION", "TANK", "SUMP", "DRAIN", "FLANGE", "JOINT", "BOOT-KIT", "DRIVESHAFT", "CV", "RACK"};
// Counted from the array itself, so adding a word needs no other change; bounded(kWordCount) picks
// any word with equal chance.
constexpr int kWordCount = int(sizeof(kWords) / sizeof(kWords[0]));

// Built once and shared by every benchmark: the store, the probe lists drawn while filling or
// reading it, and a PartSearch wired to a fixed clock and a prompter that never shows anything.
struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    // stockNumbers is filled only by generate(); the other three lists are filled by whichever of
    // generate() or useDemoStore() runs.
    QStringList stockNumbers, typedPrefixes, descriptionPrefixes, exactProbes;
    // A fixed moment, so every run sees the same date and time rather than the wall clock.
    platform::FixedClock clock{QDateTime(QDate(2026, 3, 4), QTime(9, 30))};
    // Built from clock, which works only because clock is declared above it: members are
    // initialised in declaration order.
    platform::ClockWaiter waiter{clock};
    QuietPrompter prompter;
    stock::NoSearchWindows windows;
    std::unique_ptr<stock::StockContext> ctx;
    std::unique_ptr<stock::PartSearch> search;

    // Kept as is for the generated store; useDemoStore() replaces it with a word taken from the
    // store's own descriptions.
    QString wildTerm = QStringLiteral("thermo");

    Fixture()
    {
        if (qEnvironmentVariableIsSet("LUMORA_BENCH_SCALE"))
            useDemoStore();
        else
            generate();
        // Made only after one of the two paths has set store, since the context holds *store; the
        // member that EditorSession fills with a Sessions is null here.
        ctx = std::make_unique<stock::StockContext>(stock::StockContext{*store, prompter, clock, waiter, nullptr, {}, {}, QString(), true, QString()});
        stock::SearchSettings settings;
        settings.colourize = true;
        search = std::make_unique<stock::PartSearch>(*ctx, settings, windows);
        // Set once in the constructor, so every benchmark's searches run for the same customer.
        search->selectCustomer(1);
    }

    /// A copy of the kept demo store of the scale (made when missing): probes are drawn from what
    /// it holds. A copy, as the number search tidies away orphaned references it meets.
    std::unique_ptr<bench::StoreCopy> copy;
    void useDemoStore()
    {
        bench::StoreFacts facts;
        const QString kept = bench::KeptStoreDirectory(bench::BenchScale(), bench::BenchSeed(), facts);
        copy = std::make_unique<bench::StoreCopy>(kept);
        store = Store::open(copy->location());
        std::fprintf(stderr, "searching the %s demo store in %s\n", qPrintable(demo::ScaleName(bench::BenchScale())),
                     qPrintable(kept));
        // Counts only records that have a number, so the sampling strides below count those
        // records and skip the empty ones.
        int i = 0;
        QMap<QString, int> wordCounts;
        for (const Row &r : store->rows(QStringLiteral("SELECT \"Stock #\", \"Description\" FROM \"Stock\" ORDER BY \"Part ID\""),
                                        {}, QStringLiteral("Stock"))) {
            const QString number = r.text(QStringLiteral("Stock #")), description = r.text(QStringLiteral("Description"));
            if (number.isEmpty())
                continue;
            // Every 397th numbered record gives a typed prefix (five characters), a description
            // prefix (three) and its words of six or more characters counted for the wild term;
            // 200,000 numbered records give 504 samples.
            if (i % 397 == 0) {
                typedPrefixes << number.left(5);
                descriptionPrefixes << description.left(3);
                for (const QString &w : description.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                    if (w.size() >= 6)
                        ++wordCounts[w];
            }
            // Every 1999th numbered record is a probe found directly in stock, e.g. 101 probes
            // from 200,000 records.
            if (i % 1999 == 0)
                exactProbes << number; // found in stock
            ++i;
        }
        // Numbers linked to a stock record under another number, and list numbers not stocked.
        for (const Row &r : store->rows(
                 QStringLiteral("SELECT p.\"Part #\" FROM \"Partnos\" p JOIN \"Stock\" s ON s.\"Part ID\" = p.\"Part ID\" "
                                "WHERE s.\"Stock #\" <> p.\"Part #\" LIMIT 100"),
                 {}, QStringLiteral("Partnos")))
            exactProbes << r.text(QStringLiteral("Part #"));
        // Up to 100 numbers whose Part ID has no stock record at all, sending the search on to the
        // manufacturer's list.
        for (const Row &r : store->rows(QStringLiteral("SELECT p.\"Part #\" FROM \"Partnos\" p WHERE NOT EXISTS (SELECT 1 FROM "
                                                       "\"Stock\" s WHERE s.\"Part ID\" = p.\"Part ID\") LIMIT 100"),
                                        {}, QStringLiteral("Partnos")))
            exactProbes << r.text(QStringLiteral("Part #"));
        // A fixed seed, so the same 100 unknown numbers are probed on every run.
        QRandomGenerator rng(20260304);
        for (int n = 0; n < 100; ++n)
            exactProbes << partNumber(rng); // nowhere: declined at the first question
        // The wild search looks for part of a word that is neither rare nor everywhere: the
        // sampled words' median by count.
        QList<QPair<int, QString>> byCount;
        // Pairs of (count, word) sort by count and then by word, so ties fall in a fixed order and
        // the pick is the same on every run.
        for (auto it = wordCounts.cbegin(); it != wordCounts.cend(); ++it)
            byCount << qMakePair(it.value(), it.key());
        std::sort(byCount.begin(), byCount.end());
        // Index size/2 is the middle for an odd size and the upper middle for an even one: 5 words
        // give index 2, 4 words give index 2 too. With no sampled words "thermo" stays.
        if (!byCount.isEmpty())
            wildTerm = byCount.at(byCount.size() / 2).second.left(6).toLower();
        std::fprintf(stderr, "%lld stock records; wild search for \"%s\"\n", store->count(QStringLiteral("Stock")),
                     qPrintable(wildTerm));
    }

    /// The store file's size with and without the text indexes (compacted both times).
    double indexSizeShare = 0;
    // Checkpointing with TRUNCATE moves every page written to the WAL into the main file and
    // empties the WAL, so the size read from the main file counts all the data.
    qint64 fileBytes()
    {
        store->exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        return QFileInfo(store->location().sqliteFile()).size();
    }
    // Called only from generate(), so with a demo store indexSizeShare stays 0 and main prints no
    // size line; it ends with the indexes rebuilt, as the searches need them.
    void measureIndexSize()
    {
        dropTextIndexes(*store);
        // VACUUM before each measurement rewrites the file without free pages, so the difference
        // is the indexes and not space left by the drop.
        store->exec(QStringLiteral("VACUUM"));
        const qint64 without = fileBytes();
        ensureTextIndexes(*store);
        store->exec(QStringLiteral("VACUUM"));
        const qint64 with = fileBytes();
        // Relative to the size without: 80 MB without and 100 MB with give 0.25, printed as +25.0
        // %.
        indexSizeShare = double(with - without) / double(without);
        std::fprintf(stderr, "store %.1f MB without the text indexes, %.1f MB with them (+%.1f %%)\n",
                     without / 1048576.0, with / 1048576.0, 100.0 * indexSizeShare);
    }

    /// A store of its own: random part numbers and descriptions, a million list rows.
    void generate()
    {
        // A fresh store inside the temporary directory, which goes away with the Fixture.
        store = Store::open(StoreLocation::sqlite(dir.filePath(QStringLiteral("data"))));
        InitializeStore(*store);
        QRandomGenerator rng(20260304);
        std::fprintf(stderr, "generating %d stock records, %d Partnos rows, %d list rows...\n", kStock,
                     kStock + kExtraPartnos, kMainList);
        // One transaction around all 1.3 million inserts, committed once the three loops are done.
        Transaction tx(*store);
        QSqlQuery stock(store->database()), partnos(store->database()), source(store->database());
        // Binding order follows the placeholders: Part ID, Stock #, Description, Stock In Hand,
        // Retail, Trade, Cost, BasePrice, then ListPrice after the literal Vat Code and SellQty.
        stock.prepare(QStringLiteral(
            "INSERT INTO \"Stock\" (\"Part ID\", \"Supplier #\", \"Stock #\", \"Description\", \"Type #\", \"Stock In Hand\", "
            "\"Retail Price\", \"Trade Price\", \"Cost Price\", \"BasePrice\", \"Vat Code\", \"SellQty\", \"ListPrice\", \"Lock\") "
            "VALUES (?, 'ACME', ?, ?, 's1', ?, ?, ?, ?, ?, 'v1', 1, ?, 0)"));
        partnos.prepare(QStringLiteral("INSERT INTO \"Partnos\" (\"Supplier #\", \"Part #\", \"Part ID\") VALUES (?, ?, ?)"));
        source.prepare(QStringLiteral("INSERT INTO \"Source\" (\"Supplier #\", \"Part #\", \"Price\", \"Re-order Quantity\") "
                                      "VALUES ('MAIN', ?, ?, 1)"));
        for (int i = 0; i < kStock; ++i) {
            // Part IDs LUM000000 to LUM199999; the unstocked Partnos rows below start at
            // LUM200000, past every stock record.
            const QString id = QStringLiteral("LUM%1").arg(i, 6, 10, QLatin1Char('0'));
            const QString number = partNumber(rng);
            QStringList words;
            // Two to four words per description, since bounded(3) gives 0, 1 or 2.
            const int n = 2 + int(rng.bounded(3));
            for (int w = 0; w < n; ++w)
                words << QString::fromLatin1(kWords[rng.bounded(kWordCount)]);
            // Retail from 10,000 to 2,009,999; the rest derive from it: retail 20,000 gives trade
            // 15,000, cost 10,000, BasePrice 11,000 and ListPrice 18,000.
            const qint64 retail = 10000 + qint64(rng.bounded(2000000));
            stock.addBindValue(id);
            stock.addBindValue(number);
            stock.addBindValue(words.join(QLatin1Char(' ')));
            stock.addBindValue(double(rng.bounded(20)));
            stock.addBindValue(retail);
            stock.addBindValue(retail * 3 / 4);
            stock.addBindValue(retail / 2);
            stock.addBindValue(retail * 11 / 20);
            stock.addBindValue(retail * 9 / 10);
            stock.exec();
            // Each stock record's own number also goes into Partnos under ACME, linking it to its
            // Part ID as the exact search expects.
            partnos.addBindValue(QStringLiteral("ACME"));
            partnos.addBindValue(number);
            partnos.addBindValue(id);
            partnos.exec();
            stockNumbers << number;
            // The same stride as useDemoStore(); the first word's first three characters are the
            // description's first three, as the description starts with it.
            if (i % 397 == 0) {
                typedPrefixes << number.left(5);
                descriptionPrefixes << words.first().left(3);
            }
        }
        // Numbers linked to stock records (earlier references) and to parts not stocked.
        QStringList linkedOnly;
        for (int i = 0; i < kExtraPartnos; ++i) {
            const QString number = partNumber(rng);
            // Even rows link a new number to a random existing stock record with an empty
            // supplier; odd rows use supplier VARN and a Part ID no stock record has.
            const bool stocked = i % 2 == 0;
            partnos.addBindValue(stocked ? QString() : QStringLiteral("VARN"));
            partnos.addBindValue(number);
            partnos.addBindValue(stocked ? QStringLiteral("LUM%1").arg(int(rng.bounded(kStock)), 6, 10, QLatin1Char('0'))
                                         : QStringLiteral("LUM%1").arg(kStock + i, 6, 10, QLatin1Char('0')));
            partnos.exec();
            // Multiples of 997 below 100,000 give 101 probes; as 997 is odd, they alternate
            // between even (stocked) and odd (not stocked) rows.
            if (i % 997 == 0)
                exactProbes << number; // linked, and (every other one) not stocked: the list fallback
        }
        // The MAIN supplier's list, where the nearest-number fallback looks; numbers are random,
        // so they are independent of the stock numbers.
        for (int i = 0; i < kMainList; ++i) {
            source.addBindValue(partNumber(rng));
            source.addBindValue(qint64(10000 + rng.bounded(2000000)));
            source.exec();
        }
        tx.commit();
        // Statistics gathered after the bulk load, so the query planner sees the real table sizes
        // before the size measurement and the timed searches.
        store->exec(QStringLiteral("ANALYZE"));
        measureIndexSize();
        // The found probes are appended after the linked ones, so the probe list runs linked,
        // found, then unknown numbers.
        for (int i = 0; i < stockNumbers.size(); i += 1999)
            exactProbes << stockNumbers.at(i); // found in stock
        for (int i = 0; i < 100; ++i)
            exactProbes << partNumber(rng); // nowhere: declined at the first question
    }
};

// A function-local static, built on first use and kept to the end of the program; main's report
// calls it too, which builds the store there if no benchmark did.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Every Stock column by its quoted name, in the table's own order, so the raw queries read as many
// columns as a grid showing the whole record would.
QString stockColumns(Store &s)
{
    QStringList cols;
    for (const FieldDef &fd : s.table(QStringLiteral("Stock")).fields)
        cols << Store::quote(fd.name);
    return cols.join(QStringLiteral(", "));
}

/// The page's rows by hand, every column of every row as a grid reads them, then one look at
/// the orders for the page's part numbers (the search colours a part on order red).
struct RawPage {
    // Forward-only, as each result is read once from start to end.
    QSqlQuery page, orders;
    RawPage(Store &s, const QString &field)
        : page(s.database()), orders(s.database())
    {
        page.setForwardOnly(true);
        orders.setForwardOnly(true);
        // The first kScreenful rows at or after the typed text in the field's order: typing
        // "KQ004" gives the 25 numbers from the first one not below "KQ004" onward.
        page.prepare(QStringLiteral("SELECT %1 FROM \"Stock\" WHERE %2 >= ? ORDER BY %2 LIMIT %3")
                         .arg(stockColumns(s), Store::quote(field))
                         .arg(kScreenful));
        // The IN list is fixed at kScreenful placeholders when prepared, so every execution must
        // bind exactly that many values.
        QStringList marks;
        for (int i = 0; i < kScreenful; ++i)
            marks << QStringLiteral("?");
        orders.prepare(QStringLiteral("SELECT \"Supplier #\", \"Part #\" FROM \"Orders\" WHERE \"Part #\" IN (%1)")
                           .arg(marks.join(QStringLiteral(", "))));
    }
    int read(const QString &from)
    {
        page.bindValue(0, from);
        page.exec();
        const QSqlRecord rec = page.record();
        const int cols = rec.count(), number = rec.indexOf(QStringLiteral("Stock #"));
        int n = 0;
        while (page.next()) {
            for (int c = 0; c < cols; ++c)
                benchmark::DoNotOptimize(page.value(c));
            // The page's stock numbers become the order lookup's bindings in the order they were
            // read.
            orders.bindValue(n++, page.value(number));
        }
        // Releasing the page's result lets the statement run again on the next keystroke.
        page.finish();
        // A short page, near the end of the table, leaves placeholders unbound; each gets an empty
        // string, e.g. 18 rows leave 7 empty ones.
        for (int i = n; i < kScreenful; ++i)
            orders.bindValue(i, QString());
        orders.exec();
        while (orders.next())
            benchmark::DoNotOptimize(orders.value(0));
        orders.finish();
        return n;
    }
};

/// Reads every column of every row, as a grid would.
int drain(QSqlQuery &q)
{
    // Returns the number of rows; the column count is taken once from the result's record.
    int n = 0;
    const int cols = q.record().count();
    while (q.next()) {
        for (int c = 0; c < cols; ++c)
            benchmark::DoNotOptimize(q.value(c));
        ++n;
    }
    // Finishing lets the same prepared statement be run again with new bindings.
    q.finish();
    return n;
}

// ---- a keystroke of incremental search ------------------------------------------------------

void BM_IncrementalNumber(benchmark::State &state)
{
    Fixture &f = fixture();
    int i = 0;
    for (auto _ : state) {
        // The prefixes are used in turn and the modulo wraps round, so long runs repeat the same
        // keystrokes.
        auto page = f.search->nearest(stock::SearchOrder::PartNumber, f.typedPrefixes.at(i++ % f.typedPrefixes.size()), kScreenful);
        benchmark::DoNotOptimize(page);
    }
}

void BM_IncrementalNumberRawSql(benchmark::State &state)
{
    Fixture &f = fixture();
    // Prepared once, outside the timed loop, so only running the two queries and reading the rows
    // is measured.
    RawPage raw(*f.store, QStringLiteral("Stock #"));
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(raw.read(f.typedPrefixes.at(i++ % f.typedPrefixes.size())));
}

void BM_IncrementalDescription(benchmark::State &state)
{
    Fixture &f = fixture();
    int i = 0;
    for (auto _ : state) {
        auto page = f.search->nearest(stock::SearchOrder::Description,
                                      f.descriptionPrefixes.at(i++ % f.descriptionPrefixes.size()), kScreenful);
        benchmark::DoNotOptimize(page);
    }
}

void BM_IncrementalDescriptionRawSql(benchmark::State &state)
{
    Fixture &f = fixture();
    RawPage raw(*f.store, QStringLiteral("Description"));
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(raw.read(f.descriptionPrefixes.at(i++ % f.descriptionPrefixes.size())));
}

// ---- the exact part-number search with its fallbacks ----------------------------------------

void BM_ExactNumberSearch(benchmark::State &state)
{
    Fixture &f = fixture();
    int i = 0;
    for (auto _ : state) {
        auto r = f.search->searchNumber(f.exactProbes.at(i++ % f.exactProbes.size()));
        benchmark::DoNotOptimize(r);
    }
}

void BM_ExactNumberSearchRawSql(benchmark::State &state)
{
    // The same lookups by hand: the stock record by number; the number's links; the linked
    // record; the nearest list number.
    Fixture &f = fixture();
    QSqlDatabase db = f.store->database();
    QSqlQuery byNumber(db), links(db), byId(db), nearestList(db);
    for (QSqlQuery *q : {&byNumber, &links, &byId, &nearestList})
        q->setForwardOnly(true);
    byNumber.prepare(QStringLiteral("SELECT %1 FROM \"Stock\" WHERE \"Stock #\" = ? LIMIT 1").arg(stockColumns(*f.store)));
    links.prepare(QStringLiteral("SELECT \"Supplier #\", \"Part #\", \"Part ID\" FROM \"Partnos\" WHERE \"Part #\" = ?"));
    byId.prepare(QStringLiteral("SELECT %1 FROM \"Stock\" WHERE \"Part ID\" = ?").arg(stockColumns(*f.store)));
    nearestList.prepare(QStringLiteral("SELECT \"Part #\", \"Price\" FROM \"Source\" WHERE \"Supplier #\" = 'MAIN' AND "
                                       "\"Part #\" >= ? ORDER BY \"Part #\" LIMIT 1"));
    int i = 0;
    for (auto _ : state) {
        const QString n = f.exactProbes.at(i++ % f.exactProbes.size());
        byNumber.bindValue(0, n);
        byNumber.exec();
        // A number found directly in stock needs one query.
        if (drain(byNumber) > 0)
            continue;
        links.bindValue(0, n);
        links.exec();
        QStringList ids;
        while (links.next())
            ids << links.value(2).toString();
        links.finish();
        bool stocked = false;
        // The first linked Part ID that has a stock record ends the lookup.
        for (const QString &id : ids) {
            byId.bindValue(0, id);
            byId.exec();
            stocked = drain(byId) > 0;
            if (stocked)
                break;
        }
        // A number with no links stops after two queries; one whose links all point at missing
        // stock records goes on to the nearest MAIN list number, matching the prompter that says
        // yes only to the list.
        if (!ids.isEmpty() && !stocked) {
            nearestList.bindValue(0, n);
            nearestList.exec();
            benchmark::DoNotOptimize(drain(nearestList));
        }
    }
}

// ---- wild description search ----------------------------------------------------------------

void BM_WildDescription(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        auto rows = f.search->wildSearch(stock::SearchOrder::Description, f.wildTerm, false, kWildPage);
        benchmark::DoNotOptimize(rows);
    }
}

void BM_WildDescriptionRawSql(benchmark::State &state)
{
    Fixture &f = fixture();
    QSqlQuery q(f.store->database()), count(f.store->database()), size(f.store->database());
    q.setForwardOnly(true);
    // The same indexed query written by hand: how many rows the index names, then the first
    // page by walking the descriptions in order (many candidates) or by reading and sorting the
    // candidates (few), the LIKE deciding.
    count.prepare(QStringLiteral("SELECT count(*) FROM \"Stock_DescriptionText\" WHERE \"Stock_DescriptionText\" MATCH ?"));
    // The highest _id stands for the table's size in the choice between the two plans.
    size.prepare(QStringLiteral("SELECT max(\"_id\") FROM \"Stock\""));
    const QString sql = QStringLiteral("SELECT \"_id\", %1 FROM \"Stock\" WHERE \"Description\" LIKE ? ESCAPE '\\' AND %2\"_id\" IN "
                                       "(SELECT rowid FROM \"Stock_DescriptionText\" WHERE \"Stock_DescriptionText\" MATCH ?) "
                                       "ORDER BY \"Description\", \"_id\" LIMIT %3");
    QSqlQuery walk(f.store->database()), candidates(f.store->database());
    walk.setForwardOnly(true);
    candidates.setForwardOnly(true);
    // The unary plus makes _id an expression, so SQLite cannot answer the IN by rowid lookups and
    // walks the rows in Description order instead; the empty string keeps the plain lookup.
    walk.prepare(sql.arg(stockColumns(*f.store), QStringLiteral("+")).arg(kWildPage));
    candidates.prepare(sql.arg(stockColumns(*f.store), QString()).arg(kWildPage));
    // The term upper-cased and in double quotes, so MATCH takes it as one phrase; the LIKE pattern
    // below uses the same upper-cased term.
    const QString phrase = QString(QLatin1Char('"') + f.wildTerm.toUpper() + QLatin1Char('"'));
    for (auto _ : state) {
        count.bindValue(0, phrase);
        count.exec();
        count.next();
        const double found = count.value(0).toDouble();
        count.finish();
        size.exec();
        size.next();
        const double rows = size.value(0).toDouble();
        size.finish();
        // Walk when found² × 2 exceeds page × rows: with 200,000 rows and a page of 100 the bar is
        // found² above 10,000,000, so 5,000 candidates walk and 1,000 are read and sorted.
        QSqlQuery &page = found * found * 2 > double(kWildPage) * rows ? walk : candidates;
        // MATCH narrows to the rows the index names; the LIKE then decides which of those hold the
        // term.
        page.bindValue(0, QString(QLatin1Char('%') + f.wildTerm.toUpper() + QLatin1Char('%')));
        page.bindValue(1, phrase);
        page.exec();
        benchmark::DoNotOptimize(drain(page));
    }
}

/// The search as it was before the trigram index: every description read.
void BM_WildDescriptionScan(benchmark::State &state)
{
    Fixture &f = fixture();
    // The indexes are gone only while this benchmark's loop runs and are rebuilt after it, so
    // later benchmarks search with them.
    dropTextIndexes(*f.store);
    for (auto _ : state) {
        // Up to 5,000 rows rather than the first page of 100.
        auto rows = f.search->wildSearch(stock::SearchOrder::Description, f.wildTerm, false, 5000);
        benchmark::DoNotOptimize(rows);
    }
    ensureTextIndexes(*f.store);
}

void BM_WildDescriptionScanRawSql(benchmark::State &state)
{
    Fixture &f = fixture();
    // Without the index the LIKE alone decides, reading every description before the sort and
    // limit.
    dropTextIndexes(*f.store);
    QSqlQuery q(f.store->database());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1 FROM \"Stock\" WHERE \"Description\" LIKE ? ESCAPE '\\' "
                             "ORDER BY \"Description\", \"_id\" LIMIT 5000")
                  .arg(stockColumns(*f.store)));
    for (auto _ : state) {
        q.bindValue(0, QString(QLatin1Char('%') + f.wildTerm.toUpper() + QLatin1Char('%')));
        q.exec();
        benchmark::DoNotOptimize(drain(q));
    }
    ensureTextIndexes(*f.store);
}

// ---- adding and saving a stock record, with and without the text index --------------------

/// A new stock record added, then saved again with another description, each in its own
/// transaction (SQLite with synchronous=FULL), as the stock record window writes them.
void addAndSave(Fixture &f, int &serial)
{
    // Six-digit serials from 0 for the indexed run and from 500,000 for the other, so the two
    // runs' Part IDs stay distinct until one passes 500,000 iterations.
    const QString id = QStringLiteral("BEN%1").arg(serial++, 6, 10, QLatin1Char('0'));
    {
        // The insert and the later update each commit their own transaction, so every iteration
        // pays two commits.
        Transaction tx(*f.store);
        f.store->insert(QStringLiteral("Stock"), Row{{QStringLiteral("Part ID"), id},
                                                     {QStringLiteral("Stock #"), id},
                                                     {QStringLiteral("Description"), QStringLiteral("OIL FILTER HOUSING SEAL")}});
        tx.commit();
    }
    Transaction tx(*f.store);
    // Only the description changes, found by Part ID.
    f.store->update(QStringLiteral("Stock"), Row{{QStringLiteral("Description"), QStringLiteral("OIL FILTER HOUSING GASKET")}},
                    {Equals(QStringLiteral("Part ID"), id)});
    tx.commit();
}

void BM_AddAndSaveStockRecord(benchmark::State &state)
{
    Fixture &f = fixture();
    // Static, so further repetitions carry on from the last serial instead of inserting the same
    // Part IDs again.
    static int serial = 0;
    for (auto _ : state)
        addAndSave(f, serial);
}

void BM_AddAndSaveStockRecordNoIndex(benchmark::State &state)
{
    Fixture &f = fixture();
    static int serial = 500000;
    dropTextIndexes(*f.store);
    for (auto _ : state)
        addAndSave(f, serial);
    ensureTextIndexes(*f.store);
}

/// The stock record window's own path: a new record opened for a new part number, filled in and
/// saved, then opened again, its description changed and saved (each save one transaction with
/// the order calculation, the record lock held as the window holds it).
void saveThroughEditor(Fixture &f, stock::StockContext &ctx, int &serial)
{
    // Seven-digit serials from 0 here and from 5,000,000 in the other window benchmark keep the
    // two runs' part numbers apart.
    const QString number = QStringLiteral("ZZ%1").arg(serial++, 7, 10, QLatin1Char('0'));
    QString id;
    {
        stock::StockRecordEditor ed(ctx);
        // Each failure throws, so a run that saved nothing is never timed as if it had.
        if (ed.openNew(number, QStringLiteral("ACME")) != stock::StockRecordEditor::Open::Opened)
            throw StoreError(QStringLiteral("cannot open a new record"));
        ed.setValue(QStringLiteral("Description"), QStringLiteral("OIL FILTER HOUSING SEAL"));
        ed.setValue(QStringLiteral("Vat Code"), QStringLiteral("v1"));
        ed.setValue(QStringLiteral("Cost Price"), QVariant::fromValue(Money::fromTenThousandths(50000)));
        ed.setValue(QStringLiteral("Retail Price"), QVariant::fromValue(Money::fromTenThousandths(100000)));
        ed.setValue(QStringLiteral("Buy in lots of"), 1);
        if (ed.save().kind != stock::SaveOutcome::Kind::Saved)
            throw StoreError(QStringLiteral("the new record was not saved"));
        // Read while the editor still exists, before the scope ends and destroys it.
        id = ed.partId();
    }
    // A second editor reopens the saved record by its Part ID, as reopening it in the window
    // would.
    stock::StockRecordEditor ed(ctx);
    if (ed.openForEdit(id) != stock::StockRecordEditor::Open::Opened)
        throw StoreError(QStringLiteral("cannot open the record again"));
    ed.setValue(QStringLiteral("Description"), QStringLiteral("OIL FILTER HOUSING GASKET"));
    if (ed.save().kind != stock::SaveOutcome::Kind::Saved)
        throw StoreError(QStringLiteral("the record was not saved again"));
    (void)f;
}

// Unlike the Fixture's context, this one carries a Sessions registered under a fixed identity, the
// process id and the fixed clock.
struct EditorSession {
    std::unique_ptr<Sessions> sessions;
    // Declared after sessions, so it is destroyed first and never outlives the Sessions it points
    // at.
    std::unique_ptr<stock::StockContext> ctx;
    explicit EditorSession(Fixture &f)
    {
        sessions = std::make_unique<Sessions>(*f.store, Sessions::Identity{QStringLiteral("bench"), QStringLiteral("bench"),
                                                                            QCoreApplication::applicationPid(), f.clock.now()},
                                              f.clock);
        ctx = std::make_unique<stock::StockContext>(
            stock::StockContext{*f.store, f.prompter, f.clock, f.waiter, sessions.get(), {}, {}, QStringLiteral("BENCH"), true, QString()});
    }
};

void BM_SaveStockRecordInWindow(benchmark::State &state)
{
    Fixture &f = fixture();
    // Built before the timed loop, so registering the session is not measured.
    EditorSession session(f);
    static int serial = 0;
    for (auto _ : state)
        saveThroughEditor(f, *session.ctx, serial);
}

void BM_SaveStockRecordInWindowNoIndex(benchmark::State &state)
{
    Fixture &f = fixture();
    EditorSession session(f);
    static int serial = 5000000;
    dropTextIndexes(*f.store);
    for (auto _ : state)
        saveThroughEditor(f, *session.ctx, serial);
    ensureTextIndexes(*f.store);
}

// Five repetitions each with only the aggregates reported; the medians feed main's table at the
// end.
BENCHMARK(BM_IncrementalNumber)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_IncrementalNumberRawSql)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_IncrementalDescription)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_IncrementalDescriptionRawSql)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ExactNumberSearch)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_ExactNumberSearchRawSql)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_WildDescription)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_WildDescriptionRawSql)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_WildDescriptionScan)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_WildDescriptionScanRawSql)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
// Each NoIndex benchmark drops the indexes and rebuilds them when its loop ends, so the indexed
// benchmark registered after it runs with a freshly rebuilt index.
BENCHMARK(BM_AddAndSaveStockRecordNoIndex)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_AddAndSaveStockRecord)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SaveStockRecordInWindowNoIndex)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_SaveStockRecordInWindow)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char **argv)
{
    // The callback runs once the benchmarks are done and prints from the medians the reporter
    // collected.
    return bench::RunBenchmarks(argc, argv, [](const bench::MedianReporter &reporter) {
        bench::PrintComparisons(reporter, "median (SQLite)", "search ms",
                                {{"keystroke, by number (nearest + 25 rows)", "BM_IncrementalNumber", 16},
                                 {"keystroke, by description (nearest + 25 rows)", "BM_IncrementalDescription", 16},
                                 {"exact part number with fallbacks", "BM_ExactNumberSearch", 5},
                                 {"wild search, first 100 found (trigram index)", "BM_WildDescription", 5},
                                 {"wild search, up to 5,000 found (no index, before)", "BM_WildDescriptionScan", 100}});
        // The ratio is the indexed median over the plain one: 6.0 ms against 5.0 ms gives 1.20,
        // not below 1.2, so that line is marked over.
        const auto indexed = reporter.medianMs.find("BM_AddAndSaveStockRecord");
        const auto plain = reporter.medianMs.find("BM_AddAndSaveStockRecordNoIndex");
        if (indexed != reporter.medianMs.end() && plain != reporter.medianMs.end())
            std::printf("%-48s %12.3f %12.3f %7.2f %10s%s\n", "add + save a stock record (index / none)", indexed->second,
                        plain->second, indexed->second / plain->second, "x1.20",
                        indexed->second / plain->second < 1.2 ? "" : "  <-- over");
        const auto window = reporter.medianMs.find("BM_SaveStockRecordInWindow");
        const auto windowPlain = reporter.medianMs.find("BM_SaveStockRecordInWindowNoIndex");
        // Printed only when both window benchmarks ran and reported a median.
        if (window != reporter.medianMs.end() && windowPlain != reporter.medianMs.end())
            std::printf("%-48s %12.3f %12.3f %7.2f %10s%s\n", "stock record window: add, save, edit, save", window->second,
                        windowPlain->second, window->second / windowPlain->second, "x1.20",
                        window->second / windowPlain->second < 1.2 ? "" : "  <-- over");
        // Printed only when the size was measured, which only generate() does; a share of 0.3 or
        // more is marked over.
        if (fixture().indexSizeShare > 0)
            std::printf("%-48s %+11.1f%%%s\n", "store size added by the text indexes", 100.0 * fixture().indexSizeShare,
                        fixture().indexSizeShare < 0.3 ? "" : "  <-- over");
    });
}
