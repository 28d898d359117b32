// SPDX-License-Identifier: GPL-3.0-or-later
// Several workstations on one store at once, each its own process with its own session: they
// open documents, sell the same few parts on them, and issue or delete them. Afterwards every
// invoice number is used once and without gaps, every part's stock agrees with its movements
// and with what the open documents hold, and no session or lock is left behind - also when one
// workstation is killed while it works.
//
// The test starts its own program again as the workstations ("--workstation"). Its size:
//   LUMORA_LOAD_WORKSTATIONS  workstations (default 4 on SQLite, 8 on PostgreSQL)
//   LUMORA_LOAD_DOCUMENTS     documents each workstation works through (default 12)
#include "TestStore.h"

#include "check/StoreCheck.h"
#include "base/Money.h"
#include "app/ReferenceData.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "sales/InvoiceData.h"
#include "sales/InvoiceEditing.h"
#include "sales/InvoiceIssuing.h"
#include "sales/InvoiceLines.h"
#include "stock/PartSearch.h"
#include "store/Sessions.h"
#include "store/Store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <memory>

using namespace lumora;
using lumora::store::Row;
using lumora::test::TestStore;

namespace {

using S = QString;

constexpr int kParts = 8;                 ///< few parts, so that workstations meet on them
constexpr double kOpeningStock = 100000;  ///< never runs out: no over-stock questions
constexpr int kAttempts = 20;             ///< tries of an issue or delete held up by another station

int sizeSetting(const char *name, int fallback)
{
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

QString partId(int i)
{
    return S("LOAD%1").arg(i, 5, 10, QLatin1Char('0'));
}

/// A counter clerk who sells what was asked for, puts stock back or writes it off as told, and
/// says yes to "Are you sure?".
class Clerk final : public platform::Prompter {
public:
    platform::Answer stockBack = platform::Answer::Yes;
    bool sure = false;
    QStringList said;
    void inform(const QString &text) override { said << text; }
    void warn(const QString &text) override { said << text; }
    void error(const QString &text) override { said << text; }
    bool confirm(const QString &text) override
    {
        said << text;
        return sure;
    }
    platform::Answer ask(const QString &text) override
    {
        said << text;
        return stockBack;
    }
    std::optional<QString> askValue(const QString &, const QString &) override { return std::nullopt; }
    std::optional<QString> askPassword(const QString &) override { return std::nullopt; }
    std::optional<QString> chooseFile(const QString &, const QString &, const QString &) override { return std::nullopt; }
    std::optional<QString> chooseFolder(const QString &, const QString &) override { return std::nullopt; }
};

/// One workstation's run; prints what it did as one JSON line. Exit code 0 unless the store failed.
int runWorkstation(const QStringList &args)
{
    // --workstation N LOCATION DOCUMENTS
    const int station = args.value(2).toInt();
    const auto location = store::StoreLocation::parse(args.value(3));
    const int documents = args.value(4).toInt();
    if (!location || documents <= 0) {
        std::fprintf(stderr, "usage: --workstation N LOCATION DOCUMENTS\n");
        return 2;
    }
    QJsonObject tally;
    auto count = [&](const char *what) { tally[S(what)] = tally.value(S(what)).toInt() + 1; };
    try {
        std::unique_ptr<store::Store> s = store::Store::open(*location);
        platform::SystemClock clock;
        platform::SleepingWaiter waiter;
        Clerk clerk;
        store::Sessions sessions(*s, store::Sessions::Identity{S("BAY%1").arg(station), S("load"),
                                                                QCoreApplication::applicationPid(), clock.now()},
                                 clock);
        sales::EditorServices services(*s, clerk, clock, waiter);
        services.sessions = &sessions;
        sales::InvoiceData data(*s, clock);
        sales::InvoiceLines lines(data, services);
        stock::StockContext stockContext{*s, clerk, clock, waiter, &sessions, {}, {}, S("BAY%1").arg(station), true, QString()};
        stock::NoSearchWindows windows;
        stock::PartSearch search(stockContext, stock::ReadSearchSettings(*s), windows);
        QRandomGenerator dice(quint32(1000 + station));

        for (int d = 0; d < documents; ++d) {
            int invoiceNo = 0;
            {
                sales::InvoiceEditing editor(services);
                if (!editor.openNew(S("A"))) {
                    count("notOpened");
                    continue;
                }
                invoiceNo = editor.invoiceNo();
                count("opened");
                const sales::LinesDocument doc{invoiceNo, false, true};
                const int wanted = 1 + int(dice.bounded(3));
                std::vector<double> added;
                for (int l = 0; l < wanted; ++l) {
                    stock::SearchCaller caller;
                    caller.customerId = 1;
                    // One line in five is a credit: a part brought back, which goes into stock.
                    const int qty = int(1 + dice.bounded(2)) * (dice.bounded(5) == 0 ? -1 : 1);
                    const stock::PickOutcome pick =
                        search.sell(partId(int(dice.bounded(kParts))), QString::number(qty), caller);
                    if (pick.kind != stock::PickOutcome::Kind::Picked) {
                        count("notPicked");
                        continue;
                    }
                    const auto outcome = lines.addLine(doc, pick.pick);
                    const bool ok = outcome.kind == sales::AddLineOutcome::Kind::Added;
                    count(ok ? (qty < 0 ? "creditsAdded" : "linesAdded") : "linesRefused");
                    if (ok)
                        added.push_back(outcome.lineNo);
                }
                // Now and then a line comes off again: its stock put back (or the credit taken back
                // out of stock), or written off when the clerk declines.
                if (!added.empty() && dice.bounded(3) == 0) {
                    clerk.stockBack = dice.bounded(2) == 0 ? platform::Answer::Yes : platform::Answer::No;
                    clerk.sure = true;
                    const auto r = lines.deleteLine(doc, added[dice.bounded(quint32(added.size()))]);
                    clerk.sure = false;
                    if (r.kind == sales::DeleteLineOutcome::Kind::Deleted)
                        count(clerk.stockBack == platform::Answer::Yes ? "linesReturned" : "linesWrittenOff");
                    else
                        count("lineDeletesRefused");
                }
                editor.close(false);
            }
            // Most documents are issued; some deleted with their stock put back, a few written off.
            const quint32 fate = dice.bounded(10);
            bool finished = false;
            for (int attempt = 0; attempt < kAttempts && !finished; ++attempt) {
                if (attempt > 0)
                    QThread::msleep(5 + dice.bounded(20));
                if (fate < 7 && s->count(S("InvLine"), {{S("Invoice #"), S("="), invoiceNo}}) > 0) {
                    const sales::IssueResult r = sales::IssueInvoice(services, {invoiceNo, 0, false});
                    finished = r.outcome.isDone();
                    if (finished)
                        count("issued");
                } else {
                    clerk.stockBack = fate < 9 ? platform::Answer::Yes : platform::Answer::No;
                    clerk.sure = true;
                    const auto r = sales::DeleteOpenDocument(services, invoiceNo, [] { return true; }, S("BAY%1").arg(station));
                    clerk.sure = false;
                    finished = r != sales::DeleteDocumentResult::Refused;
                    if (finished)
                        count(r == sales::DeleteDocumentResult::WrittenOff ? "writtenOff" : "deleted");
                }
            }
            if (!finished)
                count("leftOpen");
        }
    } catch (const store::StoreError &e) {
        std::fprintf(stderr, "workstation %d: %s\n", station, qPrintable(e.message()));
        return 1;
    }
    std::printf("%s\n", QJsonDocument(tally).toJson(QJsonDocument::Compact).constData());
    return 0;
}

/// A store with the shared parts, and the workstations started on it.
struct Floor {
    TestStore ts;
    std::unique_ptr<store::Store> s;
    bool postgres = false;
    std::vector<std::unique_ptr<QProcess>> runs;

    Floor()
    {
        s = ts.openWithSchema();
        InitializeStore(*s);
        postgres = ts.backend() == TestStore::Backend::PostgreSQL;
        for (int i = 0; i < kParts; ++i)
            s->insert(S("Stock"), Row{{S("Part ID"), partId(i)}, {S("Stock #"), S("LP%1").arg(i)}, {S("Type #"), S("s1")},
                                      {S("Supplier #"), S("NONE")}, {S("Description"), S("LOAD PART %1").arg(i)},
                                      {S("Stock In Hand"), kOpeningStock}, {S("Allocated"), 0.0},
                                      {S("Minimum Stock"), 0}, {S("Vat Code"), S("v1")},
                                      {S("Retail Price"), QVariant::fromValue(Money::fromDouble(12))},
                                      {S("Trade Price"), QVariant::fromValue(Money::fromDouble(9))},
                                      {S("Cost Price"), QVariant::fromValue(Money::fromDouble(6))}});
    }

    QProcess &start(int station, int documents)
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::SeparateChannels);
        p->start(QCoreApplication::applicationFilePath(),
                 {S("--workstation"), QString::number(station), postgres ? ts.location().url : ts.location().dataDirectory,
                  QString::number(documents)});
        runs.push_back(std::move(p));
        return *runs.back();
    }

    /// Waits for a workstation and adds what it did to the tally; false when it failed.
    static bool collect(QProcess &p, QHash<QString, int> &tally)
    {
        if (p.state() != QProcess::NotRunning && !p.waitForFinished(-1))
            return false;
        const QByteArray err = p.readAllStandardError();
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            qWarning("a workstation failed: %s", err.constData());
            return false;
        }
        const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput().trimmed()).object();
        for (auto it = o.begin(); it != o.end(); ++it)
            tally[it.key()] += it.value().toInt();
        return true;
    }

    /// Invoice numbers used once each without gaps, stock that agrees with its movements and with
    /// the open documents, and no session or lock left. Returns the number of issued invoices.
    int verify()
    {
        QSet<int> numbers;
        const std::vector<Row> heads = s->select(S("Histhead"));
        for (const Row &h : heads)
            numbers.insert(h.integer(S("Invoice No")));
        [&] { QCOMPARE(int(numbers.size()), int(heads.size())); }();
        if (!numbers.isEmpty()) {
            const int first = *std::min_element(numbers.cbegin(), numbers.cend());
            for (int n = first; n < first + int(numbers.size()); ++n)
                [&] { QVERIFY2(numbers.contains(n), qPrintable(S("invoice number %1 is missing").arg(n))); }();
        }

        QHash<QString, double> moved, held;
        for (const Row &m : s->select(S("tracer")))
            moved[m.text(S("PartID"))] += m.number(S("Movement"));
        QSet<int> open;
        for (const Row &h : s->select(S("Invhead"), {{S("Location"), S("<>"), S("Z")}}))
            open.insert(h.integer(S("Invoice #")));
        for (const Row &l : s->select(S("InvLine"), {{S("Type #"), S("="), S("s1")}}))
            if (open.contains(l.integer(S("Invoice #"))))
                held[l.text(S("Part ID"))] += l.number(S("Quantity"));
        for (int i = 0; i < kParts; ++i) {
            const Row part = *s->findKey(S("Stock"), {partId(i)});
            const double inHand = part.number(S("Stock In Hand")), allocated = part.number(S("Allocated"));
            [&] {
                QVERIFY2(qFuzzyCompare(1 + inHand + allocated, 1 + kOpeningStock + moved.value(partId(i))),
                         qPrintable(S("%1: %2 in hand + %3 allocated, but the movements say %4")
                                        .arg(partId(i))
                                        .arg(inHand)
                                        .arg(allocated)
                                        .arg(kOpeningStock + moved.value(partId(i)))));
                QVERIFY2(qFuzzyCompare(1 + allocated, 1 + held.value(partId(i))),
                         qPrintable(S("%1: %2 allocated, but open documents hold %3")
                                        .arg(partId(i))
                                        .arg(allocated)
                                        .arg(held.value(partId(i)))));
            }();
        }

        [&] {
            QCOMPARE(s->count(S("_Lock")), qint64(0));
            QCOMPARE(s->count(S("_Session")), qint64(0));
        }();
        // The store check proves the same books on its own.
        [&] {
            const check::CheckReport report = check::CheckStore(*s);
            QVERIFY2(report.sound(), qPrintable(report.lines().join(QLatin1Char('\n'))));
        }();
        return int(heads.size());
    }
};

} // namespace

class TestWorkstationLoad : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (TestStore::backendFromEnvironment() == TestStore::Backend::PostgreSQL && !TestStore::postgresAvailable())
            QSKIP("No PostgreSQL test server (run through test.sh)");
    }

    void shouldKeepNumbersStockAndLocksRightWithManyWorkstations()
    {
        // GIVEN a store with a few stocked parts
        Floor f;
        const int stations = sizeSetting("LUMORA_LOAD_WORKSTATIONS", f.postgres ? 8 : 4);
        const int documents = sizeSetting("LUMORA_LOAD_DOCUMENTS", 12);

        // WHEN every workstation works through its documents at the same time
        QElapsedTimer timer;
        timer.start();
        for (int w = 1; w <= stations; ++w)
            f.start(w, documents);
        QHash<QString, int> tally;
        for (const auto &p : f.runs)
            QVERIFY(Floor::collect(*p, tally));
        const double seconds = timer.elapsed() / 1000.0;
        const int operations = tally.value(S("opened")) + tally.value(S("linesAdded")) + tally.value(S("creditsAdded"))
            + tally.value(S("linesReturned")) + tally.value(S("linesWrittenOff")) + tally.value(S("issued"))
            + tally.value(S("deleted")) + tally.value(S("writtenOff"));
        qInfo("%d workstations (%s): %d documents opened, %d lines and %d credits added (%d refused while another "
              "held the part), %d lines deleted with their stock back, %d written off, %d line deletes refused, "
              "%d issued, %d deleted, %d written off, %d left open; %d operations in %.1f s, %.1f a second",
              stations, f.postgres ? "PostgreSQL" : "SQLite", tally.value(S("opened")), tally.value(S("linesAdded")),
              tally.value(S("creditsAdded")), tally.value(S("linesRefused")), tally.value(S("linesReturned")),
              tally.value(S("linesWrittenOff")), tally.value(S("lineDeletesRefused")), tally.value(S("issued")),
              tally.value(S("deleted")),
              tally.value(S("writtenOff")), tally.value(S("leftOpen")), operations, seconds, operations / seconds);

        // THEN every document was opened and the work was done
        QCOMPARE(tally.value(S("opened")), stations * documents);
        QVERIFY(tally.value(S("issued")) > 0);
        QVERIFY(tally.value(S("linesAdded")) > 0);
        // AND the numbers, the stock and the locks are right, every issue in the history
        const int issued = f.verify();
        QCOMPARE(issued, tally.value(S("issued")));
    }

    void shouldStayRightWhenAWorkstationIsKilledMidWork()
    {
        // GIVEN two workstations at work, and a third killed while it works
        Floor f;
        f.start(1, 20);
        f.start(2, 20);
        QProcess &victim = f.start(3, 10000);
        QVERIFY(victim.waitForStarted());
        QTest::qWait(f.postgres ? 800 : 400);
        QCOMPARE(victim.state(), QProcess::Running);
        victim.kill(); // SIGKILL: nothing released, a transaction perhaps half done
        QVERIFY(victim.waitForFinished());
        QHash<QString, int> tally;
        QVERIFY(Floor::collect(*f.runs[0], tally));
        QVERIFY(Floor::collect(*f.runs[1], tally));

        // WHEN the next program clears the sessions of ended programs (as every start does)
        {
            platform::SystemClock clock;
            std::unique_ptr<store::Store> next = store::Store::open(f.ts.location());
            QTRY_VERIFY_WITH_TIMEOUT(
                [&] {
                    store::Sessions sessions(*next, store::Sessions::Identity{S("BAY9"), S("load"), 9, clock.now()}, clock);
                    return sessions.liveSessionCount() == 1;
                }(),
                5000);
        }

        // THEN the killed workstation left no gap, no stock drift and no lock behind
        QVERIFY(f.verify() >= tally.value(S("issued")));
        QVERIFY(f.s->count(S("Invhead")) > 0 || f.s->count(S("Histhead")) > 0);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().value(1) == QLatin1String("--workstation"))
        return runWorkstation(app.arguments());
    TestWorkstationLoad test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_workstationload.moc"
