// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "jobs/JobTemplates.h"

#include <QDate>

namespace lumora::jobs {

/// What the "Availability advice" window lists: the parts short of stock.
struct AvailabilityAdvice {
    QStringList lines;         ///< part number in 17 characters, description in 41
    bool orderTracking = true; ///< the short parts became one-off orders
};

/// The advice window: true for "Order and Continue", false for Cancel (nothing is added).
using AdviseAvailability = std::function<bool(const AvailabilityAdvice &)>;

/// One line of the advice list: the part number left-aligned in 17 characters followed by the
/// description left-aligned in 41.
QString AvailabilityLine(const QString &partNo, const QString &description);

/// The text of "Jobfail.txt" ("Print list" of the advice window).
QString JobFailText(const QDate &today, const AvailabilityAdvice &advice);
/// Writes "Jobfail.txt" into the directory; the file's path, or empty when it could not be written.
QString WriteJobFail(const QString &directory, const QDate &today, const AvailabilityAdvice &advice);

/// What adding a job to a document came to.
struct AddJobResult {
    Outcome outcome;
    int invoiceNo = 0;   ///< the document that received the job (0 when none did)
    bool created = false; ///< a new estimate was made for it
    int linesAdded = 0;
    AvailabilityAdvice advice;
};

/// "Add Job to &Invoice/Estimate". Without a document a new estimate for the cash customer is
/// made. The stock of every part is looked at first and the short parts are put to `advise`
/// before anything is written; then the document's lines are written in one transaction, under
/// the locks of the document and of every stock record the job allocates from. An estimate
/// never touches stock; on an invoice a part goes through the editor's line logic (which
/// allocates it), or, when it is short and this computer tracks orders, becomes a one-off order
/// line ("s5") with its order. Cancel in the advice leaves everything as it was.
AddJobResult AddJobToDocument(JobContext &ctx, int jobNo, std::optional<int> invoiceNo,
                              const AdviseAvailability &advise, bool stockAdjust = true);

} // namespace lumora::jobs
