// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SafeFile.h"

#include "print/Surface.h"

#include <QString>

#include <functional>

class QPageLayout;

namespace lumora::render {

/// Draws a document printout on a surface; false when it was aborted or could not be finished.
using DrawDocument = std::function<bool(print::Surface &)>;

/// The paper of the document printouts: A4 portrait without margins (the printouts keep their
/// own margins).
QPageLayout DocumentPageLayout();

/// Writes a document printout as a PDF file at 300 dpi. The pages are made in memory and the
/// file is written only when they are complete, so a failure never leaves a part-written file or
/// harms a file already there. False, with the reason, when the file's folder does not exist,
/// the file cannot be written or the printout failed.
/// A protected file (the data store and its data directory) is refused before anything is drawn.
bool RenderDocumentToPdf(const QString &file, const QString &title, const DrawDocument &draw,
                         QString *error = nullptr, int *pages = nullptr,
                         const platform::ProtectedFiles &protect = {});

} // namespace lumora::render
