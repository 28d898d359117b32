// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace lumora::platform {

/// Starting other programs. A program is always given with a separate argument list and is never
/// passed through a command interpreter, so no text in an argument can change what runs.
class Shell {
public:
    virtual ~Shell() = default;
    /// Starts a program and returns at once; false when it cannot be started.
    virtual bool startProgram(const QString &program, const QStringList &arguments = {}) = 0;
    /// Runs a program to its end and returns its exit code; −1 when it cannot be started or
    /// does not end normally (a crash is never taken for success).
    virtual int runAndWait(const QString &program, const QStringList &arguments = {}) = 0;
    /// Opens a file or a URL ("mailto:…", "https://…") with the desktop's default program;
    /// false when that program cannot be started.
    virtual bool openWithShell(const QString &fileOrUrl) = 0;
};

/// Starts real processes; files and URLs are opened through `xdg-open`.
class ProcessShell final : public Shell {
public:
    bool startProgram(const QString &program, const QStringList &arguments = {}) override;
    int runAndWait(const QString &program, const QStringList &arguments = {}) override;
    bool openWithShell(const QString &fileOrUrl) override;

    /// The argument handed to `xdg-open`: a URL as it is; a file as an absolute path, so that a
    /// name beginning with "-" is never read as an option.
    static QString openTarget(const QString &fileOrUrl);
};

/// Records what would have been started, for tests; answers as it is told.
class RecordingShell final : public Shell {
public:
    enum class Kind { Start, RunAndWait, Open };
    struct Call {
        Kind kind;
        QString program; // the file or URL for Open
        QStringList arguments;
        bool operator==(const Call &) const = default;
    };

    bool startProgram(const QString &program, const QStringList &arguments = {}) override;
    int runAndWait(const QString &program, const QStringList &arguments = {}) override;
    bool openWithShell(const QString &fileOrUrl) override;

    const QList<Call> &calls() const { return m_calls; }
    void clear() { m_calls.clear(); }
    /// Exit code runAndWait gives for a program (by default `defaultExitCode`).
    void setExitCode(const QString &program, int exitCode)
    {
        m_exitCodes.insert(program, exitCode);
    }
    int defaultExitCode = 0;
    /// What startProgram and openWithShell answer.
    bool startSucceeds = true;

private:
    QList<Call> m_calls;
    QHash<QString, int> m_exitCodes;
};

} // namespace lumora::platform
