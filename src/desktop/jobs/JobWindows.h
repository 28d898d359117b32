// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "DocumentRender.h"
#include "jobs/JobTemplates.h"
#include "jobs/JobToDocument.h"
#include "stock/PartSearch.h"

#include <QDialog>

#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTimer;

namespace lumora::desktop {

/// What the job windows take from the other areas. Empty hooks: the button shows the
/// not-yet-available message.
struct JobWindowServices {
    explicit JobWindowServices(jobs::JobContext &c) : ctx(c) {}

    jobs::JobContext &ctx;
    /// The part search in its job mode; empty when the search was cancelled.
    std::function<std::optional<stock::PartFromStock>(const stock::SearchCaller &caller)> pickPart;
    /// The customer search for printing (its cancel button reads "Close"); empty: closed.
    std::function<std::optional<int>()> chooseCustomer;
    /// Shows a document printout (preview, print, save as PDF).
    std::function<void(const QString &title, render::DrawDocument draw)> previewDocument;
    /// Shows a list report in the report preview.
    std::function<void(const print::Report &report)> previewReport;
    /// The save dialog of the parts-list export; empty: the desktop's file dialog.
    std::function<std::optional<QString>(const QString &caption, const QString &proposed, const QString &filter)>
        chooseSaveFile;
    QString picturesDirectory;
    QString currencySymbol = QStringLiteral("$");
    bool colourize = false; ///< "Colourize grids": navy text, red negative quantities, italic text lines
};

/// "Availability advice": the parts short of stock, "Order and Continue" (OK), Cancel and
/// "Print list" (writes "Jobfail.txt" and opens it).
class AvailabilityAdviceDialog final : public QDialog {
    Q_OBJECT
public:
    AvailabilityAdviceDialog(JobWindowServices &services, const jobs::AvailabilityAdvice &advice,
                             QWidget *parent = nullptr);
    QListWidget *list() const { return m_list; }

private:
    JobWindowServices &m_s;
    jobs::AvailabilityAdvice m_advice;
    QListWidget *m_list = nullptr;
};

/// "Edit Job": the job's description (upper case) and notes. OK (also Page Down) saves,
/// Cancel discards; after 200 seconds it closes itself with OK.
class EditJobDialog final : public QDialog {
    Q_OBJECT
public:
    EditJobDialog(const QString &description, const QString &notes, QWidget *parent = nullptr);
    QString description() const;
    QString notes() const;
    QLineEdit *descriptionEdit() const { return m_description; }
    QPlainTextEdit *notesEdit() const { return m_notes; }
    QTimer *closeTimer() const { return m_timer; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    QLineEdit *m_description = nullptr;
    QPlainTextEdit *m_notes = nullptr;
    QTimer *m_timer = nullptr;
};

/// "Template details": the name (upper case) and notes of a template made from an invoice.
class TemplateDetailsDialog final : public QDialog {
    Q_OBJECT
public:
    explicit TemplateDetailsDialog(QWidget *parent = nullptr);
    QString name() const;
    QString notes() const;
    QLineEdit *nameEdit() const { return m_name; }
    QPlainTextEdit *notesEdit() const { return m_notes; }

private:
    QLineEdit *m_name = nullptr;
    QPlainTextEdit *m_notes = nullptr;
};

/// "Edit Invoice Item" on a job: a free-text, non-stock or labour line of a template.
class JobItemDialog final : public QDialog {
    Q_OBJECT
public:
    JobItemDialog(const jobs::JobLine &line, QWidget *parent = nullptr);
    jobs::JobLine line() const;
    QLineEdit *partNoEdit() const { return m_partNo; }
    QLineEdit *descriptionEdit() const { return m_description; }
    QLineEdit *quantityEdit() const { return m_quantity; }
    QLineEdit *priceEdit() const { return m_price; }

    /// Refuses (naming the field) a quantity, price or cost that is not a number.
    void accept() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    jobs::JobLine m_line;
    QLineEdit *m_partNo = nullptr;
    QLineEdit *m_description = nullptr;
    QLineEdit *m_quantity = nullptr;
    QLineEdit *m_price = nullptr;
    QLineEdit *m_cost = nullptr;
    QComboBox *m_type = nullptr;
    QLineEdit *m_vat = nullptr;
};

/// The templates window "Job templates": the job search and list, the selected job's lines with
/// their prices at the chosen terms and the job totals, and the job's buttons and menus. Opened
/// without a document (the main window: a job goes onto a new estimate) or for an open document
/// (the invoice editor's "&Jobs"). `result()` is the document that received a job, or 0.
class JobTemplatesWindow final : public QDialog {
    Q_OBJECT
public:
    JobTemplatesWindow(JobWindowServices &services, std::optional<int> invoiceNo = std::nullopt,
                       bool stockAdjust = true, QWidget *parent = nullptr);

    int documentNo() const { return m_result; }
    int currentJob() const;
    std::optional<double> currentLine() const;
    bool insertMode() const { return m_insertMode; }

    // For tests.
    QLineEdit *searchBox() const { return m_search; }
    QListWidget *jobList() const { return m_jobs; }
    QTableWidget *linesGrid() const { return m_lines; }
    QLabel *exVatLabel() const { return m_exVat; }
    QLabel *withVatLabel() const { return m_withVat; }
    QComboBox *termsBox() const { return m_terms; }
    QCheckBox *priceListItem() const { return m_menuItem; }
    QPushButton *button(const QString &caption) const;
    QAction *menuAction(const QString &caption) const;
    void selectJob(int jobNo);

    // The commands.
    void newJob();
    void editJobName();
    void addItem();
    void writeOnJob();
    void editLine();
    void deleteLine();
    void jobNotes();
    void addJobToDocument();
    void printQuotation(bool proForma);
    void printMenuPriceList();
    void deleteJob();
    void exportJob();
    void toggleCostPrices();
    void setInsertMode(bool on);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void reloadJobs(int keepJob = 0);
    void showJob();
    void fillTerms();
    jobs::JobTerms terms() const;
    /// Runs a store operation, showing a storage fault instead of ending the program.
    bool guarded(const std::function<void()> &work);
    void searchEdited(const QString &text);
    void jumpToLetter(const QString &letter);

    JobWindowServices &m_s;
    jobs::JobLibrary m_library;
    std::optional<int> m_invoiceNo;
    bool m_stockAdjust = true;
    int m_result = 0;
    bool m_insertMode = false;
    std::vector<jobs::JobHead> m_heads;
    std::vector<jobs::PricedJobLine> m_priced;

    QLineEdit *m_search = nullptr;
    QListWidget *m_jobs = nullptr;
    QTableWidget *m_lines = nullptr;
    QLabel *m_exVat = nullptr;
    QLabel *m_withVat = nullptr;
    QLabel *m_insertLabel = nullptr;
    QComboBox *m_terms = nullptr;
    QCheckBox *m_menuItem = nullptr;
    QPushButton *m_notesButton = nullptr;
    QAction *m_costAction = nullptr;
};

/// The main window's Jobs: the templates window without a document; the new estimate's number
/// when a job was added, else nothing.
std::optional<int> OpenJobTemplates(QWidget *parent, JobWindowServices &services);
/// The invoice editor's "&Jobs" for its open document.
void OpenJobTemplatesForDocument(QWidget *parent, JobWindowServices &services, int invoiceNo, bool stockAdjust);
/// "Make Job Template" / "Convert this invoice into a JOB template": "Template details", then a
/// template copied from the invoice's lines in `lineTable`.
void MakeJobTemplateFromInvoice(QWidget *parent, JobWindowServices &services, const QString &lineTable, int invoiceKey);

} // namespace lumora::desktop
