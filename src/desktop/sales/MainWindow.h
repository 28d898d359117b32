// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/AppContext.h"
#include "app/Password.h"
#include "app/Startup.h"

#include <QHash>
#include <QMainWindow>

#include <functional>

class QLabel;
class QMenu;
class QHBoxLayout;
class QPushButton;

namespace lumora::desktop {

class LocationPanelWidget;

/// What the main window works with, handed over by the program once it has started.
struct MainWindowServices {
    AppContext ctx;               ///< store, settings, prompter, clock, registry, shell, log, sessions
    FrameState frame;             ///< caption, menu states and captions worked out at start-up
    std::function<bool()> activate; ///< FormActivate (log size check)
    std::function<void()> close;    ///< FormClose (log-off backup)
    /// Asks for a password window's entry; empty: the password window is shown.
    PasswordEntry passwordEntry;
};

/// The main window: the frame of the open-invoice list, with the program's menus and hot keys,
/// the heading, the date strip and the location panel. Menu entries whose feature is not built
/// show the not-yet-available message; other areas plug their windows in with
/// setHandler().
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(MainWindowServices services, QWidget *parent = nullptr);
    ~MainWindow() override;

    /// "VARNWELL GARAGE MANAGER" followed by the company name.
    static QString captionFor(const QString &company);

    /// The menu entry at a path of captions joined by "/" ("&Settings/Password"); nullptr when
    /// there is none.
    QAction *action(const QString &path) const;
    /// Every menu entry's path, in menu order.
    QStringList actionPaths() const { return m_order; }
    /// Runs `handler` when the entry is chosen, instead of the not-yet-available message.
    void setHandler(const QString &path, std::function<void()> handler);

    /// AskSystemPassword through the password window.
    bool askSystemPassword();
    /// Makes a code this workstation's location: stores "Filter" and shows its name.
    void applyLocation(const QString &code);
    QString locationCode() const { return m_location; }

    /// Puts the open-invoice list (or another area's content) in the middle of the frame.
    void setContent(QWidget *content);

    LocationPanelWidget *locationPanel() const { return m_panel; }
    /// What the window was handed at start-up (other areas' windows use the same services).
    const MainWindowServices &services() const { return m_s; }
    QLabel *heading() const { return m_heading; }
    QLabel *dateLabel() const { return m_date; }
    QMenu *managementMenu() const { return m_management; }

    /// Refreshes what the window shows on activation (password caption, date strip) and runs
    /// FormActivate.
    void activated();

    /// The size the window is designed for, and the least it is given on a large enough screen.
    static QSize designSize();

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QMenu *menu(const QString &caption, QMenu *parent = nullptr, const QString &parentPath = {});
    QAction *entry(QMenu *menu, const QString &parentPath, const QString &caption,
                   const QKeySequence &shortcut = {});
    void buildMenus();
    /// The "Stock Reports" submenu: CSV exports, location reports, stock take and values, checks.
    void buildStockReportsMenu(QMenu *stock, const QString &path, const QString &currency);
    void buildFrame();
    void dispatch(const QString &path);
    void wireFrameHandlers();
    void toggleSwitch(const QString &menuText);
    void showManagement(bool on);
    void refreshDateStrip();
    /// Centres the window at its design size, or puts it where the user left it.
    void placeOnScreen();
    void showLogo(bool on);
    PasswordEntry passwordEntry();

    MainWindowServices m_s;
    QHash<QString, QAction *> m_actions;
    QHash<QString, std::function<void()>> m_handlers;
    QStringList m_order;
    QMenu *m_management = nullptr;
    QLabel *m_heading = nullptr;
    QLabel *m_date = nullptr;
    QPushButton *m_closeProgram = nullptr;
    LocationPanelWidget *m_panel = nullptr;
    QHBoxLayout *m_body = nullptr;
    QLabel *m_logo = nullptr;
    QWidget *m_content = nullptr;
    QString m_location = QStringLiteral("A");
    bool m_closing = false;
    bool m_placed = false;
};

} // namespace lumora::desktop
