// SPDX-License-Identifier: GPL-3.0-or-later
#include "AdminRun.h"

#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>

namespace lumora::test {

// Invalid JSON, or JSON that is not an object, gives a null document whose object() is empty, so
// callers get an empty object rather than an error.
QJsonObject AdminRun::json() const
{
    return QJsonDocument::fromJson(out).object();
}

QString adminProgram()
{
    return qEnvironmentVariable("LUMORA_ADMIN");
}

AdminRun runAdmin(const QStringList &arguments, const QByteArray &input, const QHash<QString, QString> &environment,
                  int timeoutMs)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Entries given here replace any variable of the same name inherited from this process.
    for (auto it = environment.cbegin(); it != environment.cend(); ++it)
        env.insert(it.key(), it.value());
    p.setProcessEnvironment(env);
    p.start(adminProgram(), arguments);
    AdminRun run;
    // A program that never starts leaves code at -1 with out and err empty.
    if (!p.waitForStarted(timeoutMs))
        return run;
    if (!input.isEmpty())
        p.write(input);
    // Closing standard input even when nothing was written lets a program that reads to end of
    // input go on instead of waiting.
    p.closeWriteChannel();
    if (!p.waitForFinished(timeoutMs)) {
        // On timeout the process is killed and briefly waited for; its output is dropped and code
        // stays -1.
        p.kill();
        p.waitForFinished(5000);
        return run;
    }
    // A crash reports -1 too, so the caller cannot tell it from a timeout by the code alone.
    run.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = p.readAllStandardOutput();
    run.err = p.readAllStandardError();
    return run;
}

} // namespace lumora::test
