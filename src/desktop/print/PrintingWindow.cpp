// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrintingWindow.h"

#include "PainterSurface.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumora::desktop {

namespace {

/// Passes everything to the painter surface and lets the window process its events at each
/// new page, so that "Abort Printing" can be clicked while a long printout runs.
class ResponsiveSurface final : public print::ForwardingSurface {
public:
    using ForwardingSurface::ForwardingSurface;
    bool newPage() override
    {
        QCoreApplication::processEvents();
        return ForwardingSurface::newPage();
    }
};

} // namespace

PrintingWindow::PrintingWindow(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Printing"));
    auto *layout = new QVBoxLayout(this);
    m_status = new QLabel(QStringLiteral("Printing"), this);
    m_status->setAlignment(Qt::AlignCenter);
    m_abortButton = new QPushButton(QStringLiteral("Abort Printing"), this);
    layout->addWidget(m_status);
    layout->addWidget(m_abortButton);
    connect(m_abortButton, &QPushButton::clicked, this, &PrintingWindow::onAbort);
}

void PrintingWindow::onAbort()
{
    m_abortRequested = true;
    if (m_abort)
        m_abort();
    close();
}

bool PrintingWindow::run(QPrinter &printer, const std::function<void(print::Surface &)> &draw)
{
    show();
    QCoreApplication::processEvents();
    bool ok = false;
    {
        render::PainterSurface painter(&printer);
        if (painter.isActive()) {
            ResponsiveSurface surface(painter);
            setAbortHandler([&painter] { painter.abort(); });
            draw(surface);
            ok = !painter.isAborted();
        }
        // The job ends here whatever happened.
        ok = painter.finish() && ok;
        setAbortHandler({});
    }
    close();
    return ok;
}

} // namespace lumora::desktop
