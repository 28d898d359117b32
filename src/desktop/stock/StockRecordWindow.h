// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

#include "stock/PartNumbers.h"
#include "stock/PartSearch.h"
#include "stock/StockRecordEditor.h"

#include <QDialog>
#include <QHash>

#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTableWidget;

namespace lumora::platform {
class Shell;
}

namespace lumora::desktop {

class MovementsModel;

/// What the stock record window needs beyond the stock context.
struct StockWindowServices {
    platform::Shell *shell = nullptr; ///< opens the written text files
    QString reportsDirectory;         ///< where "<Part ID>.txt" is written
    /// The part's sales history (Part ID, part number); empty: not available yet.
    std::function<void(const QString &partId, const QString &partNo)> salesHistory;
    /// The part's notes ("Part Notes"); empty: not available yet.
    std::function<void(const QString &partId)> partNotes;
    /// Writes to the dealer of a dead-stock row ("E-mail"); true when the message went.
    /// Empty: not available yet.
    std::function<bool(const stock::DeadStockLine &row, QWidget *parent)> emailDealer;
};

/// "Stock Records of Parts": one stock record for edit, or a new part. Every rule is the stock
/// record editor's; the window gathers what is typed and shows what comes back.
class StockRecordWindow : public QDialog {
    Q_OBJECT
public:
    StockRecordWindow(stock::StockContext &context, StockWindowServices services, QWidget *parent = nullptr);
    ~StockRecordWindow() override;

    /// Opens a record; false (with the message shown) when it is missing or held elsewhere.
    /// `focusCode` chooses the field: 0 Description, 1 In Hand, 2 Our Retail, 3 Cost, 4 Bin,
    /// 5 Next Supplier, 6 Minimum, 7 Wholesale, 8 Next Supplier, 9 Buy in, 10 Close.
    bool openForEdit(const QString &partId, int focusCode = 0);
    /// Opens the window to add a part number (with a supplier or none).
    bool openNew(const QString &partNo, const QString &supplier = {});

    stock::StockRecordEditor &editor() { return m_editor; }
    /// The edit box of a field, by the field's caption ("In Hand", "Our Retail"…), for tests.
    QWidget *fieldWidget(const QString &caption) const { return m_fields.value(caption); }

    /// The Close button: commits what is typed and saves by the rules.
    void closeAndSave();

protected:
    void changeEvent(QEvent *event) override;

private:
    void build();
    void load();
    void applyEditingState();
    void focusField(stock::StockField field);
    bool commitPlainFields();
    /// Leaves In Hand and Cost when they were typed into and not left, then commits the plain fields.
    bool commitTyped();
    /// Before an operation that re-reads the record: with nothing unsaved, true; otherwise asks
    /// whether to save first. Yes saves by the rules (a refusal stops here), No goes on and lets
    /// the typing go, Cancel stops. True when the operation may run.
    bool settleUnsavedChanges();
    void inHandLeft();
    void costLeft();
    void percentLeft();
    void rrpRefLeft();
    void lockClicked(bool checked);
    void stockTypeChosen(int index);
    void nextSupplierChosen(int index);
    void sourceDoubleClicked(int row);
    void restoreClicked();
    void deleteClicked();
    void notInThisVersion();
    // Part numbers: supersession, links, sources and variations.
    void supersedeClicked();
    void linkOldClicked();
    void removeLinkClicked();
    void addSourceClicked();
    void deleteSourceClicked();
    void linkedPartsClicked();
    void loadVariations();
    void variationDoubleClicked(int row);
    /// Shows another record (or this one again) after a part number operation.
    void showPart(const QString &partId);
    void showMovements();
    void movementFilterChosen(int index);
    void movementRowChanged();
    void searchOpenInvoices();
    QLineEdit *addLine(const QString &caption, int row, int column, bool readOnly = false);

    stock::StockContext &m_ctx;
    StockWindowServices m_services;
    stock::StockRecordEditor m_editor;
    QString m_baseCaption;
    bool m_askingReason = false; ///< the reason dialog is open; leaving a field again must not ask twice
    QHash<QString, QWidget *> m_fields;

    QLineEdit *m_partNumber = nullptr, *m_description = nullptr, *m_inHand = nullptr, *m_minimum = nullptr,
              *m_buyIn = nullptr, *m_sellIn = nullptr, *m_retail = nullptr, *m_trade = nullptr, *m_cost = nullptr,
              *m_base = nullptr, *m_web = nullptr, *m_rrp = nullptr, *m_bin = nullptr, *m_weight = nullptr,
              *m_brand = nullptr, *m_rrpRef = nullptr, *m_code = nullptr, *m_percent = nullptr, *m_uoi = nullptr;
    QComboBox *m_vat = nullptr, *m_stockType = nullptr, *m_nextSupplier = nullptr;
    QCheckBox *m_locked = nullptr;
    QTableWidget *m_sources = nullptr;
    QTableWidget *m_variations = nullptr;
    std::vector<stock::Variation> m_variationRows;
    QPushButton *m_close = nullptr, *m_delete = nullptr, *m_restore = nullptr;
    QAction *m_salesHistory = nullptr;

    QGroupBox *m_movementsPanel = nullptr;
    QComboBox *m_movementFilter = nullptr;
    QTableView *m_movements = nullptr;
    MovementsModel *m_movementsModel = nullptr;
    QLabel *m_reasonLabel = nullptr;
    QLineEdit *m_reason = nullptr;
};

} // namespace lumora::desktop
