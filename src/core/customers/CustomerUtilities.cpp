// SPDX-License-Identifier: GPL-3.0-or-later
#include "customers/CustomerUtilities.h"

#include "app/Helpers.h"
#include "app/Workstations.h"
#include "customers/AccountCodes.h"
#include "platform/CardVault.h"
#include "customers/CustomerLists.h"
#include "customers/CustomerRecord.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/SystemInfo.h"
#include "store/Csv.h"
#include "store/Sessions.h"
#include "store/Store.h"

#include <QFileInfo>
#include <QLocale>
#include <QSqlQuery>

#include <cmath>

namespace lumora::customers {

using store::Row;
using store::Store;

namespace {
const QString kCustomer = QStringLiteral("Customer");
const QString kId = QStringLiteral("Customer ID");
const QString kName = QStringLiteral("Name");
const QString kAccountRef = QStringLiteral("AccountRef");

/// Takes the data to this session for a bulk change; false (and the message shown) when another
/// workstation is running.
bool runAlone(CustomerContext &ctx)
{
    // Without a sessions service there is only this workstation, so the run may proceed.
    if (!ctx.sessions)
        return true;
    if (IsAnotherWorkstationRunning(*ctx.sessions, ctx.prompter))
        return false;
    // Held for the whole run, so that no workstation starts working on the data meanwhile.
    if (ctx.sessions->tryRunAlone())
        return true;
    ctx.prompter.inform(AnotherWorkstationRunningMessage());
    return false;
}

// Ends the run-alone hold on every exit from the enclosing scope, including early returns and
// exceptions. A StoreError is only logged, because a destructor must not throw.
struct RunAloneGuard {
    CustomerContext &ctx;
    ~RunAloneGuard()
    {
        if (ctx.sessions) {
            try {
                ctx.sessions->endRunAlone();
            } catch (const store::StoreError &e) {
                qWarning("Run-alone hold not released: %s", qPrintable(e.message()));
            }
        }
    }
};

QString shortDate(QDate date)
{
    // The locale's short date format is used, with the year forced to four digits.
    const QLocale locale;
    return locale.toString(date, FourDigitYearDateFormat(locale.dateFormat(QLocale::ShortFormat)));
}
} // namespace

Outcome SwitchWorkAndHomeNumbers(CustomerContext &ctx)
{
    if (!ctx.prompter.confirm(QStringLiteral("This utility will switch the numbers that\r\n"
                                             "are displayed in WORK and HOME locations\r\n"
                                             "CONTINUE ?")))
        return Outcome::cancelled();
    const QString work = ctx.store.f(kCustomer, QStringLiteral("Telephone 1"));
    const QString home = ctx.store.f(kCustomer, QStringLiteral("Telephone 2"));
    // One statement: both assignments read the values as they were before it.
    ctx.store.exec(QStringLiteral("UPDATE %1 SET %2 = %3, %3 = %2").arg(ctx.store.t(kCustomer), work, home));
    return Outcome::done();
}

QByteArray CustomerCodesText(Store &store)
{
    // The two system customers come first under fixed names and codes. After them come customers
    // from kFirstCustomerId up, ordered by name, then ID, one "name,code" line each with CR LF
    // breaks.
    QString out = QStringLiteral("#CASH SALE#,CASHS001\r\n#TRADE SALE#,TRADE001\r\n");
    for (const Row &r : store.select(kCustomer, {{kId, QStringLiteral(">="), kFirstCustomerId}}, {{kName}, {kId}}))
        out += r.text(kName) + QLatin1Char(',') + r.text(kAccountRef) + QStringLiteral("\r\n");
    return out.toUtf8();
}

Outcome ExportAccountCodes(CustomerContext &ctx, QString *path)
{
    if (!ctx.prompter.confirm(QStringLiteral("It is suggested that you run Inactive Customer in\r\n"
                                             "Utilities/Manage Data to avoid exporting a long list\r\n"
                                             "of information that is no longer used\r\n"
                                             "CONTINUE ?")))
        return Outcome::cancelled();
    const QString file = ReportsFolder(ctx) + QStringLiteral("CustomerCodes.txt");
    if (!WriteReportFile(ctx, file, CustomerCodesText(ctx.store)))
        return Outcome::refused(QStringLiteral("Cannot write ") + file);
    // `path` is optional and is set only when the file was written.
    if (path)
        *path = file;
    ctx.writeLog(QStringLiteral("Customer account codes exported to ") + file, true);
    ctx.prompter.inform(QStringLiteral("Your Customer codes have been saved to ") + file);
    return Outcome::done();
}

QString AssignAccountCodes(store::Store &store, bool onlyMissing)
{
    store::Transaction tx(store);
    // Customers 1 and 2 always get their fixed names and codes, whatever `onlyMissing` says.
    store.update(kCustomer, Row{{kName, QStringLiteral("#CASH SALE#")}, {kAccountRef, QStringLiteral("CASHS001")}},
                 {{kId, QStringLiteral("="), 1}});
    store.update(kCustomer, Row{{kName, QStringLiteral("#TRADE SALE#")}, {kAccountRef, QStringLiteral("TRADE001")}},
                 {{kId, QStringLiteral("="), 2}});
    // Customers are visited in ID order. With `onlyMissing`, a code made only of spaces counts as
    // missing and is replaced.
    for (const Row &r : store.select(kCustomer, {{kId, QStringLiteral(">="), kFirstCustomerId}}, {{kId}})) {
        if (onlyMissing && !r.text(kAccountRef).trimmed().isEmpty())
            continue;
        QString why;
        const auto code = GenerateAccountCode(store, r.text(kName), &why);
        if (!code)
            return why; // the transaction rolls back: nothing was changed
        store.update(kCustomer, Row{{kAccountRef, *code}}, {{kId, QStringLiteral("="), r.integer(kId)}});
    }
    tx.commit();
    // An empty string means success; otherwise the string is the reason shown to the user.
    return {};
}

Outcome ResetAccountCodes(CustomerContext &ctx)
{
    if (!ctx.passwordGiven())
        return Outcome::cancelled();
    if (!ctx.prompter.confirm(QStringLiteral("This will overwrite your existing Customer Account Codes !\r\nCONTINUE ?")))
        return Outcome::cancelled();
    QString why;
    {
        store::Transaction tx(ctx.store);
        // Every code is cleared first, system customers included. AssignAccountCodes then sets
        // customers 1 and 2 again and generates all the others.
        ctx.store.exec(QStringLiteral("UPDATE %1 SET %2 = NULL").arg(ctx.store.t(kCustomer), ctx.store.f(kCustomer, kAccountRef)));
        why = AssignAccountCodes(ctx.store, false);
        if (why.isEmpty())
            tx.commit();
    }
    if (!why.isEmpty()) {
        // The message comes after the rollback: nothing was changed.
        ctx.prompter.error(why);
        return Outcome::refused(why);
    }
    return Outcome::done();
}

QDate PurgeCutOff(QDate today, int months)
{
    // The date part of today − months × 30.33 days: a fraction of a day reaches back a whole day.
    return today.addDays(-qint64(std::ceil(months * 30.33 - 1e-9)));
}

QByteArray OldCustomersText(Store &store)
{
    const store::TableDef &def = store.table(kCustomer);
    QString out;
    // The header lists every field name, each followed by a comma, so the header ends with a
    // trailing comma.
    for (const store::FieldDef &f : def.fields)
        out += f.name + QLatin1Char(',');
    out += QStringLiteral("\r\n");
    // Every customer is saved, system ones included, in ID order.
    for (const Row &r : store.select(kCustomer, {}, {{kId}})) {
        QStringList values;
        for (const store::FieldDef &f : def.fields) {
            QString text = store::ExportText(f, r.value(f.name));
            // The security code is always blank in the file. A card number that is not sealed is
            // masked; a sealed one is written as stored.
            if (f.name == QLatin1String("SecurityCode"))
                text.clear();
            else if (f.name == QLatin1String("Credit Card") && !text.isEmpty() && !platform::CardVault::isSealed(text))
                text = platform::CardVault::mask(text);
            values << text;
        }
        out += store::CsvLine(values) + QStringLiteral("\r\n");
    }
    return out.toUtf8();
}

Outcome PurgeInactiveCustomers(CustomerContext &ctx, int months, PurgeResult *result)
{
    if (!ctx.passwordGiven())
        return Outcome::cancelled();
    if (!ctx.prompter.confirm(QStringLiteral("This will DELETE all customers who have not made a purchase\r\n"
                                             "during the last %1 months and is NOT reversable\r\n")
                                  .arg(months)
                              + QStringLiteral("CONTINUE anyway ?")))
        return Outcome::cancelled();
    // The hold is taken only after the user has agreed. RunAloneGuard then ends it on every way
    // out below.
    if (!runAlone(ctx))
        return Outcome::refused(AnotherWorkstationRunningMessage());
    RunAloneGuard hold{ctx};

    const QDate cutOff = PurgeCutOff(ctx.clock.today(), months);
    const QString folder = ReportsFolder(ctx);
    QString target = folder + QStringLiteral("OldCustomers.txt");
    const QString existing = platform::FindFile(folder, QStringLiteral("OldCustomers.txt"));
    // If the user declines to overwrite, the dated name is tried first. While that exists, a time
    // stamp is added; from the third try a counter is added as well, so n = 3 gives
    // "…<date><time>-2.txt".
    if (!existing.isEmpty()) {
        target = existing;
        if (!ctx.prompter.confirm(QStringLiteral("A file already exists dated ")
                                  + shortDate(platform::FileDateOf(existing).date()) + QStringLiteral("\r\n")
                                  + QStringLiteral("Do you wish to OVERWRITE it ?"))) {
            // The old save is kept; this one goes beside it under a dated name.
            const QDateTime now = ctx.clock.now();
            target = folder + QStringLiteral("OldCustomers") + TodayStamp(now.date()) + QStringLiteral(".txt");
            for (int n = 2; QFileInfo::exists(target); ++n)
                target = folder + QStringLiteral("OldCustomers") + TodayStamp(now.date()) + TimeStamp(now.time())
                    + (n > 2 ? QStringLiteral("-%1").arg(n - 1) : QString()) + QStringLiteral(".txt");
        }
    }
    // The records are saved before any is deleted; without the save nothing is deleted.
    if (!WriteReportFile(ctx, target, OldCustomersText(ctx.store)))
        return Outcome::refused(QStringLiteral("Cannot write ") + target);

    const QString c = ctx.store.t(kCustomer);
    const QString h = ctx.store.t(QStringLiteral("Histhead"));
    const QString i = ctx.store.t(QStringLiteral("Invhead"));
    const QString id = ctx.store.f(kCustomer, kId);
    const QString batch = ctx.store.f(QStringLiteral("Histhead"), QStringLiteral("Account Batch"));
    const QString date = ctx.store.f(QStringLiteral("Histhead"), QStringLiteral("Invoice Date"));
    const store::FieldDef &dateField = ctx.store.field(QStringLiteral("Histhead"), QStringLiteral("Invoice Date"));

    store::Transaction tx(ctx.store);
    // A customer is deleted only if its ID is at least kFirstCustomerId, it has no open invoice,
    // and it has no history invoice dated after the cut-off or still unbatched.
    QSqlQuery q = ctx.store.exec(
        QStringLiteral("DELETE FROM %1 WHERE %4 >= ? "
                       "AND NOT EXISTS (SELECT 1 FROM %2 WHERE %2.%4 = %1.%4 AND (%5 > ? OR %6 IS NULL OR %6 < 1)) "
                       "AND NOT EXISTS (SELECT 1 FROM %3 WHERE %3.%4 = %1.%4)")
            .arg(c, h, i, id, date, batch),
        {kFirstCustomerId, ctx.store.toStored(dateField, cutOff)});
    // Taken before the belongings are deleted, so the count covers customers only.
    const int deleted = q.numRowsAffected();
    // The purged customers' vehicles and profile items go with them.
    const std::pair<QString, QString> belongings[] = {{QStringLiteral("Vehicles"), QStringLiteral("CustID")},
                                                      {QStringLiteral("Profile"), QStringLiteral("Customer #")}};
    for (const auto &[table, owner] : belongings) {
        const QString t = ctx.store.t(table);
        const QString o = ctx.store.f(table, owner);
        // Vehicles and profile rows whose owner no longer exists are removed, whether or not their
        // owner was deleted by this run. Rows with an owner below kFirstCustomerId are kept.
        ctx.store.exec(QStringLiteral("DELETE FROM %1 WHERE %2 >= ? AND NOT EXISTS (SELECT 1 FROM %3 WHERE %3.%4 = %1.%2)")
                           .arg(t, o, c, id),
                       {kFirstCustomerId});
    }
    tx.commit();

    ctx.writeLog(QStringLiteral("CUSTOMERS deleted in bulk - Inactive for (%1 months)").arg(months));
    if (result) {
        result->deleted = deleted;
        // The remaining count covers every customer row, system customers included.
        result->remaining = CustomerCount(ctx.store);
        result->savedTo = target;
    }
    return Outcome::done();
}

QString PurgeSummary(const PurgeResult &result)
{
    // For example, a result of 5, 120 and a path gives "5 customers deleted, 120 remain; the table
    // was saved to" followed by the path.
    return QStringLiteral("%1 customers deleted, %2 remain; the table was saved to %3")
        .arg(result.deleted)
        .arg(result.remaining)
        .arg(result.savedTo);
}

} // namespace lumora::customers
