// SPDX-License-Identifier: GPL-3.0-or-later
// Suppliers: the code rules and save checks of the supplier's record, deleting with its cascade,
// the bulk actions on the stock file, the hand amendment of prices and the sealed password.
#include "PurchasingFixture.h"

#include "purchasing/Suppliers.h"
#include "store/Sessions.h"

using namespace lumora;
using platform::Answer;
using purchasing::PriceAmendment;
using purchasing::SupplierRecord;
using store::Row;
using test::PurchasingFixture;
namespace text = purchasing::suppliertext;

namespace {
// The supplier code column has the same name in Supplier, Source, Partnos, Stock and Orders, so
// one constant serves all of them.
const QString kCode = QStringLiteral("Supplier #");

QString supplierOf(PurchasingFixture &f, const QString &table, const QString &keyField, const QString &key)
{
    const auto r = f.s->first(table, {{keyField, QStringLiteral("="), key}});
    return r ? r->text(kCode) : QStringLiteral("<none>");
}
} // namespace

class TestSuppliers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (test::skipWithoutServer())
            QSKIP("No PostgreSQL test server (run through test.sh)");
    }

    // With the Supplier # sequence at 130, a new record takes 130 as its SupplierID and shows
    // placeholder code and name. Leaving the name field derives the code from the first six
    // letters of the name in upper case, "Brookside Motors Ltd" giving BROOKS, and saving stores
    // the name in upper case.
    void shouldGiveANewSupplierTheFirstSixLettersOfItsName()
    {
        PurchasingFixture f;
        f.s->update(QStringLiteral("Sequence"), Row{{kCode, 130}}, {});
        SupplierRecord rec(f.ctx);
        QVERIFY(rec.openNew().isDone());
        QCOMPARE(rec.supplierId(), 130);
        QCOMPARE(rec.code(), text::NewCode);
        QCOMPARE(rec.value(QStringLiteral("Name")).toString(), text::NewName);
        rec.setValue(QStringLiteral("Name"), QStringLiteral("Brookside Motors Ltd"));
        rec.leaveField();
        QCOMPARE(rec.code(), QStringLiteral("BROOKS"));
        QVERIFY(rec.save().isDone());
        const auto stored = f.s->findKey(QStringLiteral("Supplier"), {QStringLiteral("BROOKS")});
        QVERIFY(stored);
        QCOMPARE(stored->text(QStringLiteral("Name")), QStringLiteral("BROOKSIDE MOTORS LTD"));
        QCOMPARE(stored->integer(QStringLiteral("SupplierID")), 130);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldKeepTheCodeOfSuppliersWithTheirOwnStatisticsColumn_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("100") << 100 << true;
        QTest::newRow("105") << 105 << true;
        QTest::newRow("119") << 119 << true;
        QTest::newRow("120") << 120 << false;
    }
    // For ids 100 to 119 the code is read-only and a changed code is dropped on save. For 120 the
    // new code is saved in upper case, as OTHER. The count of 1 shows that renaming leaves no
    // second record with the same id.
    void shouldKeepTheCodeOfSuppliersWithTheirOwnStatisticsColumn()
    {
        QFETCH(int, id);
        QFETCH(bool, readOnly);
        PurchasingFixture f;
        f.addSupplier(QStringLiteral("KEEP"), QStringLiteral("KEEPER LTD"), id);
        SupplierRecord rec(f.ctx);
        QVERIFY(rec.openExisting(id).isDone());
        QCOMPARE(rec.refReadOnly(), readOnly);
        rec.setValue(kCode, QStringLiteral("other"));
        QVERIFY(rec.save().isDone());
        const QString expected = readOnly ? QStringLiteral("KEEP") : QStringLiteral("OTHER");
        QVERIFY(f.s->findKey(QStringLiteral("Supplier"), {expected}));
        QCOMPARE(f.s->count(QStringLiteral("Supplier"), {{QStringLiteral("SupplierID"), QStringLiteral("="), id}}), 1);
    }

    // Each row gives the name and code to save, the warning expected, the field named in the
    // refusal and the code the record holds afterwards. A code that clashes with another
    // supplier's is cleared; the other refusals keep it.
    void shouldRefuseInvalidRecords_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ref");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("refAfter");
        QTest::newRow("empty name") << false << "" << "ACME" << text::InvalidData << "Name" << "ACME";
        QTest::newRow("placeholder name") << true << text::NewName << "ACME2" << text::InvalidData << "Name" << "ACME2";
        QTest::newRow("empty ref") << false << "ACME PARTS" << "" << text::InvalidData << "Ref" << "";
        QTest::newRow("ref NEW") << false << "ACME PARTS" << "NEW" << text::InvalidData << "Ref" << "NEW";
        QTest::newRow("new supplier with an existing ref") << true << "BETA TWO" << "BETA" << text::ExistingRef << "Ref" << "";
        QTest::newRow("renamed onto another's ref") << false << "ACME PARTS" << "BETA" << text::ExistingRef << "Ref" << "";
    }
    void shouldRefuseInvalidRecords()
    {
        QFETCH(bool, isNew);
        QFETCH(QString, name);
        QFETCH(QString, ref);
        QFETCH(QString, message);
        QFETCH(QString, field);
        QFETCH(QString, refAfter);
        PurchasingFixture f;
        f.addSupplier(QStringLiteral("ACME"), QStringLiteral("ACME PARTS"), 130);
        f.addSupplier(QStringLiteral("BETA"), QStringLiteral("BETA FACTORS"), 131);
        // The sequence is moved past the fixture's ids so that openNew does not take the id of an
        // existing supplier.
        f.s->update(QStringLiteral("Sequence"), Row{{kCode, 140}}, {});
        SupplierRecord rec(f.ctx);
        QVERIFY(isNew ? rec.openNew().isDone() : rec.openExisting(130).isDone());
        rec.setValue(QStringLiteral("Name"), name);
        rec.setValue(kCode, ref);
        f.prompter.expectWarn(message);
        const auto o = rec.save();
        QVERIFY(o.isRefused());
        QCOMPARE(o.field, field);
        QCOMPARE(rec.code(), refAfter);
        // ACME still holding its old name shows that a refused save writes nothing, including for
        // the existing record.
        QCOMPARE(f.s->findKey(QStringLiteral("Supplier"), {QStringLiteral("ACME")})->text(QStringLiteral("Name")),
                 QStringLiteral("ACME PARTS"));
        QCOMPARE(f.s->count(QStringLiteral("Supplier")), 5);
        QVERIFY(f.prompter.verifyDone());
    }

    // Empty codes and codes with a space give the same RefEmpty warning. Another supplier's code
    // only informs, and the record's own code or a free code passes silently.
    void shouldCheckTheRefAsItIsLeft_data()
    {
        QTest::addColumn<QString>("ref");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << "" << "warn" << text::RefEmpty;
        QTest::newRow("with a space") << "AC ME" << "warn" << text::RefEmpty;
        QTest::newRow("another's") << "BETA" << "inform" << text::RefInUse;
        QTest::newRow("its own") << "ACME" << "" << "";
        QTest::newRow("free") << "ACME2" << "" << "";
    }
    void shouldCheckTheRefAsItIsLeft()
    {
        QFETCH(QString, ref);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        PurchasingFixture f;
        f.addSupplier(QStringLiteral("ACME"), QStringLiteral("ACME PARTS"), 130);
        f.addSupplier(QStringLiteral("BETA"), QStringLiteral("BETA FACTORS"), 131);
        SupplierRecord rec(f.ctx);
        QVERIFY(rec.openExisting(130).isDone());
        rec.setValue(kCode, ref);
        if (kind == QLatin1String("warn"))
            f.prompter.expectWarn(message);
        else if (kind == QLatin1String("inform"))
            f.prompter.expectInform(message);
        // leaveRef is refused exactly when a prompt is expected.
        QCOMPARE(rec.leaveRef().isRefused(), !kind.isEmpty());
        QVERIFY(f.prompter.verifyDone());
    }

    // The Yes path deletes ACME with its Source and Partnos rows and sets its stock parts and
    // order lines to "NONE". Notes go only for a part that has no stock record and no other
    // supplier's number: LUM000002 loses its note, LUM000001 is stocked and LUM000003 is still
    // BETA's B3.
    void shouldDeleteASupplierAndKeepNotesOfStockedParts()
    {
        PurchasingFixture f;
        f.addSupplier(QStringLiteral("ACME"), QStringLiteral("ACME PARTS"), 130);
        f.addSupplier(QStringLiteral("BETA"), QStringLiteral("BETA FACTORS"), 131);
        f.addPart(QStringLiteral("LUM000001"), QStringLiteral("P1"), QStringLiteral("ACME"));
        f.addSource(QStringLiteral("ACME"), QStringLiteral("P1"), "5", QStringLiteral("LUM000001"));
        f.addSource(QStringLiteral("ACME"), QStringLiteral("P2"), "5", QStringLiteral("LUM000002")); // no stock record
        f.addSource(QStringLiteral("ACME"), QStringLiteral("P3"), "5", QStringLiteral("LUM000003"));
        f.addSource(QStringLiteral("BETA"), QStringLiteral("B3"), "5", QStringLiteral("LUM000003")); // another number
        for (const char *id : {"LUM000001", "LUM000002", "LUM000003"})
            f.s->insert(QStringLiteral("Notes"), Row{{QStringLiteral("Part ID"), QString::fromLatin1(id)},
                                                     {QStringLiteral("Notes"), QStringLiteral("note")}});
        const int line = f.addLine(QStringLiteral("ACME"), QStringLiteral("P1"), QStringLiteral("LUM000001"), 2,
                                   Row{{QStringLiteral("Date Ordered"), f.clock.today()}});

        // No and Cancel delete nothing.
        SupplierRecord rec(f.ctx);
        QVERIFY(rec.openExisting(130).isDone());
        f.prompter.expectAsk(text::DeleteQuestion, Answer::Cancel);
        const auto cancelled = rec.deleteSupplier();
        // Cancel is reported with the Name field, while No counts as done but deletes nothing, as
        // the three remaining ACME Source rows show.
        QVERIFY(cancelled.isCancelled());
        QCOMPARE(cancelled.field, QStringLiteral("Name"));
        f.prompter.expectAsk(text::DeleteQuestion, Answer::No);
        QVERIFY(rec.deleteSupplier().isDone());
        QCOMPARE(f.s->count(QStringLiteral("Source"), {{kCode, QStringLiteral("="), QStringLiteral("ACME")}}), 3);

        f.prompter.expectAsk(text::DeleteQuestion, Answer::Yes);
        QVERIFY(rec.deleteSupplier().isDone());
        QVERIFY(!f.s->findKey(QStringLiteral("Supplier"), {QStringLiteral("ACME")}));
        QCOMPARE(f.s->count(QStringLiteral("Source"), {{kCode, QStringLiteral("="), QStringLiteral("ACME")}}), 0);
        QCOMPARE(f.s->count(QStringLiteral("Partnos"), {{kCode, QStringLiteral("="), QStringLiteral("ACME")}}), 0);
        QCOMPARE(supplierOf(f, QStringLiteral("Stock"), QStringLiteral("Part ID"), QStringLiteral("LUM000001")),
                 QStringLiteral("NONE"));
        QCOMPARE(f.order(line)->text(kCode), QStringLiteral("NONE"));
        // The stocked part keeps its notes; so does the part still known by another number.
        QVERIFY(f.s->findKey(QStringLiteral("Notes"), {QStringLiteral("LUM000001")}));
        QVERIFY(!f.s->findKey(QStringLiteral("Notes"), {QStringLiteral("LUM000002")}));
        QVERIFY(f.s->findKey(QStringLiteral("Notes"), {QStringLiteral("LUM000003")}));
        QVERIFY(f.s->findKey(QStringLiteral("Supplier"), {QStringLiteral("BETA")}));
        QVERIFY(f.prompter.verifyDone());
    }

    // The unsaved record's derived code, BROOKS, is the same as an existing supplier's. Deleting
    // the unsaved record must leave that supplier and its Source row alone.
    void shouldNotDeleteAnotherSuppliersDataFromAnUnsavedRecord()
    {
        PurchasingFixture f;
        f.addSupplier(QStringLiteral("BROOKS"), QStringLiteral("BROOKS LTD"), 130);
        f.addSource(QStringLiteral("BROOKS"), QStringLiteral("P1"), "5", QStringLiteral("LUM000001"));
        f.s->update(QStringLiteral("Sequence"), Row{{kCode, 140}}, {});
        SupplierRecord rec(f.ctx);
        QVERIFY(rec.openNew().isDone());
        rec.setValue(QStringLiteral("Name"), QStringLiteral("BROOKSIDE MOTORS"));
        rec.leaveField();
        f.prompter.expectAsk(text::DeleteQuestion, Answer::Yes);
        QVERIFY(rec.deleteSupplier().isDone());
        QVERIFY(f.s->findKey(QStringLiteral("Supplier"), {QStringLiteral("BROOKS")}));
        QCOMPARE(f.s->count(QStringLiteral("Source")), 1);
    }

    void shouldExtendPricesByTheSuppliersRange_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("password");
        QTest::addColumn<int>("daysBack"); // -1: unchanged
        QTest::newRow("105: 350 days") << 105 << true << 350;
        QTest::newRow("119: 350 days") << 119 << true << 350;
        QTest::newRow("130: 275 days") << 130 << true << 275;
        QTest::newRow("wrong password") << 130 << false << -1;
    }
    // The password is asked once in every row. When it is right, every ACME Source date moves back
    // by the supplier's range: 350 days for ids 105 and 119, and 275 days for 130. When it is
    // wrong, the dates keep the fixture's today minus 10, and BETA's row keeps that date in every
    // case.
    void shouldExtendPricesByTheSuppliersRange()
    {
        QFETCH(int, id);
        QFETCH(bool, password);
        QFETCH(int, daysBack);
        PurchasingFixture f;
        f.passwordOk = password;
        f.addSupplier(QStringLiteral("ACME"), QStringLiteral("ACME PARTS"), id);
        f.addSource(QStringLiteral("ACME"), QStringLiteral("P1"), "5");
        f.addSource(QStringLiteral("ACME"), QStringLiteral("P2"), "6");
        f.addSource(QStringLiteral("BETA"), QStringLiteral("P1"), "7");
        SupplierRecord rec(f.ctx);
        QVERIFY(rec.openExisting(id).isDone());
        int count = -1;
        QCOMPARE(rec.extendPrices(&count).isDone(), password);
        QCOMPARE(f.passwordAsked, 1);
        const QDate expected = daysBack < 0 ? f.clock.today().addDays(-10) : f.clock.today().addDays(-daysBack);
        for (const Row &r : f.s->select(QStringLiteral("Source"), {{kCode, QStringLiteral("="), QStringLiteral("ACME")}}))
            QCOMPARE(r.value(QStringLiteral("Date")).toDate(), expected);
        QCOMPARE(f.s->findKey(QStringLiteral("Source"), {QStringLiteral("BETA"), QStringLiteral("P1")})
                     ->value(QStringLiteral("Date")).toDate(),
                 f.clock.today().addDays(-10));
    }

    void shouldSetTheSupplierAsNextSupplier_data()
    {
        QTest::addColumn<bool>("onlyWhereNone");
        QTest::addColumn<QString>("after"); // suppliers of P1 (OTHER), P2 (NONE), P3 (empty), P4 (not listed)
        QTest::newRow("as the default") << false << "ACME,ACME,ACME,OTHER";
        QTest::newRow("where NONE") << true << "OTHER,ACME,ACME,OTHER";
    }
    // Only parts for which ACME has a Source row are touched, so P4 stays OTHER. setAsDefault
    // overwrites any supplier. setWhereNone fills only parts set to "NONE" or with an empty
    // supplier, as P3 shows.
    void shouldSetTheSupplierAsNextSupplier()
    {
        QFETCH(bool, onlyWhereNone);
        QFETCH(QString, after);
        PurchasingFixture f;
        f.addSupplier(QStringLiteral("ACME"), QStringLiteral("ACME PARTS"), 130);
        f.addPart(QStringLiteral("LUM000001"), QStringLiteral("P1"), QStringLiteral("OTHER"));
        f.addPart(QStringLiteral("LUM000002"), QStringLiteral("P2"), QStringLiteral("NONE"));
        f.addPart(QStringLiteral("LUM000003"), QStringLiteral("P3"), QString());
        f.addPart(QStringLiteral("LUM000004"), QStringLiteral("P4"), QStringLiteral("OTHER"));
        for (const char *p : {"P1", "P2", "P3"})
            f.addSource(QStringLiteral("ACME"), QString::fromLatin1(p), "5");
        SupplierRecord rec(f.ctx);
        QVERIFY(rec.openExisting(130).isDone());
        QVERIFY((onlyWhereNone ? rec.setWhereNone() : rec.setAsDefault()).isDone());
        QStringList seen;
        for (const Row &r : f.s->select(QStringLiteral("Stock"), {}, {{QStringLiteral("Part ID")}}))
            seen << r.text(kCode);
        QCOMPARE(seen.join(QLatin1Char(',')), after);
    }

    void shouldAmendPricesByHand()
    {
        PurchasingFixture f;
        f.addSupplier(QStringLiteral("ACME"), QStringLiteral("ACME PARTS"), 130);
        f.addPart(QStringLiteral("LUM000001"), QStringLiteral("P1"), QStringLiteral("ACME"));
        f.addSource(QStringLiteral("ACME"), QStringLiteral("P1"), "5.00", QStringLiteral("LUM000001"));
        f.addSource(QStringLiteral("MAIN"), QStringLiteral("P1"), "9.99");
        PriceAmendment a(f.ctx, QStringLiteral("ACME"));
        // The caption uses the supplier's name rather than its code.
        QCOMPARE(a.caption(), QStringLiteral("Amend prices for ACME PARTS"));

        // A price of 0 leaves the previous price as it was.
        QVERIFY(a.enter(QStringLiteral("p1"), 0).isDone());
        QVERIFY(a.post(Money()).isCancelled());
        auto src = f.s->findKey(QStringLiteral("Source"), {QStringLiteral("ACME"), QStringLiteral("P1")});
        QCOMPARE(src->value(QStringLiteral("Price")).value<Money>().toString(2), QStringLiteral("5.00"));
        QCOMPARE(src->value(QStringLiteral("Date")).toDate(), f.clock.today().addDays(-10));

        // A price is rounded, dated and typed "m"; the stock record takes the main agent's list price.
        QVERIFY(a.enter(QStringLiteral("P1"), 0).isDone());
        // 6.125 is stored rounded to two places, 6.13, which shows as 6.1300 at four places. The
        // list price 9.99 comes from the MAIN Source row, not from the posted price.
        QVERIFY(a.post(Money::fromString(QStringLiteral("6.125"))).isDone());
        src = f.s->findKey(QStringLiteral("Source"), {QStringLiteral("ACME"), QStringLiteral("P1")});
        QCOMPARE(src->value(QStringLiteral("Price")).value<Money>().toString(4), QStringLiteral("6.1300"));
        QCOMPARE(src->value(QStringLiteral("Date")).toDate(), f.clock.today());
        QCOMPARE(src->text(QStringLiteral("Type")), QStringLiteral("m"));
        QCOMPARE(f.s->findKey(QStringLiteral("Stock"), {QStringLiteral("LUM000001")})
                     ->value(QStringLiteral("ListPrice")).value<Money>().toString(2),
                 QStringLiteral("9.99"));

        // A new number links to the part that already carries it, or to a new Part ID.
        f.addSource(QStringLiteral("BETA"), QStringLiteral("Q7"), "1", QStringLiteral("LUM000007"));
        QVERIFY(a.enter(QStringLiteral("Q7"), 0).isDone());
        QVERIFY(a.post(Money::fromString(QStringLiteral("2"))).isDone());
        QCOMPARE(f.s->findKey(QStringLiteral("Partnos"), {QStringLiteral("ACME"), QStringLiteral("Q7")})
                     ->text(QStringLiteral("Part ID")),
                 QStringLiteral("LUM000007"));
        QVERIFY(a.enter(QStringLiteral("NEW1"), 0).isDone());
        QVERIFY(a.post(Money::fromString(QStringLiteral("3"))).isDone());
        QVERIFY(!f.s->findKey(QStringLiteral("Partnos"), {QStringLiteral("ACME"), QStringLiteral("NEW1")})
                     ->text(QStringLiteral("Part ID")).isEmpty());
        // The three rows are P1, Q7 and NEW1. Q7 is linked to the Part ID that BETA's row already
        // carries, and NEW1 gets a new, non-empty Part ID.
        QCOMPARE(int(a.rows().size()), 3);

        // Deleting a linked number asks; the stock record loses its supplier.
        const int row = a.nearest(QStringLiteral("P1"));
        f.prompter.expectConfirm(QStringLiteral("Deleting P1 from this supplier\r\nAre you sure ?"), false);
        // Declining the confirm cancels the removal and keeps both rows. Confirming removes the
        // Source and Partnos rows and sets the stock record's supplier to "NONE".
        QVERIFY(a.remove(row).isCancelled());
        f.prompter.expectConfirm(QStringLiteral("Deleting P1 from this supplier\r\nAre you sure ?"), true);
        QVERIFY(a.remove(row).isDone());
        QVERIFY(!f.s->findKey(QStringLiteral("Source"), {QStringLiteral("ACME"), QStringLiteral("P1")}));
        QVERIFY(!f.s->findKey(QStringLiteral("Partnos"), {QStringLiteral("ACME"), QStringLiteral("P1")}));
        QCOMPARE(supplierOf(f, QStringLiteral("Stock"), QStringLiteral("Part ID"), QStringLiteral("LUM000001")),
                 QStringLiteral("NONE"));
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldLeaveAStockRecordOpenElsewhereAsItIs_data()
    {
        QTest::addColumn<QString>("write");
        QTest::newRow("supplier delete") << QStringLiteral("delete");
        QTest::newRow("set as the default") << QStringLiteral("default");
        QTest::newRow("set where NONE") << QStringLiteral("none");
        QTest::newRow("price amendment's list price") << QStringLiteral("post");
        QTest::newRow("price amendment's delete") << QStringLiteral("remove");
    }
    void shouldLeaveAStockRecordOpenElsewhereAsItIs()
    {
        // GIVEN a stock record of the supplier's part open in a stock window on another workstation
        QFETCH(QString, write);
        PurchasingFixture f;
        f.addSupplier(QStringLiteral("ACME"), QStringLiteral("ACME PARTS"), 130);
        // For the "none" row the part starts as "NONE", so setWhereNone has the locked record to
        // write to. In every other row it is ACME's.
        f.addPart(QStringLiteral("LUM000001"), QStringLiteral("P1"), write == QLatin1String("none") ? QStringLiteral("NONE")
                                                                                                   : QStringLiteral("ACME"));
        f.addSource(QStringLiteral("ACME"), QStringLiteral("P1"), "5.00", QStringLiteral("LUM000001"));
        f.addSource(QStringLiteral("MAIN"), QStringLiteral("P1"), "9.99");
        auto other = f.ts.open();
        store::Sessions mine(*f.s, {QStringLiteral("bay1"), QStringLiteral("ann"), 1, f.clock.now()}, f.clock);
        store::Sessions theirs(*other, {QStringLiteral("bay2"), QStringLiteral("bob"), 2, f.clock.now()}, f.clock);
        // The record and the amendment write through the context's sessions, so their lock
        // attempts run as the first workstation while the second holds the Stock lock.
        f.ctx.sessions = &mine;
        QVERIFY(theirs.tryLock(QStringLiteral("Stock"), QStringLiteral("LUM000001")));
        const Row before = *f.s->findKey(QStringLiteral("Stock"), {QStringLiteral("LUM000001")});

        // WHEN the write is asked for THEN it is refused, naming the part, and changes nothing
        SupplierRecord rec(f.ctx);
        QVERIFY(rec.openExisting(130).isDone());
        PriceAmendment a(f.ctx, QStringLiteral("ACME"));
        Outcome o;
        if (write == QLatin1String("delete")) {
            f.prompter.expectAsk(text::DeleteQuestion, Answer::Yes);
            f.prompter.expectWarn(text::StockInUse(QStringLiteral("P1")));
            o = rec.deleteSupplier();
        } else if (write == QLatin1String("default") || write == QLatin1String("none")) {
            f.prompter.expectWarn(text::StockInUse(QStringLiteral("P1")));
            o = write == QLatin1String("none") ? rec.setWhereNone() : rec.setAsDefault();
        } else if (write == QLatin1String("post")) {
            QVERIFY(a.enter(QStringLiteral("P1"), a.nearest(QStringLiteral("P1"))).isDone());
            f.prompter.expectWarn(text::StockInUse(QStringLiteral("P1")));
            o = a.post(Money::fromString(QStringLiteral("6")));
        } else {
            f.prompter.expectConfirm(QStringLiteral("Deleting P1 from this supplier\r\nAre you sure ?"), true);
            f.prompter.expectWarn(text::StockInUse(QStringLiteral("P1")));
            o = a.remove(a.nearest(QStringLiteral("P1")));
        }
        // Every write is refused with a warning that names the part, and the stock code, the null
        // state of ListPrice, the Source price and the supplier all stay as they were.
        QVERIFY(o.isRefused());
        const Row after = *f.s->findKey(QStringLiteral("Stock"), {QStringLiteral("LUM000001")});
        QCOMPARE(after.text(kCode), before.text(kCode));
        QCOMPARE(after.isNull(QStringLiteral("ListPrice")), before.isNull(QStringLiteral("ListPrice")));
        QCOMPARE(f.s->findKey(QStringLiteral("Source"), {QStringLiteral("ACME"), QStringLiteral("P1")})
                     ->value(QStringLiteral("Price")).value<Money>().toString(2),
                 QStringLiteral("5.00"));
        QVERIFY(f.s->findKey(QStringLiteral("Supplier"), {QStringLiteral("ACME")}));
        // and once the other window closes, the write goes through, leaving no lock behind
        theirs.unlock(QStringLiteral("Stock"), QStringLiteral("LUM000001"));
        // Only the set-as-default and post writes are retried. Afterwards no one holds the lock,
        // so the writing session released the lock it took.
        if (write == QLatin1String("default"))
            QVERIFY(rec.setAsDefault().isDone());
        else if (write == QLatin1String("post"))
            QVERIFY(a.post(Money::fromString(QStringLiteral("6"))).isDone());
        if (write == QLatin1String("default") || write == QLatin1String("post"))
            QVERIFY(!theirs.isLockedByAnyone(QStringLiteral("Stock"), QStringLiteral("LUM000001")));
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldKeepTheElectronicOrderingPasswordSealed()
    {
        PurchasingFixture f;
        // The sealed value needs at least 128 characters in LogInPass, so a narrower store skips
        // the test rather than failing.
        if (f.s->field(QStringLiteral("Supplier"), QStringLiteral("LogInPass")).width < 128)
            QSKIP("The store's LogInPass field is too narrow for a sealed password (schema change requested)");
        f.addSupplier(QStringLiteral("VARN2"), QStringLiteral("MAIN AGENT TWO"), 130);
        SupplierRecord rec(f.ctx);
        QVERIFY(rec.openExisting(130).isDone());
        // The password is sealed when it is set, and the plain setValue that follows does not
        // replace it, as the stored value shows.
        QVERIFY(rec.setLogInPassword(QStringLiteral("s3cret")));
        rec.setValue(QStringLiteral("LogInPass"), QStringLiteral("plain")); // never through a plain edit
        QCOMPARE(rec.maskedLogInPassword(), QStringLiteral("********"));
        QVERIFY(rec.save().isDone());
        const QString stored = f.s->findKey(QStringLiteral("Supplier"), {QStringLiteral("VARN2")})->text(QStringLiteral("LogInPass"));
        QVERIFY(platform::CardVault::isSealed(stored));
        QVERIFY(!stored.contains(QStringLiteral("s3cret")));
        // The stored text is sealed, does not contain the plain password, and opens back to it
        // through the fixture's vault.
        QCOMPARE(f.vault.open(stored), std::optional<QString>(QStringLiteral("s3cret")));
    }
};

QTEST_MAIN(TestSuppliers)
#include "tst_suppliers.moc"
