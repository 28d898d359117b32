// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "print/PrintIni.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace lumora::store {
class Store;
}
namespace lumora::platform {
class Clock;
class Prompter;
class Registry;
}

namespace lumora::desktop {

/// The print settings window ("Set your printer variables"): the "Print ini" text of the
/// System record, the instructions, and this workstation's number of invoice copies. Four
/// minutes without a click or a key close it without saving; typing counts as activity.
class PrintSettingsDialog final : public QDialog {
    Q_OBJECT

public:
    PrintSettingsDialog(store::Store &store, platform::Registry &registry, const platform::Clock &clock,
                        platform::Prompter &prompter, QWidget *parent = nullptr);

    QPlainTextEdit *settingsEdit() const { return m_settings; }
    QPlainTextEdit *instructions() const { return m_instructions; }
    QLineEdit *copiesEdit() const { return m_copies; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *cancelButton() const { return m_cancel; }
    QTimer *idleTimer() const { return m_timer; }

    /// The text of the instructions memo.
    static QString instructionsText();

public Q_SLOTS:
    /// Called by the idle timer: closes the window, unsaved, once the idle limit has passed.
    void tick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void save();

    store::Store &m_store;
    platform::Registry &m_registry;
    const platform::Clock &m_clock;
    platform::Prompter &m_prompter;
    print::IdleClose m_idle;
    QPlainTextEdit *m_settings = nullptr;
    QPlainTextEdit *m_instructions = nullptr;
    QLineEdit *m_copies = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_cancel = nullptr;
    QTimer *m_timer = nullptr;
};

/// What the main window's "Printer Settings" entry calls: shows the print settings window
/// modally. Returns QDialog::Accepted when the settings were saved.
int OpenPrinterSettings(store::Store &store, platform::Registry &registry, const platform::Clock &clock,
                        platform::Prompter &prompter, QWidget *parent);

} // namespace lumora::desktop
