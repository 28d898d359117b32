// SPDX-License-Identifier: GPL-3.0-or-later
#include "sales/NotesDialog.h"

#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "sales/IdleWatcher.h"
#include "store/Store.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace lumora::desktop {

namespace {
using S = QString;
}

NotesDialog::NotesDialog(store::Store &store, platform::Prompter &prompter, const platform::Clock &clock,
                         sales::NotesMode mode, const QVariant &key, const QString &partNo, QWidget *parent)
    : QDialog(parent), m_store(store), m_prompter(prompter), m_clock(clock)
{
    // The note is loaded before any widget is built, because the caption, the text and both flags
    // all come from it; today's date from the clock goes into the lookup together with the mode,
    // key and part number.
    m_note = sales::OpenNote(store, mode, key, clock.now().date(), partNo);
    setWindowTitle(m_note.caption);
    auto *layout = new QVBoxLayout(this);
    m_text = new QPlainTextEdit(this);
    m_text->setPlainText(m_note.text);
    layout->addWidget(m_text);
    // Only part notes carry the selling and buying flags; in other modes m_important and
    // m_purchase stay null, and accept() checks for that before reading them.
    if (mode == sales::NotesMode::Part) {
        m_important = new QCheckBox(S("This note should be seen when SELLING the part"), this);
        m_important->setChecked(m_note.important);
        m_purchase = new QCheckBox(S("This note should be seen when BUYING the part"), this);
        m_purchase->setChecked(m_note.purchase);
        layout->addWidget(m_important);
        layout->addWidget(m_purchase);
    }
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(S("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    QPushButton *stamp = buttons->addButton(S("Date stamp"), QDialogButtonBox::ActionRole);
    QPushButton *clear = buttons->addButton(S("Clear all"), QDialogButtonBox::ActionRole);
    // The accepted signal is routed to the overridden accept(), so OK saves before it closes
    // instead of closing straight away.
    connect(buttons, &QDialogButtonBox::accepted, this, &NotesDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &NotesDialog::reject);
    connect(stamp, &QPushButton::clicked, this, &NotesDialog::dateStamp);
    connect(clear, &QPushButton::clicked, this, &NotesDialog::clearAll);
    layout->addWidget(buttons);
    // F5 runs the same date stamp as the button.
    auto *f5 = new QShortcut(QKeySequence(Qt::Key_F5), this);
    connect(f5, &QShortcut::activated, this, &NotesDialog::dateStamp);

    // Only key presses keep the window open.
    m_idle = new IdleWatcher(this, sales::kNotesIdleMs, false);
    // Going idle rejects the dialog, so unsaved edits are dropped and ShowNotes returns false.
    connect(m_idle, &IdleWatcher::idle, this, &NotesDialog::reject);
    m_idle->start();
}

void NotesDialog::dateStamp()
{
    // The whole text is replaced by DateStamped's result for the current text and today's date;
    // setPlainText also clears the editor's undo history.
    m_text->setPlainText(sales::DateStamped(m_text->toPlainText(), m_clock.now().date()));
}

void NotesDialog::clearAll()
{
    m_text->clear();
}

// Widget state is copied into m_note first; the flags change only when their boxes exist, so other
// notes keep the flags OpenNote loaded.
void NotesDialog::accept()
{
    m_note.text = m_text->toPlainText();
    if (m_important)
        m_note.important = m_important->isChecked();
    if (m_purchase)
        m_note.purchase = m_purchase->isChecked();
    try {
        sales::SaveNote(m_store, m_note);
    } catch (const store::StoreError &e) {
        // On a store error the message is shown and the dialog stays open with the edits intact;
        // other exception types are not caught here.
        m_prompter.error(e.message());
        return;
    }
    QDialog::accept();
}

void NotesDialog::keyPressEvent(QKeyEvent *event)
{
    // Page Down saves just like OK; every other key, Escape included, goes to QDialog's own
    // handling.
    if (event->key() == Qt::Key_PageDown) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool ShowNotes(store::Store &store, platform::Prompter &prompter, const platform::Clock &clock, sales::NotesMode mode,
               const QVariant &key, const QString &partNo, QWidget *parent)
{
    NotesDialog dialog(store, prompter, clock, mode, key, partNo, parent);
    // The dialog runs modally on the stack; the result is Accepted only when accept() got past a
    // successful save.
    return dialog.exec() == QDialog::Accepted;
}

} // namespace lumora::desktop
