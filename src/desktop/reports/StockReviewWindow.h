// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "reports/StockReview.h"

#include <QAbstractTableModel>
#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QTableView;

namespace lumora::desktop {

/// The rows of a review list: part number, description and the list's own columns.
class ReviewListModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ReviewListModel(reports::ReviewList &list, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    /// After the list changed (a row taken off, another order).
    void reload();

private:
    QString fieldOf(int column) const;
    reports::ReviewList &m_list;
};

/// What the review window asks of the other areas.
struct ReviewWindowServices {
    /// Opens the part's stock record for edit with the field of the focus code.
    std::function<void(const QString &partId, int focusCode)> editRecord;
    /// Previews a printed list.
    std::function<void(const print::Report &report)> preview;
    QString company;
    QString currencySymbol = QStringLiteral("$");
};

/// The stock review window: the list's work rows, "Edit record" takes the highlighted part off
/// the list and opens its stock record, "Report" previews the printed list, "Index" switches the
/// order where the list has two.
class StockReviewWindow final : public QDialog {
    Q_OBJECT
public:
    StockReviewWindow(reports::ReviewList list, ReviewWindowServices services, QWidget *parent = nullptr);

    const reports::ReviewList &list() const { return m_list; }
    QTableView *grid() const { return m_grid; }
    QLabel *countLabel() const { return m_count; }
    QPushButton *editButton() const { return m_edit; }
    QPushButton *reportButton() const { return m_report; }
    QPushButton *indexButton() const { return m_index; }

    void editRecord();
    void showReport();
    void switchIndex();

private:
    void updateCount();

    reports::ReviewList m_list;
    ReviewWindowServices m_s;
    ReviewListModel *m_model = nullptr;
    QTableView *m_grid = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_edit = nullptr;
    QPushButton *m_report = nullptr;
    QPushButton *m_index = nullptr;
};

} // namespace lumora::desktop
