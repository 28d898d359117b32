// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/AppContext.h"
#include "databank/Comms.h"
#include "databank/Databank.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace lumora::platform {
class CardVault;
}

namespace lumora::desktop {

/// The communications panel beside the open-invoice list: the "Data"/"Cancel" label, the
/// on-line picture, the status label `lComms` and the vertical progress bar `pbOrders`.
class DatabankPanel : public QWidget {
    Q_OBJECT
public:
    explicit DatabankPanel(QWidget *parent = nullptr);
    QPushButton *dataLabel() const { return m_data; }
    QLabel *status() const { return m_status; }
    QLabel *picture() const { return m_picture; }
    QProgressBar *progress() const { return m_progress; }

private:
    QPushButton *m_data = nullptr;
    QLabel *m_picture = nullptr;
    QLabel *m_status = nullptr;
    QProgressBar *m_progress = nullptr;
};

/// The communications computer on the desktop: the role behind the "Communications computer"
/// menu, the schedule's timer, the sessions and the window's on-line and off-line states.
class DatabankController : public QObject {
    Q_OBJECT
public:
    /// `frame` is coloured and has its menus and `freeze` widgets disabled while on line.
    DatabankController(AppContext ctx, QWidget *frame, DatabankPanel *panel, std::function<bool()> askPassword,
                       QObject *parent = nullptr);
    ~DatabankController() override;

    /// Widgets frozen while on line (the open-invoice list, "Close Program").
    void setFrozenWhileOnLine(QList<QWidget *> widgets) { m_freeze = std::move(widgets); }
    /// Replaces the FTP client (tests).
    void setFtpFactory(std::function<std::unique_ptr<databank::FtpSession>(const databank::FtpAccount &)> factory)
    {
        m_ftpFactory = std::move(factory);
    }

    bool isCommsComputer() const { return m_active; }
    bool isOnLine() const { return m_onLine; }
    databank::Comms &comms() { return *m_comms; }
    databank::CommsRole &role() { return *m_role; }

    /// At start-up: shows the role and starts the schedule when this computer is the
    /// communications computer.
    void startIfMine();
    /// The "Communications computer" menu; true when this computer has the role afterwards.
    bool toggleRole();
    /// "Transmit to VARNWELL".
    void transmit();
    /// "Cancel" under the panel while on line.
    void cancel();

Q_SIGNALS:
    void roleChanged(bool commsComputer);
    void sessionFinished();

private:
    void showRole(bool on);
    void setOnLine(bool on);
    void colour(quint32 bgr);
    void tick();
    databank::SessionResult runSession(bool forced);

    AppContext m_ctx;
    QWidget *m_frame;
    DatabankPanel *m_panel;
    std::function<bool()> m_askPassword;
    QList<QWidget *> m_freeze;
    std::unique_ptr<platform::CardVault> m_vault;
    std::unique_ptr<databank::CommsRole> m_role;
    std::unique_ptr<databank::Comms> m_comms;
    std::function<std::unique_ptr<databank::FtpSession>(const databank::FtpAccount &)> m_ftpFactory;
    QTimer *m_timer = nullptr;
    bool m_active = false;
    bool m_onLine = false;
    bool m_cancel = false;
};

} // namespace lumora::desktop
