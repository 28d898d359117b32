// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/SystemSettings.h"

#include <QFrame>

#include <functional>

class QCheckBox;
class QPushButton;
class QTableWidget;

namespace lumora::platform {
class Prompter;
}
namespace lumora::store {
class Store;
}

namespace lumora::desktop {

/// The location panel of the main window: the locations in a one-column grid, "Display
/// estimates", "Close" and "Delete" ("Add new" on a reserved row). Names are typed straight
/// into the current row, upper-cased as they are typed.
class LocationPanelWidget final : public QFrame {
    Q_OBJECT
public:
    LocationPanelWidget(store::Store &store, platform::Prompter &prompter, std::function<bool()> askPassword,
                        QWidget *parent = nullptr);

    /// Shows the panel on this workstation's code and the show-estimates flag.
    void open(const QString &code, bool showEstimates);

    QTableWidget *grid() const { return m_grid; }
    QPushButton *actionButton() const { return m_action; }
    QPushButton *closeButton() const { return m_close; }
    QCheckBox *estimatesBox() const { return m_estimates; }
    LocationPanel &panel() { return m_panel; }

Q_SIGNALS:
    /// The panel closed; `code` is this workstation's location from now on.
    void closed(const QString &code);
    /// "Display estimates" was changed.
    void showEstimatesChanged(bool on);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void refill();
    void onAction();
    void onClose();

    LocationPanel m_panel;
    QTableWidget *m_grid;
    QCheckBox *m_estimates;
    QPushButton *m_action;
    QPushButton *m_close;
    bool m_filling = false;
};

} // namespace lumora::desktop
