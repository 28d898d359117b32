// SPDX-License-Identifier: GPL-3.0-or-later
// The invoice editor window: the header fields (customer, terms, location, sale type, reference, mileage) and the menus.
#include "sales/InvoiceEditorWindow.h"
#include "sales/InvoiceEditorShared.h"

#include "app/Settings.h"
#include "app/TypedNumbers.h"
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

// ---- header ----------------------------------------------------------------------------------

void InvoiceEditorWindow::customerChosen(int index)
{
    // The item data of each customer entry holds the customer id.
    const int id = m_customer->itemData(index).toInt();
    guarded([&] { m_ed.chooseCustomer(id, m_heldBefore); });
    if (m_s.refreshList)
        m_s.refreshList();
    // The window is refreshed whatever the choice led to.
    refreshAll();
}

// Typing a name into the customer box finds the first customer whose name starts with what was
// typed, spaces included ("SMITH J"): a space in the middle of a name belongs to the name and does
// not drop the list open. A space typed first still opens the list.
bool InvoiceEditorWindow::typeAheadCustomer(const QKeyEvent *key)
{
    const QString text = key->text();
    // Only a single printable character counts, with no modifier but Shift or Keypad; false leaves
    // the key unused here.
    if (text.size() != 1 || !text.at(0).isPrint() || (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)))
        return false;
    // Keys join one search while each comes within the keyboard input interval. Typing "SM",
    // pausing longer than the interval, then typing "I" searches for "I" alone.
    const bool continuing = m_typeAheadClock.isValid()
        && m_typeAheadClock.elapsed() <= QApplication::keyboardInputInterval() && !m_typeAhead.isEmpty();
    // A space that starts a search is not taken, so it can still open the list.
    if (text == QLatin1String(" ") && !continuing)
        return false;
    if (!continuing)
        m_typeAhead.clear();
    m_typeAheadClock.restart();
    m_typeAhead += text;
    const int index = m_customer->findText(m_typeAhead, Qt::MatchStartsWith);
    // The customer is chosen only when the match differs from the current entry, so the same
    // customer is not chosen twice.
    if (index >= 0 && index != m_customer->currentIndex()) {
        m_customer->setCurrentIndex(index);
        customerChosen(index);
    }
    // True even when nothing matched: a typed key is always used up by the search.
    return true;
}

void InvoiceEditorWindow::leaveCustomerBox()
{
    guarded([this] {
        const sales::ListFilter filter = m_s.listFilter ? m_s.listFilter() : sales::ListFilter{};
        // Given to the editor to create a customer when needed. It gives an id only when the new
        // record is accepted with an id above 0.
        auto newCustomer = [this]() -> std::optional<int> {
            if (!m_s.customers)
                return std::nullopt;
            CustomerRecordDialog dialog(*m_s.customers, this);
            if (!dialog.openNew() || dialog.exec() != QDialog::Accepted || dialog.customerId() <= 0)
                return std::nullopt;
            const int id = dialog.customerId();
            // Blocked so adding the new entry emits no combo box signals.
            const QSignalBlocker block(m_customer);
            m_customer->addItem(m_data.customerName(id), id);
            return id;
        };
        m_ed.leaveCustomerBox(newCustomer, filter);
        // Notes show only when the document is still open after leaving the box.
        if (m_ed.isOpen() && m_ed.showNotesOnLeaving())
            showNotes();
    });
    if (m_s.refreshList)
        m_s.refreshList();
    refreshAll();
}

void InvoiceEditorWindow::termsChosen(int index)
{
    // The terms code is the item data. Focus then goes to the lines grid.
    guarded([&] { m_ed.chooseTerms(m_terms->itemData(index).toString()); });
    refreshAll();
    m_grid->setFocus();
}

void InvoiceEditorWindow::locationChosen(int index)
{
    // Read before the change, so a switch from estimate to invoice can be detected.
    const bool wasEstimate = m_ed.isEstimate();
    guarded([&] { m_ed.chooseLocation(m_location->itemData(index).toString()); });
    if (m_s.refreshList)
        m_s.refreshList();
    refreshAll();
    // A converted estimate books its labour at once.
    if (wasEstimate && !m_ed.isEstimate())
        openStaffOnFirstUnbooked();
}

void InvoiceEditorWindow::saleTypeChosen(int index)
{
    guarded([&] { m_ed.chooseSaleType(m_saleType->itemData(index).toString()); });
    refreshAll();
}

void InvoiceEditorWindow::referenceEdited()
{
    // The reference is written only when it differs from the stored header value.
    if (m_ed.isOpen() && m_ref->text() != m_ed.header().text(S("Reference")))
        guarded([this] { m_ed.setReference(m_ref->text()); });
}

void InvoiceEditorWindow::mileageEdited()
{
    // An empty box writes nothing. Otherwise a whole number from 0 to 9999999 is parsed, and it is
    // written only when tell returns false.
    if (TypedNumbers typed; m_ed.isOpen() && !m_miles->text().isEmpty())
        if (const auto miles = typed.whole(m_miles, S("Mileage"), 0, 9999999); !typed.tell(m_s.prompter))
            guarded([this, miles] { m_ed.setMileage(int(*miles)); });
}

// ---- menus -----------------------------------------------------------------------------------

void InvoiceEditorWindow::inDevelopment()
{
    m_s.prompter.inform(sales::FeatureInDevelopmentMessage());
}

void InvoiceEditorWindow::showNotes()
{
    const int id = m_ed.customerId();
    // Only customer ids above 99 have notes; lower ids get the no-notes message.
    if (id > 99)
        ShowNotes(m_s.store, m_s.prompter, m_s.clock, sales::NotesMode::Customer, id, {}, this);
    else
        m_s.prompter.inform(sales::editor_text::noNotes(m_state.customerName));
}

void InvoiceEditorWindow::phone()
{
    const int id = m_ed.customerId();
    // Ids of 3 and below do nothing.
    if (id <= 3)
        return;
    if (!m_s.customers) {
        inDevelopment();
        return;
    }
    OpenContactDetails(this, *m_s.customers, id, m_ed.invoiceNo());
    refreshAll();
}

void InvoiceEditorWindow::history()
{
    // The history service is used only when the customer has history; without the service, the
    // in-development message shows.
    if (!m_ed.customerHasHistory())
        m_s.prompter.inform(sales::editor_text::noPreviousInvoices());
    else if (m_s.viewHistory)
        m_s.viewHistory(m_ed.customerId());
    else
        inDevelopment();
}

void InvoiceEditorWindow::profile()
{
    if (!m_s.customers) {
        inDevelopment();
        return;
    }
    ProfileDialog dialog(*m_s.customers, m_ed.customerId(), m_state.customerName, this);
    dialog.exec();
}

void InvoiceEditorWindow::wildSearch()
{
    if (!m_s.customers) {
        inDevelopment();
        return;
    }
    const std::optional<int> id = ChooseCustomerForDocument(this, *m_s.customers);
    // A cancelled search leaves the customer as it was.
    if (!id)
        return;
    // The current customer is passed as the held one. The box is then handled as though it had
    // been left, so its follow-up steps run.
    const int held = m_ed.customerId();
    guarded([&] { m_ed.chooseCustomer(*id, held); });
    leaveCustomerBox();
}

void InvoiceEditorWindow::vehicleData()
{
    const int id = m_ed.customerId();
    // Ids below 100 have no vehicle data.
    if (id < 100) {
        m_s.prompter.inform(sales::editor_text::noVehicleData());
        return;
    }
    if (!m_s.customers) {
        inDevelopment();
        return;
    }
    const QString ref = m_ed.customerRef();
    // From the editor the vehicle saved with OK becomes the document's reference.
    VehicleDialog dialog(*m_s.customers, id, m_state.customerName, customers::VehicleMode::Invoice, ref,
                         m_ed.invoiceNo(), this);
    dialog.exec();
    refreshAll();
}

void InvoiceEditorWindow::showProfit()
{
    const QString text = m_ed.profitText(m_s.currencySymbol);
    // An empty profit text leaves the label as it was.
    if (text.isEmpty())
        return;
    m_profit->setText(S("Profit ") + text);
    m_profit->show();
    // Starting the timer again restarts it, so each showing gets the full interval.
    m_profitTimer.start();
}

void InvoiceEditorWindow::appointment()
{
    const int customer = m_ed.customerId();
    // Ids below 100 are refused, asking for a client first.
    if (customer < 100)
        m_s.prompter.inform(sales::editor_text::selectClientFirst());
    else if (m_s.appointment)
        m_s.appointment(customer, m_state.customerName);
    else
        inDevelopment();
}

void InvoiceEditorWindow::toggleRegistry(const QString &name, bool on, bool refreshGrid)
{
    // The setting is stored for this computer. The grid is reloaded only when the caller asks.
    if (m_s.registry)
        m_s.registry->setValue(kThisComputer, name, on);
    if (refreshGrid)
        loadGrid();
}

} // namespace lumora::desktop
