// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Money.h"
#include "sales/OpenInvoiceList.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTimer;

namespace lumora::platform {
class Clock;
class Prompter;
}

namespace lumora::desktop {

class OpenInvoiceListModel;

/// The program's home: the open documents of this workstation's location with the buttons,
/// keys and counters around them. The main window shows it as its central widget and connects
/// the requests for windows that belong to other parts of the program.
class OpenInvoiceListWidget final : public QWidget {
    Q_OBJECT
public:
    /// The list is re-read every 4 seconds and its counters every 30000 ms.
    static constexpr int RefreshMilliseconds = 4000;
    static constexpr int CounterMilliseconds = 30000;

    OpenInvoiceListWidget(sales::OpenInvoiceList &list, platform::Prompter &prompter,
                          const platform::Clock &clock, QWidget *parent = nullptr);
    ~OpenInvoiceListWidget() override;

    /// Applies the workstation's location (with the start-up warning) and shows the list.
    void startUp();
    /// Re-reads the list, places the highlight and updates the date and the counters; runs
    /// whenever the main window becomes active and after every command.
    void activate();
    /// Re-reads the list keeping the highlighted document (the 4-second timer).
    void refresh();
    /// Recounts EdNum and edvalue (the 30000 ms timer "TimerValue").
    void updateCounters();
    /// How amounts are shown ("%8.2m"); the plain amount with two places until set.
    void setMoneyFormat(std::function<QString(Money)> format);

    // ---- for the main window's menus --------------------------------------------------------
    /// "DELETED invoices".
    void showDeletedInvoices();
    /// "Return to NORMAL view".
    void returnToNormalView();
    /// "Sticky open invoice listing": flips it; returns the new tick.
    bool toggleStickyListing();
    /// "Display MANAGEMENT utilities": returns whether the MANAGEMENT menu is to be shown.
    bool setManagementUtilities(bool show, const std::function<bool()> &askSystemPassword);
    /// The location panel: a location and whether estimates are shown.
    void applyLocation(const QString &code);
    void setShowEstimates(bool show);

    // ---- commands (buttons and keys) ---------------------------------------------------------
    void newInvoice();
    void newEstimate();
    void openHighlighted();
    void openLast();
    void contactCustomer();
    void sellPart();
    void jobs();
    /// What a hot key (F1 to F11) does in the list, as its button or menu entry does it.
    bool hotKey(int key) { return handleKey(key, QString()); }

    bool isBusy() const { return m_busy; }
    sales::OpenInvoiceList &list() { return m_list; }
    QTableView *grid() const { return m_grid; }
    OpenInvoiceListModel *model() const { return m_model; }

Q_SIGNALS:
    /// The busy state began or ended: the main window disables or enables its menus.
    void busyChanged(bool busy);
    /// The DELETED view was entered or left: "DELETED invoices" is disabled while it shows.
    void deletedViewChanged(bool deletedView);
    void helpRequested();                    ///< F1
    void customersRequested();               ///< F2 and the customers button
    void ordersRequested();                  ///< F4
    void historyRequested();                 ///< F5
    void suppliersRequested();               ///< F6
    void notesRequested(int customerId);     ///< F9, customers above 100
    /// "Contact" / F8 for customers 4 and above: the receiver checks that no other workstation
    /// has an invoice of the customer open, then shows the contact window.
    void contactRequested(int customerId);
    void deleteRequested(int invoiceNo);     ///< "Delete"
    void closeRequested();                   ///< "Close Program"

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build();
    void showRows();
    void syncView();
    bool handleKey(int key, const QString &text);
    /// Runs a command in the busy state, showing a store failure; the busy state always ends.
    void runBusy(const std::function<void()> &command);
    void setBusy(bool busy);
    void selectCurrent();
    void takeHighlightFromGrid();

    sales::OpenInvoiceList &m_list;
    platform::Prompter &m_prompter;
    const platform::Clock &m_clock;
    std::function<QString(Money)> m_moneyFormat;
    OpenInvoiceListModel *m_model = nullptr;
    QTableView *m_grid = nullptr;
    QLabel *m_heading = nullptr;
    QPushButton *m_returnToNormal = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_quote = nullptr;
    QPushButton *m_open = nullptr;
    QPushButton *m_last = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_contact = nullptr;
    QLabel *m_date = nullptr;
    QLineEdit *m_edNum = nullptr;
    QLineEdit *m_edValue = nullptr;
    QTimer *m_refreshTimer = nullptr;
    QTimer *m_valueTimer = nullptr;
    bool m_busy = false;
};

} // namespace lumora::desktop
