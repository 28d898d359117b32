// SPDX-License-Identifier: GPL-3.0-or-later
#include "stock/ReasonDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumora::desktop {

namespace rt = stock::reasontext;

// In cost mode the list holds one fixed entry and is disabled, so the reason cannot be changed;
// otherwise the full choice list is offered with the pending preselection.
ReasonDialog::ReasonDialog(const stock::PendingAdjustment &pending, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Reason for change"));
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(pending.costMode ? rt::CostRecorded : QString(rt::Recorded + QLatin1Char('\n') + rt::Select), this);
    // Any "\r\n" in the reason texts becomes a plain "\n", so the label never shows a doubled line
    // break.
    text->setText(text->text().replace(QLatin1String("\r\n"), QLatin1String("\n")));
    layout->addWidget(text);

    m_box = new ReasonComboBox(this);
    m_box->setEditable(false);
    if (pending.costMode) {
        m_box->addItem(stock::reason::CostChange);
        m_box->setEnabled(false);
    } else {
        m_box->addItems(stock::reason::Choices());
        const int pre = m_box->findText(pending.preselected);
        // findText gives -1 when the preselected text is not in the list, and the first entry is
        // then selected instead.
        m_box->setCurrentIndex(pre < 0 ? 0 : pre);
    }
    layout->addWidget(m_box);

    m_otherLabel = new QLabel(rt::OtherLabel, this);
    m_other = new QLineEdit(this);
    m_other->setMaxLength(stock::reason::MaxLength);
    layout->addWidget(m_otherLabel);
    layout->addWidget(m_other);
    m_otherLabel->hide();
    m_other->hide();

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QDialogButtonBox::Ok);
    buttons->addButton(QDialogButtonBox::Abort);
    ok->setDefault(true);
    layout->addWidget(buttons);

    connect(m_box, &QComboBox::activated, this, &ReasonDialog::chosen);
    // Opening the list again clears and hides the "Other" field, so reason() goes back to reading
    // the list's selection.
    connect(m_box, &ReasonComboBox::popupOpening, this, &ReasonDialog::hideOther);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void ReasonDialog::chosen(int index)
{
    if (m_box->itemText(index) != stock::reason::Other)
        return;
    // "Other" is described in the text field; the list itself goes back to its first entry.
    m_box->setCurrentIndex(0);
    m_otherLabel->show();
    m_other->show();
    m_other->setFocus();
}

void ReasonDialog::hideOther()
{
    m_other->clear();
    m_other->hide();
    m_otherLabel->hide();
}

QString ReasonDialog::reason() const
{
    // Whether the text field is visible decides the source; when it is shown its text is returned
    // even if it is blank.
    return !m_other->isHidden() ? m_other->text() : m_box->currentText();
}

stock::ReasonAsker ReasonDialog::asker(QWidget *parent)
{
    // Only the parent pointer is captured, and each call builds a new modal dialog; anything but
    // OK, such as Abort, Escape or closing the window, yields nullopt.
    return [parent](const stock::PendingAdjustment &pending) -> std::optional<QString> {
        ReasonDialog dialog(pending, parent);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.reason();
    };
}

} // namespace lumora::desktop
