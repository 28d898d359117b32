// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the files of the invoice editor window (the window, its header and menus, its lines, its
// payment pages and the editor behind the list) share; not for use outside them.
#include "app/Settings.h"
#include "print/NumberFormat.h"
#include "sales/IdleWatcher.h"
#include "store/Row.h"

#include <QComboBox>
#include <QPalette>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QString>
#include <QVariant>
#include <QWidget>

namespace lumora::desktop::editor_detail {

using S = QString;
using store::Row;
inline const QString kThisComputer = S("ThisComputer");

inline void setPanelColour(QWidget *w, quint32 colour)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Window, ColourFromWindows(colour));
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

inline void selectData(QComboBox *box, const QVariant &value)
{
    const QSignalBlocker block(box);
    const int i = box->findData(value);
    box->setCurrentIndex(i);
}

/// Holds the editor's inactivity count while a window of its own is open over it.
class IdlePause {
public:
    explicit IdlePause(IdleWatcher *idle) : m_idle(idle)
    {
        if (m_idle)
            m_idle->stop();
    }
    ~IdlePause()
    {
        if (m_idle)
            m_idle->start();
    }
    IdlePause(const IdlePause &) = delete;
    IdlePause &operator=(const IdlePause &) = delete;

private:
    IdleWatcher *m_idle;
};

/// Keeps an address memo to its seven lines as it is typed.
inline void limitLines(QPlainTextEdit *memo)
{
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo] {
        if (memo->blockCount() > 7)
            memo->undo();
    });
}

} // namespace lumora::desktop::editor_detail
