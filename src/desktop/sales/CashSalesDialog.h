// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;

namespace lumora::platform {
class Clock;
}
namespace lumora::store {
class Store;
}

namespace lumora::desktop {

/// "Cash Sales Analysis": the cash takings between two dates and their weekly average.
class CashSalesDialog : public QDialog {
    Q_OBJECT
public:
    CashSalesDialog(store::Store &store, const platform::Clock &clock, QString currencySymbol = QStringLiteral("$"),
                    QWidget *parent = nullptr);

    // Sets both date edits from the range at this combo index and clears the figures.
    void chooseRange(int index);
    // Works out and shows the figures for the dates in the editors.
    void calculate();
    // Empty until calculate runs, and empty again after any range change.
    QString totalText() const;
    QString averageText() const;

private:
    // Held by reference: the store and the clock must outlive the dialog.
    store::Store &m_store;
    const platform::Clock &m_clock;
    QString m_symbol;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
    QComboBox *m_ranges = nullptr;
    QLabel *m_total = nullptr;
    QLabel *m_average = nullptr;
};

} // namespace lumora::desktop
