// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/CompanyDetails.h"

#include <QDialog>

class QTabWidget;
class QTableWidget;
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

    void done(int result) override;

private:
    QWidget *companyTab();
    QWidget *optionsTab(const QString &sharedStockDirectory);
    QWidget *accountsTab();
    QWidget *varnwellTab();
    void fillAccounts(const QString &program);

    store::Store &m_store;
    platform::Prompter &m_prompter;
    CompanyDetails m_details;
    QTabWidget *m_tabs;
    QTimer *m_timer;
    QTableWidget *m_accounts = nullptr;
    bool m_saved = false;
};

} // namespace lumora::desktop
