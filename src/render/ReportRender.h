// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/SafeFile.h"

#include "print/Report.h"

#include <QString>

class QPageLayout;
class QPrinter;

namespace lumora::render {

/// The page layout of a report's paper, without margins (the report keeps its own).
QPageLayout ReportPageLayout(const print::Report &report);

/// Lays the report out on a printer or a preview's printer, on the paper the printer is set to
/// (the caller starts it with ReportPageLayout; the user may change it in the printer set-up).
print::ReportLayoutResult RenderReport(const print::Report &report, QPrinter &printer,
                                       const print::ReportContext &context);

/// Writes the report as a PDF file at 300 dpi. False, with the reason, when the file cannot be
/// written or the report is not produced (no records and not printed when empty); a file that
/// could not be completed is removed.
/// The file is written under a temporary name and renamed into place once complete; a protected
/// file (the data store and its data directory) is refused before anything is drawn.
bool RenderToPdf(const print::Report &report, const QString &file, const print::ReportContext &context,
                 QString *error = nullptr, int *pages = nullptr, const platform::ProtectedFiles &protect = {});

} // namespace lumora::render
