// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/DesktopShell.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace lumora::desktop {

TextViewerDialog::TextViewerDialog(const QString &file, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TextViewer"));
    setWindowTitle(QFileInfo(file).fileName());
    m_text = new QPlainTextEdit(this);
    m_text->setReadOnly(true);
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    QFile f(file);
    // If the file cannot be opened, the viewer shows the file's error text instead of its
    // contents, so the window still opens with something to read.
    if (f.open(QIODevice::ReadOnly))
        m_text->setPlainText(QString::fromUtf8(f.readAll()));
    else
        m_text->setPlainText(f.errorString());
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("Close"));
    // Close is the only button and it rejects the dialog, the same result Escape gives a QDialog.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text, 1);
    layout->addWidget(buttons);
    resize(820, 560);
}

DesktopShell::DesktopShell(QWidget *parent, std::function<bool()> hasTextProgram)
    : m_parent(parent), m_hasTextProgram(std::move(hasTextProgram))
{
}

bool DesktopShell::startProgram(const QString &program, const QStringList &arguments)
{
    return m_process.startProgram(program, arguments);
}

int DesktopShell::runAndWait(const QString &program, const QStringList &arguments)
{
    return m_process.runAndWait(program, arguments);
}

bool DesktopShell::isTextFile(const QString &fileOrUrl)
{
    static const QStringList suffixes{QStringLiteral("txt"), QStringLiteral("csv"), QStringLiteral("log"),
                                      QStringLiteral("sch"), QStringLiteral("ini")};
    return !fileOrUrl.contains(QStringLiteral("://")) && !fileOrUrl.startsWith(QStringLiteral("mailto:"))
        && suffixes.contains(QFileInfo(fileOrUrl).suffix(), Qt::CaseInsensitive);
}

bool DesktopShell::systemHasTextProgram()
{
    // Both xdg-open and xdg-mime must be found on the path, or the answer is no.
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty())
        return false;
    const QString mime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (mime.isEmpty())
        return false;
    QProcess query;
    query.start(mime, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/plain")});
    // The query gets three seconds. A hung query is killed, given one more second to end, and then
    // counts as "no program".
    if (!query.waitForFinished(3000)) {
        query.kill();
        query.waitForFinished(1000);
        return false;
    }
    // A failed query and an empty answer (no default set for text/plain) both mean there is no
    // text program.
    return query.exitCode() == 0 && !query.readAllStandardOutput().trimmed().isEmpty();
}

bool DesktopShell::openWithShell(const QString &fileOrUrl)
{
    if (isTextFile(fileOrUrl)) {
        // The answer is cached in m_textProgram, so it is asked only once, on the first text file.
        // It comes from the injected function when one was given, else from the system probe.
        if (!m_textProgram)
            m_textProgram = m_hasTextProgram ? m_hasTextProgram() : systemHasTextProgram();
        // The built-in viewer is used when there is no text program or the shell fails to open the
        // file. It runs modally, and the call reports success either way.
        if (!*m_textProgram || !m_process.openWithShell(fileOrUrl)) {
            TextViewerDialog viewer(fileOrUrl, m_parent);
            viewer.exec();
            return true;
        }
        return true;
    }
    // Non-text files and links go straight to the process shell, and its result is returned.
    return m_process.openWithShell(fileOrUrl);
}

} // namespace lumora::desktop
