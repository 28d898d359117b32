// SPDX-License-Identifier: GPL-3.0-or-later
// lumora-admin's accounts commands on the fixture history: a batch to a PDF and a folder, its
// repeat, the daily report, and two workstations batching at the same moment.
#include "AccountsFixture.h"

#include "accounts/AccountsBatch.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

using namespace lumora;
using namespace Qt::StringLiterals;
using lumora::test::AccountsFixture;

namespace {

// Holds one admin run's result. A default Run, returned when the process does not finish in time,
// keeps exitCode -1. json() parses stdout as one JSON object; output that is not a JSON object
// gives an empty object, so value(...).toInt() reads 0.
struct Run {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QJsonObject json() const { return QJsonDocument::fromJson(out).object(); }
};

// An unreadable path yields the marker "<missing>" instead of empty bytes, so startsWith("%PDF")
// fails on a file that was never written.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class TestAccountsAdmin : public QObject {
    Q_OBJECT

    QTemporaryDir m_config;

    // Launches the binary named by LUMORA_ADMIN with the fixture's connection arguments, a pinned
    // --today and --json ahead of the command's own arguments. XDG_CONFIG_HOME is redirected to
    // m_config, so settings the tool saves stay in this test object's temporary folder. Closing
    // the write channel gives the tool's stdin end of input at once. The process comes back
    // unfinished inside a unique_ptr, so several can run side by side.
    std::unique_ptr<QProcess> start(AccountsFixture &f, const QStringList &args)
    {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"XDG_CONFIG_HOME"_s, m_config.path());
        p->setProcessEnvironment(env);
        p->start(qEnvironmentVariable("LUMORA_ADMIN"),
                 f.ts.adminArguments() + QStringList{u"--today"_s, u"2026-12-13"_s, u"--json"_s} + args);
        p->closeWriteChannel();
        return p;
    }
    static Run finish(QProcess &p)
    {
        // Waits up to 120000 ms, two minutes; on timeout the empty Run's exit code of -1 fails the
        // callers' checks.
        if (!p.waitForFinished(120000))
            return {};
        return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
    }
    // Starts one command and blocks until it ends.
    Run admin(AccountsFixture &f, const QStringList &args)
    {
        auto p = start(f, args);
        return finish(*p);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (test::skipWithoutServer())
            QSKIP("no PostgreSQL server");
        if (qEnvironmentVariableIsEmpty("LUMORA_ADMIN"))
            QSKIP("LUMORA_ADMIN is not set (run through ctest)");
    }

    void shouldBatchRepeatAndReportFromTheCommandLine()
    {
        AccountsFixture f;
        // With this package the batch writes LMTRN<n>.csv and LMCUS<n>.csv, which the repeat step
        // below compares.
        f.setPackage(u"Sage Line 50"_s);
        QTemporaryDir out, again;
        const QString pdf = out.filePath(u"batch.pdf"_s);
        // A new batch: the report and the files.
        Run r = admin(f, {u"accounts"_s, u"batch"_s, u"--yes"_s, u"--pdf"_s, pdf, u"--export-dir"_s, out.path()});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QCOMPARE(r.json().value(u"batch"_s).toInt(), 1);
        // A batch report is expected to take at least two pages.
        QVERIFY(r.json().value(u"pages"_s).toInt() >= 2);
        QVERIFY(contents(pdf).startsWith("%PDF"));
        // The first log entry must be the start line of batch 1.
        QCOMPARE(r.json().value(u"log"_s).toArray().first().toString(), u"BATCH No 1 started"_s);
        QCOMPARE(f.batchOf(2008), 1);
        // Without --yes the fewer-than-ten question is not answered and nothing is stamped.
        f.header({2009, 609, QDate(2026, 12, 13), 100, u"ALAN SMITH"_s, {}, "1.00", "0.20", "0.50", u"p1"_s, u"i0"_s, u"A"_s});
        // No --yes, and stdin is already closed, so the confirmation stays unanswered and the
        // command must fail.
        r = admin(f, {u"accounts"_s, u"batch"_s, u"--export-dir"_s, again.path()});
        QVERIFY(r.exitCode != 0);
        QCOMPARE(f.batchOf(2009), 0);
        // The repeat writes the same bytes and stamps nothing.
        r = admin(f, {u"accounts"_s, u"repeat"_s, u"1"_s, u"--export-dir"_s, again.path()});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        // The repeat into `again` must match, byte for byte, the files batch 1 first wrote into
        // `out`.
        for (const QString &name : {u"LMTRN1.csv"_s, u"LMCUS1.csv"_s})
            QCOMPARE(contents(again.filePath(name)), contents(out.filePath(name)));
        QCOMPARE(f.batchOf(2009), 0);
        // An unknown batch.
        r = admin(f, {u"accounts"_s, u"repeat"_s, u"5"_s, u"--export-dir"_s, again.path()});
        // Exit code 3 is the refusal code; its message goes to stderr. The daily checks and the
        // concurrency test below check it the same way.
        QCOMPARE(r.exitCode, 3);
        QVERIFY(r.err.contains("Batch number not found."));
        // The daily report of a day with invoices, and of one without.
        const QString daily = out.filePath(u"daily.pdf"_s);
        r = admin(f, {u"accounts"_s, u"daily"_s, u"--date"_s, u"2026-12-10"_s, u"--pdf"_s, daily});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QVERIFY(contents(daily).startsWith("%PDF"));
        r = admin(f, {u"accounts"_s, u"daily"_s, u"--date"_s, u"2026-12-01"_s, u"--pdf"_s, out.filePath(u"none.pdf"_s)});
        QCOMPARE(r.exitCode, 3);
        QVERIFY(r.err.contains("No invoices have been issued today !"));
        // A refused daily report must not leave even an empty PDF behind.
        QVERIFY(!QFile::exists(out.filePath(u"none.pdf"_s)));
    }

    void shouldNeverGiveTwoWorkstationsTheSameBatch()
    {
        // GIVEN many unbatched invoices
        AccountsFixture f;
        f.setPackage(u"Sage 2012"_s);
        // 400 cash sales with keys 4000 to 4399 and numbers 900 to 1299, all unbatched.
        for (int i = 0; i < 400; ++i)
            f.header({4000 + i, 900 + i, QDate(2026, 12, 12), 1, u"#CASH SALE#"_s, {}, "10.00", "2.00", "5.00", u"p1"_s,
                      u"i0"_s, u"A"_s});
        // WHEN several workstations batch at the same moment, while invoices keep coming
        QTemporaryDir out;
        std::vector<std::unique_ptr<QProcess>> runs;
        // All three processes start before any is waited on, so their batch runs overlap. Each
        // gets its own export folder, so equally named files cannot overwrite each other.
        for (int i = 0; i < 3; ++i) {
            const QString dir = out.filePath(QString::number(i));
            QDir().mkpath(dir);
            runs.push_back(start(f, {u"accounts"_s, u"batch"_s, u"--yes"_s, u"--export-dir"_s, dir}));
        }
        QSet<int> numbers;
        QStringList transactions;
        for (size_t i = 0; i < runs.size(); ++i) {
            const Run r = finish(*runs[i]);
            // A workstation that finds every invoice already taken may refuse with code 3; it adds
            // no batch and no file.
            if (r.exitCode == 3) {
                QVERIFY2(r.err.contains("There are NO invoices to batch."), r.err.constData());
                continue;
            }
            QVERIFY2(r.exitCode == 0, r.err.constData());
            const int batch = r.json().value(u"batch"_s).toInt();
            QVERIFY2(!numbers.contains(batch), "two workstations made the same batch number");
            numbers.insert(batch);
            // Reads that workstation's LMTRN<batch>.csv and splits it into CRLF lines.
            // SkipEmptyParts drops the empty piece after the final CRLF.
            transactions << QString::fromUtf8(contents(out.filePath(QString::number(i)) + u"/LMTRN%1.csv"_s.arg(batch)))
                                .split(u"\r\n"_s, Qt::SkipEmptyParts);
        }
        // THEN every invoice is in exactly one batch and exported exactly once
        QVERIFY(!numbers.isEmpty());
        // Nothing may be left unbatched once all runs end.
        QCOMPARE(accounts::UnbatchedCount(*f.s), 0);
        QCOMPARE(transactions.size(), 406); // the fixture's six exported transactions and the 400 cash sales
        // A set as large as the list means no transaction line went out in two batches.
        QCOMPARE(QSet<QString>(transactions.begin(), transactions.end()).size(), 406);
        // The fixture starts with no batch. With N distinct batches, the last number equals N only
        // if the numbers were 1 to N with no gap.
        QCOMPARE(accounts::LastBatchNumber(*f.s), int(numbers.size()));
    }
};

// Builds a main() that runs the slots without a GUI application.
QTEST_GUILESS_MAIN(TestAccountsAdmin)
#include "tst_accountsadmin.moc"
