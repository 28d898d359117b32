// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FileHelpers.h"

#include "platform/SystemInfo.h"
#include "store/Store.h"

#include <QDir>
#include <QFile>

namespace lumora {

// Appends a CRLF-ended line to DownTune.txt in the network report folder, creating the folder and
// the file as needed, and deletes a table's rows dated before a cut-off inside one transaction.
bool AppendDownTune(const QString &netReportDirectory, const QString &line)
{
    QDir().mkpath(netReportDirectory);
    QString path = platform::FindFile(netReportDirectory, QStringLiteral("DownTune.txt"));
    if (path.isEmpty())
        path = QDir(netReportDirectory).filePath(QStringLiteral("DownTune.txt"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray bytes = line.toUtf8() + "\r\n";
    return f.write(bytes) == bytes.size();
}

int DeleteOlderThan(store::Store &store, const QString &table, int days, QDate today)
{
    store::Transaction tx(store);
    // The comparison is strict: with days = 30, a row dated exactly 30 days before today is kept.
    // The number of removed rows is returned.
    const int n = store.remove(table, {{QStringLiteral("Date"), QStringLiteral("<"), today.addDays(-days)}});
    tx.commit();
    return n;
}

} // namespace lumora
