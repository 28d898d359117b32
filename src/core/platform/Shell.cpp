// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Shell.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace lumora::platform {

// startDetached does not wait for the program: true only says it could be started, and nothing of
// its exit is known here.
bool ProcessShell::startProgram(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}

int ProcessShell::runAndWait(const QString &program, const QStringList &arguments)
{
    QProcess process;
    // ForwardedChannels sends the child's output straight to this process's own output instead of
    // buffering it, so nothing here has to read it while waiting.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    // −1 means no time limit; a program that cannot be started gives −1 here before any wait for
    // its end.
    if (!process.waitForStarted(-1))
        return -1;
    process.waitForFinished(-1);
    // A crash gives CrashExit, and its exit code means nothing, so it is reported as −1 rather
    // than read as a code.
    if (process.exitStatus() != QProcess::NormalExit)
        return -1;
    return process.exitCode();
}

QString ProcessShell::openTarget(const QString &fileOrUrl)
{
    // A URL starts with its scheme; one letter before the colon is a drive ("c:\…"), not a URL.
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]+:"));
    if (scheme.match(fileOrUrl).hasMatch())
        return fileOrUrl;
    // A relative name such as "-x.pdf" becomes the current folder's path joined with it, which no
    // longer begins with "-".
    return QFileInfo(fileOrUrl).absoluteFilePath();
}

bool ProcessShell::openWithShell(const QString &fileOrUrl)
{
    return QProcess::startDetached(QStringLiteral("xdg-open"), {openTarget(fileOrUrl)});
}

bool RecordingShell::startProgram(const QString &program, const QStringList &arguments)
{
    m_calls.append({Kind::Start, program, arguments});
    return startSucceeds;
}

int RecordingShell::runAndWait(const QString &program, const QStringList &arguments)
{
    m_calls.append({Kind::RunAndWait, program, arguments});
    // A program never given to setExitCode gets defaultExitCode as it stands at the time of the
    // call.
    return m_exitCodes.value(program, defaultExitCode);
}

bool RecordingShell::openWithShell(const QString &fileOrUrl)
{
    m_calls.append({Kind::Open, fileOrUrl, {}});
    return startSucceeds;
}

} // namespace lumora::platform
