// SPDX-License-Identifier: GPL-3.0-or-later


#include "WireStockLevels.h"
#include "ProgramServices.h"

#include "app/ActivityLog.h"
#include "app/Settings.h"
#include "platform/Clock.h"
#include "print/ReportPreviewDialog.h"
#include "sales/InvoiceEditorWindow.h"
#include "sales/MainWindow.h"
#include "sales/OpenInvoiceList.h"
#include "stock/StockContext.h"
#include "stock/StockRecordWindow.h"
#include "stocklevels/StockLevelWindows.h"
#include "store/Store.h"

#include <QApplication>

namespace lumora::app {

namespace {
// Turns a UTF-8 C string into a QString; used here only for the three menu paths handed to
// setHandler.
QString S(const char *text) { return QString::fromUtf8(text); }
}

// When ProgramServices yields nothing, the empty wiring is returned before anything is built: held
// stays null, realTimeReview stays empty and no menu handler, editor service or list review is
// set.
StockLevelWiring WireStockLevels(desktop::MainWindow &window, const StockLevelHandOver &parts)
{
    StockLevelWiring out;
    const AppContext &app = window.services().ctx;
    const std::optional<Services> program = ProgramServices(window);
    if (!program)
        return out;
    // Settings are copied into the context only when they exist; otherwise the context keeps its
    // own defaults for months, folders, date format and currency symbol.
    auto ctx = std::make_shared<stocklevels::StockLevelContext>(*program);
    if (const AppSettings *settings = app.settings) {
        ctx->months = settings->movementMonths;
        ctx->computerName = settings->computerName;
        ctx->netReportDirectory = settings->dirs.netReport;
        ctx->dateFormat = settings->dateFormat;
        ctx->currencySymbol = QString(settings->currencySymbol);
    }
    // held is the only owner of the context, while every lambda below captures the raw pointer c,
    // so the caller must keep held alive as long as the window's handlers and the editor's
    // services can run.
    out.held = ctx;
    stocklevels::StockLevelContext *c = ctx.get();

    // The real-time review: after a stocked line changes a part's stock, and after a document's
    // deletion gives its parts back.
    out.realTimeReview = [c](const QString &partId) { stocklevels::ReviewInRealTime(*c, partId); };
    // The editor and the open-invoice list each get their own copy of the same review function,
    // and both forward to ReviewInRealTime on the shared context.
    if (parts.editor)
        parts.editor->services().stockLevelReview = out.realTimeReview;
    if (parts.openInvoices)
        parts.openInvoices->setStockLevelReview(out.realTimeReview);

    desktop::StockLevelWindowServices services;
    services.previewReport = [&window, c](const print::Report &report) {
        print::ReportContext context;
        context.now = c->clock.now();
        context.dateFormat = c->dateFormat;
        desktop::PreviewReport(report, context, c->lineLog(), c->store.location().protectedFiles(), &window);
    };
    // editStockRecord is set only when both stock parts are handed over. The services are copied
    // here because the lambda outlives the call, and parts.stockServices may point at a caller's
    // local.
    if (parts.stock && parts.stockServices) {
        stock::StockContext *sc = parts.stock;
        desktop::StockWindowServices stockServices = *parts.stockServices;
        services.editStockRecord = [&window, sc, stockServices](const QString &partId, int focusCode,
                                                                const QString &suffix) {
            desktop::StockRecordWindow record(*sc, stockServices, &window);
            // When the record cannot be opened for that part, nothing is shown, and the suffix is
            // added to the title only after a successful open.
            if (!record.openForEdit(partId, focusCode))
                return;
            record.setWindowTitle(record.windowTitle() + suffix);
            record.exec();
        };
    }

    window.setHandler(S("MANAGEMENT/ASLM Reports - BATCH report"), [&window, c] {
        desktop::RunStockLevelBatch(*c, &window);
    });
    // services is captured by value here, after previewReport and editStockRecord were filled, so
    // the review window sees both; later changes to the local would not reach it.
    window.setHandler(S("MANAGEMENT/ASLM Reports - REVIEW"), [&window, c, services] {
        const stocklevels::Category *category = desktop::ChooseReviewCategory(&window);
        if (!category)
            return;
        desktop::RecommendationWindow review(*c, services, *category, &window);
        review.exec();
    });
    window.setHandler(S("MANAGEMENT/TUNED items"), [&window, c, services] {
        const stocklevels::TunedPeriod *period = desktop::ChooseTunedPeriod(&window);
        if (!period)
            return;
        desktop::TunedItemsWindow tuned(*c, services, *period, &window);
        tuned.exec();
    });

    // tuneLine returns false for a row outside the document's lines or for a cancelled dialog, and
    // returns true only when the tuning dialog is accepted.
    if (parts.editor)
        parts.editor->services().tuneLine = [&window, c](const sales::Document &doc, int row) {
            if (row < 0 || row >= int(doc.lines.size()))
                return false;
            const sales::DocumentLine &line = doc.lines[size_t(row)];
            desktop::TuneLine tune;
            tune.invoiceKey = doc.invoiceNo();
            tune.lineNo = line.lineNo;
            tune.quantity = line.quantity;
            tune.partId = line.partId;
            tune.lineStockNo = line.stockNo;
            tune.vatCode = line.vatCode;
            tune.customerName = doc.customerName;
            // values may be shorter than lines; for such a row the unit and list prices keep the
            // defaults of TuneLine.
            if (size_t(row) < doc.values.size()) {
                tune.unitPriceLU = doc.values[size_t(row)].unitPriceLU;
                tune.listLU = doc.values[size_t(row)].listLU;
            }
            // The dialog opens over the active modal widget, such as an open editor, so it stays
            // on top of it; without a modal widget it opens over the main window.
            QWidget *parent = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : &window;
            desktop::PriceTuningDialog dialog(*c, tune, parent);
            return dialog.exec() == QDialog::Accepted;
        };
    return out;
}

} // namespace lumora::app
