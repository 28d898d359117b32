// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "stock/PartSearch.h"
#include "stock/StockRecordWindow.h"

#include <QDialog>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class QTimer;

namespace lumora::platform {
class Registry;
}

namespace lumora::desktop {

/// "Part Search": finds a part by number or description, falls back to linked numbers, dead
/// stock and the main agent's list, shows the customer's price and hands one picked line back.
/// Every rule is the core search's; the window gathers keys and shows rows.
class PartSearchWindow : public QDialog, private stock::SearchWindows {
    Q_OBJECT
public:
    PartSearchWindow(stock::StockContext &context, stock::SearchSettings settings, platform::Registry &registry,
                     StockWindowServices services, const stock::SearchCaller &caller, QWidget *parent = nullptr);
    ~PartSearchWindow() override;

    /// The line picked; valid only after the window closed with OK.
    const stock::PartFromStock &pick() const { return m_pick; }
    stock::PartSearch &search() { return m_search; }
    stock::SearchMode mode() const { return m_mode; }
    QLineEdit *partNumberField() const { return m_partNumber; }
    QLineEdit *descriptionField() const { return m_description; }
    QLineEdit *quantityField() const { return m_quantity; }
    QTableWidget *grid() const { return m_grid; }

    /// Rows of a screenful.
    static constexpr int kScreenful = 25;
    /// The window closes itself with Cancel after this long without a key.
    static constexpr int kIdleMs = 300000;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void done(int result) override;

private:
    // SearchWindows
    bool addNewStockRecord(const QString &partNo, const QString &supplier) override;
    void showDeadStock(const QString &partNo, const std::vector<stock::DeadStockLine> &rows) override;

    void build();
    void activate();
    void setOrder(stock::SearchOrder order);
    void showPage(const stock::StockPage &page);
    void showStockLines(const std::vector<stock::StockLine> &lines, int current);
    void showList(const std::vector<stock::ListLine> &rows);
    /// Scrolling past either end of the loaded rows loads the next screenful in that direction
    /// (stock mode), or the next page of found records (wild mode, forward only); returns
    /// whether rows were added.
    bool extendGrid(bool forward);
    void setMode(stock::SearchMode mode);
    void currentChanged();
    const stock::StockLine *currentLine() const;
    /// The part note of the highlighted part (added when there is none).
    void openPartNote();
    const stock::ListLine *currentListLine() const;
    void numberEdited(const QString &text);
    void descriptionEdited(const QString &text);
    void numberEntered();
    void sellClicked();
    void editPartClicked();
    void wildClicked(bool word);
    void reportClicked();
    void showAllClicked();
    void positionOn(const QString &partId);
    void finishPick(const stock::PickOutcome &out);
    void rememberLastSearch();

    /// Found records are read a page at a time (the wild search's first answer comes quickly).
    static constexpr int kWildPage = 100;
    QString m_wildText;
    bool m_wildWord = false;
    bool m_wildComplete = true;

    stock::StockContext &m_ctx;
    platform::Registry &m_registry;
    StockWindowServices m_services;
    stock::SearchCaller m_caller;
    stock::PartSearch m_search;
    stock::SearchOrder m_order = stock::SearchOrder::Description;
    stock::SearchMode m_mode = stock::SearchMode::Stock;
    stock::SellMode m_sellMode = stock::SellMode::Sell;
    stock::PartFromStock m_pick;
    std::vector<stock::StockLine> m_lines;
    std::vector<stock::ListLine> m_listRows;
    bool m_activated = false;

    QLineEdit *m_partNumber = nullptr, *m_description = nullptr, *m_quantity = nullptr;
    QTableWidget *m_grid = nullptr;
    QLabel *m_count = nullptr, *m_modeLabel = nullptr, *m_ourPrice = nullptr, *m_ourPriceVat = nullptr,
           *m_listPrice = nullptr, *m_previous = nullptr, *m_customerLabel = nullptr;
    QWidget *m_pricePanel = nullptr, *m_sellPanel = nullptr;
    QButtonGroup *m_sellModes = nullptr;
    QPushButton *m_sell = nullptr, *m_editPart = nullptr, *m_notes = nullptr, *m_report = nullptr;
    QTimer *m_idle = nullptr;
};

} // namespace lumora::desktop
