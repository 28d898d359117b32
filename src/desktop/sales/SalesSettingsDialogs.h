// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <functional>

class QAction;
class QLabel;
class QPlainTextEdit;
class QTableWidget;

namespace lumora::platform {
class Prompter;
class Registry;
}
namespace lumora::store {
class Store;
}

namespace lumora::desktop {

/// "Vat data": the VAT rates, each edited with one decimal. A rate is stored as soon as its
/// cell is left, and "Save" stores the cell being edited.
class VatRatesDialog final : public QDialog {
    Q_OBJECT
public:
    VatRatesDialog(store::Store &store, platform::Prompter &prompter, QWidget *parent = nullptr);
    QTableWidget *grid() const { return m_grid; }
    /// "Save": posts the row being edited.
    void save();

private:
    void load();
    void postRow(int row);

    store::Store &m_store;
    platform::Prompter &m_prompter;
    QTableWidget *m_grid = nullptr;
    bool m_loading = false;
};

/// "Set terms to appear on bottom of invoice and quotations": the invoice and estimate terms.
class TermsTextDialog final : public QDialog {
    Q_OBJECT
public:
    TermsTextDialog(store::Store &store, platform::Prompter &prompter, QWidget *parent = nullptr);
    QPlainTextEdit *invoiceTerms() const { return m_invoice; }
    QPlainTextEdit *estimateTerms() const { return m_estimate; }
    void accept() override;

private:
    store::Store &m_store;
    platform::Prompter &m_prompter;
    QPlainTextEdit *m_invoice = nullptr;
    QPlainTextEdit *m_estimate = nullptr;
};

/// "Manufacturer's discount codes": codes (typed in upper case) and their percentages. A row is
/// posted when it is left or saved; Cancel abandons the changes of the row being edited.
class DiscountCodesDialog final : public QDialog {
    Q_OBJECT
public:
    DiscountCodesDialog(store::Store &store, platform::Prompter &prompter, QWidget *parent = nullptr);
    QTableWidget *grid() const { return m_grid; }
    /// "Save": posts the row being edited or inserted; false when it was refused.
    bool save();
    /// Cancel: the row being edited goes back to what is stored.
    void cancelRow();
    void addRow();
    void deleteRow();

private:
    void load(const QString &select = {});
    bool postRow(int row);
    bool rowChanged(int row) const;

    store::Store &m_store;
    platform::Prompter &m_prompter;
    QTableWidget *m_grid = nullptr;
    bool m_loading = false;
};

/// The main window's "Vat Rates" entry.
void ShowVatRatesDialog(store::Store &store, platform::Prompter &prompter, QWidget *parent);
/// The main window's "Terms text" entry.
void ShowTermsTextDialog(store::Store &store, platform::Prompter &prompter, QWidget *parent);
/// The main window's "Discount Codes" entry.
void ShowDiscountCodesDialog(store::Store &store, platform::Prompter &prompter, QWidget *parent);
/// Gives the "Profit Control" menu entry its tick and caption from the workstation's setting.
void ShowProfitControl(QAction *action, const platform::Registry &registry);
/// The "Profit Control" menu entry: after the System password, switches the setting, the tick
/// and the caption; a refused password changes nothing.
void ToggleProfitControlAction(QAction *action, platform::Registry &registry,
                               const std::function<bool()> &askSystemPassword);

} // namespace lumora::desktop
