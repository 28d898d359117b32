// SPDX-License-Identifier: GPL-3.0-or-later
// Vehicles and profiles: saving files the attributes as profile items once, deleting keeps an
// item another vehicle still carries, categories and items, and the profile scoring.
#include "CustomerFixture.h"

#include "customers/CustomerLists.h"
#include "customers/Profiles.h"
#include "customers/Vehicles.h"

using namespace lumora;
using namespace lumora::customers;
using lumora::test::CustomerFixture;
using store::Row;

namespace {
// Looks up an item's catalogue number within one category. It gives -1 when no such row exists, so
// a later comparison fails visibly instead of reading an empty row.
int itemNo(store::Store &s, const QString &category, const QString &item)
{
    const auto r = s.first("Category", {{"Category", "=", category}, {"Profile Item", "=", item}});
    return r ? r->integer("Profile #") : -1;
}

// Files an item through AddItem and returns its number, or -1 when AddItem does not report done
// (refused or cancelled), so callers get a comparable value without checking the outcome.
int add(CustomerFixture &f, const QString &category, const QString &item)
{
    int no = -1;
    return AddItem(f.ctx, category, item, &no).isDone() ? no : -1;
}

// Expected prompt texts shared by the deletion tests, with %1 filled with the category name. The
// data rows below show kAnother is asked only after a Yes to the removal question.
const QString kRemoving = QStringLiteral("Removing this item from the %1 category !\r\nAre you sure ?");
const QString kAnother = QStringLiteral("Do you intend to ADD it to another category ?");
} // namespace

// Each test builds its own CustomerFixture. Prompter expectations are queued in the order the code
// under test asks them, and verifyDone is checked after the prompting calls.
class TestVehicles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The whole suite needs a PostgreSQL server; skipping here in initTestCase skips every
        // test rather than failing them.
        if (test::skipWithoutServer())
            QSKIP("No PostgreSQL test server (run through test.sh)");
    }

    void shouldCreateAMakeOnceAndProfileItsOwner()
    {
        // Two customers are needed so one make can be shown as a single catalogue item linked to
        // two owners.
        CustomerFixture f;
        f.addCustomer(200, "ACE");
        f.addCustomer(201, "BEST");
        // WHEN three FORDs are saved for two customers
        QVERIFY(SaveVehicle(f.ctx, 200, {}, Row{{"RegNo", "ab12cde"}, {"Make", "FORD"}, {"Fuel", "DIESEL"}}).isDone());
        // The second FORD of customer 200 must not add another profile row: customer 200 ends with
        // two rows, FORD and DIESEL, from three attributes over two vehicles.
        QVERIFY(SaveVehicle(f.ctx, 200, {}, Row{{"RegNo", "XY99ZZZ"}, {"Make", "FORD"}}).isDone());
        QVERIFY(SaveVehicle(f.ctx, 201, {}, Row{{"RegNo", "BE55TTT"}, {"Make", "FORD"}}).isDone());
        // THEN FORD is one item of MAKE, and each owner has it once
        QCOMPARE(f.s->count("Category", {{"Category", "=", "MAKE"}, {"Profile Item", "=", "FORD"}}), 1);
        QCOMPARE(f.s->count("Category", {{"Category", "=", "FUEL TYPE"}, {"Profile Item", "=", "DIESEL"}}), 1);
        const int ford = itemNo(*f.s, "MAKE", "FORD");
        // FORD has two profile rows, one per owner, although three vehicles carry it.
        QCOMPARE(f.s->count("Profile", {{"Profile #", "=", ford}}), 2);
        QCOMPARE(f.s->count("Profile", {{"Customer #", "=", 200}}), 2);
        // AND the registration is kept upper case
        QVERIFY(f.s->findKey("Vehicles", {200, "AB12CDE"}).has_value());
    }

    void shouldCarryOverFuelAndBodyItemsOfAnEarlierVersion()
    {
        // GIVEN DIESEL filed under both "FUEL" (for ACE) and "FUEL TYPE" (for BEST), and ESTATE
        // only under "BODY"
        CustomerFixture f;
        f.addCustomer(200, "ACE");
        f.addCustomer(201, "BEST");
        // Catalogue rows are inserted straight into the store, bypassing AddItem, so the same
        // DIESEL item can sit under two categories, which AddItem refuses.
        auto file = [&](const char *category, const char *item) {
            return int(f.s->insert("Category", Row{{"Category", category}, {"Profile Item", item}}));
        };
        const int oldDiesel = file("FUEL", "DIESEL");
        const int diesel = file("FUEL TYPE", "DIESEL");
        const int estate = file("BODY", "ESTATE");
        // Customer 200's links point at the FUEL copy of DIESEL and at ESTATE, while customer
        // 201's link points at the FUEL TYPE copy; the carry-over must redirect the first.
        f.s->insert("Profile", Row{{"Customer #", 200}, {"Profile #", oldDiesel}});
        f.s->insert("Profile", Row{{"Customer #", 200}, {"Profile #", estate}});
        f.s->insert("Profile", Row{{"Customer #", 201}, {"Profile #", diesel}});
        // WHEN the items are carried over, twice
        for (int run = 0; run < 2; ++run) {
            // A second pass must change nothing, so every assertion below is checked after both
            // passes.
            CarryOverVehicleCategories(*f.s);
            // THEN DIESEL is one "FUEL TYPE" item that both customers have, ESTATE a "BODY TYPE" one
            QCOMPARE(f.s->count("Category", {{"Category", "=", "FUEL"}}), 0);
            QCOMPARE(f.s->count("Category", {{"Category", "=", "BODY"}}), 0);
            // The FUEL TYPE DIESEL row keeps its number and the FUEL duplicate is merged into it,
            // not renumbered.
            QCOMPARE(itemNo(*f.s, "FUEL TYPE", "DIESEL"), diesel);
            // ESTATE has no twin, so it moves from BODY to BODY TYPE keeping its own number.
            QCOMPARE(itemNo(*f.s, "BODY TYPE", "ESTATE"), estate);
            QCOMPARE(f.s->count("Profile", {{"Profile #", "=", diesel}}), 2);
            // After the merge, oldDiesel has no links left; customer 200 now reaches DIESEL
            // through the surviving number.
            QCOMPARE(f.s->count("Profile", {{"Profile #", "=", oldDiesel}}), 0);
            QVERIFY(f.s->findKey("Profile", {200, estate}).has_value());
        }
        // AND the vehicle window's lists offer them
        const VehicleChoices choices = LoadVehicleChoices(*f.s, QDate(2026, 1, 1));
        QVERIFY(choices.fuel.contains("DIESEL"));
        QVERIFY(choices.body.contains("ESTATE"));
    }

    void shouldAskForARegistration_data()
    {
        QTest::addColumn<bool>("enter");
        QTest::newRow("Yes: back to the registration") << true;
        QTest::newRow("No: the vehicle goes") << false;
    }
    void shouldAskForARegistration()
    {
        QFETCH(bool, enter);
        CustomerFixture f;
        f.addCustomer(200, "ACE");
        // A first save with only a registration files no catalogue items, which the final category
        // count of zero relies on.
        QVERIFY(SaveVehicle(f.ctx, 200, {}, Row{{"RegNo", "AB12CDE"}}).isDone());
        f.prompter.expectConfirm(QStringLiteral("Cannot save this record without a REGISTRATION No\r\n"
                                                "Do you want to enter a REGISTRATION No ?"),
                                 enter);
        // The vehicle's current registration is passed as the second argument, so this save edits
        // AB12CDE with an empty registration and triggers the question.
        const Outcome o = SaveVehicle(f.ctx, 200, "AB12CDE", Row{{"RegNo", ""}, {"Make", "FORD"}});
        QVERIFY(f.prompter.verifyDone());
        // Yes refuses the save and names the RegNo field. No gives an outcome that is not refused,
        // and the vehicle is removed, leaving customer 200 with none.
        QCOMPARE(o.isRefused(), enter);
        QCOMPARE(o.field, enter ? QStringLiteral("RegNo") : QString());
        QCOMPARE(f.s->count("Vehicles", {{"CustID", "=", 200}}), enter ? 1 : 0);
        // Neither answer files FORD: the refused or dropped save adds no catalogue item.
        QCOMPARE(f.s->count("Category"), 0);
    }

    void shouldGiveTheRegistrationToTheInvoice()
    {
        CustomerFixture f;
        f.addCustomer(200, "ACE");
        f.addOpenInvoice(1000, 200);
        // In invoice mode the vehicle is saved against open invoice 1000, whose Reference then
        // holds the registration.
        QVERIFY(SaveVehicle(f.ctx, 200, {}, Row{{"RegNo", "AB12CDE"}}, VehicleMode::Invoice, 1000).isDone());
        QCOMPARE(f.s->findKey("Invhead", {1000})->text("Reference"), QStringLiteral("AB12CDE"));
    }

    void shouldKeepAProfileItemAnotherVehicleCarries()
    {
        // GIVEN two FORDs of one customer, one of them diesel
        CustomerFixture f;
        f.addCustomer(200, "ACE");
        // Customer 200 gets two FORD vehicles, so deleting one can be checked to keep the shared
        // FORD link.
        QVERIFY(SaveVehicle(f.ctx, 200, {}, Row{{"RegNo", "AB12CDE"}, {"Make", "FORD"}, {"Fuel", "DIESEL"}}).isDone());
        QVERIFY(SaveVehicle(f.ctx, 200, {}, Row{{"RegNo", "XY99ZZZ"}, {"Make", "FORD"}}).isDone());
        const int ford = itemNo(*f.s, "MAKE", "FORD");
        const int diesel = itemNo(*f.s, "FUEL TYPE", "DIESEL");
        // WHEN the diesel FORD is deleted (after a No first)
        f.prompter.expectConfirm(QStringLiteral("Are you sure you want to delete the detail of AB12CDE ?"), false);
        // A No leaves everything in place and reports cancelled. The same question is then queued
        // again for the real deletion.
        QVERIFY(DeleteVehicle(f.ctx, 200, "AB12CDE").isCancelled());
        f.prompter.expectConfirm(QStringLiteral("Are you sure you want to delete the detail of AB12CDE ?"), true);
        QVERIFY(DeleteVehicle(f.ctx, 200, "AB12CDE").isDone());
        // THEN FORD stays in the profile, DIESEL goes
        QVERIFY(f.s->findKey("Profile", {200, ford}).has_value());
        QVERIFY(!f.s->findKey("Profile", {200, diesel}).has_value());
        // AND with the last FORD deleted, FORD goes too; the catalogue keeps its items
        f.prompter.expectConfirm(QStringLiteral("Are you sure you want to delete the detail of XY99ZZZ ?"), true);
        QVERIFY(DeleteVehicle(f.ctx, 200, "XY99ZZZ").isDone());
        QCOMPARE(f.s->count("Profile", {{"Customer #", "=", 200}}), 0);
        QCOMPARE(f.s->count("Vehicles"), 0);
        // Two catalogue rows remain, MAKE FORD and FUEL TYPE DIESEL, because deleting vehicles
        // prunes profile links only.
        QCOMPARE(f.s->count("Category"), 2);
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldOfferTheVehicleChoices()
    {
        CustomerFixture f;
        // MAKE is given two items in reverse alphabetical order so the list's sorting shows.
        add(f, "TRANSMISSION", "CVT");
        add(f, "MAKE", "VAUXHALL");
        add(f, "MAKE", "AUDI");
        const VehicleChoices c = LoadVehicleChoices(*f.s, f.clock.today());
        // AUTO and MANUAL, which were never added here, come first with the added CVT after them.
        // Makes are sorted, so AUDI comes before VAUXHALL.
        QCOMPARE(c.transmission, (QStringList{"AUTO", "MANUAL", "CVT"}));
        QCOMPARE(c.make, (QStringList{"AUDI", "VAUXHALL"}));
        // Years run from today's year back 40 years inclusive: 2026 down to 1986 is 41 entries.
        QCOMPARE(c.years.size(), 41);
        QCOMPARE(c.years.first(), QStringLiteral("2026"));
        QCOMPARE(c.years.last(), QStringLiteral("1986"));
        QCOMPARE(c.months.size(), 14);
        QCOMPARE(c.body.first(), QStringLiteral("3 DOOR"));
    }

    // ---- categories and items --------------------------------------------------------------

    void shouldRefuseToDeleteAProtectedCategory_data()
    {
        QTest::addColumn<QString>("category");
        // Each protected category gets one row, plus a lower-case name to show the check ignores
        // case.
        for (const QString &c : ProtectedCategories())
            QTest::newRow(qPrintable(c)) << c;
        QTest::newRow("typed in lower case") << "make";
    }
    void shouldRefuseToDeleteAProtectedCategory()
    {
        QFETCH(QString, category);
        CustomerFixture f;
        // The item is filed under the upper-cased name, so for the lower-case row the category
        // still exists as MAKE.
        const int no = add(f, category.toUpper(), "ITEM");
        f.prompter.expectInform(QStringLiteral("Sorry you've selected a category which the program relies upon"));
        QVERIFY(DeleteCategory(f.ctx, category).isRefused());
        QVERIFY(f.prompter.verifyDone());
        // The refused deletion leaves the category's item in the catalogue.
        QVERIFY(FindItem(*f.s, no).has_value());
    }

    void shouldDeleteAUserCategoryWithEveryLink()
    {
        // GIVEN a user category with two items held by two customers
        CustomerFixture f;
        const int red = add(f, "COLOUR PREF", "RED");
        const int blue = add(f, "COLOUR PREF", "BLUE");
        // MAKE FORD is linked to the same customers to show that deleting another category leaves
        // it alone.
        const int ford = add(f, "MAKE", "FORD");
        // Both customers get all three items, giving two links per item before the deletion.
        for (int c : {200, 201})
            for (int item : {red, blue, ford})
                QVERIFY(AddToProfile(f.ctx, c, item).isDone());
        // WHEN it is deleted, every question answered Yes except the second item's removal
        f.prompter.expectConfirm(QStringLiteral("Are you sure you wish to remove the COLOUR PREF category ?"), true);
        f.prompter.expectConfirm(kRemoving.arg("COLOUR PREF"), true); // BLUE, in item order
        // A No to moving still lets BLUE be deleted, as the rows of shouldAskBeforeDeletingAnItem
        // also show.
        f.prompter.expectConfirm(kAnother, false);
        f.prompter.expectConfirm(kRemoving.arg("COLOUR PREF"), false); // RED kept
        QVERIFY(DeleteCategory(f.ctx, "COLOUR PREF").isDone());
        QVERIFY(f.prompter.verifyDone());
        // THEN BLUE and its links are gone, RED stays with its links, FORD is untouched
        QVERIFY(!FindItem(*f.s, blue).has_value());
        QCOMPARE(f.s->count("Profile", {{"Profile #", "=", blue}}), 0);
        // RED, refused at its removal question, keeps both customer links and is not asked about
        // moving.
        QCOMPARE(f.s->count("Profile", {{"Profile #", "=", red}}), 2);
        QCOMPARE(f.s->count("Profile", {{"Profile #", "=", ford}}), 2);
    }

    void shouldManageCategoriesAndItems()
    {
        CustomerFixture f;
        // A new category holds one empty row until its first item fills it.
        QVERIFY(NewCategory(f.ctx, "hobby").isDone());
        // Names are stored upper case, so hobby becomes HOBBY.
        QCOMPARE(Categories(*f.s), QStringList{"HOBBY"});
        // The placeholder row is not listed as an item.
        QVERIFY(ItemsOf(*f.s, "HOBBY").empty());
        f.prompter.expectInform("This category already exists !");
        // hobby and HOBBY count as the same category, so the second is refused with an inform.
        QVERIFY(NewCategory(f.ctx, "HOBBY").isRefused());
        int golf = 0;
        QVERIFY(AddItem(f.ctx, "HOBBY", "golf", &golf).isDone());
        // The first item fills the empty placeholder row, so the category still has one row, not
        // two.
        QCOMPARE(f.s->count("Category", {{"Category", "=", "HOBBY"}}), 1);
        QVERIFY(AddItem(f.ctx, "HOBBY", "FISHING").isDone());
        QCOMPARE(f.s->count("Category", {{"Category", "=", "HOBBY"}}), 2);
        // An item is unique over every category; an empty one does nothing.
        f.prompter.expectInform("This item already exists !\r\nin the HOBBY category");
        // GOLF clashes with golf under HOBBY although MAKE is named, and the message names the
        // category that holds it.
        QVERIFY(AddItem(f.ctx, "MAKE", "GOLF").isRefused());
        // An item of blanks only is cancelled without any prompt, since no inform is queued for
        // it.
        QVERIFY(AddItem(f.ctx, "HOBBY", "  ").isCancelled());
        // Category names are cut to their field.
        QVERIFY(NewCategory(f.ctx, "A VERY LONG CATEGORY NAME").isDone());
        // "A VERY LONG CATEGORY NAME" is kept as its first 16 characters.
        QVERIFY(Categories(*f.s).contains("A VERY LONG CATE"));
        QVERIFY(f.prompter.verifyDone());
    }

    void shouldAskBeforeDeletingAnItem_data()
    {
        QTest::addColumn<QStringList>("answers"); // Y/N per question asked
        QTest::addColumn<bool>("deleted");
        QTest::newRow("No at first") << QStringList{"N"} << false;
        QTest::newRow("No to removing") << QStringList{"Y", "N"} << false;
        QTest::newRow("Yes, not moving") << QStringList{"Y", "Y", "N"} << true;
        // A Yes to moving still deletes the item and its link in this test, and no further prompt
        // follows.
        QTest::newRow("Yes, moving") << QStringList{"Y", "Y", "Y"} << true;
    }
    void shouldAskBeforeDeletingAnItem()
    {
        QFETCH(QStringList, answers);
        QFETCH(bool, deleted);
        CustomerFixture f;
        const int golf = add(f, "HOBBY", "GOLF");
        // Customer 200 holds GOLF, so its single link can be seen to go with the item or stay.
        QVERIFY(AddToProfile(f.ctx, 200, golf).isDone());
        const QStringList texts{QStringLiteral("Are you sure you wish to remove this item ?"), kRemoving.arg("HOBBY"), kAnother};
        // Only as many questions are queued as answers given, so a No that ends the questioning
        // leaves no prompt unconsumed.
        for (int i = 0; i < answers.size(); ++i)
            f.prompter.expectConfirm(texts.at(i), answers.at(i) == QLatin1String("Y"));
        QCOMPARE(DeleteItem(f.ctx, golf).isDone(), deleted);
        QVERIFY(f.prompter.verifyDone());
        QCOMPARE(FindItem(*f.s, golf).has_value(), !deleted);
        // Deleting the item removes its profile link too; a kept item keeps its one link.
        QCOMPARE(f.s->count("Profile", {{"Profile #", "=", golf}}), deleted ? 0 : 1);
    }

    void shouldRefuseADuplicateProfileRow()
    {
        CustomerFixture f;
        const int golf = add(f, "HOBBY", "GOLF");
        QVERIFY(AddToProfile(f.ctx, 200, golf).isDone());
        f.prompter.expectInform("Item already exists in this profile");
        // A second link of the same item to the same customer is refused with an inform.
        QVERIFY(AddToProfile(f.ctx, 200, golf).isRefused());
        // SearchProfile applies the same duplicate rule to its own criteria.
        SearchProfile search;
        QVERIFY(search.add(f.ctx, golf).isDone());
        f.prompter.expectInform("Item already exists in this profile");
        QVERIFY(search.add(f.ctx, golf).isRefused());
        QVERIFY(f.prompter.verifyDone());
        // Only the first link was written; ClearProfile then removes every link of customer 200.
        QCOMPARE(ProfileOf(*f.s, 200).size(), size_t(1));
        ClearProfile(*f.s, 200);
        QVERIFY(ProfileOf(*f.s, 200).empty());
    }

    // ---- scoring -------------------------------------------------------------------------

    void shouldSelectCustomersHavingEveryCriterion_data()
    {
        QTest::addColumn<QStringList>("criteria");
        QTest::addColumn<QStringList>("customers");
        // With no criteria nobody is selected, not everybody.
        QTest::newRow("no criteria selects nobody") << QStringList{} << QStringList{};
        // The expected order ACE, BEST follows the names and is the reverse of the customer
        // numbers 201 and 200.
        QTest::newRow("one criterion") << QStringList{"FORD"} << QStringList{"ACE", "BEST"};
        QTest::newRow("two criteria") << QStringList{"FORD", "DIESEL"} << QStringList{"ACE"};
        // LPG is in the catalogue but no customer has it, so requiring it empties the result.
        QTest::newRow("a criterion nobody has") << QStringList{"FORD", "LPG"} << QStringList{};
    }
    void shouldSelectCustomersHavingEveryCriterion()
    {
        QFETCH(QStringList, criteria);
        QFETCH(QStringList, customers);
        CustomerFixture f;
        f.addCustomer(200, "BEST");
        f.addCustomer(201, "ACE");
        f.addCustomer(202, "CARL");
        QVERIFY(SaveVehicle(f.ctx, 200, {}, Row{{"RegNo", "B1"}, {"Make", "FORD"}, {"Fuel", "PETROL"}}).isDone());
        QVERIFY(SaveVehicle(f.ctx, 201, {}, Row{{"RegNo", "A1"}, {"Make", "FORD"}, {"Fuel", "DIESEL"}}).isDone());
        QVERIFY(SaveVehicle(f.ctx, 202, {}, Row{{"RegNo", "C1"}, {"Make", "AUDI"}, {"Fuel", "DIESEL"}}).isDone());
        // LPG is filed without any vehicle, so its lookup below succeeds while no customer holds
        // it.
        add(f, "FUEL TYPE", "LPG");
        // The search profile lives in this session only: nothing is written for it.
        SearchProfile search;
        for (const QString &c : criteria) {
            // Items are unique across categories, so a lookup by item text alone finds the one
            // row.
            const auto r = f.s->first("Category", {{"Profile Item", "=", c}});
            QVERIFY(r.has_value());
            QVERIFY(search.add(f.ctx, r->integer("Profile #")).isDone());
        }
        // The search criteria are not stored as profile rows of a customer numbered 0.
        QCOMPARE(f.s->count("Profile", {{"Customer #", "=", 0}}), 0);
        QStringList got;
        // Profiled selection keeps customers whose profile holds every criterion. For FORD and
        // DIESEL only ACE (201) has both: BEST has PETROL and CARL has AUDI.
        for (const CustomerListRow &r : SelectCustomers(*f.s, CustomerSelection::Profiled, search.criteria()))
            got << r.name;
        QCOMPARE(got, customers);
    }
};

QTEST_GUILESS_MAIN(TestVehicles)
#include "tst_vehicles.moc"
