// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace lumora::test {

/// What one run of lumora-admin gave.
struct AdminRun {
    int code = -1; ///< the exit code; -1 when the program did not finish in time or did not start
    QByteArray out;
    QByteArray err;
    /// Standard output read as the JSON object --json prints (empty when it is not one).
    QJsonObject json() const;
    QString errText() const { return QString::fromUtf8(err); }
    QString outText() const { return QString::fromUtf8(out); }
};

/// The lumora-admin the tests run: LUMORA_ADMIN, which ctest sets to the build's program.
QString adminProgram();

/// Runs lumora-admin with the arguments, writes `input` to its standard input (then closes it),
/// adds `environment` to this process's environment and waits up to `timeoutMs`.
AdminRun runAdmin(const QStringList &arguments, const QByteArray &input = {},
                  const QHash<QString, QString> &environment = {}, int timeoutMs = 60000);

} // namespace lumora::test
