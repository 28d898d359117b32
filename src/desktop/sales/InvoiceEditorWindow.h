// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "sales/InvoiceEditing.h"
#include "sales/InvoiceEditor.h"

#include <QDialog>
#include <QTimer>

#include <functional>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace lumora::customers {
struct CustomerContext;
}

namespace lumora::desktop {

class IdleWatcher;

/// What the editor window works with. Nothing here is owned.
struct InvoiceEditorServices {
    InvoiceEditorServices(store::Store &st, platform::Prompter &p, const platform::Clock &c, platform::Waiter &w)
        : store(st), prompter(p), clock(c), waiter(w) {}

    store::Store &store;
    platform::Prompter &prompter;
    const platform::Clock &clock;
    platform::Waiter &waiter;
    store::Sessions *sessions = nullptr;
    platform::Registry *registry = nullptr;
    std::function<void(const QString &)> log;
    /// The customer windows (notes, contact, profile, vehicles, search); null: not available.
    customers::CustomerContext *customers = nullptr;
    /// What the open-invoice list shows now (for the earlier-document lookup).
    std::function<sales::ListFilter()> listFilter;
    /// Whether the list shows the deleted documents (the editor is then read-only).
    std::function<bool()> deletedView;
    /// Re-reads the open-invoice list.
    std::function<void()> refreshList;
    QChar currencySymbol = QLatin1Char('$');

    sales::EditorServices editorServices() const;
};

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

    // For the window's own tests.
    QTableWidget *grid() const { return m_grid; }
    QLineEdit *referenceEdit() const { return m_ref; }
    QLineEdit *mileageEdit() const { return m_miles; }
    QFrame *headerPanel() const { return m_header; }
    QPushButton *issueButton() const { return m_issue; }
    IdleWatcher *idleWatcher() const { return m_idle; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build();
    void buildMenus();
    void fillLists();
    void applyState();
    void loadGrid();
    void placeOnSavedLine();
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
    void writeText();
    void editLine();
    void deleteLine();
    void issue();
    void inDevelopment();
    void toggleRegistry(const QString &name, bool on, bool refreshGrid);
    bool guarded(const std::function<void()> &action);

    InvoiceEditorServices &m_s;
    sales::InvoiceEditing &m_ed;
    sales::EditorWindowState m_state;
    bool m_closing = false;
    bool m_byInactivity = false;
    bool m_insertMode = false;
    int m_heldBefore = 0;
    bool m_customerBoxEntered = false;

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
    QLabel *m_savePlace = nullptr;
    QPushButton *m_reminder = nullptr;
    QPushButton *m_appointment = nullptr;
    QTableWidget *m_grid = nullptr;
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

private:
    sales::EditorOutcome run(sales::InvoiceEditing &editing);

    InvoiceEditorServices m_s;
    QWidget *m_parent;
};

} // namespace lumora::desktop
