// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "accounts/AccountsBatch.h"
#include "history/HistoryContext.h"

#include <QDialog>

#include <functional>

class QCalendarWidget;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace lumora::desktop {

/// What the book-keeping windows work with. The caller owns the context.
struct AccountsWindowServices {
    explicit AccountsWindowServices(history::HistoryContext &c) : ctx(c) {}
    history::HistoryContext &ctx;
    /// The workstation's "Profit Control" switch, read when a report is made.
    std::function<bool()> profitControl;
    /// Files no export or PDF may replace (the data store).
    platform::ProtectedFiles protect;
    /// Shows the report in the preview (print, PDF); empty: the document preview.
    std::function<bool(const accounts::AccountReport &)> showReport;
};

/// The report through the document preview window, with the "ACCOUNT" print settings.
bool PreviewAccountReport(QWidget *parent, AccountsWindowServices &services, const accounts::AccountReport &report);

/// "Batch Report ": a new batch of every unbatched invoice, or an old batch again, with the
/// report, the export or both.
class BatchReportDialog final : public QDialog {
    Q_OBJECT

public:
    explicit BatchReportDialog(AccountsWindowServices &services, QWidget *parent = nullptr);

    QPushButton *newBatchButton() const { return m_new; }
    QPushButton *okButton() const { return m_ok; }
    QLineEdit *repeatEdit() const { return m_repeat; }
    QLabel *lastBatchLabel() const { return m_last; }
    QList<QRadioButton *> options() const { return m_options; }

private:
    void repeatChanged();
    void runNew();
    void runRepeat();
    accounts::BatchOutput chosenOutput() const;
    accounts::BatchHooks hooks();

    AccountsWindowServices &m_s;
    QPushButton *m_new = nullptr;
    QPushButton *m_ok = nullptr;
    QLineEdit *m_repeat = nullptr;
    QLabel *m_last = nullptr;
    QList<QRadioButton *> m_options;
};

/// The daily report's calendar: double-clicking a date (or Enter) prints that day's report.
class DailyReportDialog final : public QDialog {
    Q_OBJECT

public:
    explicit DailyReportDialog(AccountsWindowServices &services, QWidget *parent = nullptr);
    QCalendarWidget *calendar() const { return m_calendar; }
    /// Prints the report of the day; closes the calendar when it was printed.
    void report(QDate day);

private:
    AccountsWindowServices &m_s;
    QCalendarWidget *m_calendar = nullptr;
};

/// "BATCH up invoices for book keeping".
void OpenBatchReport(QWidget *parent, AccountsWindowServices &services);
/// "Print a DAILY invoice report for management ": the question, then the calendar.
void OpenDailyReport(QWidget *parent, AccountsWindowServices &services);

} // namespace lumora::desktop
