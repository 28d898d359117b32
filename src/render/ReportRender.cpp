// SPDX-License-Identifier: GPL-3.0-or-later
#include "ReportRender.h"

#include "PainterSurface.h"

#include <QFile>
#include <QPageLayout>
#include <QPdfWriter>
#include <QPrinter>

namespace lumora::render {

QPageLayout ReportPageLayout(const print::Report &report)
{
    // Any paper other than A4 becomes Letter, and any orientation other than portrait becomes
    // landscape.
    const QPageSize size(report.page.paper == print::Paper::A4 ? QPageSize::A4 : QPageSize::Letter);
    const QPageLayout::Orientation orientation = report.page.orientation == print::Orientation::Portrait
                                                     ? QPageLayout::Portrait
                                                     : QPageLayout::Landscape;
    return QPageLayout(size, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

print::ReportLayoutResult RenderReport(const print::Report &report, QPrinter &printer,
                                       const print::ReportContext &context)
{
    PainterSurface surface(&printer);
    // If painting cannot start, a default-constructed result is returned.
    if (!surface.isActive())
        return {};
    print::ReportLayoutResult result = print::LayoutReport(report, surface, context);
    // If the painter fails to end, the job is counted as aborted even though the layout finished.
    if (!surface.finish())
        result.aborted = true;
    return result;
}

bool RenderToPdf(const print::Report &report, const QString &file, const print::ReportContext &context, QString *error,
                 int *pages, const platform::ProtectedFiles &protect)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // An empty report is refused before the output file is opened.
    if (report.rows.empty() && !report.printIfEmpty)
        return fail(QStringLiteral("The report \"%1\" has nothing to print").arg(report.name));
    platform::SafeFile out(file, protect);
    QString why;
    if (!out.open(&why))
        return fail(why);
    print::ReportLayoutResult result;
    {
        QPdfWriter writer(&out.device());
        writer.setResolution(300);
        writer.setTitle(report.name);
        writer.setCreator(QStringLiteral("Lumora"));
        writer.setPageLayout(ReportPageLayout(report));
        PainterSurface surface(&writer);
        if (!surface.isActive())
            return fail(QStringLiteral("Cannot write %1").arg(file));
        result = print::LayoutReport(report, surface, context);
        if (!surface.finish())
            result.aborted = true;
    }
    // An aborted layout or a failed finish leaves the file uncommitted.
    if (result.aborted)
        return fail(QStringLiteral("The PDF file %1 could not be completed").arg(file));
    // commit can still fail, and its reason is passed on.
    if (!out.commit(&why))
        return fail(why);
    // The page count comes from the layout result and is set only on success.
    if (pages)
        *pages = result.pages;
    return true;
}

} // namespace lumora::render
