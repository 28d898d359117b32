// SPDX-License-Identifier: GPL-3.0-or-later
#include "sales/MainWindow.h"

#include <QLabel>

namespace lumora::desktop {

QString MainWindow::captionFor(const QString &company)
{
    const QString title = QStringLiteral("VARNWELL GARAGE MANAGER");
    return company.trimmed().isEmpty() ? title : title + QLatin1Char(' ') + company.trimmed();
}

MainWindow::MainWindow(const QString &company, QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("TFrm_OpenInvoice"));
    setWindowTitle(captionFor(company));
    resize(1024, 700);
    auto *placeholder = new QLabel(this);
    placeholder->setAlignment(Qt::AlignCenter);
    setCentralWidget(placeholder);
}

} // namespace lumora::desktop
