// SPDX-License-Identifier: GPL-3.0-or-later
// The invoice editor window: issuing, the payment and account pages.
#include "sales/InvoiceEditorWindow.h"
#include "sales/InvoiceEditorShared.h"

#include "app/Settings.h"
#include "base/Codes.h"
#include "customers/CustomerContext.h"
#include "customers/CustomerRecordDialog.h"
#include "customers/CustomerWindows.h"
#include "customers/ProfileDialog.h"
#include "customers/VehicleDialog.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "platform/SystemInfo.h"
#include "print/NumberFormat.h"
#include "sales/IdleWatcher.h"
#include "sales/InvoiceLinesModel.h"
#include "sales/Notes.h"
#include "sales/NotesDialog.h"
#include "sales/TextItemDialog.h"
#include "sales/TextItems.h"
#include "stock/PartSearch.h"
#include "store/Store.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>

namespace lumora::desktop {

using namespace editor_detail;

// ---- issuing -----------------------------------------------------------------------------------

void InvoiceEditorWindow::issue()
{
    if (m_state.readOnly || !m_issue->isEnabled() || !m_ed.isOpen())
        return;
    const bool profitControl = m_s.registry && m_s.registry->flag(kThisComputer, S("Profit Control"), false);
    sales::IssuePreparation prep;
    if (!guarded([&] { prep = m_issueFlow.start(profitControl, m_ed.accountCash()); }))
        return;
    if (prep.oneOffDocument > 0) {
        // The one-off lines went to a document of their own.
        if (m_s.refreshList)
            m_s.refreshList();
        refreshAll();
    }
    switch (prep.next) {
    case sales::IssuePreparation::Next::Stop:
        if (prep.focus == QLatin1String("mileage"))
            m_miles->setFocus();
        else if (prep.focus == QLatin1String("grid"))
            m_grid->setFocus();
        break;
    case sales::IssuePreparation::Next::Close:
        // A declined issue keeps the document open: the window closes as "&Close" does, since
        // the list abandons a new document that comes back cancelled.
        done(prep.result == sales::EditorResult::Cancel ? sales::EditorResult::Closed : prep.result);
        break;
    case sales::IssuePreparation::Next::PaymentPage:
        showPaymentPage(prep.paymentItem);
        break;
    case sales::IssuePreparation::Next::AccountPage:
        showAccountPage();
        break;
    }
}

void InvoiceEditorWindow::showPaymentPage(int preselected)
{
    // The methods are read each time the page is shown.
    QStringList names;
    guarded([&] { names = sales::PaymentMethodNames(m_core); });
    m_payments->setExclusive(false);
    for (QAbstractButton *b : m_payments->buttons()) {
        m_payments->removeButton(b);
        delete b;
    }
    m_payments->setExclusive(true);
    for (int i = 0; i < names.size(); ++i) {
        auto *radio = new QRadioButton(names.at(i), m_paymentBox);
        m_paymentBox->layout()->addWidget(radio);
        m_payments->addButton(radio, i);
    }
    if (QAbstractButton *chosen = m_payments->button(preselected))
        chosen->setChecked(true);
    m_today->setText(m_s.clock.today().toString(S("dd/MM/yyyy")));
    m_header->setEnabled(false);
    m_linesPanel->hide();
    m_accountPage->hide();
    m_paymentPage->show();
    enableMenus(false);
}

// While a payment or account page is up the menus rest: the page's own keys (Alt+P "&Print")
// are then the only ones of their letter, and nothing changes the invoice behind the page.
void InvoiceEditorWindow::enableMenus(bool on)
{
    if (auto *bar = findChild<QMenuBar *>())
        bar->setEnabled(on);
}

void InvoiceEditorWindow::showAccountPage()
{
    m_header->setEnabled(false);
    m_linesPanel->hide();
    m_paymentPage->hide();
    m_accountPage->show();
    enableMenus(false);
}

void InvoiceEditorWindow::showLinesPage()
{
    m_paymentPage->hide();
    m_accountPage->hide();
    m_linesPanel->show();
    m_header->setEnabled(!m_state.readOnly);
    enableMenus(true);
}

void InvoiceEditorWindow::printFromPage(bool paymentPage)
{
    std::optional<int> item;
    if (paymentPage && m_payments->checkedId() >= 0)
        item = m_payments->checkedId();
    bool confirmed = false;
    if (!guarded([&] { confirmed = m_issueFlow.confirmPage(item); }))
        return;
    if (!confirmed)
        return; // the page stays until a method is chosen
    m_paymentItem = item;
    showLinesPage();
    done(sales::EditorResult::IssueAndPrint);
}

void InvoiceEditorWindow::cancelPage()
{
    m_payments->setExclusive(false);
    for (QAbstractButton *b : m_payments->buttons()) {
        m_payments->removeButton(b);
        delete b;
    }
    m_payments->setExclusive(true);
    m_paymentItem.reset();
    m_issueFlow.cancelPage();
    showLinesPage();
}

} // namespace lumora::desktop
