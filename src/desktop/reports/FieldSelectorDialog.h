// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;
class QTimer;

namespace lumora::desktop {

/// "Field selector": a check list of the fields an export may carry, the first two ticked;
/// "Export" accepts, Cancel (or Escape, or three idle minutes) rejects.
class FieldSelectorDialog final : public QDialog {
    Q_OBJECT
public:
    explicit FieldSelectorDialog(const QStringList &fields, QWidget *parent = nullptr);

    /// The ticked fields in the list's order; the first entry is always among them.
    QStringList tickedFields() const;
    QListWidget *list() const { return m_list; }
    QPushButton *exportButton() const { return m_export; }
    QTimer *idleTimer() const { return m_timer; }

    /// How long the window waits unused before it closes as Cancel.
    static constexpr int IdleMs = 180000;

private:
    QListWidget *m_list = nullptr;
    QPushButton *m_export = nullptr;
    QTimer *m_timer = nullptr;
};

/// The stock check's location selection: the range of bins and what the list shows.
class StockCheckDialog final : public QDialog {
    Q_OBJECT
public:
    explicit StockCheckDialog(QWidget *parent = nullptr);
    QString fromBin() const;
    QString toBin() const;
    bool hideQuantity() const;
    bool includeNil() const;

private:
    class QLineEdit *m_from = nullptr;
    class QLineEdit *m_to = nullptr;
    class QCheckBox *m_hide = nullptr;
    class QCheckBox *m_nil = nullptr;
};

} // namespace lumora::desktop

namespace lumora::desktop {

/// "Margin Improvement Report": which margin report, and the percentage; "Start" accepts.
class MarginWindow final : public QDialog {
    Q_OBJECT
public:
    explicit MarginWindow(QWidget *parent = nullptr);
    int kind() const;
    int percent() const;
    class QComboBox *choiceBox() const { return m_choice; }
    class QComboBox *percentBox() const { return m_percent; }

private:
    class QComboBox *m_choice = nullptr;
    class QComboBox *m_percent = nullptr;
};

} // namespace lumora::desktop
