// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMainWindow>

namespace lumora::desktop {

/// The main window: the open-invoice list with the program's menus.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    /// `company` is the trading name shown after the product title.
    explicit MainWindow(const QString &company, QWidget *parent = nullptr);

    /// "VARNWELL GARAGE MANAGER" followed by the company name.
    static QString captionFor(const QString &company);
};

} // namespace lumora::desktop
