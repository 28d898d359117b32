// SPDX-License-Identifier: GPL-3.0-or-later
#include "customers/AccountCodes.h"

#include "store/TextIndex.h"

#include "app/Helpers.h"
#include "store/Store.h"

#include <QSet>
#include <QSqlQuery>

namespace lumora::customers {

// Upper-casing first lets the upper-case titles and "THE" below match however the name was typed.
QString AccountCodeStem(const QString &name)
{
    QString s = name.toUpper();
    // The order matters: "MRS" goes before "MR" can leave a stray "S".
    for (const char *title : {"MRS", "MR", "MISS", "SIR", "DR"})
        s = RemoveText(QLatin1String(title), s);
    for (const char *mark : {"&", ".", " ", "#", "-"})
        s = RemoveText(QLatin1String(mark), s);
    // This runs after the marks are gone, so "The Oak" has already become "THEOAK" and gives
    // "OAK". A name such as "Theatre" loses its first three letters too, leaving "ATRE".
    if (s.startsWith(QLatin1String("THE")))
        s.remove(0, 3);
    s = s.left(5);
    // Short stems are padded to five, so "ATRE" becomes "ATREO" and an empty result becomes
    // "OOOOO".
    while (s.size() < 5)
        s += QLatin1Char('O');
    return s;
}

std::optional<QString> GenerateAccountCode(store::Store &store, const QString &name, QString *error)
{
    const QString stem = AccountCodeStem(name);
    // Every code already given that starts with the stem, read once.
    QSet<QString> used;
    // The stem is escaped so a "%" or "_" in it matches only itself, and the appended "%" matches
    // any counter after it.
    QSqlQuery q = store.exec(QStringLiteral("SELECT %1 FROM %2 WHERE %1 LIKE ? ESCAPE '\\'")
                                 .arg(store.f(QStringLiteral("Customer"), QStringLiteral("AccountRef")),
                                      store.t(QStringLiteral("Customer"))),
                             {QVariant(QString(store::escapeLike(stem) + QLatin1Char('%')))});
    while (q.next())
        used.insert(q.value(0).toString().toUpper());
    store.finishRead(q);
    for (int n = 1; n <= 999; ++n) {
        // The counter is zero-padded to three digits, so stem "SMITH" with n = 7 gives "SMITH007".
        const QString code = stem + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
        if (!used.contains(code))
            return code;
    }
    // The reason is filled in only when the caller passed somewhere to put it; nullopt is returned
    // either way.
    if (error)
        *error = QStringLiteral("Every account code from ") + stem + QStringLiteral("001 to ") + stem
            + QStringLiteral("999 is already in use; please type a code for this customer");
    return std::nullopt;
}

} // namespace lumora::customers
