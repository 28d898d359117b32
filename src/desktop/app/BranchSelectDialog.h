// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/BranchData.h"
#include "app/Startup.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

namespace lumora::platform {
class Prompter;
}

namespace lumora::desktop {

/// "Varnwell Multi Company version": a viewing station picks whose data it shows.
class BranchSelectDialog final : public QDialog {
    Q_OBJECT
public:
    BranchSelectDialog(std::vector<BranchEntry> branches, QString existingCode, QString databankDirectory,
                       QString dataDirectory, platform::Prompter &prompter, QWidget *parent = nullptr);

    /// What the user chose; EndProgram until a choice was made.
    BranchChoice choice() const { return m_choice; }

private:
    void loadNew();

    std::vector<BranchEntry> m_branches;
    QString m_databank;
    QString m_data;
    platform::Prompter &m_prompter;
    BranchChoice m_choice = BranchChoice::EndProgram;
    QComboBox *m_branch = nullptr;
    QLabel *m_existing = nullptr;
    QPushButton *m_loadNew = nullptr;
    QPushButton *m_loadExisting = nullptr;
    QPushButton *m_close = nullptr;
};

/// The start-up hook of a viewing station whose databank directory exists.
BranchChoice ChooseBranch(const QString &databankDirectory, const QString &dataDirectory,
                          platform::Prompter &prompter, QWidget *parent = nullptr);

} // namespace lumora::desktop
