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
class ResponsiveSurface final : public print::Surface {
public:
    explicit ResponsiveSurface(print::Surface &inner) : m_inner(inner) {}
    QSize pageSize() const override { return m_inner.pageSize(); }
    int dpiX() const override { return m_inner.dpiX(); }
    int dpiY() const override { return m_inner.dpiY(); }
    const print::TextMetrics &metrics() const override { return m_inner.metrics(); }
    void setFont(const print::FontSpec &font) override { m_inner.setFont(font); }
    print::FontSpec font() const override { return m_inner.font(); }
    void drawText(QPoint topLeft, const QString &text) override { m_inner.drawText(topLeft, text); }
    void drawLine(QPoint from, QPoint to, int width) override { m_inner.drawLine(from, to, width); }
    void drawPicture(const QRect &target, const QImage &picture) override { m_inner.drawPicture(target, picture); }
    void drawChart(const QRect &target, const print::ChartData &chart) override { m_inner.drawChart(target, chart); }
    bool newPage() override
    {
        QCoreApplication::processEvents();
        return m_inner.newPage();
    }
    int pageNumber() const override { return m_inner.pageNumber(); }
    void abort() override { m_inner.abort(); }
    bool isAborted() const override { return m_inner.isAborted(); }

private:
    print::Surface &m_inner;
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
