// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "customers/Reminders.h"

#include <QDialog>

#include <functional>
#include <vector>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTableView;

namespace lumora::platform {
class Prompter;
class Registry;
}

namespace lumora::desktop {

class IdleWatcher;

/// What the reminders window works with besides the customer context.
struct RemindersServices {
    platform::Registry *registry = nullptr;
    QString branchCode;
    customers::LetterServices letters;
    /// Opens the history window for a customer; empty: not available yet.
    std::function<void(int customerId)> openHistory;
    /// The mail server settings window; empty: no such button.
    std::function<void()> mailSettings;
    /// Re-reads the mail server after its settings changed.
    std::function<platform::MailServer()> readMailServer;
};

/// The reminders window "Reminders": the reminders of one type in due-date order with their
/// customer looked up through history, due dates edited in place, the letter of the type edited
/// with its fill of a page, letters sent (printed or e-mailed), reminders deleted, the client's
/// history and the CSV file. Closes itself after five idle minutes.
class RemindersWindow final : public QDialog {
    Q_OBJECT
public:
    RemindersWindow(customers::CustomerContext &ctx, RemindersServices services, QWidget *parent = nullptr);
    ~RemindersWindow() override;

    /// The type listed now.
    QString type() const { return m_type; }
    void setType(const QString &type);
    const std::vector<customers::ReminderRow> &rows() const { return m_rows; }
    QTableView *grid() const { return m_grid; }
    QStandardItemModel *model() const { return m_model; }
    QPushButton *button(const QString &caption) const;
    QPlainTextEdit *letterEditor() const { return m_letter; }
    QLabel *fillLabel() const { return m_fill; }
    bool editingLetter() const { return m_editing; }
    /// Selects the row of an invoice.
    bool selectInvoice(int invoiceNo);

    void editLetter();
    void sendLetter();
    void deleteReminder();
    void clientHistory();
    void exportCsv();
    /// "&Close": while the letter is edited, asks whether to keep it and returns to the list;
    /// otherwise posts any pending edit and closes.
    void closeClicked();
    void reject() override { closeClicked(); }

private:
    void reload(int keepInvoice = 0);
    const customers::ReminderRow *current() const;
    void openDetail(const QModelIndex &index);
    void dateEdited(int row);
    void setEditing(bool on);
    void commitPendingEdit();

    customers::CustomerContext &m_ctx;
    RemindersServices m_s;
    customers::Reminders m_reminders;
    QString m_type;
    std::vector<customers::ReminderRow> m_rows;
    bool m_editing = false;
    bool m_loading = false;

    QButtonGroup *m_types = nullptr;
    QStackedWidget *m_stack = nullptr;
    QTableView *m_grid = nullptr;
    QStandardItemModel *m_model = nullptr;
    QPlainTextEdit *m_letter = nullptr;
    QLabel *m_fill = nullptr;
    std::vector<QPushButton *> m_buttons;
    QPushButton *m_close = nullptr;
    IdleWatcher *m_idle = nullptr;
};

/// The history invoice detail window: the header and lines of an issued invoice, read only,
/// without "&Print Copy".
class HistoryInvoiceDialog final : public QDialog {
    Q_OBJECT
public:
    HistoryInvoiceDialog(const customers::HistoryInvoice &invoice, const QString &dateFormat, QWidget *parent = nullptr);
};

/// The outgoing mail server of this workstation: host, port, account, sender and password (the
/// password is kept sealed and never shown again; left empty it stays as it was).
class MailSettingsDialog final : public QDialog {
    Q_OBJECT
public:
    MailSettingsDialog(platform::Registry &registry, platform::CardVault &vault, platform::Prompter &prompter,
                       QWidget *parent = nullptr);
    void accept() override;

private:
    platform::Registry &m_registry;
    platform::CardVault &m_vault;
    platform::Prompter &m_prompter;
    QLineEdit *m_host, *m_port, *m_account, *m_sender, *m_senderName, *m_password;
};

} // namespace lumora::desktop
