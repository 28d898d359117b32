// SPDX-License-Identifier: GPL-3.0-or-later
#include "reports/FieldSelectorDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace lumora::desktop {

FieldSelectorDialog::FieldSelectorDialog(const QStringList &fields, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Field selector"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Please select the fields you would like to export")));
    m_list = new QListWidget;
    for (int i = 0; i < fields.size(); ++i) {
        auto *item = new QListWidgetItem(fields.at(i), m_list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // The first two fields start ticked, so for {A, B, C} A and B are checked and C is not.
        item->setCheckState(i < 2 ? Qt::Checked : Qt::Unchecked);
    }
    m_list->setCurrentRow(0);
    layout->addWidget(m_list, 1);
    auto *buttons = new QDialogButtonBox;
    m_export = buttons->addButton(QStringLiteral("Export"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    m_export->setDefault(true);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Left unused, the window closes as Cancel.
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    // After IdleMs with no item change, the timer rejects the dialog.
    m_timer->setInterval(IdleMs);
    connect(m_timer, &QTimer::timeout, this, &QDialog::reject);
    // Only ticking or unticking an item, or any other item change, restarts the idle countdown;
    // scrolling and moving the selection do not.
    connect(m_list, &QListWidget::itemChanged, m_timer, qOverload<>(&QTimer::start));
    m_timer->start();
    resize(360, 420);
}

QStringList FieldSelectorDialog::tickedFields() const
{
    QStringList out;
    // The first field is always returned, even when unticked. With {A, B, C} and only C ticked,
    // the result is A, C.
    for (int i = 0; i < m_list->count(); ++i)
        if (i == 0 || m_list->item(i)->checkState() == Qt::Checked)
            out << m_list->item(i)->text();
    return out;
}

StockCheckDialog::StockCheckDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Stock check"));
    auto *layout = new QFormLayout(this);
    m_from = new QLineEdit;
    m_to = new QLineEdit;
    // Location bounds are limited to seven characters.
    m_from->setMaxLength(7);
    m_to->setMaxLength(7);
    m_hide = new QCheckBox(QStringLiteral("Hide the quantity in stock"));
    m_nil = new QCheckBox(QStringLiteral("Include parts with nil stock"));
    layout->addRow(QStringLiteral("From location"), m_from);
    layout->addRow(QStringLiteral("To location"), m_to);
    layout->addRow(m_hide);
    layout->addRow(m_nil);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString StockCheckDialog::fromBin() const
{
    // Surrounding spaces are dropped; an empty result is returned as is.
    return m_from->text().trimmed();
}

QString StockCheckDialog::toBin() const
{
    return m_to->text().trimmed();
}

bool StockCheckDialog::hideQuantity() const
{
    return m_hide->isChecked();
}

bool StockCheckDialog::includeNil() const
{
    return m_nil->isChecked();
}

} // namespace lumora::desktop

#include "reports/StockReview.h"

#include <QComboBox>

namespace lumora::desktop {

MarginWindow::MarginWindow(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Margin Improvement Report"));
    auto *layout = new QFormLayout(this);
    m_choice = new QComboBox;
    // Choices are added in their list order, so kind() returns the index into MarginChoices.
    for (const reports::MarginChoice &c : reports::MarginChoices())
        m_choice->addItem(c.text);
    m_percent = new QComboBox;
    for (int p : reports::MarginPercentages)
        m_percent->addItem(QString::number(p) + QLatin1Char('%'), p);
    layout->addRow(QStringLiteral("Report"), m_choice);
    layout->addRow(QStringLiteral("Percentage"), m_percent);
    auto *buttons = new QDialogButtonBox;
    QPushButton *start = buttons->addButton(QStringLiteral("Start"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Close);
    start->setDefault(true);
    layout->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Choosing a report presets its percentage; the trade comparison takes none.
    auto preset = [this](int index) {
        const auto &choices = reports::MarginChoices();
        if (index < 0 || index >= int(choices.size()))
            return;
        const int p = choices[size_t(index)].preset;
        m_percent->setEnabled(p != 0);
        if (p != 0)
            m_percent->setCurrentIndex(reports::MarginPercentages.indexOf(p));
    };
    connect(m_choice, &QComboBox::currentIndexChanged, this, preset);
    // Applied once by hand, because currentIndexChanged does not fire for the combo's first item.
    preset(0);
}

int MarginWindow::kind() const
{
    return m_choice->currentIndex();
}

int MarginWindow::percent() const
{
    // Returns the selected percentage even while the box is disabled.
    return m_percent->currentData().toInt();
}

} // namespace lumora::desktop
