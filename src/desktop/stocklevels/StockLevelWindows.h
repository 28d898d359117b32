// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stocklevels/PriceTuning.h"
#include "stocklevels/Recommendations.h"
#include "stocklevels/StockLevelReview.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QComboBox;
class QPushButton;
class QTableView;
class QGroupBox;

namespace lumora::desktop {

/// What the stock level windows take from the other areas.
struct StockLevelWindowServices {
    /// Opens the stock record for edit: the Part ID, the field to focus (6 Minimum, 9 Buy in)
    /// and the text appended to its caption; empty: not available.
    std::function<void(const QString &partId, int focusCode, const QString &captionSuffix)> editStockRecord;
    /// Previews a report; empty: "Report" does nothing.
    std::function<void(const print::Report &report)> previewReport;
};

/// A snapshot of rows for a read-only grid: titles and the text of each cell.
class SnapshotTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SnapshotTableModel(QStringList titles, QObject *parent = nullptr);
    void setRows(std::vector<QStringList> rows, std::vector<int> rightAligned = {});
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    /// The column drawn bold on yellow; -1 for none.
    void setHighlightColumn(int column) { m_highlight = column; }

private:
    QStringList m_titles;
    std::vector<QStringList> m_rows;
    std::vector<int> m_right;
    int m_highlight = -1;
};

/// The batch run with its progress dialog (Cancel keeps what is finished).
void RunStockLevelBatch(stocklevels::StockLevelContext &ctx, QWidget *parent);

/// Asks which review category to open ("1. Minimum increase recommended - LOW value"…); nullptr
/// when the choice is cancelled.
const stocklevels::Category *ChooseReviewCategory(QWidget *parent);

/// The review window of one recommendation category.
class RecommendationWindow : public QDialog {
    Q_OBJECT
public:
    RecommendationWindow(stocklevels::StockLevelContext &ctx, StockLevelWindowServices services,
                         const stocklevels::Category &category, QWidget *parent = nullptr);

    QTableView *grid() const { return m_grid; }
    QLabel *countLabel() const { return m_count; }
    const std::vector<stocklevels::Recommendation> &rows() const { return m_rows; }

    void applyCurrent();
    void applyAll();
    void deleteCurrent();
    void editCurrent();
    void report();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void reload(int keepRow = 0);
    const stocklevels::Recommendation *current() const;

    stocklevels::StockLevelContext &m_ctx;
    StockLevelWindowServices m_services;
    const stocklevels::Category &m_category;
    std::vector<stocklevels::Recommendation> m_rows;
    SnapshotTableModel *m_model = nullptr;
    QTableView *m_grid = nullptr;
    QLabel *m_count = nullptr;
    QGroupBox *m_values = nullptr;
    QLabel *m_current = nullptr;
    QLabel *m_proposed = nullptr;
    QLabel *m_difference = nullptr;
};

/// Asks which period of tuned items to show; nullptr when cancelled.
const stocklevels::TunedPeriod *ChooseTunedPeriod(QWidget *parent);

/// The read-only list of tuned prices of a period.
class TunedItemsWindow : public QDialog {
    Q_OBJECT
public:
    TunedItemsWindow(stocklevels::StockLevelContext &ctx, StockLevelWindowServices services,
                     const stocklevels::TunedPeriod &period, QWidget *parent = nullptr);
    QTableView *grid() const { return m_grid; }
    void report();

private:
    stocklevels::StockLevelContext &m_ctx;
    StockLevelWindowServices m_services;
    QString m_caption;
    std::vector<stocklevels::TunedItem> m_rows;
    QTableView *m_grid = nullptr;
    QLineEdit *m_stamp = nullptr;
};

/// What the tuning window is opened with: the line and the document it belongs to.
struct TuneLine {
    int invoiceKey = 0;
    double lineNo = 0;
    double quantity = 0;
    QString partId;
    QString lineStockNo;
    QString vatCode;
    QString customerName;
    Money unitPriceLU;           ///< the line's derived unit price
    std::optional<Money> listLU; ///< the line's list price shown
};

/// "Tune the price and VAT": the price of one line within the part's tiers.
class PriceTuningDialog : public QDialog {
    Q_OBJECT
public:
    PriceTuningDialog(stocklevels::StockLevelContext &ctx, TuneLine line, QWidget *parent = nullptr);

    QLineEdit *priceEdit() const { return m_price; }
    /// Clicks a tier box by its label ("RRP", "Retail", "Trade", "Internet").
    void chooseTier(const QString &label);
    /// Runs the checks; true when the price may be set.
    bool check();
    void accept() override;
    std::optional<stocklevels::TuneResult> result() const { return m_result; }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    Money enteredPrice() const;

    stocklevels::StockLevelContext &m_ctx;
    TuneLine m_line;
    stocklevels::TuningFacts m_facts;
    QLineEdit *m_price = nullptr;
    QComboBox *m_vat = nullptr;
    QHash<QString, QPair<QPushButton *, Money>> m_tiers;
    std::optional<stocklevels::TuneResult> m_result;
};

} // namespace lumora::desktop
