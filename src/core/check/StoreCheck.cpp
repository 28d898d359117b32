// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/StoreCheck.h"

#include "base/Codes.h"
#include "base/Money.h"
#include "store/Sessions.h"

#include <QHash>
#include <QJsonArray>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>
#include <map>
#include <unordered_map>

namespace lumora::check {

namespace {

using store::Store;

// S is shorthand for QStringLiteral within this file; it is undefined again after Checker.
#define S QStringLiteral

/// Quantities are floating point; two agree when they differ by less than this.
constexpr double kQuantityTolerance = 0.0001;

// Checker runs each rule against the store and gathers the rule's faults, notes and passes into
// one CheckReport. A Checker is used for a single run.
class Checker {
public:
    // The progress callback may be empty. The depth is used only by the SQLite integrity check.
    Checker(Store &store, const std::function<void(const QString &)> &progress, EngineCheck depth)
        : m_store(store), m_progress(progress), m_depth(depth) {}

    CheckReport run()
    {
        // The engine first: a damaged store makes every later answer doubtful.
        step(S("store integrity"), [this] { engineIntegrity(); });
        // Only faults stop the run. A note, such as a missing amcheck extension, lets the data
        // rules go on.
        if (!m_report.sound())
            return m_report;
        step(S("invoice numbers"), [this] { invoiceNumbers(); });
        step(S("history totals"), [this] { historyTotals(); });
        step(S("allocated"), [this] { allocated(); });
        step(S("stock movements"), [this] { stockMovements(); });
        step(S("sessions and locks"), [this] { sessionsAndLocks(); });
        step(S("counters"), [this] { counters(); });
        return m_report;
    }

private:
    // step reports progress, then runs the rule. A StoreError thrown inside the rule becomes a
    // fault of that rule instead of ending the run, so later rules still run. A rule counts as
    // passed only when it added no fault; notes do not stop it from passing.
    void step(const QString &rule, const std::function<void()> &body)
    {
        if (m_progress)
            m_progress(S("Checking %1…").arg(rule));
        // Faults are counted before the rule runs, so that faults from earlier rules do not keep
        // this one out of the passed list.
        const int before = m_report.faults();
        try {
            body();
        } catch (const store::StoreError &e) {
            fault(rule, e.message());
        }
        if (m_report.faults() == before)
            m_report.passed << rule;
    }

    void fault(const QString &rule, const QString &message)
    {
        m_report.findings.append({Finding::Severity::Fault, rule, message});
    }
    void note(const QString &rule, const QString &message)
    {
        m_report.findings.append({Finding::Severity::Note, rule, message});
    }

    /// Every row of a query, read in full (a read that stops on an error throws).
    std::vector<QVariantList> query(const QString &sql, const QVariantList &binds = {})
    {
        // Rows are copied in full, and the read is finished before returning. Callers can
        // therefore run further queries while looping over a result, as the gap search does.
        QSqlQuery q = m_store.exec(sql, binds);
        std::vector<QVariantList> out;
        const int columns = q.record().count();
        while (q.next()) {
            QVariantList row;
            for (int i = 0; i < columns; ++i)
                row << q.value(i);
            out.push_back(std::move(row));
        }
        m_store.finishRead(q);
        return out;
    }

    // t and f give the table and field names the store uses in SQL text; every rule builds its
    // statements through them.
    QString t(const QString &table) const { return m_store.t(table); }
    QString f(const QString &table, const QString &field) const { return m_store.f(table, field); }
    double number(const QString &table, const QString &field, const QVariant &stored) const
    {
        // The stored value is converted through the field's definition before it is read as a
        // number.
        return m_store.fromStored(m_store.field(table, field), stored).toDouble();
    }
    Money money(const QString &table, const QString &field, const QVariant &stored) const
    {
        const QVariant v = m_store.fromStored(m_store.field(table, field), stored);
        // When the conversion gives no valid value, the amount is taken as zero.
        return v.isValid() ? v.value<Money>() : Money();
    }

    void engineIntegrity()
    {
        const QString rule = S("store integrity");
        if (m_store.isSQLite()) {
            int shown = 0;
            for (const QVariantList &row :
                 query(m_depth == EngineCheck::Copy ? S("PRAGMA quick_check") : S("PRAGMA integrity_check"))) {
                const QString text = row.value(0).toString();
                if (text == QLatin1String("ok"))
                    continue;
                // Only the first 20 problems are listed; the rest are counted in one fault. The
                // other rules use the same cap.
                if (++shown <= 20)
                    fault(rule, S("the store is damaged: %1").arg(text));
            }
            if (shown > 20)
                fault(rule, S("…and %1 more problems of the same kind").arg(shown - 20));
            return;
        }
        // PostgreSQL: the B-tree check of the amcheck extension, where it is installed.
        const auto installed = query(S("SELECT COUNT(*) FROM pg_extension WHERE extname = 'amcheck'"));
        // A missing amcheck is only a note, so it alone never makes the store unsound.
        if (installed.empty() || installed.front().value(0).toInt() == 0) {
            note(rule, S("the amcheck extension is not installed in this database; the indexes were not checked "
                         "(CREATE EXTENSION amcheck as the database owner enables it)"));
            return;
        }
        // This lists the permanent B-tree indexes of the current schema; relpersistence 'p' leaves
        // out temporary and unlogged ones.
        const auto indexes = query(
            S("SELECT c.oid, c.relname FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
              "JOIN pg_am a ON a.oid = c.relam JOIN pg_namespace n ON n.oid = c.relnamespace "
              "WHERE a.amname = 'btree' AND n.nspname = current_schema() AND c.relpersistence = 'p'"));
        for (const QVariantList &ix : indexes) {
            // Each index is checked in its own try, so one damaged index does not hide the others.
            try {
                query(S("SELECT bt_index_check(CAST(? AS oid))"), {ix.value(0)});
            } catch (const store::StoreError &e) {
                fault(rule, S("index %1 is damaged: %2").arg(ix.value(1).toString(), e.message()));
            }
        }
    }

    void invoiceNumbers()
    {
        const QString rule = S("invoice numbers");
        const QString no = f(S("Histhead"), S("Invoice No"));
        for (const QVariantList &row :
             query(S("SELECT %1, COUNT(*) FROM %2 WHERE %1 IS NOT NULL GROUP BY %1 HAVING COUNT(*) > 1 ORDER BY %1")
                       .arg(no, t(S("Histhead")))))
            fault(rule, S("invoice number %1 was issued %2 times").arg(row.value(0).toString(), row.value(1).toString()));
        // The GROUP BY above skips NULL numbers, so headers without a number are counted here
        // instead.
        const auto missingNumber = query(S("SELECT COUNT(*) FROM %1 WHERE %2 IS NULL").arg(t(S("Histhead")), no));
        if (!missingNumber.empty() && missingNumber.front().value(0).toInt() > 0)
            fault(rule, S("%1 history headers have no invoice number").arg(missingNumber.front().value(0).toInt()));

        // Gaps: every number after the first is one more than a number issued.
        const auto gaps = query(S("SELECT h.%1 FROM %2 h WHERE h.%1 > (SELECT MIN(%1) FROM %2) AND NOT EXISTS "
                                  "(SELECT 1 FROM %2 p WHERE p.%1 = h.%1 - 1) ORDER BY h.%1")
                                    .arg(no, t(S("Histhead"))));
        int shown = 0;
        // Each row is an issued number whose predecessor is missing, leaving out the lowest
        // number. The largest issued number below it marks where the gap starts. Example: with
        // 100, 101 and 104 issued, row 104 finds 101, giving "numbers 102 to 103 are missing".
        // With 100 and 102 issued, it gives "101 is missing".
        for (const QVariantList &row : gaps) {
            const int next = row.value(0).toInt();
            const auto before = query(S("SELECT MAX(%1) FROM %2 WHERE %1 < ?").arg(no, t(S("Histhead"))), {next});
            const int previous = before.empty() ? next : before.front().value(0).toInt();
            if (++shown <= 20)
                fault(rule, previous + 1 == next - 1
                                ? S("invoice number %1 is missing from the history").arg(previous + 1)
                                : S("invoice numbers %1 to %2 are missing from the history").arg(previous + 1).arg(next - 1));
        }
        if (shown > 20)
            fault(rule, S("…and %1 more gaps").arg(shown - 20));
    }

    void historyTotals()
    {
        const QString rule = S("history totals");
        const QString head = S("Histhead"), line = S("HistLine"), key = S("Invoice #");
        // These are headers that have no history line at all. Their totals check is skipped
        // further down, because they have already been reported here.
        const auto orphans = query(S("SELECT h.%1, h.%2 FROM %3 h WHERE NOT EXISTS (SELECT 1 FROM %4 l WHERE l.%5 = h.%1) "
                                     "ORDER BY h.%1")
                                       .arg(f(head, key), f(head, S("Invoice No")), t(head), t(line), f(line, key)));
        int shown = 0;
        for (const QVariantList &row : orphans)
            if (++shown <= 20)
                fault(rule, S("invoice %1 (document %2) has no lines in the history")
                                .arg(row.value(1).toString(), row.value(0).toString()));
        if (shown > 20)
            fault(rule, S("…and %1 more invoices without lines").arg(shown - 20));

        // Each line's total and VAT are rounded to the penny on their own, as at issue.
        // Read as a stream (a large history has millions of lines), keeping only the running
        // sums; an invoice's lines mostly come together, so its sum is looked up once for them.
        std::unordered_map<int, std::pair<Money, Money>> sums;
        {
            QSqlQuery q = m_store.exec(S("SELECT %1, %2, %3, %4 FROM %5")
                                           .arg(f(line, key), f(line, S("Quantity")), f(line, S("Unit Price")),
                                                f(line, S("Vat Rate Applied")), t(line)));
            // A forward-only read avoids keeping the rows already read, which matters on a history
            // of millions of lines.
            q.setForwardOnly(true);
            // The field definition is looked up once, outside the loop over lines.
            const store::FieldDef &unitPrice = m_store.field(line, S("Unit Price"));
            // The pointer stays valid while new invoices are added, because an unordered_map keeps
            // references to its elements across rehashing. It is looked up again only when the
            // invoice changes.
            std::pair<Money, Money> *sum = nullptr;
            int current = 0;
            while (q.next()) {
                const int invoice = q.value(0).toInt();
                // Testing !sum handles the first line, even when its invoice number happens to
                // equal the starting value of current.
                if (!sum || invoice != current) {
                    current = invoice;
                    sum = &sums[invoice];
                }
                const double quantity = q.value(1).toDouble();
                const QVariant priceValue = m_store.fromStored(unitPrice, q.value(2));
                const Money price = priceValue.isValid() ? priceValue.value<Money>() : Money();
                const double rate = q.value(3).toDouble();
                // Example: 3 × 0.3333 = 0.9999, which rounds to a line total of 1.00. At a rate of
                // 20, the VAT is 0.20 × 1.00 = 0.20, worked from the rounded total rather than the
                // raw product.
                const Money total = Money::fromDouble(RoundMoney(2, price.toDouble() * quantity));
                const Money vat = Money::fromDouble(RoundMoney(2, rate / 100.0 * total.toDouble()));
                sum->first += total;
                sum->second += vat;
            }
            m_store.finishRead(q);
        }
        shown = 0;
        for (const QVariantList &row : query(S("SELECT %1, %2, %3, %4 FROM %5 ORDER BY %2")
                                                 .arg(f(head, key), f(head, S("Invoice No")),
                                                      f(head, S("Invoice Goods Total")), f(head, S("Invoice Vat Total")),
                                                      t(head)))) {
            const auto it = sums.find(row.value(0).toInt());
            if (it == sums.end())
                continue; // reported above
            // Both header and line sums are rounded to two places before comparing, so stored
            // digits beyond the penny never count as a difference.
            const Money goods = money(head, S("Invoice Goods Total"), row.value(2)).rounded(2);
            const Money vat = money(head, S("Invoice Vat Total"), row.value(3)).rounded(2);
            const Money lineGoods = it->second.first.rounded(2);
            const Money lineVat = it->second.second.rounded(2);
            if (goods != lineGoods || vat != lineVat) {
                if (++shown <= 20)
                    fault(rule, S("invoice %1: the header says goods %2 and VAT %3, its lines add up to goods %4 and "
                                  "VAT %5")
                                    .arg(row.value(1).toString(), goods.toString(2), vat.toString(2),
                                         lineGoods.toString(2), lineVat.toString(2)));
            }
        }
        if (shown > 20)
            fault(rule, S("…and %1 more invoices whose totals differ from their lines").arg(shown - 20));
    }

    /// What the open documents hold of each stocked part (deleted documents, location Z, and
    /// estimates, location E, hold none).
    QHash<QString, double> heldByOpenDocuments()
    {
        QHash<QString, double> held;
        const QString head = S("Invhead"), line = S("InvLine");
        // The binds fill the placeholders in order: the stocked line type, then "Z" and "E". A
        // header with no Location counts as open.
        for (const QVariantList &row :
             query(S("SELECT l.%1, SUM(l.%2) FROM %3 l JOIN %4 h ON h.%5 = l.%6 WHERE l.%7 = ? "
                     "AND (h.%8 IS NULL OR h.%8 NOT IN (?, ?)) AND l.%1 IS NOT NULL GROUP BY l.%1")
                       .arg(f(line, S("Part ID")), f(line, S("Quantity")), t(line), t(head), f(head, S("Invoice #")),
                            f(line, S("Invoice #")), f(line, S("Type #")), f(head, S("Location"))),
                   {LineType::Stocked, S("Z"), S("E")}))
            held.insert(row.value(0).toString(), row.value(1).toDouble());
        return held;
    }

    void allocated()
    {
        const QString rule = S("allocated");
        const QHash<QString, double> held = heldByOpenDocuments();
        int shown = 0;
        QSet<QString> seen;
        for (const QVariantList &row : query(S("SELECT %1, %2 FROM %3 ORDER BY %1")
                                                 .arg(f(S("Stock"), S("Part ID")), f(S("Stock"), S("Allocated")),
                                                      t(S("Stock"))))) {
            const QString part = row.value(0).toString();
            seen.insert(part);
            // A part held by no open document is expected to have zero allocated.
            const double allocated = number(S("Stock"), S("Allocated"), row.value(1));
            const double expected = held.value(part);
            // Because of short-circuiting, shown grows only for parts that differ beyond the
            // tolerance, so the cap counts mismatches only.
            if (std::fabs(allocated - expected) > kQuantityTolerance && ++shown <= 20)
                fault(rule, S("part %1: %2 allocated, but the open documents hold %3")
                                .arg(part)
                                .arg(allocated)
                                .arg(expected));
        }
        if (shown > 20)
            fault(rule, S("…and %1 more parts whose allocation differs").arg(shown - 20));
    }

    void stockMovements()
    {
        const QString rule = S("stock movements");
        const QString tr = S("tracer");
        // The stock a part had after its last movement that recorded it, and what moved since.
        struct Trail {
            double total = 0;
            bool known = false;
            double since = 0;
        };
        QHash<QString, Trail> trails;
        // Movements are read in TracerNo order, so "last" means the highest-numbered row that
        // recorded a TtlStock.
        for (const QVariantList &row : query(S("SELECT %1, %2, %3 FROM %4 ORDER BY %5")
                                                 .arg(f(tr, S("PartID")), f(tr, S("Movement")), f(tr, S("TtlStock")),
                                                      t(tr), f(tr, S("TracerNo"))))) {
            Trail &trail = trails[row.value(0).toString()];
            const double moved = number(tr, S("Movement"), row.value(1));
            // A recorded total replaces the trail and restarts `since`, which treats that row's
            // own movement as included in its total. Example: rows (+5, total 10), (-2, none) and
            // (+3, none) give total 10, since 1, expected 11.
            if (!row.value(2).isNull()) {
                trail.total = number(tr, S("TtlStock"), row.value(2));
                trail.known = true;
                trail.since = 0;
            } else {
                trail.since += moved;
            }
        }
        int shown = 0;
        for (const QVariantList &row : query(S("SELECT %1, %2, %3 FROM %4 ORDER BY %1")
                                                 .arg(f(S("Stock"), S("Part ID")), f(S("Stock"), S("Stock In Hand")),
                                                      f(S("Stock"), S("Allocated")), t(S("Stock"))))) {
            const QString part = row.value(0).toString();
            const double inHand = number(S("Stock"), S("Stock In Hand"), row.value(1));
            const double allocated = number(S("Stock"), S("Allocated"), row.value(2));
            // Negative stock in hand is only a note: it is reported but does not make the store
            // unsound.
            if (inHand < -kQuantityTolerance)
                note(rule, S("part %1 is oversold: %2 in hand").arg(part).arg(inHand));
            const auto it = trails.constFind(part);
            // A part with no movements, or none that recorded a total, has nothing to compare
            // against and is skipped.
            if (it == trails.constEnd() || !it->known)
                continue;
            const double expected = it->total + it->since;
            // The movements are compared with stock in hand plus allocated stock. Example: 9 in
            // hand and 2 allocated agree with movements of 11.
            if (std::fabs(inHand + allocated - expected) > kQuantityTolerance && ++shown <= 20)
                fault(rule, S("part %1: %2 in hand + %3 allocated, but its movements come to %4")
                                .arg(part)
                                .arg(inHand)
                                .arg(allocated)
                                .arg(expected));
        }
        if (shown > 20)
            fault(rule, S("…and %1 more parts whose stock differs from their movements").arg(shown - 20));
    }

    void sessionsAndLocks()
    {
        const QString rule = S("sessions and locks");
        // Every session that Sessions reports as dead is a fault. For each one, its locks are
        // counted and the host, user and process are looked up for the message.
        const QList<qint64> dead = store::Sessions::deadSessionIds(m_store);
        for (qint64 id : dead) {
            const auto locks = query(S("SELECT COUNT(*) FROM \"_Lock\" WHERE \"Session\" = ?"), {id});
            const auto who = query(S("SELECT \"Host\", \"User\", \"Process\" FROM \"_Session\" WHERE \"Id\" = ?"), {id});
            // If the session row is already gone, the message shows the id alone.
            const QString name = who.empty() ? QString()
                                             : S(" (%1, %2, process %3)")
                                                   .arg(who.front().value(0).toString(), who.front().value(1).toString(),
                                                        who.front().value(2).toString());
            fault(rule, S("session %1%2 belongs to a workstation that has ended and holds %3 locks; the next program "
                          "to start clears it")
                            .arg(id)
                            .arg(name)
                            .arg(locks.empty() ? 0 : locks.front().value(0).toInt()));
        }
        // These are locks whose session is not registered at all, so they belong to no session
        // listed above.
        const auto orphans = query(S("SELECT COUNT(*) FROM \"_Lock\" WHERE \"Session\" NOT IN (SELECT \"Id\" FROM \"_Session\")"));
        if (!orphans.empty() && orphans.front().value(0).toInt() > 0)
            fault(rule, S("%1 record locks name no registered session").arg(orphans.front().value(0).toInt()));
    }

    void counters()
    {
        const QString rule = S("counters");
        const auto sequence = query(S("SELECT %1, %2 FROM %3")
                                        .arg(f(S("Sequence"), S("Invoice #")), f(S("Sequence"), S("InvoiceNo")),
                                             t(S("Sequence"))));
        // Only the first Sequence row is read. Its first column is the document counter and its
        // second the invoice-number counter.
        if (sequence.empty()) {
            fault(rule, S("the Sequence table holds no counters"));
            return;
        }
        // MAX over an empty table returns NULL, which becomes nullopt, so an empty table never
        // raises a counter fault.
        const auto maxOf = [this](const QString &table, const QString &field) {
            const auto r = query(S("SELECT MAX(%1) FROM %2").arg(f(table, field), t(table)));
            return r.empty() || r.front().value(0).isNull() ? std::optional<qint64>()
                                                             : std::optional<qint64>(r.front().value(0).toLongLong());
        };
        const QVariant invoiceNo = sequence.front().value(1);
        if (const auto used = maxOf(S("Histhead"), S("Invoice No"))) {
            // The counter must stand above the highest issued number. A counter of 500 with
            // invoice 500 already issued is a fault, and so is a NULL counter.
            if (invoiceNo.isNull() || invoiceNo.toLongLong() <= *used)
                fault(rule, S("the invoice counter InvoiceNo stands at %1, but invoice number %2 is already issued")
                                .arg(invoiceNo.isNull() ? S("nothing") : invoiceNo.toString())
                                .arg(*used));
        }
        const QVariant document = sequence.front().value(0);
        // The highest document number is taken across both open and issued headers, since the
        // document counter has to stay above both.
        std::optional<qint64> usedDocument = maxOf(S("Invhead"), S("Invoice #"));
        if (const auto issued = maxOf(S("Histhead"), S("Invoice #")); issued && (!usedDocument || *issued > *usedDocument))
            usedDocument = issued;
        if (usedDocument && (document.isNull() || document.toLongLong() <= *usedDocument))
            fault(rule, S("the document counter Invoice # stands at %1, but document %2 already exists")
                            .arg(document.isNull() ? S("nothing") : document.toString())
                            .arg(*usedDocument));
    }

    Store &m_store;
    std::function<void(const QString &)> m_progress;
    EngineCheck m_depth;
    CheckReport m_report;
};

#undef S

} // namespace

CheckReport CheckStore(store::Store &store, const std::function<void(const QString &)> &progress, EngineCheck depth)
{
    // A new Checker is built for each call, so every report starts empty.
    return Checker(store, progress, depth).run();
}

bool CheckReport::sound() const
{
    // Notes never count here; only findings of severity Fault do.
    return faults() == 0;
}

int CheckReport::faults() const
{
    // Faults are counted afresh from the findings on every call; no count is stored.
    int n = 0;
    for (const Finding &f : findings)
        if (f.severity == Finding::Severity::Fault)
            ++n;
    return n;
}

QStringList CheckReport::lines() const
{
    // Passed rules come first, then findings in the order they were found, then the verdict.
    // "fault" takes an "s" for any count other than one.
    QStringList out;
    for (const QString &rule : passed)
        out << QStringLiteral("ok     %1").arg(rule);
    for (const Finding &f : findings)
        out << QStringLiteral("%1 %2: %3")
                   .arg(f.severity == Finding::Severity::Fault ? QStringLiteral("FAULT ") : QStringLiteral("note  "),
                        f.rule, f.message);
    out << (sound() ? QStringLiteral("The store is sound.")
                    : QStringLiteral("The store is NOT sound: %1 fault%2. Restore the last verified backup or correct "
                                     "what is named above.")
                          .arg(faults())
                          .arg(faults() == 1 ? QString() : QStringLiteral("s")));
    return out;
}

QJsonObject CheckReport::toJson() const
{
    // This carries the same content as lines(): the verdict, the fault count, the passed rules and
    // each finding with its severity as text.
    QJsonObject o;
    o.insert(QStringLiteral("sound"), sound());
    o.insert(QStringLiteral("faults"), faults());
    o.insert(QStringLiteral("passed"), QJsonArray::fromStringList(passed));
    QJsonArray list;
    for (const Finding &f : findings)
        list.append(QJsonObject{{QStringLiteral("severity"), f.severity == Finding::Severity::Fault ? QStringLiteral("fault")
                                                                                                    : QStringLiteral("note")},
                                {QStringLiteral("rule"), f.rule},
                                {QStringLiteral("message"), f.message}});
    o.insert(QStringLiteral("findings"), list);
    return o;
}

} // namespace lumora::check
