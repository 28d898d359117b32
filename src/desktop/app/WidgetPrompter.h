// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Prompter.h"

class QWidget;

namespace lumora::desktop {

/// The system's message boxes on the desktop: QMessageBox, QInputDialog and QFileDialog.
class WidgetPrompter final : public platform::Prompter {
public:
    // Keeps the parent only as a raw pointer, which may stay null; setParent can replace it at any
    // time.
    explicit WidgetPrompter(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }

    void inform(const QString &text) override;
    void warn(const QString &text) override;
    void error(const QString &text) override;
    bool confirm(const QString &text) override;
    platform::Answer ask(const QString &text) override;
    // The optional results leave room for no value at all, which callers such as StartRestore
    // treat as a cancel and stop.
    std::optional<QString> askValue(const QString &text, const QString &initial) override;
    std::optional<QString> askPassword(const QString &text) override;
    std::optional<QString> chooseFile(const QString &caption, const QString &directory,
                                      const QString &filter) override;
    std::optional<QString> chooseFolder(const QString &caption, const QString &directory) override;

private:
    // Not owned; the widget must outlive the time it stays set here, or be cleared with setParent.
    QWidget *m_parent;
};

} // namespace lumora::desktop
