// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sales/InvoiceData.h"
#include "sales/InvoiceEditing.h"
#include "sales/InvoiceEditor.h"
#include "sales/InvoiceIssuing.h"
#include "sales/InvoiceLines.h"
#include "sales/IssueFlow.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class QKeyEvent;

class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace lumora::customers {
struct CustomerContext;
}
namespace lumora::stock {
struct SearchCaller;
}

namespace lumora::desktop {

class IdleWatcher;

/// What the editor window works with. Nothing here is owned.
struct InvoiceEditorServices : Services {
    explicit InvoiceEditorServices(const Services &s) : Services(s) {}
    InvoiceEditorServices(store::Store &st, platform::Prompter &p, const platform::Clock &c, platform::Waiter &w)
        : Services(st, p, c, w) {}

    platform::Registry *registry = nullptr;
    /// The customer windows (notes, contact, profile, vehicles, search); null: not available.
    customers::CustomerContext *customers = nullptr;
    /// What the open-invoice list shows now (for the earlier-document lookup).
    std::function<sales::ListFilter()> listFilter;
    /// Whether the list shows the deleted documents (the editor is then read-only).
    std::function<bool()> deletedView;
    /// Re-reads the open-invoice list.
    std::function<void()> refreshList;
    QString currencySymbol = QStringLiteral("$");

    /// The part search that picks what is sold ("&Add", "&Edit"); null: not available.
    sales::PartPicker *partPicker = nullptr;
    /// The part search opened for this document: positioned on a part, with the customer's
    /// prices and the staff of a labour line. Used instead of `partPicker` when set.
    std::function<std::optional<sales::PickedPart>(const stock::SearchCaller &caller)> pickPart;
    /// The quick print ("Pick &List - Job Sheet", or "Returns Note" for customer 3); empty: nothing.
    std::function<void(int invoiceNo, const QString &location)> quickPrint;
    /// This computer's name, written on stock write-offs; empty: asked of the system.
    QString computerName;
    /// Where the main agent's nil-stock list arrives; empty: the list is not looked at.
    QString netReportDirectory;
    /// The stock level review after a line changed a part's stock; empty: none.
    std::function<void(const QString &partId)> stockLevelReview;
    /// "&Tune": the price tuning window for a line of the document (its row in `document`);
    /// true when the line was changed. Empty: not available.
    std::function<bool(const sales::Document &document, int row)> tuneLine;
    /// Opens the order manager on a supplier and part number to re-source it; empty: nothing.
    std::function<void(const QString &supplier, const QString &partNo)> resource;
    /// "&Set Reminder": the set-reminder window for the document; empty: not available.
    std::function<void(int invoiceNo, const QString &customerName, const QString &registration)> setReminder;
    /// Appointment "Add": the diary with a quote entry for the customer; empty: not available.
    std::function<void(int customerId, const QString &customerName)> appointment;
    /// The issued invoices of one customer ("View History"); empty: not available.
    std::function<void(int customerId)> viewHistory;
    /// "&Jobs": the job templates window for the document; empty: not available.
    std::function<void(int invoiceNo, bool stockAdjust)> jobs;
    /// "Convert this invoice into a JOB template"; empty: not available.
    std::function<void(int invoiceNo)> makeJobTemplate;

    sales::EditorServices editorServices() const;
};

class InvoiceLinesModel;

/// The invoice editor `TFInvoice`: the header (customer, addresses, terms, account or cash,
/// reference, mileage, location, sale type, totals), the menus and keys of the document, and the
/// lines panel. Every rule is the core's (sales::InvoiceEditing); this window renders it.
class InvoiceEditorWindow : public QDialog {
    Q_OBJECT
public:
    InvoiceEditorWindow(InvoiceEditorServices &services, sales::InvoiceEditing &editing, QWidget *parent = nullptr);
    ~InvoiceEditorWindow() override;

    /// Closes the window: the close sequence runs once, whatever closes it.
    void done(int result) override;
    /// The idle timer: closes as Escape does, keeping an empty document without asking.
    void closeByInactivity();

    /// Re-reads the document and applies the window state.
    void refreshAll();
    const sales::EditorWindowState &state() const { return m_state; }
    bool insertMode() const { return m_insertMode; }

    /// Adds a part picked before the window opened (a new document with a first part); false
    /// when nothing was added.
    bool addFirstLine(const sales::PickedPart &part);
    /// The quick print; empty: the button does nothing.
    void setQuickPrint(std::function<void(int invoiceNo, const QString &location)> print)
    {
        m_quickPrintFn = std::move(print);
    }
    /// The payment item chosen on the payment page (0 → "p1" … 5 → "p6"); empty for an account
    /// sale or when the window did not close through "Print".
    std::optional<int> paymentItem() const { return m_paymentItem; }
    /// "&Issue" as far as this window took it; the editor behind the list runs its last step.
    sales::IssueFlow &issueFlow() { return m_issueFlow; }

    // For the window's own tests.
    QTableView *grid() const { return m_grid; }
    InvoiceLinesModel *linesModel() const { return m_model; }
    /// Selects the row of a line number.
    void selectLine(double lineNo);
    QFrame *linesPage() const { return m_linesPanel; }
    QWidget *paymentPage() const { return m_paymentPage; }
    QWidget *accountPage() const { return m_accountPage; }
    QButtonGroup *paymentMethods() const { return m_payments; }
    QPushButton *paymentPrintButton() const { return m_payPrint; }
    QPushButton *paymentCancelButton() const { return m_payCancel; }
    QPushButton *button(const QString &caption) const;
    QComboBox *staffBox() const { return m_staff; }
    QLineEdit *referenceEdit() const { return m_ref; }
    QLineEdit *mileageEdit() const { return m_miles; }
    QFrame *headerPanel() const { return m_header; }
    QPushButton *issueButton() const { return m_issue; }
    IdleWatcher *idleWatcher() const { return m_idle; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool typeAheadCustomer(const QKeyEvent *key);
    void enableMenus(bool on);
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build();
    void buildMenus();
    void fillLists();
    void applyState();
    void loadGrid();
    void placeOnSavedLine();
    void currentLineChanged();
    void partNote();
    void customerChosen(int index);
    void leaveCustomerBox();
    void termsChosen(int index);
    void locationChosen(int index);
    void saleTypeChosen(int index);
    void referenceEdited();
    void mileageEdited();
    void showNotes();
    void phone();
    void history();
    void profile();
    void wildSearch();
    void vehicleData();
    void showProfit();
    void appointment();
    void addLine();
    void afterAdd(const sales::AddLineOutcome &outcome, const sales::PickedPart &pick);
    std::optional<sales::PickedPart> pickPart(const QString &startPartId, int staff);
    sales::LinesDocument linesDocument() const;
    std::optional<double> currentLineNo() const;
    void setInsertMode(bool on);
    void writeText();
    void editLine();
    void lineDoubleClicked();
    void deleteLine();
    void jobs();
    void tune();
    void staffChosen(int index);
    void focusStaffOn(double lineNo);
    void openStaffOnFirstUnbooked();
    void savePlace();
    void issue();
    void showPaymentPage(int preselected);
    void showAccountPage();
    void printFromPage(bool paymentPage);
    void cancelPage();
    void showLinesPage();
    void quickPrint();
    void inDevelopment();
    void toggleRegistry(const QString &name, bool on, bool refreshGrid);
    bool guarded(const std::function<void()> &action);

    InvoiceEditorServices &m_s;
    sales::InvoiceEditing &m_ed;
    sales::EditorServices m_core;
    sales::InvoiceData m_data;
    sales::InvoiceLines m_lines;
    sales::IssueFlow m_issueFlow; ///< "&Issue" from the checks to the page's "Print"
    sales::EditorWindowState m_state;
    std::optional<int> m_paymentItem;
    std::function<void(int, const QString &)> m_quickPrintFn;
    bool m_closing = false;
    bool m_byInactivity = false;
    bool m_insertMode = false;
    int m_heldBefore = 0;
    bool m_customerBoxEntered = false;
    QString m_typeAhead; // what the clerk has typed into the customer box so far
    QElapsedTimer m_typeAheadClock;

    QFrame *m_header = nullptr;
    QFrame *m_linesPanel = nullptr;
    QComboBox *m_customer = nullptr;
    QPlainTextEdit *m_invoiceTo = nullptr;
    QPlainTextEdit *m_shipTo = nullptr;
    QComboBox *m_terms = nullptr;
    QComboBox *m_accountCash = nullptr;
    QLineEdit *m_ref = nullptr;
    QLineEdit *m_miles = nullptr;
    QComboBox *m_location = nullptr;
    QComboBox *m_saleType = nullptr;
    QLabel *m_goods = nullptr;
    QLabel *m_vat = nullptr;
    QLabel *m_payable = nullptr;
    QLabel *m_weight = nullptr;
    QLabel *m_profit = nullptr;
    QLabel *m_stockWarning = nullptr;
    QLabel *m_lineCount = nullptr;
    QCheckBox *m_savePlace = nullptr;
    QLabel *m_insertLabel = nullptr;
    QLabel *m_bin = nullptr;
    QComboBox *m_staff = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_write = nullptr;
    QPushButton *m_jobs = nullptr;
    QPushButton *m_tune = nullptr;
    QPushButton *m_partNote = nullptr;
    QWidget *m_paymentPage = nullptr;
    QWidget *m_accountPage = nullptr;
    QLineEdit *m_today = nullptr;
    QGroupBox *m_paymentBox = nullptr;
    QButtonGroup *m_payments = nullptr;
    QPushButton *m_payPrint = nullptr;
    QPushButton *m_payCancel = nullptr;
    InvoiceLinesModel *m_model = nullptr;
    QPushButton *m_reminder = nullptr;
    QPushButton *m_appointment = nullptr;
    QTableView *m_grid = nullptr;
    QList<QPushButton *> m_lineButtons;
    QPushButton *m_issue = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_quickPrint = nullptr;
    QMenu *m_customersMenu = nullptr;
    QMenu *m_optionsMenu = nullptr;
    QAction *m_vehicleMenu = nullptr;
    QAction *m_profitMenu = nullptr;
    QAction *m_adjustStock = nullptr;
    QAction *m_direct = nullptr;
    QAction *m_showPrinter = nullptr;
    QAction *m_listPriceOff = nullptr;
    QAction *m_payMethod = nullptr;
    QAction *m_unitPrices = nullptr;
    IdleWatcher *m_idle = nullptr;
    QTimer m_blink;
    QTimer m_profitTimer;
};

/// The invoice editor behind the open-invoice list: each call opens the window modally on one
/// document and returns its result.
class DesktopInvoiceEditor final : public sales::InvoiceEditor {
public:
    DesktopInvoiceEditor(InvoiceEditorServices services, QWidget *parent);
    InvoiceEditorServices &services() { return m_s; }

    sales::EditorOutcome editNew(const QString &location) override;
    sales::EditorOutcome editExisting(int invoiceNo) override;
    sales::EditorOutcome editNewWithPart(int invoiceNo, const sales::PickedPart &part) override;

    /// What the issue needs of the editor that last closed with 101 or 106: the document, the
    /// payment item chosen on the payment page and the direct-supply switch.
    const sales::IssueOptions &lastIssueOptions() const { return m_lastIssue; }

private:
    sales::EditorOutcome run(sales::InvoiceEditing &editing, const sales::PickedPart *firstPart = nullptr);

    InvoiceEditorServices m_s;
    QWidget *m_parent;
    sales::IssueOptions m_lastIssue;
};

} // namespace lumora::desktop
