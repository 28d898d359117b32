// SPDX-License-Identifier: GPL-3.0-or-later
// The accounts-package mapping: "Import defaults", and account codes when a package is chosen.
#include "ScriptedPrompter.h"
#include "TestStore.h"

#include "app/ReferenceData.h"
#include "customers/CustomerUtilities.h"
#include "history/AccountsMapping.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace lumora;

namespace {
// The exact wording, CRLF breaks and spelling included, that is scripted as the first question;
// the prompt ImportAccountDefaults raises must match it character for character or the scripted
// answer is not used.
const QString kOverwrite = QStringLiteral(
    "WARNING: You are about to OVERWRITE the existing\r\nimport fields with the default settings. If you\r\n"
    "continue you will need to make sure that your accounts\r\nprogram has the default fields in it's chart of \r\n"
    "accounts Press F1 to read more detail in the help file\r\n\r\nCONTINUE ?");
// Second scripted question, reached only after the overwrite is accepted and the old rows are
// written to the reports folder; a yes hands the saved file's path to the view callback.
const QString kView = QStringLiteral("Your old accounts settings have been saved to your Reports folder\r\n"
                                     "Would you like to view it now ?");
} // namespace

class TestAccountsMapping : public QObject {
    Q_OBJECT

    static void changeCashAccount(store::Store &s)
    {
        // Changes ImportField only on the row whose Program is "Sage 2012" and whose Type is "p1",
        // so a test can tell a kept user edit ("MY TILL") from a restored default.
        s.update(QStringLiteral("Accounts"), store::Row{{QStringLiteral("ImportField"), QStringLiteral("MY TILL")}},
                 {{QStringLiteral("Program"), QStringLiteral("="), QStringLiteral("Sage 2012")},
                  {QStringLiteral("Type"), QStringLiteral("="), QStringLiteral("p1")}});
    }
    // Reads that same row back by its key (Program, Type); the result is used directly, so the row
    // is expected to exist both before and after an import.
    static QString cashAccount(store::Store &s)
    {
        return s.findKey(QStringLiteral("Accounts"), {QStringLiteral("Sage 2012"), QStringLiteral("p1")})
            ->text(QStringLiteral("ImportField"));
    }

private Q_SLOTS:
    // Declining the first question must leave the edited row alone, write no
    // OldAccountsSettings.txt and raise nothing further; verifyDone checks that every scripted
    // question was consumed.
    void shouldKeepEverythingWhenTheOverwriteIsRefused()
    {
        test::TestStore ts;
        auto s = ts.open();
        InitializeStore(*s);
        changeCashAccount(*s);
        QTemporaryDir reports;
        test::ScriptedPrompter p;
        p.expectConfirm(kOverwrite, false);
        // An empty view callback is enough here because the view question is never reached.
        QVERIFY(!history::ImportAccountDefaults(*s, p, reports.path(), {}));
        QCOMPARE(cashAccount(*s), QStringLiteral("MY TILL"));
        QVERIFY(!QFile::exists(reports.filePath(QStringLiteral("OldAccountsSettings.txt"))));
        QVERIFY(p.verifyDone());
    }

    // Accepting both questions must save the rows present before the import, put every default
    // back and pass the saved file to the viewer.
    void shouldSaveTheOldRowsAndRestoreTheDefaults()
    {
        test::TestStore ts;
        auto s = ts.open();
        InitializeStore(*s);
        changeCashAccount(*s);
        // Removing every "a1" row first shows that defaults come back even for rows that were
        // missing, and that removed rows are not written to the saved listing.
        s->remove(QStringLiteral("Accounts"), {{QStringLiteral("Type"), QStringLiteral("="), QStringLiteral("a1")}});
        QTemporaryDir reports;
        test::ScriptedPrompter p;
        p.expectConfirm(kOverwrite, true).expectConfirm(kView, true);
        QString viewed;
        // The callback only records the path it is given; the file is opened from that path below.
        QVERIFY(history::ImportAccountDefaults(*s, p, reports.path(), [&](const QString &f) { viewed = f; }));
        QVERIFY(p.verifyDone());
        QCOMPARE(cashAccount(*s), QStringLiteral("1230"));
        // After the import the table holds exactly one row per default mapping, with no leftovers
        // from the edited or removed state.
        QCOMPARE(s->count(QStringLiteral("Accounts")), qint64(history::DefaultAccountMappings().size()));
        QFile f(viewed);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray saved = f.readAll();
        // Each saved line is the program padded to 20 characters, the description to 40 and the
        // import field to 50, then CRLF, so this example row is 110 characters plus "\r\n".
        const QByteArray line = QByteArray("Sage 2012").leftJustified(20, ' ')
            + QByteArray("Sale paid by CASH (money)").leftJustified(40, ' ') + QByteArray("MY TILL").leftJustified(50, ' ')
            + "\r\n";
        QVERIFY2(saved.contains(line), saved.constData());
        // The saved file has one line per row that existed before the import, so its count is the
        // default count less the rows the remove above took away.
        QCOMPARE(saved.count('\n'), int(history::DefaultAccountMappings().size()) - 2);
    }

    // Assigning codes must keep a code a customer already has, give one to a customer without it,
    // and restore the fixed cash-sale and trade customers.
    void shouldGiveCodesOnlyToCustomersWithoutOne()
    {
        test::TestStore ts;
        auto s = ts.open();
        InitializeStore(*s);
        s->insert(QStringLiteral("Customer"), store::Row{{QStringLiteral("Customer ID"), 100}, {QStringLiteral("Name"), QStringLiteral("ACE MOTORS")}});
        s->insert(QStringLiteral("Customer"), store::Row{{QStringLiteral("Customer ID"), 101}, {QStringLiteral("Name"), QStringLiteral("BEST CARS")},
                                                         {QStringLiteral("AccountRef"), QStringLiteral("KEEP0001")}});
        s->update(QStringLiteral("Customer"), store::Row{{QStringLiteral("Name"), QStringLiteral("COUNTER")}},
                  {{QStringLiteral("Customer ID"), QStringLiteral("="), 1}});
        // An empty returned string is the result expected when every code is assigned.
        QCOMPARE(customers::AssignAccountCodes(*s, true), QString());
        QCOMPARE(s->findKey(QStringLiteral("Customer"), {101})->text(QStringLiteral("AccountRef")), QStringLiteral("KEEP0001"));
        QVERIFY(!s->findKey(QStringLiteral("Customer"), {100})->text(QStringLiteral("AccountRef")).isEmpty());
        // Although customer 1 was renamed "COUNTER" above, the call puts its name back to "#CASH
        // SALE#".
        QCOMPARE(s->findKey(QStringLiteral("Customer"), {1})->text(QStringLiteral("Name")), QStringLiteral("#CASH SALE#"));
        QCOMPARE(s->findKey(QStringLiteral("Customer"), {2})->text(QStringLiteral("AccountRef")), QStringLiteral("TRADE001"));
    }
};

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestAccountsMapping)
#include "tst_accountsmapping.moc"
