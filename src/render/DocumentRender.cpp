// SPDX-License-Identifier: GPL-3.0-or-later
#include "DocumentRender.h"

#include "PainterSurface.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPageLayout>
#include <QPdfWriter>
#include <QSaveFile>

namespace lumora::render {

QPageLayout DocumentPageLayout()
{
    return QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

bool RenderDocumentToPdf(const QString &file, const QString &title, const DrawDocument &draw, QString *error,
                         int *pages, const platform::ProtectedFiles &protect)
{
    // The reason is stored only when the caller passed an error pointer; the lambda always returns
    // false.
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (file.trimmed().isEmpty())
        return fail(QStringLiteral("No PDF file name was given"));
    const QFileInfo target(file);
    if (target.isDir())
        return fail(QStringLiteral("%1 is a folder, not a file name").arg(file));
    const QDir folder = target.absoluteDir();
    if (!folder.exists())
        return fail(QStringLiteral("The folder %1 does not exist; the PDF file was not written")
                        .arg(QDir::toNativeSeparators(folder.absolutePath())));

    // The protection check runs before any page is drawn, so a refused file costs no drawing.
    if (const QString problem = platform::ProtectedOutputProblem(file, protect); !problem.isEmpty())
        return fail(problem);

    // The whole PDF is built in memory first.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    bool drawn = false;
    int pageCount = 0;
    {
        // The writer and the surface live only inside this block, so the painter has ended and the
        // PDF data is complete before the buffer is handed to WriteFileSafely.
        QPdfWriter writer(&buffer);
        writer.setResolution(300);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Lumora"));
        writer.setPageLayout(DocumentPageLayout());
        PainterSurface surface(&writer);
        if (!surface.isActive())
            return fail(QStringLiteral("The PDF writer could not start"));
        drawn = draw(surface);
        // The page count is read before finish ends the painter.
        pageCount = surface.pageNumber();
        // finish is called even when drawing failed, so the painter is always ended; the result is
        // false if either step failed.
        drawn = surface.finish() && drawn;
    }
    if (!drawn)
        return fail(QStringLiteral("The printout could not be completed; %1 was not written").arg(file));

    QString why;
    // Only a complete buffer reaches the file; any failure before this point leaves the target
    // untouched.
    if (!platform::WriteFileSafely(file, buffer.data(), protect, &why))
        return fail(why);
    if (pages)
        *pages = pageCount;
    return true;
}

} // namespace lumora::render
