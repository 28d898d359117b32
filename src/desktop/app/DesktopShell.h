// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Shell.h"

#include <QDialog>

#include <functional>
#include <optional>

class QPlainTextEdit;
class QWidget;

namespace lumora::desktop {

/// The program's own text viewer: a read-only window over a text file, closed with Escape or
/// "Close".
class TextViewerDialog final : public QDialog {
    Q_OBJECT
public:
    explicit TextViewerDialog(const QString &file, QWidget *parent = nullptr);
    QPlainTextEdit *text() const { return m_text; }

private:
    QPlainTextEdit *m_text = nullptr;
};

/// The desktop's shell: programs and files go to the operating system, except text files when
/// the desktop has no program for plain text (no `xdg-open`, or no default for text/plain):
/// those are shown in the program's own text viewer, so "view this file" never shows nothing.
class DesktopShell final : public platform::Shell {
public:
    /// `parent`: the window the text viewer belongs to. `hasTextProgram`: whether the desktop
    /// opens plain text itself; empty: asked of the system once, on the first text file.
    explicit DesktopShell(QWidget *parent = nullptr, std::function<bool()> hasTextProgram = {});

    bool startProgram(const QString &program, const QStringList &arguments = {}) override;
    int runAndWait(const QString &program, const QStringList &arguments = {}) override;
    bool openWithShell(const QString &fileOrUrl) override;

    void setParent(QWidget *parent) { m_parent = parent; }
    /// Whether a file is one the built-in viewer can show (.txt, .csv, .log, .sch, .ini).
    static bool isTextFile(const QString &fileOrUrl);
    /// Whether this desktop has a program for plain text (`xdg-mime query default text/plain`).
    static bool systemHasTextProgram();

private:
    platform::ProcessShell m_process;
    QWidget *m_parent = nullptr;
    std::function<bool()> m_hasTextProgram;
    std::optional<bool> m_textProgram;
};

} // namespace lumora::desktop
