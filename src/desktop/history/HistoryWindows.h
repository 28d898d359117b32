// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "history/HistoryContext.h"
#include "history/InvoiceHistory.h"
#include "history/SalesHistory.h"
#include "print/Report.h"

#include <QDialog>

#include <functional>
#include <memory>

class QAction;
class QButtonGroup;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableView;
class QTableWidget;
class QWidget;

namespace lumora::platform {
class Registry;
}

namespace lumora::desktop {

class HistoryGridModel;
class IdleWatcher;

/// What the history windows need beyond the history context. Hand-overs to other areas are
/// hooks: an empty one shows the not-yet-available message.
struct HistoryWindowServices {
    explicit HistoryWindowServices(history::HistoryContext &c) : ctx(c) {}

    history::HistoryContext &ctx;
    platform::Registry *registry = nullptr;  ///< "Batch Visible", "Profit Control"
    int movementMonths = 0;                  ///< months of movement history, for the sales-history labels
    /// Reprints an issued invoice (Invoice #) as a copy.
    std::function<void(int invoiceKey)> printCopy;
    /// Sets or resets the invoice's reminder (the set-reminder window), due from the invoice's
    /// date; the customer's name and the registration say which invoice it is.
    std::function<void(int invoiceKey, QDate invoiceDate, const QString &customer, const QString &registration)>
        setReminder;
    /// Turns the invoice's lines into a job template.
    std::function<void(int invoiceKey, history::HistorySource source)> makeJobTemplate;
    /// The customer's contact window.
    std::function<void(int customerId)> contactCustomer;
    /// The customer's notes.
    std::function<void(int customerId)> customerNotes;
    /// "Export data from history in view - choose fields": the field selector on the header table.
    std::function<void(history::HistorySource source)> chooseFieldsExport;
    /// Shows a report in the preview (which writes its log line after printing).
    std::function<void(const print::Report &report)> previewReport;
};

/// "Listing of Issued Invoices": the issued invoices of the current or the archive history in
/// an index order, searched as typed; the invoices a part was sold on; the payment and export
/// toggles, corrections of mileage and registration, the detail, reminders, the customer, the
/// history exports and reports. Every rule is the core's.
class HistoryWindow final : public QDialog {
    Q_OBJECT
public:
    /// `customerId`: only that customer's invoices (the invoice editor's "View History").
    HistoryWindow(HistoryWindowServices services, std::optional<int> customerId = std::nullopt,
                  QWidget *parent = nullptr);
    ~HistoryWindow() override;

    // For tests and the wiring.
    QTableView *grid() const { return m_grid; }
    HistoryGridModel *model() const { return m_model; }
    QLineEdit *searchBox() const { return m_search; }
    QLineEdit *partBox() const { return m_partNo; }
    QLabel *indexLabel() const { return m_indexLabel; }
    QLabel *takingsLabel() const { return m_takings; }
    QWidget *takingsPanel() const { return m_takingsPanel; }
    QPushButton *viewButton() const { return m_view; }
    QPushButton *paymentToggle() const { return m_payToggle; }
    QPushButton *typeToggle() const { return m_typeToggle; }
    QPushButton *reminderButton() const { return m_reminder; }
    QAction *reportAction(const QString &caption) const;
    IdleWatcher *idleWatcher() const { return m_idle; }
    /// The row the grid stands on; nullptr when none.
    const history::HistoryRow *currentRow() const;

    void setOrder(history::HistoryOrder order);
    void setSource(history::HistorySource source);
    /// "Looking for": Parts (true) or Invoices.
    void setLookingForParts(bool parts);
    /// The part search: OK or Enter in the part box.
    void searchPart();
    /// "&View detail".
    void viewDetail();
    void togglePayment();
    void toggleType();
    void reminder();
    void contactCustomer();
    void customerNotes();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void build();
    void buildMenu(QWidget *bar);
    void reload(const std::optional<history::HistoryKey> &at);
    void moveTo(const history::HistoryKey &key);
    void loadMore();
    void searchTyped(const QString &text);
    void searchDate();
    void headerClicked(int section);
    void currentChanged();
    void refreshCurrentRow();
    void refreshTakings();
    void inDevelopment();
    bool editInPlace(const history::HistoryRow &row, int column, const QVariant &value);
    history::HistoryView view() const;

    void exportMarketing();
    void exportPartSales();
    void partsSoldReport();
    void chequeList();

    HistoryWindowServices m_s;
    std::optional<int> m_customerId;
    history::HistorySource m_source = history::HistorySource::Current;
    history::HistoryOrder m_order = history::HistoryOrder::Name;
    bool m_partMode = false;
    std::unique_ptr<history::HistoryBrowser> m_browser;
    history::HistoryEditor m_editor;
    bool m_atStart = false;
    bool m_atEnd = false;

    HistoryGridModel *m_model = nullptr;
    QTableView *m_grid = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_indexLabel = nullptr;
    QLabel *m_dateHint = nullptr;
    QWidget *m_invoicePanel = nullptr;
    QWidget *m_partPanel = nullptr;
    QLineEdit *m_partNo = nullptr;
    QRadioButton *m_current = nullptr;
    QRadioButton *m_archive = nullptr;
    QRadioButton *m_invoices = nullptr;
    QRadioButton *m_parts = nullptr;
    QWidget *m_takingsPanel = nullptr;
    QLabel *m_takings = nullptr;
    QPushButton *m_view = nullptr;
    QPushButton *m_payToggle = nullptr;
    QPushButton *m_typeToggle = nullptr;
    QPushButton *m_reminder = nullptr;
    QPushButton *m_contact = nullptr;
    QPushButton *m_notes = nullptr;
    QList<QAction *> m_reportActions;
    IdleWatcher *m_idle = nullptr;
    /// Counts the takings sums asked for; a sum that returns after a newer one was asked is dropped.
    int m_takingsAsked = 0;
};

/// "Historic Invoice which has been already issued": the detail of one issued invoice.
class HistoryDetailDialog final : public QDialog {
    Q_OBJECT
public:
    HistoryDetailDialog(HistoryWindowServices &services, int invoiceKey, history::HistorySource source,
                        QWidget *parent = nullptr);

    bool isLoaded() const { return m_detail.has_value(); }
    QPushButton *printButton() const { return m_print; }
    QPushButton *profitButton() const { return m_profit; }
    QLabel *profitLabel() const { return m_profitText; }
    QLabel *employeeLabel() const { return m_employee; }
    QTableWidget *lines() const { return m_lines; }

    void printCopy();
    void makeJobTemplate();
    void showProfit();

private:
    HistoryWindowServices &m_s;
    history::HistorySource m_source;
    std::optional<history::HistoryDetail> m_detail;
    QTableWidget *m_lines = nullptr;
    QLabel *m_employee = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_profit = nullptr;
    QWidget *m_profitPanel = nullptr;
    QLabel *m_profitText = nullptr;
};

/// "Sales of - " a part: the quantity sold in the last month, 3, 6 and 12 months.
class SalesHistoryDialog final : public QDialog {
    Q_OBJECT
public:
    SalesHistoryDialog(store::Store &store, const QString &partNo, const QString &partId, QDate today,
                       int movementMonths, QWidget *parent = nullptr);
    /// The figures as shown: label and quantity of each visible period.
    QStringList shown() const;

private:
    QList<QLabel *> m_labels;
    QList<QLabel *> m_figures;
};

/// The sales history of a part, looked up by its part number when no Part ID is given.
void ShowSalesHistory(QWidget *parent, store::Store &store, const platform::Clock &clock, int movementMonths,
                      const QString &partId, const QString &partNo);

/// "Select report options . . .": the parts-sold report's options; OK previews the report.
class PartsSoldDialog final : public QDialog {
    Q_OBJECT
public:
    PartsSoldDialog(HistoryWindowServices &services, QWidget *parent = nullptr);
    history::PartsSoldOptions options() const;
    void setOptions(const history::PartsSoldOptions &options);
    /// OK: builds the report and hands it to the preview.
    void run();

private:
    void sourceChanged();

    HistoryWindowServices &m_s;
    QRadioButton *m_historic = nullptr;
    QRadioButton *m_open = nullptr;
    QLabel *m_startLabel = nullptr;
    QDateEdit *m_start = nullptr;
    QDateEdit *m_end = nullptr;
    QButtonGroup *m_include = nullptr;
};

/// "Select date range of cheques": the cheque list's dates.
class ChequeRangeDialog final : public QDialog {
    Q_OBJECT
public:
    ChequeRangeDialog(history::HistoryContext &ctx, QWidget *parent = nullptr);
    QDate start() const;
    QDate end() const;
    void setRange(QDate start, QDate end);

private:
    QDateEdit *m_start = nullptr;
    QDateEdit *m_end = nullptr;
};

/// Shows a text file read-only and returns when it is closed (the built-in text viewer).
void ViewTextFileAndWait(QWidget *parent, const QString &path);

} // namespace lumora::desktop
