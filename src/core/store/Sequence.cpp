// SPDX-License-Identifier: GPL-3.0-or-later
#include "store/Sequence.h"

#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "store/Store.h"

#include <QSqlQuery>

namespace lumora::store {

namespace {
const QString kSequence = QStringLiteral("Sequence");
}

QString SequenceBusyMessage()
{
    return QStringLiteral("System is currently busy.\r\nPlease try again in a moment\r\n\r\n"
                          "If problem persists please\r\nclose down other stations");
}

int DrawSequenceNumber(Store &store, const QString &field, int step)
{
    const QString col = store.f(kSequence, field);
    Transaction tx(store);
    QSqlQuery q = store.exec(QStringLiteral("UPDATE %1 SET %2 = COALESCE(%2, 0) + ? RETURNING %2")
                                 .arg(store.t(kSequence), col),
                             {step});
    if (!q.next()) {
        // A store without its counter record gets one; numbering starts at 1.
        store.insert(kSequence, Row{{field, 1 + step}});
        tx.commit();
        return 1;
    }
    const int value = q.value(0).toInt() - step;
    q.finish();
    tx.commit();
    return value;
}

int NextSequenceNumber(Store &store, platform::Prompter &prompter, platform::Waiter &waiter,
                       const QString &field, int step)
{
    // Inside the caller's transaction a busy store is the caller's to retry: once a statement has
    // failed there (on PostgreSQL), nothing more can succeed in that transaction.
    if (store.inTransaction())
        return DrawSequenceNumber(store, field, step);
    for (int attempt = 0; attempt < 20; ++attempt) {
        try {
            return DrawSequenceNumber(store, field, step);
        } catch (const StoreError &e) {
            if (e.kind() != StoreError::Kind::Busy)
                throw;
            waiter.waitSeconds(1);
        }
    }
    prompter.warn(SequenceBusyMessage());
    return -1;
}

bool GiveBackSequenceNumber(Store &store, const QString &field, int number, int step)
{
    const QString col = store.f(kSequence, field);
    Transaction tx(store);
    QSqlQuery q = store.exec(QStringLiteral("UPDATE %1 SET %2 = ? WHERE %2 = ?").arg(store.t(kSequence), col),
                             {number, number + step});
    const bool given = q.numRowsAffected() > 0;
    tx.commit();
    return given;
}

} // namespace lumora::store
