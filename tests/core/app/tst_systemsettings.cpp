// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CompanyDetails.h"
#include "app/Password.h"
#include "app/ReferenceData.h"
#include "app/Settings.h"
#include "app/SystemSettings.h"
#include "app/Workstations.h"
#include "platform/Clock.h"
#include "platform/Registry.h"
#include "store/Sessions.h"
#include "store/Store.h"
#include "ScriptedPrompter.h"
#include "TestStore.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace lumora;
using namespace Qt::StringLiterals;
using lumora::test::ScriptedPrompter;
using lumora::test::TestStore;

Q_DECLARE_METATYPE(std::optional<QString>)

class TestSystemSettings : public QObject {
    Q_OBJECT

    std::unique_ptr<TestStore> ts;
    std::unique_ptr<store::Store> store;
    platform::FixedClock clock{QDateTime(QDate(2024, 6, 3), QTime(9, 0))};

    QString storedPassword() { return store->first(u"System"_s)->text(u"Password"_s); }
    QStringList locationCodes()
    {
        QStringList codes;
        for (const auto &r : store->select(u"Location"_s, {}, {{u"Code"_s}}))
            codes << r.text(u"Code"_s) + u"="_s + r.text(u"Location"_s);
        return codes;
    }

private Q_SLOTS:
    void init()
    {
        ts = std::make_unique<TestStore>();
        store = ts->openWithSchema();
        InitializeStore(*store);
    }
    void cleanup()
    {
        store.reset();
        ts.reset();
    }

    // ---- colours and directories ------------------------------------------------------------

    void shouldConvertWindowsColourValues_data()
    {
        QTest::addColumn<quint32>("value");
        QTest::addColumn<QColor>("colour");
        // Each Windows value keeps red in its low byte and blue in its high byte, so the bytes
        // come out reversed in QColor: the grid title's FC956D gives red 6D, green 95, blue FC.
        QTest::newRow("window colour") << kWindowColour << QColor(0xE1, 0xE3, 0xFF);
        // 16553325 is hex FC956D.
        QTest::newRow("grid title") << kGridTitleColour << QColor(0x6D, 0x95, 0xFC);
        QTest::newRow("estimates orange") << kEstimateColour << QColor(0xFF, 0x80, 0x40);
        // A bare 0x0000FF has only the low byte set, so it must come out as pure red; a plain RGB
        // reading would give blue instead.
        QTest::newRow("pure red") << quint32(0x0000FF) << QColor(Qt::red);
    }
    void shouldConvertWindowsColourValues()
    {
        QFETCH(quint32, value);
        QFETCH(QColor, colour);
        QCOMPARE(ColourFromWindows(value), colour);
    }

    // Rows give a data directory, the folders made beforehand, and the stock folder expected. A
    // parent already named stock in any case is used as it is; otherwise the answer is a stock
    // folder beside the data folder, so SHOP/DATA gives SHOP/stock.
    void shouldFindTheSharedStockDirectory_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("expected");
        QTest::newRow("parent named STOCK") << u"STOCK/DATA"_s << QStringList() << u"STOCK"_s;
        QTest::newRow("parent named stock") << u"stock/data"_s << QStringList() << u"stock"_s;
        QTest::newRow("parent SHOP") << u"SHOP/DATA"_s << QStringList() << u"SHOP/stock"_s;
        // A folder that is already there wins with its own spelling, so SHOP/Stock is returned
        // rather than a new SHOP/stock.
        QTest::newRow("existing Stock folder keeps its spelling") << u"SHOP/DATA"_s << QStringList{u"SHOP/Stock"_s}
                                                                  << u"SHOP/Stock"_s;
        // The trailing separator must not count as an extra level, so SHOP/DATA/ still looks
        // beside DATA and gives SHOP/stock.
        QTest::newRow("trailing separator") << u"SHOP/DATA/"_s << QStringList() << u"SHOP/stock"_s;
    }
    void shouldFindTheSharedStockDirectory()
    {
        QFETCH(QString, data);
        QFETCH(QStringList, existing);
        QFETCH(QString, expected);
        // Each data row gets its own temporary root, so folders made for one row cannot change the
        // answer of another.
        QTemporaryDir root;
        for (const QString &e : existing)
            QDir().mkpath(root.filePath(e));
        QCOMPARE(SharedStockDirectory(root.filePath(data)), root.filePath(expected));
    }

    // A second argument names a share, which is chosen only once it holds a file called lumora;
    // before that, the usual stock folder beside the data folder is returned.
    void shouldPreferAFixedShareHoldingTheProgram()
    {
        QTemporaryDir root;
        const QString share = root.filePath(u"share"_s);
        QDir().mkpath(share);
        // Without the program file the share is not used.
        QCOMPARE(SharedStockDirectory(root.filePath(u"SHOP/DATA"_s), share), root.filePath(u"SHOP/stock"_s));
        QFile f(share + u"/lumora"_s);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        QCOMPARE(SharedStockDirectory(root.filePath(u"SHOP/DATA"_s), share), share);
    }

    // Directories::form takes the program root, then the data folder. The data folder loses its
    // trailing slash but keeps its case. NetReport and its old-logs path go under the data folder,
    // PrivDir under the program root, and stock beside the data folder's parent.
    void shouldKeepTheCaseOfTheDataDirectory()
    {
        const Directories d = Directories::form(u"/opt/lumora"_s, u"/srv/Garage/Data/"_s);
        QCOMPARE(d.data, u"/srv/Garage/Data"_s);
        QCOMPARE(d.netReport, u"/srv/Garage/Data/NetReport"_s);
        QCOMPARE(d.oldLogs(), u"/srv/Garage/Data/NetReport/data/system/oldlogs"_s);
        QCOMPARE(d.privateDir, u"/opt/lumora/PrivDir"_s);
        QCOMPARE(d.sharedStock, u"/srv/Garage/stock"_s);
    }

    // ---- registry ---------------------------------------------------------------------------

    void shouldDefaultTheWorkstationValues()
    {
        // The registry starts with a false ShowLogo under another spelling and a copy count that
        // is not a number. The check expects the flag to be read through the other spelling and
        // "two" to be replaced by 1.
        platform::MemoryRegistry r;
        r.setValue(u"ThisComputer"_s, u"Showlogo"_s, false); // the other spelling counts
        r.setValue(u"InvoiceCopies"_s, u"InvoiceCopies"_s, u"two"_s);
        AppSettings s;
        s.version = u"4.2.1"_s;
        // Reports points at a temporary folder because applying the defaults may write there when
        // the version changes.
        QTemporaryDir dir;
        s.dirs.reports = dir.path();
        const RegistryStartResult res = ApplyWorkstationDefaults(r, s, clock.now());
        QCOMPARE(r.text(u"ThisComputer"_s, u"Filter"_s), u"A"_s);
        QCOMPARE(r.flag(u"ThisComputer"_s, u"ShowLogo"_s, true), false);
        QCOMPARE(r.number(u"InvoiceCopies"_s, u"InvoiceCopies"_s, 0), 1);
        // Data Version is compared with the exact number the defaults are expected to write; Last
        // Invoice must not be created.
        QCOMPARE(r.number(u"ThisComputer"_s, u"Data Version"_s, 0), 720);
        QVERIFY(!r.contains(u"ThisComputer"_s, u"Last Invoice"_s));
        // An empty registry holds no earlier version, so the first call reports a version change.
        QVERIFY(res.versionChanged);
        // The same version again writes no line.
        QVERIFY(!ApplyWorkstationDefaults(r, s, clock.now()).versionChanged);
    }

    // With viewingStation set, the Backup and InvoiceCopies values stay unwritten, while
    // workstation values such as Filter are still filled.
    void shouldLeaveBackupAloneOnAViewingStation()
    {
        platform::MemoryRegistry r;
        AppSettings s;
        s.viewingStation = true;
        QTemporaryDir dir;
        s.dirs.reports = dir.path();
        ApplyWorkstationDefaults(r, s, clock.now());
        QVERIFY(!r.contains(u"Backup"_s, u"Automated"_s));
        QVERIFY(!r.contains(u"InvoiceCopies"_s, u"InvoiceCopies"_s));
        QVERIFY(r.contains(u"ThisComputer"_s, u"Filter"_s));
    }

    // ---- password ---------------------------------------------------------------------------

    void shouldSetAPasswordOnFirstUse_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("setAfter");
        // Each row gives the entry typed at the password prompt, the message expected after it,
        // and whether a password is stored afterwards.
        QTest::newRow("a password") << u"sesame"_s << password::kSet << true;
        QTest::newRow("blank") << QString() << password::kBlank << false;
    }
    void shouldSetAPasswordOnFirstUse()
    {
        QFETCH(QString, entry);
        QFETCH(QString, message);
        QFETCH(bool, setAfter);
        // GIVEN no stored password
        ScriptedPrompter p;
        // The prompter expects exactly this order: the choose-a-password notice, the password
        // prompt answered with entry, then the outcome message. verifyDone fails on any missing,
        // extra or reordered prompt.
        p.expectInform(password::kChoose).expectPassword(password::kLabel, entry).expectInform(message);
        AccessPassword pw(*store, p);
        QCOMPARE(pw.menuCaption(), u"Set password"_s);
        // WHEN a protected function asks THEN it proceeds and the password is set
        QVERIFY(pw.ask());
        QVERIFY(p.verifyDone());
        QCOMPARE(pw.isSet(), setAfter);
        QCOMPARE(pw.menuCaption(), setAfter ? u"Reset password"_s : u"Set password"_s);
        // AND only a hash is stored
        if (setAfter) {
            // The stored text must be an argon2id hash that does not contain the typed password.
            QVERIFY(storedPassword().startsWith(u"$argon2id$"_s));
            QVERIFY(!storedPassword().contains(entry));
        }
    }

    void shouldCheckTheStoredPassword_data()
    {
        // An empty optional means the prompt was cancelled, while an empty string means a blank
        // entry; both are refused, but only entries get an error.
        QTest::addColumn<std::optional<QString>>("entry");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("right") << std::optional<QString>(u"sesame"_s) << true;
        QTest::newRow("wrong") << std::optional<QString>(u"Sesame"_s) << false;
        QTest::newRow("blank") << std::optional<QString>(QString()) << false;
        QTest::newRow("cancel") << std::optional<QString>() << false;
    }
    void shouldCheckTheStoredPassword()
    {
        QFETCH(std::optional<QString>, entry);
        QFETCH(bool, accepted);
        // GIVEN a stored password
        ScriptedPrompter p;
        AccessPassword pw(*store, p);
        pw.store(u"sesame"_s);
        const QString hash = storedPassword();
        p.expectPassword(password::kLabel, entry);
        // The wrong-password error is expected only when something was typed and refused; a cancel
        // ends the check silently.
        if (entry && !accepted)
            p.expectError(password::kWrong);
        // WHEN it is asked THEN only the right entry passes and nothing changes
        QCOMPARE(pw.ask(), accepted);
        QVERIFY(p.verifyDone());
        // The stored hash must stay byte for byte the same, so asking never rewrites it.
        QCOMPARE(storedPassword(), hash);
    }

    void shouldRefuseTheStoredHashAsAnEntry()
    {
        ScriptedPrompter p;
        AccessPassword pw(*store, p);
        pw.store(u"sesame"_s);
        // The first twelve characters of the stored hash are typed back as the entry; they must be
        // refused like any other wrong password.
        p.expectPassword(password::kLabel, storedPassword().left(12)).expectError(password::kWrong);
        QVERIFY(!pw.ask());
        QVERIFY(p.verifyDone());
    }

    void shouldRefuseEveryPasswordOnAViewingStation()
    {
        ScriptedPrompter p;
        AccessPassword pw(*store, p);
        // Passing true refuses at once. The prompter has no expectations set, so verifyDone also
        // proves that no prompt was shown.
        QVERIFY(!pw.ask(true));
        QVERIFY(p.verifyDone());
    }

    void shouldStopAtTwelveCharacters()
    {
        ScriptedPrompter p;
        AccessPassword pw(*store, p);
        // A fourteen-character entry gives the length notice and is cut to its first twelve
        // characters, so abcdefghijklmn is stored as abcdefghijkl.
        p.expectInform(password::kChoose)
            .expectPassword(password::kLabel, u"abcdefghijklmn"_s)
            .expectInform(password::kMaxLength)
            .expectInform(password::kSet);
        QVERIFY(pw.ask());
        QVERIFY(p.verifyDone());
        QVERIFY(VerifyPassword(storedPassword(), u"abcdefghijkl"_s));
    }

    void shouldResetThePasswordAfterTheOldOne()
    {
        ScriptedPrompter p;
        QStringList captions;
        QStringList answers{u"old"_s, u"new"_s};
        // The third argument replaces the password prompt; answers are used in order, old for the
        // required-password caption and new for the reset caption.
        AccessPassword pw(*store, p, [&](const QString &caption) -> std::optional<QString> {
            captions << caption;
            return answers.takeFirst();
        });
        pw.store(u"old"_s);
        p.expectInform(password::kChoose).expectInform(password::kSet);
        QVERIFY(pw.change());
        QVERIFY(p.verifyDone());
        QCOMPARE(captions, QStringList({u"Password required !"_s, u"Reset password"_s}));
        QVERIFY(VerifyPassword(storedPassword(), u"new"_s));
        QVERIFY(!VerifyPassword(storedPassword(), u"old"_s));
    }

    void shouldNotResetAfterAWrongOldPassword()
    {
        ScriptedPrompter p;
        AccessPassword pw(*store, p);
        pw.store(u"old"_s);
        // A wrong old password shows the error and ends the reset, so the old hash is still the
        // stored one.
        p.expectPassword(password::kLabel, u"guess"_s).expectError(password::kWrong);
        QVERIFY(!pw.change());
        QVERIFY(p.verifyDone());
        QVERIFY(VerifyPassword(storedPassword(), u"old"_s));
    }

    // ---- switches ---------------------------------------------------------------------------

    void shouldSwitchWithCaptionsAndPasswordRules_data()
    {
        QTest::addColumn<QString>("menu");
        QTest::addColumn<bool>("passwordGiven");
        QTest::addColumn<bool>("switched");
        // Each row names a menu entry, whether the password question is answered, whether the
        // switch changes, and the caption expected afterwards.
        QTest::addColumn<QString>("caption");
        QTest::newRow("manual stock, password") << u"MANUAL stock adjust"_s << true << true
                                                << u"Manual Stock Edit is NOT allowed"_s;
        QTest::newRow("manual stock, refused") << u"MANUAL stock adjust"_s << false << false
                                               << u"Manual Stock Adjustment is ON"_s;
        QTest::newRow("order tracking") << u"Order Tracking"_s << true << true << u"Order Tracking is OFF"_s;
        QTest::newRow("batch total refused") << u"Batch total in History"_s << false << false
                                             << u"Batch Total in History is ON"_s;
        QTest::newRow("profit control") << u"Profit Control"_s << true << true << u"Profit Control is ON"_s;
        // Colourize grids and Automatic Backup switch even when the password lambda returns false,
        // so they do not ask for it.
        QTest::newRow("colourize needs none") << u"Colourize grids"_s << false << true << u"Colourize grids"_s;
        QTest::newRow("backup needs none") << u"Automatic Backup"_s << false << true << u"Automatic Backup is OFF !"_s;
    }
    void shouldSwitchWithCaptionsAndPasswordRules()
    {
        QFETCH(QString, menu);
        QFETCH(bool, passwordGiven);
        QFETCH(bool, switched);
        QFETCH(QString, caption);
        platform::MemoryRegistry r;
        // Switches are found by their menu text; the QVERIFY stops the test before a null pointer
        // is dereferenced.
        const SwitchSetting *s = FindSwitch(menu);
        QVERIFY(s);
        const bool before = SwitchState(r, *s);
        // The lambda answers the password question with passwordGiven; the result holds a value
        // only when the switch was actually changed.
        const auto result = ToggleSwitch(r, *s, [&] { return passwordGiven; });
        QCOMPARE(result.has_value(), switched);
        const bool now = SwitchState(r, *s);
        QCOMPARE(now, switched ? !before : before);
        // The caption depends on both the new state and whether the switch changed, so a refused
        // switch keeps showing its unchanged state.
        QCOMPARE(SwitchCaption(*s, now, switched), caption);
    }

    // ---- first invoice number ---------------------------------------------------------------

    void shouldSetTheFirstInvoiceNumberOnlyBeforeTheFirstIssue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("issued");
        QTest::addColumn<bool>("accepted");
        // A first invoice number is accepted only if it is all digits and above zero, and only
        // while no invoice has been issued.
        QTest::newRow("number") << u"5001"_s << false << true;
        QTest::newRow("not digits") << u"50a1"_s << false << false;
        QTest::newRow("zero") << u"0"_s << false << false;
        QTest::newRow("after an issue") << u"5001"_s << true << false;
    }
    void shouldSetTheFirstInvoiceNumberOnlyBeforeTheFirstIssue()
    {
        QFETCH(QString, text);
        QFETCH(bool, issued);
        QFETCH(bool, accepted);
        // A history row carrying an Invoice No is what counts as an issued invoice here.
        if (issued)
            store->insert(u"Histhead"_s, {{u"Invoice #"_s, 1}, {u"Invoice No"_s, 77}});
        // The earlier Sequence value is kept so the check can show that a refused attempt leaves
        // it untouched; why is filled only on refusal.
        const int before = store->first(u"Sequence"_s)->integer(u"InvoiceNo"_s);
        QString why;
        QCOMPARE(SetFirstInvoiceNumber(*store, text, &why), accepted);
        QCOMPARE(why.isEmpty(), accepted);
        QCOMPARE(store->first(u"Sequence"_s)->integer(u"InvoiceNo"_s), accepted ? text.toInt() : before);
        QCOMPARE(FirstInvoiceNumberAllowed(*store), !issued);
    }

    // ---- location panel ---------------------------------------------------------------------

    void shouldFilterTypedKeys_data()
    {
        QTest::addColumn<QChar>("typed");
        // Letters come back upper-cased, space and backspace (8) pass unchanged, and anything else
        // is refused after the notice.
        QTest::addColumn<QChar>("result"); // null: refused
        QTest::newRow("lower") << QChar(u'w') << QChar(u'W');
        QTest::newRow("upper") << QChar(u'W') << QChar(u'W');
        QTest::newRow("space") << QChar(u' ') << QChar(u' ');
        QTest::newRow("backspace") << QChar(8) << QChar(8);
        QTest::newRow("digit") << QChar(u'1') << QChar();
        QTest::newRow("dash") << QChar(u'-') << QChar();
    }
    void shouldFilterTypedKeys()
    {
        QFETCH(QChar, typed);
        QFETCH(QChar, result);
        ScriptedPrompter p;
        if (result.isNull())
            p.expectInform(u"Invlaid character !"_s);
        // The empty third argument means no password callback is given; filtering keys never needs
        // one.
        LocationPanel panel(*store, p, {});
        const auto key = panel.filterKey(typed);
        QCOMPARE(key.value_or(QChar()), result);
        QVERIFY(p.verifyDone());
    }

    // The open location is the current row. The reserved first row is read-only, and its button
    // offers Add new instead of Delete.
    void shouldShowTheReservedRowsReadOnly()
    {
        ScriptedPrompter p;
        LocationPanel panel(*store, p, {});
        store->insert(u"Location"_s, {{u"Code"_s, u"W"_s}, {u"Location"_s, u"WORKSHOP"_s}});
        panel.open(u"W"_s);
        // "Z" is not listed; the current row is the workstation's.
        QCOMPARE(panel.rows().size(), 3);
        QCOMPARE(panel.rows().at(panel.current()).code, u"W"_s);
        QCOMPARE(panel.buttonCaption(), u"Delete"_s);
        QVERIFY(!panel.isReadOnly());
        QVERIFY(panel.setCurrent(0));
        QCOMPARE(panel.rows().at(panel.current()).code, u"A"_s);
        QCOMPARE(panel.buttonCaption(), u"Add new"_s);
        QVERIFY(panel.isReadOnly());
        // Closing on a reserved row keeps its code although its name begins otherwise.
        QCOMPARE(panel.close().value_or(QString()), u"A"_s);
        // Closing on the reserved row must not rename or drop it; A=MAIN is still stored.
        QVERIFY(locationCodes().contains(u"A=MAIN"_s));
    }

    void shouldAddRenameAndDeleteLocations_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("listed");
        QTest::newRow("a name") << u"Workshop"_s << u"W"_s << u"W=WORKSHOP"_s;
        // The code is the first character of the name, upper-cased with the name, so a leading
        // space gives a space code and the listing shows " = YARD".
        QTest::newRow("leading space") << u" yard"_s << u" "_s << u" = YARD"_s;
        // A name made only of spaces drops the new row, and close returns A, the row the panel was
        // opened on.
        QTest::newRow("only spaces deletes") << u"   "_s << u"A"_s << QString();
    }
    void shouldAddRenameAndDeleteLocations()
    {
        QFETCH(QString, name);
        QFETCH(QString, code);
        QFETCH(QString, listed);
        ScriptedPrompter p;
        LocationPanel panel(*store, p, {});
        panel.open(u"A"_s);
        // WHEN "Add new" and a name are given and the panel closes
        panel.addNew();
        // A new row carries the code ~ until the panel closes; the check at the end proves that no
        // ~ reaches the table.
        QCOMPARE(panel.rows().at(panel.current()).code, u"~"_s);
        panel.setName(name);
        const auto result = panel.close();
        // THEN the new location's code is its first letter (an empty name leaves nothing)
        QCOMPARE(result.value_or(u"?"_s), code);
        const QStringList codes = locationCodes();
        // The table starts with three locations from InitializeStore, so a kept new row makes
        // four.
        QCOMPARE(codes.size(), listed.isEmpty() ? 3 : 4);
        if (!listed.isEmpty())
            QVERIFY2(codes.contains(listed), qPrintable(codes.join(u'|')));
        QVERIFY(!codes.join(u'|').contains(u'~'));
        QVERIFY(p.verifyDone());
    }

    void shouldDeleteALocationWhoseNameIsCleared()
    {
        store->insert(u"Location"_s, {{u"Code"_s, u"W"_s}, {u"Location"_s, u"WORKSHOP"_s}});
        ScriptedPrompter p;
        LocationPanel panel(*store, p, {});
        panel.open(u"W"_s);
        panel.setName(QString());
        // Clearing the name of W deletes that location when the panel closes, and close falls back
        // to A.
        QCOMPARE(panel.close().value_or(QString()), u"A"_s);
        QVERIFY(!store->findKey(u"Location"_s, {u"W"_s}));
    }

    void shouldRefuseASecondLocationWithTheSameLetter()
    {
        store->insert(u"Location"_s, {{u"Code"_s, u"W"_s}, {u"Location"_s, u"WORKSHOP"_s}});
        ScriptedPrompter p;
        // The expected error text must match exactly what the panel reports when a second location
        // would take the letter W.
        p.expectError(u"Key violation: a location with the code \"W\" exists already"_s);
        LocationPanel panel(*store, p, {});
        panel.open(u"A"_s);
        panel.addNew();
        panel.setName(u"WAREHOUSE"_s);
        // The panel stays open; the table is unchanged.
        QVERIFY(!panel.close());
        QVERIFY(p.verifyDone());
        // Four rows are the three seeded ones plus W; WAREHOUSE was never written.
        QCOMPARE(locationCodes().size(), 4);
    }

    void shouldDeleteOnlyWithThePassword_data()
    {
        QTest::addColumn<bool>("given");
        QTest::newRow("given") << true;
        QTest::newRow("refused") << false;
    }
    void shouldDeleteOnlyWithThePassword()
    {
        QFETCH(bool, given);
        store->insert(u"Location"_s, {{u"Code"_s, u"W"_s}, {u"Location"_s, u"WORKSHOP"_s}});
        ScriptedPrompter p;
        // Deleting asks the given callback; deleteCurrent returns its answer, and the row stays
        // when it is refused.
        LocationPanel panel(*store, p, [&] { return given; });
        panel.open(u"W"_s);
        QCOMPARE(panel.deleteCurrent(), given);
        QCOMPARE(store->findKey(u"Location"_s, {u"W"_s}).has_value(), !given);
    }

    // ---- user settings ----------------------------------------------------------------------

    void shouldWriteOnlyTheFieldsChangedInTheSettingsWindow()
    {
        // GIVEN two workstations with the settings window open
        CompanyDetails mine(*store);
        // A second store opened on the same data acts as another workstation editing at the same
        // time.
        auto otherStore = ts->open();
        CompanyDetails theirs(*otherStore);
        // WHEN each changes a different field and closes
        mine.system().set(u"Phone"_s, u"01234 567890"_s);
        mine.varnwell().set(u"MinWeeks"_s, 3);
        theirs.system().set(u"Fax"_s, u"01234 000000"_s);
        // Only fields that were set are pending, named as table.field; save returns the number
        // written, so each side writes just its own.
        QCOMPARE(mine.changedFields(), QStringList({u"System.Phone"_s, u"Varnwell.MinWeeks"_s}));
        QCOMPARE(mine.save(), 2);
        QCOMPARE(theirs.save(), 1);
        // THEN both changes are kept and nothing else was rewritten
        const auto system = store->first(u"System"_s);
        QCOMPARE(system->text(u"Phone"_s), u"01234 567890"_s);
        QCOMPARE(system->text(u"Fax"_s), u"01234 000000"_s);
        QCOMPARE(store->first(u"Varnwell"_s)->integer(u"MinWeeks"_s), 3);
        // Nothing is pending after a save, so a second save writes no field.
        QCOMPARE(mine.save(), 0);
    }

    void shouldTitleTheAccountsColumn_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("title");
        QTest::newRow("None") << u"None"_s << u"No accounts program selected"_s;
        QTest::newRow("Sage") << u"Sage Line 50"_s << u"Sage Line 50's account to import to"_s;
    }
    void shouldTitleTheAccountsColumn()
    {
        QFETCH(QString, program);
        QFETCH(QString, title);
        QCOMPARE(CompanyDetails::accountColumnTitle(program), title);
    }

    // ---- workstations -----------------------------------------------------------------------

    void shouldCountLiveWorkstationsOnly()
    {
        auto other = ts->open();
        // Each Sessions object records a workstation on its own store and the shared clock; theirs
        // lives only inside the braces below.
        store::Sessions mine(*store, {u"A"_s, u"sam"_s, 1, clock.now()}, clock);
        ScriptedPrompter p;
        QVERIFY(!IsAnotherWorkstationRunning(mine, p));
        {
            store::Sessions theirs(*other, {u"B"_s, u"kim"_s, 2, clock.now()}, clock);
            p.expectInform(AnotherWorkstationRunningMessage());
            QVERIFY(IsAnotherWorkstationRunning(mine, p));
            // While both sessions live, UpdateInUse stores and returns a count of two.
            QCOMPARE(UpdateInUse(*store, mine), 2);
        }
        // Leaving the block destroys theirs, after which no other workstation is seen and no
        // notice is expected.
        QVERIFY(!IsAnotherWorkstationRunning(mine, p));
        QCOMPARE(ResetRunning(*store, mine).inUse, 0);
        QVERIFY(p.verifyDone());
    }

    void shouldRefuseACustomerWithAnInvoiceOpenElsewhere()
    {
        // Two open invoices, 10 and 11, belong to customer 200.
        store->insert(u"Invhead"_s, {{u"Invoice #"_s, 10}, {u"Customer ID"_s, 200}});
        store->insert(u"Invhead"_s, {{u"Invoice #"_s, 11}, {u"Customer ID"_s, 200}});
        auto other = ts->open();
        store::Sessions mine(*store, {u"A"_s, u"sam"_s, 1, clock.now()}, clock);
        store::Sessions theirs(*other, {u"B"_s, u"kim"_s, 2, clock.now()}, clock);
        ScriptedPrompter p;
        // With nothing locked, opening invoice 10 is allowed.
        QVERIFY(CheckCustomerInvoicesFree(*store, mine, p, 200, 10));
        QVERIFY(theirs.tryLock(u"Invhead"_s, u"11"_s));
        QVERIFY(IsRecordLockedByAnyone(mine, u"Invhead"_s, u"11"_s));
        p.expectInform(CustomerInvoiceOpenMessage());
        // Once the other workstation locks invoice 11, opening invoice 10 for the same customer is
        // refused with the notice.
        QVERIFY(!CheckCustomerInvoicesFree(*store, mine, p, 200, 10));
        // The own invoice does not count.
        QVERIFY(CheckCustomerInvoicesFree(*store, mine, p, 200, 11));
        QVERIFY(p.verifyDone());
    }
};

// QTEST_GUILESS_MAIN runs every private slot with init before it and cleanup after it, without a
// GUI application.
QTEST_GUILESS_MAIN(TestSystemSettings)
#include "tst_systemsettings.moc"
