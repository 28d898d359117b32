// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "prices/PriceMaintenance.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace lumora::desktop {

/// Shows how many records a bulk change alters and a sample of old → new values; true when the
/// user chose "Apply" (Escape and "Cancel" abandon the change).
bool ShowPricePreview(QWidget *parent, const prices::PricePlan &plan);

/// "Price Increase Utility": a percentage on every retail or trade price, and cost-plus pricing
/// of one supplier's parts. Each "Apply" shows its preview before anything is written.
class PriceIncreaseWindow : public QDialog {
    Q_OBJECT
public:
    /// `viewingStation`: TRADE is not offered on a multi-company viewing station.
    PriceIncreaseWindow(prices::PriceContext &ctx, bool viewingStation, QWidget *parent = nullptr);

    /// Replaces the preview (tests answer it without a window).
    void setPreview(prices::PlanPreview preview) { m_preview = std::move(preview); }
    QComboBox *fieldBox() const { return m_field; }
    QComboBox *adjustBox() const { return m_adjust; }
    QLineEdit *percentEdit() const { return m_percent; }
    QComboBox *supplierBox() const { return m_supplier; }
    QLineEdit *retailEdit() const { return m_retail; }
    QLineEdit *tradeEdit() const { return m_trade; }
    void applyIncrease();
    void applyCostPlus();

private:
    void retailLeft();
    prices::PriceContext &m_ctx;
    prices::PlanPreview m_preview;
    QComboBox *m_field = nullptr, *m_adjust = nullptr, *m_supplier = nullptr;
    QLineEdit *m_percent = nullptr, *m_retail = nullptr, *m_trade = nullptr;
};

/// "Margin Improvement Report": a choice of report and of percentage, handed on as (kind, percentage).
class MarginReportWindow : public QDialog {
    Q_OBJECT
public:
    using Start = std::function<void(int kind, int percent, const QString &caption)>;
    MarginReportWindow(Start start, QWidget *parent = nullptr);
    QComboBox *kindBox() const { return m_kind; }
    QComboBox *percentBox() const { return m_percent; }
    void start();

private:
    void kindChosen(int index);
    Start m_start;
    QComboBox *m_kind = nullptr, *m_percent = nullptr;
};

} // namespace lumora::desktop
