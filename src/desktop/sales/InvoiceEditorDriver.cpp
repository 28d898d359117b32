// SPDX-License-Identifier: GPL-3.0-or-later
// The editor behind the open-invoice list: opens the window on a document and answers for it.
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

// ---- the editor behind the list --------------------------------------------------------------

DesktopInvoiceEditor::DesktopInvoiceEditor(InvoiceEditorServices services, QWidget *parent)
    : m_s(std::move(services)), m_parent(parent)
{
}

sales::EditorOutcome DesktopInvoiceEditor::run(sales::InvoiceEditing &editing, const sales::PickedPart *firstPart)
{
    const int number = editing.invoiceNo();
    // Cleared on every run, so options from an earlier issue do not remain when this run issues
    // nothing.
    m_lastIssue = sales::IssueOptions{};
    InvoiceEditorWindow window(m_s, editing, m_parent);
    // A new document with a first part: when the part cannot be added the document is given
    // back to the list, which removes it.
    if (firstPart && !window.addFirstLine(*firstPart))
        return {sales::EditorResult::Cancel, number, false};
    const int result = window.exec();
    sales::EditorOutcome outcome;
    outcome.invoiceNo = number;
    // Rejected, from Escape or Close, becomes Closed. Any other code passed to done() is taken as
    // the result unchanged.
    outcome.result = result == QDialog::Rejected ? sales::EditorResult::Closed : result;
    // Only the two issue results record issue options and run the issue flow.
    if (outcome.result == sales::EditorResult::IssueAndPrint || outcome.result == sales::EditorResult::IssueNoPrint) {
        m_lastIssue.invoiceNo = number;
        m_lastIssue.paymentItem = window.paymentItem();
        m_lastIssue.directSupply = editing.directSupply();
        // The issue itself: the document becomes a permanent invoice, or stays open when the
        // issue is refused (the reason has been shown).
        outcome.issueConfirmed = window.issueFlow().issue(m_lastIssue.directSupply).outcome.isDone();
    }
    return outcome;
}

sales::EditorOutcome DesktopInvoiceEditor::editNew(const QString &location)
{
    try {
        sales::InvoiceEditing editing(m_s.editorServices());
        // When no new document is opened, the outcome carries invoice number 0.
        if (!editing.openNew(location))
            return {sales::EditorResult::Cancel, 0, false};
        // The list is refreshed before the window opens, so the new document already shows there.
        if (m_s.refreshList)
            m_s.refreshList();
        return run(editing);
    } catch (const store::StoreError &e) {
        m_s.prompter.error(e.message());
        return {sales::EditorResult::Cancel, 0, false};
    }
}

sales::EditorOutcome DesktopInvoiceEditor::editExisting(int invoiceNo)
{
    try {
        sales::InvoiceEditing editing(m_s.editorServices());
        // Deleted view is on only when the service exists and returns true.
        editing.setDeletedView(m_s.deletedView && m_s.deletedView());
        if (!editing.openExisting(invoiceNo).isDone())
            return {sales::EditorResult::Cancel, invoiceNo, false};
        return run(editing);
    } catch (const store::StoreError &e) {
        m_s.prompter.error(e.message());
        return {sales::EditorResult::Cancel, invoiceNo, false};
    }
}

sales::EditorOutcome DesktopInvoiceEditor::editNewWithPart(int invoiceNo, const sales::PickedPart &part)
{
    try {
        sales::InvoiceEditing editing(m_s.editorServices());
        // An existing number is taken over as the new document. run then adds the picked part as
        // its first line.
        if (!editing.adopt(invoiceNo).isDone())
            return {sales::EditorResult::Cancel, invoiceNo, false};
        if (m_s.refreshList)
            m_s.refreshList();
        return run(editing, &part);
    } catch (const store::StoreError &e) {
        m_s.prompter.error(e.message());
        return {sales::EditorResult::Cancel, invoiceNo, false};
    }
}

} // namespace lumora::desktop
