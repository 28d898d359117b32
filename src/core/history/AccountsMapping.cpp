// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/AccountsMapping.h"

#include "platform/Prompter.h"
#include "store/Store.h"

#include <QDir>
#include <QSaveFile>

namespace lumora::history {

namespace {
// Reads, edits and resets the Accounts table, where each row maps a program and type to an export
// and an import field. AccountMappings and OldAccountsSettingsText read sorted rows, and
// SetImportField changes one import field. ImportAccountDefaults replaces every row with the
// defaults, but first asks and saves the old rows to a text file in the reports folder.
const QString kAccounts = QStringLiteral("Accounts");
}

// Only the rows of one program are returned, sorted by Type.
std::vector<AccountMapping> AccountMappings(store::Store &store, const QString &program)
{
    std::vector<AccountMapping> out;
    for (const store::Row &r : store.select(kAccounts, {{QStringLiteral("Program"), QStringLiteral("="), program}},
                                            {{QStringLiteral("Type")}}))
        out.push_back({r.text(QStringLiteral("Program")), r.text(QStringLiteral("Type")),
                       r.text(QStringLiteral("ExportField")), r.text(QStringLiteral("ImportField"))});
    return out;
}

void SetImportField(store::Store &store, const QString &program, const QString &type, const QString &importField)
{
    // The import field is cut to 40 characters and set on every row matching both program and
    // type; nothing is added when no row matches.
    store.update(kAccounts, store::Row{{QStringLiteral("ImportField"), importField.left(40)}},
                 {{QStringLiteral("Program"), QStringLiteral("="), program}, {QStringLiteral("Type"), QStringLiteral("="), type}});
}

QByteArray OldAccountsSettingsText(store::Store &store)
{
    QByteArray out;
    // Rows are sorted by Program then Type, and each becomes one CRLF-ended line of three columns
    // padded or cut to 20, 40 and 50 characters.
    for (const store::Row &r : store.select(kAccounts, {}, {{QStringLiteral("Program")}, {QStringLiteral("Type")}})) {
        const QString line = r.text(QStringLiteral("Program")).leftJustified(20, QLatin1Char(' '), true)
            + r.text(QStringLiteral("ExportField")).leftJustified(40, QLatin1Char(' '), true)
            + r.text(QStringLiteral("ImportField")).leftJustified(50, QLatin1Char(' '), true);
        out += line.toUtf8() + "\r\n";
    }
    return out;
}

bool ImportAccountDefaults(store::Store &store, platform::Prompter &prompter, const QString &reportsDirectory,
                           const std::function<void(const QString &path)> &view)
{
    // The warning and the backup happen only when rows exist; an empty table is filled without a
    // question.
    const bool hadRows = store.count(kAccounts) > 0;
    QString saved;
    if (hadRows) {
        if (!prompter.confirm(QStringLiteral(
                "WARNING: You are about to OVERWRITE the existing\r\nimport fields with the default settings. If you\r\n"
                "continue you will need to make sure that your accounts\r\nprogram has the default fields in it's chart of \r\n"
                "accounts Press F1 to read more detail in the help file\r\n\r\nCONTINUE ?")))
            return false;
        QDir().mkpath(reportsDirectory);
        saved = QDir(reportsDirectory).filePath(QStringLiteral("OldAccountsSettings.txt"));
        QSaveFile file(saved);
        // QSaveFile replaces the target only on commit, so a failed write leaves any earlier
        // backup file as it was.
        if (!file.open(QIODevice::WriteOnly) || file.write(OldAccountsSettingsText(store)) < 0 || !file.commit()) {
            // The old settings could not be kept: they are not overwritten either.
            prompter.error(QStringLiteral("Cannot write ") + saved);
            return false;
        }
    }
    // Emptying and refilling are committed together in one transaction.
    store::Transaction tx(store);
    store.empty(kAccounts);
    for (const AccountMapping &m : DefaultAccountMappings())
        store.insert(kAccounts, store::Row{{QStringLiteral("Program"), m.program},
                                           {QStringLiteral("Type"), m.type},
                                           {QStringLiteral("ExportField"), m.exportField},
                                           {QStringLiteral("ImportField"), m.importField}});
    tx.commit();
    // The offer to view the backup comes only after the commit, only when a backup was written,
    // and is skipped when view is empty.
    if (hadRows && prompter.confirm(QStringLiteral("Your old accounts settings have been saved to your Reports folder\r\n"
                                                   "Would you like to view it now ?"))
        && view)
        view(saved);
    return true;
}

} // namespace lumora::history
