// SPDX-License-Identifier: GPL-3.0-or-later
// The part search: customer prices, the part number search and its fallbacks, description
// searches, the sell and one-off rules and the incremental search over the indexes.
#include "AdminRun.h"
#include "StockFixture.h"

#include "platform/Registry.h"
#include "platform/Shell.h"
#include "stock/PartSearch.h"
#include "store/Sessions.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

using namespace lumora;
using namespace lumora::stock;
using lumora::test::StockFixture;
using store::Row;

namespace {
// Shorthand for a UTF-8 QString literal, used throughout so the test data stays short.
QString S(const char *t)
{
    return QString::fromUtf8(t);
}
// Parses decimal text into Money. Latin-1 is enough for digits and the decimal point.
Money M(const char *t)
{
    return Money::fromString(QString::fromLatin1(t));
}

/// Records what the search opened; a new stock record is "saved" as told.
struct FakeWindows final : SearchWindows {
    // Each opened window is recorded as "new <number>" with " <supplier>" appended when a supplier
    // is given, or as "dead <number> x<rows>". Tests compare the whole list, so both the order and
    // the number of windows opened matter.
    QStringList calls;
    // This is what addNewStockRecord returns, standing for whether the user saved the new record.
    bool saveNew = true;
    bool addNewStockRecord(const QString &partNo, const QString &supplier) override
    {
        calls << S("new ") + partNo + (supplier.isEmpty() ? QString() : QString(S(" ") + supplier));
        return saveNew;
    }
    void showDeadStock(const QString &partNo, const std::vector<DeadStockLine> &rows) override
    {
        // Only the number of dead-stock lines is recorded, not their contents. Their contents are
        // checked separately through DeadStockOf.
        calls << S("dead %1 x%2").arg(partNo).arg(rows.size());
    }
};

// SearchFixture adds what PartSearch needs to the stock fixture: fake windows, a shell that
// records what it opens, search settings, and the search itself.
struct SearchFixture : StockFixture {
    FakeWindows windows;
    platform::RecordingShell shell;
    SearchSettings settings;
    std::unique_ptr<PartSearch> search;

    SearchFixture()
    {
        // The wild-list report is written under this directory, inside the test server's data
        // directory.
        settings.reportsDirectory = ts.dataDirectory() + S("/Reports");
    }
    // Settings are handed over when the search is constructed, so tests change them before calling
    // make(). Calling make() again replaces the earlier search.
    PartSearch &make()
    {
        search = std::make_unique<PartSearch>(ctx, settings, windows, &shell);
        return *search;
    }
    void link(const QString &supplier, const QString &number, const QString &partId)
    {
        // link writes only a Partnos row, so the number is known under that supplier with no Stock
        // or Source row behind it.
        s->insert(S("Partnos"), Row{{S("Supplier #"), supplier}, {S("Part #"), number}, {S("Part ID"), partId}});
    }
    // listRow adds a Source row under MAIN, the supplier the list searches read. The uoi value
    // appears in the "PACK QTY" note when a part is sold from the list.
    void listRow(const QString &number, const char *price, int uoi = 1, const QString &discount = {})
    {
        addSource(S("MAIN"), number, price, QString(), uoi, {}, discount);
    }
};

// A default caller with staff 7. Sale tests check that this staff number is carried into the pick.
SearchCaller invoiceCaller()
{
    SearchCaller c;
    c.staff = 7;
    return c;
}
} // namespace


class TestPartSearch : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The tests open fixtures backed by the PostgreSQL test server, so skipping here in
        // initTestCase skips every test of the class at once.
        if (test::skipWithoutServer())
            QSKIP("No PostgreSQL test server (run through test.sh)");
    }

    // ---- the customer's price panel ------------------------------------------------------

    void shouldPriceThePanelByTermsAndAdjustment_data()
    {
        // Each row prices a part at retail 40, trade 30 and VAT 20% for a customer on the given
        // terms tier, with the given adjustment factor. display is the price before VAT and
        // inclVat the price after it.
        QTest::addColumn<QString>("terms");
        QTest::addColumn<double>("factor");
        QTest::addColumn<bool>("chargeVat");
        QTest::addColumn<bool>("webDefRetail");
        QTest::addColumn<QString>("web");
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("display");
        QTest::addColumn<QString>("inclVat");
        // retail 40, trade 30, VAT 20%
        QTest::newRow("tier 0 retail") << S("t0") << 1.0 << true << true << S("0") << S("22") << S("40.0000") << S("48.0000");
        // Tier 0 starts from retail × factor: 40 × 0.70 = 28 is below trade, so it is floored at
        // 30, and 30 × 1.2 gives 36.
        QTest::newRow("tier 0 floored at trade") << S("t0") << 0.70 << true << true << S("0") << S("22") << S("30.0000") << S("36.0000");
        QTest::newRow("tier 1 trade") << S("t1") << 1.0 << true << true << S("0") << S("22") << S("30.0000") << S("36.0000");
        // Tier 1 starts from trade × factor: 30 × 1.5 = 45 is capped at retail 40.
        QTest::newRow("tier 1 capped at retail") << S("t1") << 1.5 << true << true << S("0") << S("22") << S("40.0000") << S("48.0000");
        // 30 × 0.70 = 21 is below base × 1.1 = 22 × 1.1 = 24.2, so the floor applies, and 24.2 ×
        // 1.2 = 29.04.
        QTest::newRow("tier 1 floored at base x 1.1") << S("t1") << 0.70 << true << true << S("0") << S("22") << S("24.2000") << S("29.0400");
        QTest::newRow("tier 2 base") << S("t2") << 1.0 << true << true << S("0") << S("22") << S("22.0000") << S("26.4000");
        // With base 35, the tier 2 price would pass trade, so it is capped at 30.
        QTest::newRow("tier 2 capped at trade") << S("t2") << 1.0 << true << true << S("0") << S("35") << S("30.0000") << S("36.0000");
        // With base 26 and factor 1.2, the result is still capped at trade 30.
        QTest::newRow("tier 3 capped at trade") << S("t3") << 1.2 << true << true << S("0") << S("26") << S("30.0000") << S("36.0000");
        // Tier 4 uses a non-zero web price (33 → 39.60). With no web price, webDefRetail chooses
        // retail (40) or trade (30).
        QTest::newRow("tier 4 web") << S("t4") << 1.0 << true << true << S("33") << S("22") << S("33.0000") << S("39.6000");
        QTest::newRow("tier 4 no web, retail") << S("t4") << 1.0 << true << true << S("0") << S("22") << S("40.0000") << S("48.0000");
        QTest::newRow("tier 4 no web, trade") << S("t4") << 1.0 << true << false << S("0") << S("22") << S("30.0000") << S("36.0000");
        // An unrecognised tier prices at zero, not at retail.
        QTest::newRow("other tier") << S("t7") << 1.0 << true << true << S("0") << S("22") << S("0.0000") << S("0.0000");
        // Without VAT the price including VAT equals our price: 40 × 1.05 = 42.
        QTest::newRow("no VAT, not rounded") << S("t0") << 1.05 << false << true << S("0") << S("22") << S("42.0000") << S("42.0000");
    }
    void shouldPriceThePanelByTermsAndAdjustment()
    {
        QFETCH(QString, terms);
        QFETCH(double, factor);
        QFETCH(bool, chargeVat);
        QFETCH(bool, webDefRetail);
        QFETCH(QString, web);
        QFETCH(QString, base);
        QFETCH(QString, display);
        QFETCH(QString, inclVat);
        // The fields in order are retail, trade, base, web, list price (empty here) and VAT rate.
        // An empty list price leaves listPriceIncl unset, which the last check relies on.
        const PanelInput in{M("40"), M("30"), Money::fromString(base), Money::fromString(web), Money(), 20};
        const SearchCustomer c{true, 1, {}, terms, factor, chargeVat};
        const PanelPrices p = CustomerPanelPrices(in, c, webDefRetail);
        QCOMPARE(p.displayPrice.toExactString(), display);
        QCOMPARE(p.displayInclVat.toExactString(), inclVat);
        QVERIFY(!p.listPriceIncl);
    }

    void shouldRoundVatInclusivePricesOnlyWhenVatIsCharged()
    {
        // GIVEN a retail customer at +5% on a part of 10.99 retail, 5 trade, list 10
        const PanelInput in{M("10.99"), M("5"), M("4"), Money(), M("10"), 20};
        SearchCustomer c{true, 1, {}, S("t0"), 1.05, true};
        // THEN our price keeps four places; with VAT it is rounded to two
        PanelPrices p = CustomerPanelPrices(in, c, true);
        QCOMPARE(p.displayPrice.toExactString(), S("11.5395"));
        QCOMPARE(p.displayInclVat.toExactString(), S("13.8500"));
        QCOMPARE(p.listPriceIncl->toExactString(), S("12.0000"));
        // ourPriceRed is set because the list price of 10 is below our price of 11.5395.
        QVERIFY(p.ourPriceRed); // the list price is below ours
        // WHEN VAT is not charged THEN the price including VAT is our price, unrounded
        c.chargeVat = false;
        p = CustomerPanelPrices(in, c, true);
        QCOMPARE(p.displayInclVat.toExactString(), S("11.5395"));
    }

    void shouldShowPricesOnlyForACustomerFound()
    {
        SearchFixture f;
        f.addPart(S("LUM000001"), S("BP100"));
        PartSearch &ps = f.make();
        // An unknown customer ID is refused, and lines then carry no prices at all rather than
        // zero prices.
        QVERIFY(!ps.selectCustomer(4711));
        QVERIFY(!ps.line(S("LUM000001"))->prices);
        // The filter is a {column, operator, value} triple. Customer 2 is set to −10%.
        f.s->update(S("Customer"), Row{{S("+/-"), S("-")}, {S("Adjustment %"), 10}}, {{S("Customer ID"), S("="), 2}});
        QVERIFY(ps.selectCustomer(2)); // the trade sale customer, t1
        const StockLine l = *ps.line(S("LUM000001"));
        QCOMPARE(l.vatRate, 20.0);
        // Customer 2 is on the trade tier, so trade 30 × 0.90 = 27.00. That stays above the base
        // floor of 24.2, and 27 × 1.2 = 32.40 including VAT.
        QCOMPARE(l.prices->displayPrice.toExactString(), S("27.0000"));
        QCOMPARE(l.prices->displayInclVat.toExactString(), S("32.4000"));
    }

    // ---- part number search -----------------------------------------------------------------

    void shouldFindANumberInStock()
    {
        SearchFixture f;
        f.addPart(S("LUM000001"), S("BP100"));
        // The typed number is trimmed and matched regardless of case, so " bp100 " finds BP100
        // without asking anything or opening a window.
        const NumberSearchResult r = f.make().searchNumber(S(" bp100 "));
        QCOMPARE(r.kind, NumberSearchResult::Kind::Found);
        QCOMPARE(r.partId, S("LUM000001"));
        QVERIFY(f.windows.calls.isEmpty());
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldFindANumberLinkedToAnotherRecord()
    {
        SearchFixture f;
        f.addPart(S("LUM000001"), S("BP100"));
        f.link(S("ACME"), S("AC-77"), S("LUM000001"));
        // A number found only in Partnos is reported with the Stock # of the record it links to,
        // and the result carries that record's Part ID.
        f.prompter.expectInform(S("AC-77 has been found in stock linked to BP100"));
        const NumberSearchResult r = f.make().searchNumber(S("AC-77"));
        QCOMPARE(r.kind, NumberSearchResult::Kind::Linked);
        QCOMPARE(r.partId, S("LUM000001"));
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldOfferTheMainNumberOfAnEarlierReference_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes adds the new number") << true;
        QTest::newRow("No adds nothing") << false;
    }
    void shouldOfferTheMainNumberOfAnEarlierReference()
    {
        // The empty-supplier link marks OLD1 as an earlier number of LUM000009. No stock record
        // exists, so the main agent's number NEW1 is offered instead. Yes opens a new-record
        // window for NEW1 under MAIN, and No opens nothing.
        QFETCH(bool, yes);
        // GIVEN OLD1 is an earlier reference of a part known to the main agent as NEW1, not stocked
        SearchFixture f;
        f.link(QString(), S("OLD1"), S("LUM000009"));
        f.link(S("MAIN"), S("NEW1"), S("LUM000009"));
        f.prompter.expectConfirm(S("OLD1 has been found superceeded to NEW1\r\nDo you wish to add it to stock under the new number?"), yes);
        const NumberSearchResult r = f.make().searchNumber(S("OLD1"));
        QCOMPARE(r.kind, yes ? NumberSearchResult::Kind::Added : NumberSearchResult::Kind::NotAdded);
        QCOMPARE(f.windows.calls, yes ? QStringList{S("new NEW1 MAIN")} : QStringList{});
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldDropAnOrphanEarlierReferenceAndAddTheNumber()
    {
        SearchFixture f;
        // The Source row has an empty supplier and a Part ID with no stock record behind it.
        f.addSource(QString(), S("OLD2"), "1", S("LUM000010"));
        // The search asks nothing: afterwards no Partnos or Source row for OLD2 is left, and a
        // new-record window opens for OLD2 with no supplier.
        const NumberSearchResult r = f.make().searchNumber(S("OLD2"));
        QCOMPARE(r.kind, NumberSearchResult::Kind::Added);
        QCOMPARE(f.windows.calls, QStringList{S("new OLD2")});
        QCOMPARE(f.s->count(S("Partnos"), {{S("Part #"), S("="), S("OLD2")}}), qint64(0));
        QCOMPARE(f.s->count(S("Source"), {{S("Part #"), S("="), S("OLD2")}}), qint64(0));
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldAskAboutANumberNotOnTheSystem_data()
    {
        QTest::addColumn<bool>("manualEdit");
        QTest::addColumn<bool>("addIt");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("manual editing on, Yes") << true << true << QStringList{S("new ZZ9")};
        QTest::newRow("manual editing on, No") << true << false << QStringList{};
        QTest::newRow("manual editing off") << false << false << QStringList{};
    }
    void shouldAskAboutANumberNotOnTheSystem()
    {
        // With no stock, link or list row for the number, the dead-stock question comes first and
        // is declined here. Manual stock editing then decides what follows: with it on the user is
        // asked whether to add the number, and with it off they are only told.
        QFETCH(bool, manualEdit);
        QFETCH(bool, addIt);
        QFETCH(QStringList, calls);
        SearchFixture f;
        // This is set before make(), so the search starts with the intended permission.
        f.ctx.manualStockEditAllowed = manualEdit;
        f.prompter.expectConfirm(S("ZZ9 Not found in your stock records\r\nWould you like to search Dead Stock lists ?"), false);
        if (manualEdit)
            f.prompter.expectConfirm(S("ZZ9 is not on your system\r\nDo you wish to add it ?"), addIt);
        else
            f.prompter.expectInform(S("ZZ9 is not on this system"));
        // The number is typed in lower case, but the expected prompts show it in upper case.
        f.make().searchNumber(S("zz9"));
        QCOMPARE(f.windows.calls, calls);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldLookInTheDeadStockListsThenAddTheNumber_data()
    {
        QTest::addColumn<bool>("listed");
        QTest::newRow("listed") << true;
        QTest::newRow("not listed") << false;
    }
    void shouldLookInTheDeadStockListsThenAddTheNumber()
    {
        // The dead-stock line joins Deadstck to Locator by Branch, so the line shows the company
        // name NORTH GARAGE. The new-record window still opens whether or not the number is
        // listed.
        QFETCH(bool, listed);
        SearchFixture f;
        if (listed) {
            f.s->insert(S("Deadstck"), Row{{S("Branch"), S("B01")}, {S("PartNo"), S("ZZ9")}, {S("Qty"), 3}});
            f.s->insert(S("Locator"), Row{{S("Branch"), S("B01")}, {S("Name"), S("NORTH GARAGE")}, {S("Phone"), S("0123")}});
        }
        f.prompter.expectConfirm(S("ZZ9 Not found in your stock records\r\nWould you like to search Dead Stock lists ?"), true);
        if (!listed)
            f.prompter.expectInform(S("Sorry not found in dead stock lists"));
        f.make().searchNumber(S("ZZ9"));
        QCOMPARE(f.windows.calls, listed ? (QStringList{S("dead ZZ9 x1"), S("new ZZ9")}) : QStringList{S("new ZZ9")});
        QVERIFY(f.prompter.verifyDone());
        if (listed) {
            // Queried in lower case, DeadStockOf still finds the ZZ9 row, and it returns the
            // Locator's name and the listed quantity.
            const auto rows = DeadStockOf(*f.s, S("zz9"));
            QCOMPARE(rows.size(), size_t(1));
            QCOMPARE(rows.front().company, S("NORTH GARAGE"));
            QCOMPARE(rows.front().qty, 3);
        }
    }

    void shouldOfferTheNearestListNumber_data()
    {
        // useDeadStock only decides whether the dead-stock question comes first. The
        // manufacturer's-list question and the nearest-number question follow in every row.
        QTest::addColumn<bool>("useDeadStock");
        QTest::addColumn<bool>("useNearest");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("Yes takes the nearest") << false << true << QStringList{S("new AC-80 MAIN")};
        QTest::newRow("No adds the number") << false << false << QStringList{S("new AC-78")};
        QTest::newRow("dead stock asked first") << true << true << QStringList{S("new AC-80 MAIN")};
    }
    void shouldOfferTheNearestListNumber()
    {
        QFETCH(bool, useDeadStock);
        QFETCH(bool, useNearest);
        QFETCH(QStringList, calls);
        // GIVEN AC-78 is known under ACME but not stocked, and the list holds AC-70 and AC-80
        SearchFixture f;
        f.settings.useDeadStock = useDeadStock;
        f.link(S("ACME"), S("AC-78"), S("LUM000011"));
        f.listRow(S("AC-70"), "5");
        f.listRow(S("AC-80"), "6");
        if (useDeadStock)
            f.prompter.expectConfirm(S("AC-78 Not found in your stock records\r\nWould you like to search Dead Stock lists ?"), false);
        // AC-78 is linked under ACME but has no stock record and no list row, so the user is
        // offered a search of MAIN's list. Of AC-70 and AC-80, AC-80 is offered.
        f.prompter.expectConfirm(S("AC-78 Not found in your stock records\r\nWould you like to search in manufacturer's list ?"), true);
        f.prompter.expectConfirm(S("Nearest found to AC-78 is AC-80\r\nIs AC-80 the number you want to use ?"), useNearest);
        const NumberSearchResult r = f.make().searchNumber(S("AC-78"));
        QCOMPARE(f.windows.calls, calls);
        // Taking the nearest number opens a new record for AC-80 under MAIN and leaves the search
        // in list mode. Declining opens a new record for AC-78 itself, with no supplier, in stock
        // mode.
        QCOMPARE(r.mode, useNearest ? SearchMode::List : SearchMode::Stock);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldShowTheListAtTheNumberItself()
    {
        SearchFixture f;
        f.link(S("ACME"), S("AC-80"), S("LUM000011"));
        f.listRow(S("AC-80"), "6");
        f.prompter.expectConfirm(S("AC-80 Not found in your stock records\r\nWould you like to search in manufacturer's list ?"), true);
        // When the number has its own list row, the result is list mode positioned on that number,
        // and no window is opened.
        const NumberSearchResult r = f.make().searchNumber(S("AC-80"));
        QCOMPARE(r.kind, NumberSearchResult::Kind::ListMode);
        QCOMPARE(r.listNumber, S("AC-80"));
        QVERIFY(f.windows.calls.isEmpty());
        QVERIFY(f.prompter.verifyDone());
    }

    // ---- list mode -----------------------------------------------------------------------------

    void shouldSellStraightFromTheList()
    {
        // List price 10.01 with discount D1 at 25% and a pack of 4. The cost is 10.01 × 0.75 =
        // 7.5075, which becomes 7.51.
        SearchFixture f;
        f.s->insert(S("Discount"), Row{{S("Discount #"), S("D1")}, {S("Discount %"), 25.0}});
        f.listRow(S("AC-80"), "10.01", 4, S("D1"));
        f.link(S("MAIN"), S("AC-80"), S("LUM000012"));
        PartSearch &ps = f.make();
        // The lookup is made in lower case, and the row's Part ID comes from the MAIN Partnos
        // link.
        const ListLine row = *ps.listLine(S("ac-80"));
        QCOMPARE(row.partId, S("LUM000012"));
        f.prompter.expectConfirm(searchtext::SellFromList(S("AC-80")), true);
        // The quantity text "2" is passed, but the checks below concern only the prices, codes and
        // note carried into the pick.
        const ListEnterOutcome out = ps.enterOnListRow(row, S("2"), invoiceCaller());
        QCOMPARE(out.sale.kind, PickOutcome::Kind::Picked);
        const PartFromStock &p = out.sale.pick;
        QVERIFY(p.valid);
        QCOMPARE(p.lineType, S("s8"));
        QCOMPARE(p.partId, S("LUM000012"));
        QCOMPARE(p.retail, M("10.01"));
        // With no separate web price, the web price equals the list price.
        QCOMPARE(p.web, M("10.01"));
        QCOMPARE(p.cost, M("7.51")); // 7.5075 to two places
        QCOMPARE(p.description, S("NOTE - PACK QTY = 4"));
        QCOMPARE(p.vatCode, S("v0"));
        QCOMPARE(p.supplier, S("MAIN"));
        QCOMPARE(p.staff, 7);

        // WHEN not sold and not added THEN the window goes back to stock mode
        f.prompter.expectConfirm(searchtext::SellFromList(S("AC-80")), false);
        // Declining both the sale and the add sends the window back to stock mode.
        f.prompter.expectConfirm(S("OK, but do you want to add it as a stock record ?"), false);
        QVERIFY(ps.enterOnListRow(row, S("1"), invoiceCaller()).backToStock);
        // WHEN added with manual editing off THEN it is refused
        f.ctx.manualStockEditAllowed = false;
        f.prompter.expectConfirm(searchtext::SellFromList(S("AC-80")), false);
        f.prompter.expectConfirm(S("OK, but do you want to add it as a stock record ?"), true);
        f.prompter.expectInform(S("Sorry, Not allowed on this system because\r\nManual stock adjustment is switched OFF"));
        // When adding is refused, no new-record window opens either, as the empty calls list
        // confirms.
        QVERIFY(!ps.enterOnListRow(row, S("1"), invoiceCaller()).added);
        QVERIFY(f.windows.calls.isEmpty());
        QVERIFY(f.prompter.verifyDone());
    }

    // ---- description searches ---------------------------------------------------------------

    void shouldSearchDescriptions_data()
    {
        // A wild search matches the text anywhere in the description, ignoring case. A word search
        // needs every typed word, in any order.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("word");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("wild finds part of a word") << S("pad") << false
                                                   << QStringList{S("BRAKE PAD SET"), S("FRONT PAD"), S("OIL PAD SEAL KIT"), S("PAD REAR"), S("PADDLE")};
        // FRONT PAD and PAD REAR are not found: in a word search the word needs a space on both
        // sides.
        QTest::newRow("word between spaces only") << S("PAD") << true << QStringList{S("BRAKE PAD SET"), S("OIL PAD SEAL KIT")};
        QTest::newRow("every word, any order") << S("seal pad") << true << QStringList{S("OIL PAD SEAL KIT")};
        QTest::newRow("a word missing") << S("PAD DISC") << true << QStringList{};
        QTest::newRow("percent is literal") << S("50%") << false << QStringList{S("50% OFF \"SPECIAL\"")};
        QTest::newRow("underscore is literal") << S("A_B") << false << QStringList{S("A_B CLIP")};
        QTest::newRow("double quote") << S("\"SPECIAL\"") << false << QStringList{S("50% OFF \"SPECIAL\"")};
        // Text with quotes and SQL finds nothing. The count check at the end confirms the Stock
        // table still holds every row.
        QTest::newRow("quote and SQL") << S("O'NEIL'); DELETE FROM \"Stock\"; --") << false << QStringList{};
        QTest::newRow("backslash") << S("\\") << false << QStringList{S("BACK\\SLASH")};
        QTest::newRow("empty finds nothing") << QString() << false << QStringList{};
        // Descriptions that came in by import keep their case; the search ignores it on both engines.
        QTest::newRow("wild ignores case") << S("BLADE") << false << QStringList{S("Wiper Blade Set")};
        QTest::newRow("word ignores case") << S("bLaDe") << true << QStringList{S("Wiper Blade Set")};
    }
    void shouldSearchDescriptions()
    {
        QFETCH(QString, text);
        QFETCH(bool, word);
        QFETCH(QStringList, found);
        SearchFixture f;
        const QStringList descriptions{S("BRAKE PAD SET"), S("PAD REAR"), S("PADDLE"), S("FRONT PAD"), S("OIL PAD SEAL KIT"),
                                       S("50% OFF \"SPECIAL\""), S("50X OFF"), S("A_B CLIP"), S("AXB CLIP"), S("BACK\\SLASH"),
                                       S("Wiper Blade Set")};
        // Part IDs run LUM000001 upward and stock numbers P0 upward, one per description. The
        // expected lists show results come back in description order.
        for (int i = 0; i < descriptions.size(); ++i)
            f.addPart(S("LUM%1").arg(i + 1, 6, 10, QLatin1Char('0')), S("P%1").arg(i), Row{{S("Description"), descriptions.at(i)}});
        const auto rows = f.make().wildSearch(SearchOrder::Description, text, word);
        QVERIFY(rows);
        QStringList got;
        for (const StockLine &l : *rows)
            got << l.record.text(S("Description"));
        QCOMPARE(got, found);
        // The search must leave the table unchanged.
        QCOMPARE(f.s->count(S("Stock")), qint64(descriptions.size()));
    }

    void shouldPageThroughWhatAWildSearchFinds()
    {
        // GIVEN twelve descriptions holding PAD, two with the same text
        SearchFixture f;
        // Row 7 gets "PAD 03" like row 3, so two records share a description. Paging by
        // description alone could then skip or repeat one of them.
        for (int i = 0; i < 12; ++i)
            f.addPart(S("LUM%1").arg(i + 1, 6, 10, QLatin1Char('0')), S("P%1").arg(i),
                      Row{{S("Description"), S("PAD %1").arg(i == 7 ? 3 : i, 2, 10, QLatin1Char('0'))}});
        // DISC does not contain PAD, so the full search finds exactly the twelve.
        f.addPart(S("LUM000099"), S("X99"), Row{{S("Description"), S("DISC")}});
        PartSearch &ps = f.make();
        const auto all = ps.wildSearch(SearchOrder::Description, S("PAD"), false);
        QVERIFY(all);
        QCOMPARE(int(all->size()), 12);
        // WHEN it is read five at a time, each page continuing after the last line of the one before
        std::vector<StockLine> paged;
        // Five rows per page gives pages of 5, 5 and 2. The short page ends the loop.
        for (const StockLine *after = nullptr;;) {
            const auto page = ps.wildSearch(SearchOrder::Description, S("PAD"), false, 5, after);
            QVERIFY(page);
            paged.insert(paged.end(), page->begin(), page->end());
            if (page->size() < 5)
                break;
            // The pointer is taken after the insert and used by the next call, before paged grows
            // again.
            after = &paged.back();
        }
        // THEN the pages hold every record once, in the same order
        QCOMPARE(paged.size(), all->size());
        // Comparing Part IDs position by position shows that the duplicate descriptions come out
        // once each, in the same order as the single full search.
        for (size_t i = 0; i < paged.size(); ++i)
            QCOMPARE(paged[i].partId(), all->at(i).partId());
    }

    void shouldWildSearchOnlyOnDescriptionsAndReportTheRows()
    {
        SearchFixture f;
        f.addPart(S("LUM000001"), S("BP100"), Row{{S("Description"), S("PAD, \"FRONT\"")}, {S("Stock In Hand"), 2.5}});
        PartSearch &ps = f.make();
        // A wild search in part-number order is refused with this message and returns an empty
        // optional.
        f.prompter.expectInform(S("Sorry, you can only wild search on a description"));
        QVERIFY(!ps.wildSearch(SearchOrder::PartNumber, S("PAD"), false));
        const auto rows = ps.wildSearch(SearchOrder::Description, S("PAD"), false);
        f.prompter.expectConfirm(S("Your report has been saved to your reports folder as 'wildlist.txt'\r\nWould you like to view it now ?"), true);
        const QString path = ps.reportWildList(*rows);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The report line holds the stock number, the description in quotes with its own quotes
        // doubled, stock in hand, then retail, trade and cost to two places.
        QCOMPARE(QString::fromUtf8(file.readAll()), S("BP100,\"PAD, \"\"FRONT\"\"\",2.5,40.00,30.00,20.00\n"));
        // Answering Yes to viewing the report opens it once through the shell.
        QCOMPARE(f.shell.calls().size(), 1);
        QVERIFY(f.prompter.verifyDone());
    }

    // ---- selling -------------------------------------------------------------------------------

    void shouldCapTheQuantityAndPickNothing()
    {
        SearchFixture f;
        f.addPart(S("LUM000001"), S("BP100"), Row{{S("Stock In Hand"), 5000.0}});
        // 1500 is over the limit, so the sale is refused and nothing is picked. quantityText comes
        // back as "1000" so the caller can show the capped amount.
        f.prompter.expectInform(S("Maximum sale quantity is 1000 items\r\nPlease add more lines if necessary"));
        const PickOutcome out = f.make().sell(S("LUM000001"), S("1500"), invoiceCaller());
        QCOMPARE(out.kind, PickOutcome::Kind::Refused);
        QVERIFY(!out.pick.valid);
        QCOMPARE(out.quantityText, S("1000"));
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldAskBeforeSellingMoreThanInStock_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("estimate");
        QTest::addColumn<int>("answer"); // -1 not asked, 0 No, 1 Yes
        QTest::addColumn<int>("outcome");
        // Only an invoice that is not an estimate asks before selling more than is in hand. Job
        // templates and estimates sell without asking.
        QTest::newRow("invoice, Yes") << int(CallerKind::Invoice) << false << 1 << int(PickOutcome::Kind::Picked);
        QTest::newRow("invoice, No") << int(CallerKind::Invoice) << false << 0 << int(PickOutcome::Kind::Cancelled);
        QTest::newRow("job, not asked") << int(CallerKind::JobTemplate) << false << -1 << int(PickOutcome::Kind::Picked);
        QTest::newRow("estimate, not asked") << int(CallerKind::Invoice) << true << -1 << int(PickOutcome::Kind::Picked);
    }
    void shouldAskBeforeSellingMoreThanInStock()
    {
        QFETCH(int, kind);
        QFETCH(bool, estimate);
        QFETCH(int, answer);
        QFETCH(int, outcome);
        // GIVEN 2 in hand
        SearchFixture f;
        // WebPrice is cleared so the pick's web price falls back to retail.
        f.addPart(S("LUM000001"), S("BP100"), Row{{S("Stock In Hand"), 2.0}, {S("WebPrice"), QVariant()}});
        SearchCaller caller = invoiceCaller();
        caller.kind = CallerKind(kind);
        caller.estimate = estimate;
        if (answer >= 0)
            f.prompter.expectConfirm(S("You cannot sell more than you have in stock, Do you really want to sell this amount?"), answer == 1);
        // WHEN 3 are sold
        const PickOutcome out = f.make().sell(S("LUM000001"), S("3"), caller);
        QCOMPARE(int(out.kind), outcome);
        QCOMPARE(out.pick.valid, outcome == int(PickOutcome::Kind::Picked));
        // Only a picked outcome carries a valid pick. Cancelled has none, as checked above.
        if (out.pick.valid) {
            QCOMPARE(out.pick.quantity, 3.0);
            QCOMPARE(out.pick.lineType, S("s1"));
            QCOMPARE(out.pick.web, M("40")); // no web price: retail
            QCOMPARE(out.pick.cost, M("20"));
            QCOMPARE(out.pick.staff, 7);
        }
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldKeepTheNormalSalesQuantity()
    {
        // GIVEN sell-in control on and a part normally sold in fours, to a retail customer
        SearchFixture f;
        // With sell-in control on, the normal quantity of 4 is read from SellQty. The retail
        // customer must be selected first.
        f.settings.sellIn = true;
        f.addPart(S("LUM000001"), S("BP100"), Row{{S("Stock In Hand"), 50.0}, {S("SellQty"), 4}});
        PartSearch &ps = f.make();
        QVERIFY(ps.selectCustomer(1));
        // WHEN 2 are typed THEN 4 are sold and nothing is asked
        QCOMPARE(ps.sell(S("LUM000001"), S("2"), invoiceCaller()).pick.quantity, 4.0);
        // WHEN 6 are typed and the reset is accepted THEN the normal quantity becomes 6
        f.prompter.expectConfirm(searchtext::ResetSellQty(S("6")), true);
        QCOMPARE(ps.sell(S("LUM000001"), S("6"), invoiceCaller()).pick.quantity, 6.0);
        QCOMPARE(f.stockRow(S("LUM000001")).integer(S("SellQty")), 6);
        QCOMPARE(test::moneyText(f.stockRow(S("LUM000001")), S("Retail Price")), S("40.00")); // only SellQty written
        // WHEN from a job THEN nothing is asked
        SearchCaller job = invoiceCaller();
        job.kind = CallerKind::JobTemplate;
        // A job caller sells the typed 9 as it stands and is asked nothing, even with SellQty now
        // 6.
        QCOMPARE(ps.sell(S("LUM000001"), S("9"), job).pick.quantity, 9.0);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldLeaveTheNormalSalesQuantityOfARecordOpenElsewhere()
    {
        // GIVEN the part's stock record open in a stock window on another workstation
        SearchFixture f;
        f.settings.sellIn = true;
        f.addPart(S("LUM000001"), S("BP100"), Row{{S("Stock In Hand"), 50.0}, {S("SellQty"), 4}});
        // A second connection gets its own Sessions with a different workstation and user. The
        // search locks through f.ctx.sessions, which is set to mine.
        auto other = f.ts.open();
        store::Sessions mine(*f.s, {S("bay1"), S("ann"), 1, f.clock.now()}, f.clock);
        store::Sessions theirs(*other, {S("bay2"), S("bob"), 2, f.clock.now()}, f.clock);
        f.ctx.sessions = &mine;
        QVERIFY(theirs.tryLock(S("Stock"), S("LUM000001")));
        PartSearch &ps = f.make();
        QVERIFY(ps.selectCustomer(1));
        // WHEN the reset is accepted THEN the sale goes ahead but the record is left to its window
        f.prompter.expectConfirm(searchtext::ResetSellQty(S("6")), true);
        // While the other session holds the lock, the reset is accepted but only warned about. The
        // sale of 6 still goes ahead and SellQty stays 4.
        f.prompter.expectWarn(S("Sorry, Record already being edited !"));
        QCOMPARE(ps.sell(S("LUM000001"), S("6"), invoiceCaller()).pick.quantity, 6.0);
        QCOMPARE(f.stockRow(S("LUM000001")).integer(S("SellQty")), 4);
        // and once it is closed the reset is written and no lock is left behind
        theirs.unlock(S("Stock"), S("LUM000001"));
        f.prompter.expectConfirm(searchtext::ResetSellQty(S("6")), true);
        QCOMPARE(ps.sell(S("LUM000001"), S("6"), invoiceCaller()).pick.quantity, 6.0);
        QCOMPARE(f.stockRow(S("LUM000001")).integer(S("SellQty")), 6);
        // After the reset is written, the search's own lock must be released too, so no session
        // holds the record.
        QVERIFY(!theirs.isLockedByAnyone(S("Stock"), S("LUM000001")));
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldPickAOneOffOrder()
    {
        SearchFixture f;
        f.addPart(S("LUM000001"), S("BP100"), Row{{S("WebPrice"), QVariant()}});
        f.addPart(S("LUM000002"), S("LAB1"), Row{{S("Type #"), S("s2")}});
        // The Source row is priced at 19 with a uoi of 5 under ACME. The one-off description shows
        // ACME and (5).
        f.addSource(S("ACME"), S("BP100"), "19", S("LUM000001"), 5);
        PartSearch &ps = f.make();
        f.prompter.expectInform(S("Sorry, it's not possible to create a one off order for a negative amount"));
        QCOMPARE(ps.oneOff(S("LUM000001"), S("-1"), invoiceCaller()).kind, PickOutcome::Kind::Refused);
        f.prompter.expectInform(S("Sorry, you may only create a one off order for a stock item"));
        // LAB1 is of type s2, which the one-off order refuses as not being a stock item.
        QCOMPARE(ps.oneOff(S("LUM000002"), S("1"), invoiceCaller()).kind, PickOutcome::Kind::Refused);
        // An empty quantity means 1.
        const PickOutcome out = ps.oneOff(S("LUM000001"), QString(), invoiceCaller());
        QCOMPARE(out.kind, PickOutcome::Kind::Picked);
        QCOMPARE(out.pick.lineType, S("s5"));
        QCOMPARE(out.pick.quantity, 1.0);
        // The cost is the base price of 22, not the Source price of 19.
        QCOMPARE(out.pick.cost, M("22")); // the base price
        QCOMPARE(out.pick.web, M("40"));
        // The description is ORDERED, today's date from the fixture clock, the supplier and its
        // uoi.
        QCOMPARE(out.pick.description, S("ORDERED - 04/03/2026 - ACME (5)"));
        QVERIFY(f.prompter.verifyDone());
    }

    // ---- incremental search and panels ----------------------------------------------------------

    void shouldMoveToTheNearestKey_data()
    {
        // nearest places the current row on the record at or after the typed key, ignoring case.
        // "b15" lands on B20 as not exact, a key past the end lands on the last record B40, and
        // "cl" in description order lands on CLIP (B30).
        QTest::addColumn<int>("order");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<int>("rows");
        QTest::newRow("number, exact") << int(SearchOrder::PartNumber) << S("B20") << S("B20") << true << 3;
        QTest::newRow("number, between") << int(SearchOrder::PartNumber) << S("b15") << S("B20") << false << 3;
        QTest::newRow("number, past the end") << int(SearchOrder::PartNumber) << S("Z") << S("B40") << false << 3;
        QTest::newRow("description") << int(SearchOrder::Description) << S("cl") << S("B30") << false << 3;
    }
    void shouldMoveToTheNearestKey()
    {
        QFETCH(int, order);
        QFETCH(QString, text);
        QFETCH(QString, current);
        QFETCH(bool, exact);
        QFETCH(int, rows);
        SearchFixture f;
        f.addPart(S("LUM000001"), S("B10"), Row{{S("Description"), S("WIPER")}});
        f.addPart(S("LUM000002"), S("B20"), Row{{S("Description"), S("BULB")}});
        f.addPart(S("LUM000003"), S("B30"), Row{{S("Description"), S("CLIP")}});
        f.addPart(S("LUM000004"), S("B40"), Row{{S("Description"), S("FUSE")}});
        // The page holds three rows around the current one, and page.current is that row's index
        // within page.rows.
        const StockPage page = f.make().nearest(SearchOrder(order), text, 3);
        QCOMPARE(int(page.rows.size()), rows);
        QCOMPARE(page.rows.at(page.current).record.text(S("Stock #")), current);
        QCOMPARE(page.exact, exact);
        // scrolling on from the last row reaches the rest of the index
        const auto next = f.search->after(SearchOrder(order), page.rows.back(), 10);
        const auto prev = f.search->before(SearchOrder(order), page.rows.front(), 10);
        QCOMPARE(int(next.size() + prev.size() + page.rows.size()), 4);
    }

    void shouldColourRowsAndShowThePanels()
    {
        SearchFixture f;
        // With colouring on, B10 (none in hand) is grey, B20 (in hand, nothing ordered) navy, and
        // B30 (in hand with an Orders row) red.
        f.settings.colourize = true;
        f.addPart(S("LUM000001"), S("B10"), Row{{S("Stock In Hand"), 0.0}});
        f.addPart(S("LUM000002"), S("B20"), Row{{S("Stock In Hand"), 4.0}});
        f.addPart(S("LUM000003"), S("B30"), Row{{S("Stock In Hand"), 4.0}});
        f.s->insert(S("Orders"), Row{{S("Supplier #"), S("ACME")}, {S("Part #"), S("B30")}, {S("Qty to Order"), 1}, {S("Part ID"), S("LUM000003")}});
        f.s->insert(S("Previous"), Row{{S("Part ID"), S("LUM000002")}, {S("Last Stock No"), S("B19")}, {S("Last Bin"), S("X1")}});
        f.s->insert(S("Notes"), Row{{S("Part ID"), S("LUM000002")}, {S("Notes"), S("fragile")}});
        f.link(S("ACME"), S("B20"), S("LUM000002"));
        f.link(QString(), S("B19"), S("LUM000002"));
        PartSearch &ps = f.make();
        // Empty text in part-number order starts from the first key, giving B10, B20, B30.
        const StockPage page = ps.nearest(SearchOrder::PartNumber, QString(), 10);
        QCOMPARE(page.rows.at(0).colour, RowColour::Grey);
        QCOMPARE(page.rows.at(1).colour, RowColour::Navy);
        QCOMPARE(page.rows.at(2).colour, RowColour::Red);
        // previousNumber returns the Previous table's last stock number and bin for the part.
        QCOMPARE(ps.previousNumber(S("LUM000002")), (std::pair<QString, QString>{S("B19"), S("X1")}));
        QVERIFY(ps.hasNotes(S("LUM000002")));
        QVERIFY(!ps.hasNotes(S("LUM000001")));
        // showAll lists every number linked to the part through Partnos: the earlier B19 and the
        // current B20. A part with none informs and returns an empty list.
        QCOMPARE(ps.showAll(S("LUM000002")), (QStringList{S("B19"), S("B20")}));
        f.prompter.expectInform(S("Sorry, no earlier numbers recorded"));
        QVERIFY(ps.showAll(S("LUM000001")).isEmpty());
        // The record count counts every Stock row.
        QCOMPARE(ps.recordCountText(), S("Stock records = 3"));
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldSearchFromLumoraAdminWithTheCustomersPrice()
    {
        // The test is skipped unless LUMORA_ADMIN is set.
        if (qEnvironmentVariable("LUMORA_ADMIN").isEmpty())
            QSKIP("LUMORA_ADMIN is not set (run through ctest)");
        SearchFixture f;
        f.addPart(S("LUM000001"), S("AB100"));
        f.addPart(S("LUM000002"), S("AB200"), Row{{S("Description"), S("OIL FILTER")}});
        QTemporaryDir config;
        // XDG_CONFIG_HOME points at a temporary directory, so the run neither reads nor changes
        // the user's own configuration.
        const test::AdminRun r = test::runAdmin(f.ts.adminArguments()
                                                    + QStringList{S("--json"), S("stock"), S("search"), S("ab15"),
                                                                  S("--customer"), S("2"), S("--limit"), S("2")},
                                                {}, {{S("XDG_CONFIG_HOME"), config.path()}});
        QCOMPARE(r.code, 0);
        const QJsonObject o = r.json();
        const QJsonArray rows = o.value(S("rows")).toArray();
        QCOMPARE(rows.size(), 2);
        // "ab15" is nearest to AB200. With a limit of two, AB100 comes first and AB200 is row 1.
        QCOMPARE(o.value(S("current")).toInt(), 1); // AB200 is the nearest; AB100 fills the screen
        const QJsonObject nearest = rows.at(1).toObject();
        QCOMPARE(nearest.value(S("Stock #")).toString(), S("AB200"));
        // Customer 2 is a trade customer, so the price is 30.00, or 36.00 with VAT, both to two
        // places in the JSON.
        QCOMPARE(nearest.value(S("Displayprice")).toString(), S("30.00")); // trade customer
        QCOMPARE(nearest.value(S("DisplayInclVat")).toString(), S("36.00"));
    }

    void shouldKeepTheSearchOrderAndLastSearch()
    {
        platform::MemoryRegistry reg;
        // An empty registry reads as Description order, and the reading also stores "DESCRIPTION"
        // under StockSearch/SearchOrder.
        QCOMPARE(ReadSearchOrder(reg), SearchOrder::Description);
        QCOMPARE(reg.text(S("StockSearch"), S("SearchOrder")), S("DESCRIPTION"));
        WriteSearchOrder(reg, SearchOrder::PartNumber);
        QCOMPARE(ReadSearchOrder(reg), SearchOrder::PartNumber);
        WriteLastSearch(reg, {S("BP100"), S("BRAKE PAD SET")});
        QCOMPARE(ReadLastSearch(reg).description, S("BRAKE PAD SET"));
        SearchCaller job;
        job.kind = CallerKind::JobTemplate;
        // A job caller's first sell mode is "Add to JOB". An invoice caller gets two modes.
        QCOMPARE(SellModes(job).front().caption, S("Add to JOB"));
        QCOMPARE(SellModes(invoiceCaller()).size(), size_t(2));
        QCOMPARE(SellButtonCaption(SellMode::OneOff), S("One Off"));
    }
};

QTEST_GUILESS_MAIN(TestPartSearch)
#include "tst_partsearch.moc"
