// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/CompanyDetails.h"

#include <QDialog>

#include <functional>

class QTabWidget;
class QTableWidget;
class QTableWidgetItem;
class QTimer;

namespace lumora::platform {
class Prompter;
}
namespace lumora::store {
class Store;
}

namespace lumora::desktop {

/// "User settings": the company's details and the program options, in four tabs. It edits a copy
/// and writes the changed fields when it closes; left open it closes itself with OK after five
/// minutes, keeping what was typed.
class CompanyDetailsDialog final : public QDialog {
    Q_OBJECT
public:
    static constexpr int kAutoCloseMs = 300000;

    CompanyDetailsDialog(store::Store &store, platform::Prompter &prompter, const QString &sharedStockDirectory,
                         QWidget *parent = nullptr);

    QTabWidget *tabs() const { return m_tabs; }
    QTimer *autoCloseTimer() const { return m_timer; }
    CompanyDetails &details() { return m_details; }
    /// Where "Import defaults" saves the old settings, and how a written file is shown.
    void setReports(const QString &directory, std::function<void(const QString &)> view)
    {
        m_reportsDirectory = directory;
        m_view = std::move(view);
    }

    void done(int result) override;

private:
    QWidget *companyTab();
    QWidget *optionsTab(const QString &sharedStockDirectory);
    QWidget *accountsTab();
    QWidget *varnwellTab();
    void fillAccounts(const QString &program);
    void accountEdited(QTableWidgetItem *item);
    void accountsProgramChanged(const QString &program);

    store::Store &m_store;
    platform::Prompter &m_prompter;
    CompanyDetails m_details;
    QTabWidget *m_tabs;
    QTimer *m_timer;
    QTableWidget *m_accounts = nullptr;
    QString m_accountsProgram;
    QString m_reportsDirectory;
    std::function<void(const QString &)> m_view;
    bool m_saved = false;
    bool m_idleClosing = false; ///< closed by the idle timer: nothing is asked then
};

} // namespace lumora::desktop
