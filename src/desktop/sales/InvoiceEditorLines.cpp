// SPDX-License-Identifier: GPL-3.0-or-later
// The invoice editor window: the lines panel (add, edit, delete, text items, staff, jobs, tune, quick print).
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

// ---- lines -----------------------------------------------------------------------------------

QPushButton *InvoiceEditorWindow::button(const QString &caption) const
{
    // Gives the first visible push button whose caption matches exactly, or null. The const_cast
    // is needed because isVisibleTo takes a non-const pointer.
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b->text() == caption && b->isVisibleTo(const_cast<InvoiceEditorWindow *>(this)))
            return b;
    return nullptr;
}

sales::LinesDocument InvoiceEditorWindow::linesDocument() const
{
    // The invoice number, estimate flag and stock-adjust flag that every line operation is given.
    return {m_ed.invoiceNo(), m_ed.isEstimate(), m_ed.stockAdjust()};
}

void InvoiceEditorWindow::setInsertMode(bool on)
{
    m_insertMode = on;
    // The enabled state of the label shows whether insert mode is on.
    m_insertLabel->setEnabled(on);
}

std::optional<sales::PickedPart> InvoiceEditorWindow::pickPart(const QString &startPartId, int staff)
{
    const IdlePause pause(m_idle);
    // The pickPart service is tried first, with the caller's details, then the part picker, then
    // the in-development message.
    if (m_s.pickPart) {
        stock::SearchCaller caller;
        caller.kind = stock::CallerKind::Invoice;
        caller.estimate = m_ed.isEstimate();
        caller.staff = staff;
        caller.startPartId = startPartId;
        caller.customerId = m_ed.customerId();
        return m_s.pickPart(caller);
    }
    if (m_s.partPicker)
        return m_s.partPicker->pickPartToSell();
    inDevelopment();
    return std::nullopt;
}

void InvoiceEditorWindow::addLine()
{
    if (m_state.readOnly || !m_ed.isOpen())
        return;
    const std::optional<sales::PickedPart> pick = pickPart({}, -1);
    if (!pick)
        return;
    // In insert mode the current line number is given as the place to insert before; otherwise no
    // place is given.
    const std::optional<double> before = m_insertMode ? currentLineNo() : std::nullopt;
    sales::AddLineOutcome outcome;
    guarded([&] { outcome = m_lines.addLine(linesDocument(), *pick, before); });
    // Insert mode ends only once a line has really been added.
    if (outcome.kind == sales::AddLineOutcome::Kind::Added)
        setInsertMode(false);
    afterAdd(outcome, *pick);
}

bool InvoiceEditorWindow::addFirstLine(const sales::PickedPart &part)
{
    sales::AddLineOutcome outcome;
    // False when the guarded call fails or no line is added; run then gives the document back as
    // Cancel.
    if (!guarded([&] { outcome = m_lines.addLine(linesDocument(), part); }))
        return false;
    if (outcome.kind != sales::AddLineOutcome::Kind::Added)
        return false;
    afterAdd(outcome, part);
    return true;
}

void InvoiceEditorWindow::afterAdd(const sales::AddLineOutcome &outcome, const sales::PickedPart &pick)
{
    // Refreshed even when nothing was added, so the grid shows the current lines.
    refreshAll();
    if (outcome.kind != sales::AddLineOutcome::Kind::Added)
        return;
    // The grid stays on the part line (an export sale's note lines follow it).
    selectLine(outcome.lineNo);
    // The staff box gets focus only when the outcome asks for it and the box is shown.
    if (outcome.focusStaff && m_staff->isVisible())
        focusStaffOn(outcome.lineNo);
    QString note;
    // Blank part ids skip the note lookup.
    if (!pick.partId.trimmed().isEmpty())
        guarded([&] { note = sales::ImportantPartNote(m_s.store, pick.partId); });
    if (!note.isEmpty()) {
        const IdlePause pause(m_idle);
        guarded([&] { ShowNotes(m_s.store, m_s.prompter, m_s.clock, sales::NotesMode::Part, pick.partId, pick.partNo, this); });
    }
}

void InvoiceEditorWindow::writeText()
{
    if (m_state.readOnly || !m_ed.isOpen())
        return;
    // Insert mode ends whether or not a text item is written.
    const std::optional<double> before = m_insertMode ? currentLineNo() : std::nullopt;
    setInsertMode(false);
    guarded([&] {
        const int x = sales::WholeLineNumber(m_lines.openLineNumber(m_ed.invoiceNo(), before));
        const IdlePause pause(m_idle);
        TextItemDialog::editNew(m_s.store, m_s.prompter, sales::TextItemOwner::invoice(m_ed.invoiceNo()), x, this);
    });
    refreshAll();
}

void InvoiceEditorWindow::editLine()
{
    if (m_state.readOnly || !m_ed.isOpen())
        return;
    const std::optional<double> lineNo = currentLineNo();
    if (!lineNo)
        return;
    const sales::LinesDocument doc = linesDocument();
    sales::BeginEditOutcome begun;
    // When beginning the edit fails, the method returns without refreshing.
    if (!guarded([&] { begun = m_lines.beginEdit(doc, *lineNo); }))
        return;
    switch (begun.kind) {
    case sales::BeginEditOutcome::Kind::TextItem:
        guarded([&] {
            const IdlePause pause(m_idle);
            TextItemDialog dialog(m_s.store, m_s.prompter, sales::TextItemOwner::invoice(doc.invoiceNo), begun.textItem, this);
            dialog.exec();
        });
        break;
    // The line has been taken back. The picker starts on its part and staff preset; a cancelled
    // pick hands the line to cancelEdit.
    case sales::BeginEditOutcome::Kind::Returned: {
        const sales::LineEdit &edit = *begun.edit;
        refreshAll();
        const std::optional<sales::PickedPart> pick = pickPart(edit.partId, edit.staffPreset);
        if (pick) {
            sales::AddLineOutcome outcome;
            guarded([&] { outcome = m_lines.finishEdit(doc, edit, *pick); });
            afterAdd(outcome, *pick);
        } else {
            guarded([&] { m_lines.cancelEdit(doc, edit); });
        }
        break;
    }
    default:
        break;
    }
    // Whatever the kind, the grid is refreshed, the edited line number is selected again and the
    // place is saved.
    refreshAll();
    selectLine(*lineNo);
    savePlace();
}

void InvoiceEditorWindow::lineDoubleClicked()
{
    const auto line = m_model->lineAt(m_grid->currentIndex().row());
    if (!line || m_state.readOnly)
        return;
    // Any other line type goes to editLine.
    if (line->type == LineType::OneOff) {
        // A one-off line says what the part is instead.
        QString description;
        guarded([&] { description = m_lines.stockDescription(line->partId); });
        m_s.prompter.inform(description);
        return;
    }
    editLine();
}

void InvoiceEditorWindow::deleteLine()
{
    // The deleted documents are only looked at: deleting there closes the window.
    if (m_state.readOnly) {
        // Deleting while read-only closes the window.
        done(sales::EditorResult::Closed);
        return;
    }
    // With no current line, 0 is passed as the line number.
    const double lineNo = currentLineNo().value_or(0);
    sales::DeleteLineOutcome outcome;
    guarded([&] { outcome = m_lines.deleteLine(linesDocument(), lineNo); });
    // The line operation can ask for the window to close, and it closes as Closed.
    if (outcome.kind == sales::DeleteLineOutcome::Kind::CloseWindow) {
        done(sales::EditorResult::Closed);
        return;
    }
    refreshAll();
    m_grid->setFocus();
}

void InvoiceEditorWindow::jobs()
{
    if (m_state.readOnly)
        return;
    setInsertMode(false);
    if (!m_s.jobs) {
        inDevelopment();
        return;
    }
    // The jobs service gets the invoice number and the stock-adjust flag, and the window refreshes
    // after it.
    m_s.jobs(m_ed.invoiceNo(), m_ed.stockAdjust());
    refreshAll();
}

void InvoiceEditorWindow::tune()
{
    if (m_state.readOnly)
        return;
    const auto line = m_model->lineAt(m_grid->currentIndex().row());
    if (!line)
        return;
    // A line without a part has no price to tune: it is edited instead.
    if (line->partId.trimmed().isEmpty()) {
        editLine();
        return;
    }
    if (!m_s.tuneLine || !m_model->document())
        return inDevelopment();
    const int row = m_grid->currentIndex().row();
    // The line is tuned by grid row. The window refreshes only when tuneLine returns true.
    if (m_s.tuneLine(*m_model->document(), row))
        refreshAll();
    m_grid->setFocus();
}

void InvoiceEditorWindow::focusStaffOn(double lineNo)
{
    selectLine(lineNo);
    m_staff->show();
    m_staff->setFocus();
    // The grid is greyed while the member of staff is chosen.
    m_grid->setEnabled(false);
}

void InvoiceEditorWindow::openStaffOnFirstUnbooked()
{
    // Does nothing while the staff box is hidden.
    if (!m_state.staffVisible)
        return;
    std::optional<double> lineNo;
    guarded([&] { lineNo = m_lines.firstLabourLineWithoutStaff(m_ed.invoiceNo()); });
    if (lineNo)
        focusStaffOn(*lineNo);
}

void InvoiceEditorWindow::staffChosen(int index)
{
    const std::optional<double> lineNo = currentLineNo();
    // A negative item data value clears the line's staff.
    const int staff = m_staff->itemData(index).toInt();
    if (lineNo) {
        guarded([&] {
            m_lines.setStaff(m_ed.invoiceNo(), *lineNo, staff >= 0 ? std::optional<int>(staff) : std::nullopt);
        });
    }
    // The grid is enabled again even when no line was current, which undoes focusStaffOn.
    m_grid->setEnabled(true);
    loadGrid();
    if (lineNo)
        selectLine(*lineNo);
    m_grid->setFocus();
}

void InvoiceEditorWindow::savePlace()
{
    // Saved only when the save-place box is shown and ticked and a registry exists.
    if (!m_savePlace->isVisible() || !m_savePlace->isChecked() || !m_s.registry)
        return;
    if (const auto lineNo = currentLineNo())
        m_s.registry->setValue(kThisComputer, S("LastExpLine"), QString::number(*lineNo, 'f', 2));
}

void InvoiceEditorWindow::quickPrint()
{
    // Does nothing without a quick print function or an open document.
    if (!m_quickPrintFn || !m_ed.isOpen())
        return;
    QString location;
    // The location comes from the document header.
    guarded([&] { location = m_ed.header().text(S("Location")); });
    const IdlePause pause(m_idle);
    m_quickPrintFn(m_ed.invoiceNo(), location);
}

} // namespace lumora::desktop
