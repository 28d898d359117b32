// SPDX-License-Identifier: GPL-3.0-or-later
#include "sales/CashSalesDialog.h"

#include "platform/Clock.h"
#include "print/NumberFormat.h"
#include "sales/CashSales.h"
#include "store/Store.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumora::desktop {

namespace {
using S = QString;
}

// The store and the clock are kept by reference, so both must outlive the dialog.
CashSalesDialog::CashSalesDialog(store::Store &store, const platform::Clock &clock, QString currencySymbol, QWidget *parent)
    : QDialog(parent), m_store(store), m_clock(clock), m_symbol(std::move(currencySymbol))
{
    setWindowTitle(S("Cash Sales Analysis"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_from = new QDateEdit(this);
    m_to = new QDateEdit(this);
    for (QDateEdit *d : {m_from, m_to}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(S("dd/MM/yyyy"));
    }
    m_ranges = new QComboBox(this);
    // Each item's index is cast to CashSalesRange, so the names must come in the same order as
    // that enumeration.
    m_ranges->addItems(sales::CashSalesRangeNames());
    form->addRow(S("From"), m_from);
    form->addRow(S("To"), m_to);
    form->addRow(S("Date ranges"), m_ranges);
    m_total = new QLabel(this);
    m_average = new QLabel(this);
    form->addRow(S("Total cash sales "), m_total);
    form->addRow(S("Average per week"), m_average);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    auto *calc = new QPushButton(S("Calculate"), this);
    auto *close = new QPushButton(S("&Close"), this);
    buttons->addWidget(calc);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(calc, &QPushButton::clicked, this, &CashSalesDialog::calculate);
    // Close ends the dialog as accepted, not rejected.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_ranges, &QComboBox::currentIndexChanged, this, &CashSalesDialog::chooseRange);
    // The signal is connected only after the items were added, so the first range is applied here
    // by hand to fill the dates.
    chooseRange(0);
}

void CashSalesDialog::chooseRange(int index)
{
    // The range dates are worked out from today's date on the injected clock.
    const sales::DateRange r = sales::CashSalesRangeDates(sales::CashSalesRange(index), m_clock.now().date());
    m_from->setDate(r.from);
    m_to->setDate(r.to);
    // Old figures are cleared so they never stand beside dates they were not worked out for.
    m_total->clear();
    m_average->clear();
}

void CashSalesDialog::calculate()
{
    // This uses whatever dates the editors hold, including dates typed in after a range was
    // picked.
    const sales::CashSalesResult r = sales::CalculateCashSales(m_store, m_from->date(), m_to->date());
    m_total->setText(print::FormatMoney8(r.total, QString(m_symbol)));
    // A range of one day has no weekly average.
    m_average->setText(r.perWeek ? print::FormatMoney8(*r.perWeek, QString(m_symbol)) : QString());
}

QString CashSalesDialog::totalText() const
{
    return m_total->text();
}

QString CashSalesDialog::averageText() const
{
    return m_average->text();
}

} // namespace lumora::desktop
