// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sales/Notes.h"

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;

namespace lumora::platform {
class Clock;
class Prompter;
}
namespace lumora::store {
class Store;
}

namespace lumora::desktop {

class IdleWatcher;

/// The notes window on a part, customer, supplier, employee or job template. "OK" (Page Down)
/// saves, Cancel (Escape) and 90 seconds without a key abandon; "Date stamp" (F5) and "Clear all".
class NotesDialog : public QDialog {
    Q_OBJECT
public:
    NotesDialog(store::Store &store, platform::Prompter &prompter, const platform::Clock &clock, sales::NotesMode mode,
                const QVariant &key, const QString &partNo = {}, QWidget *parent = nullptr);

    void dateStamp();
    void clearAll();
    void accept() override;
    QPlainTextEdit *textEdit() const { return m_text; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    store::Store &m_store;
    platform::Prompter &m_prompter;
    const platform::Clock &m_clock;
    sales::NoteRecord m_note;
    QPlainTextEdit *m_text = nullptr;
    QCheckBox *m_important = nullptr;
    QCheckBox *m_purchase = nullptr;
    IdleWatcher *m_idle = nullptr;
};

/// Opens the notes window; true when the note was saved.
bool ShowNotes(store::Store &store, platform::Prompter &prompter, const platform::Clock &clock, sales::NotesMode mode,
               const QVariant &key, const QString &partNo = {}, QWidget *parent = nullptr);

} // namespace lumora::desktop
