// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/BranchSelectDialog.h"

#include "platform/Prompter.h"
#include "store/StoreError.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumora::desktop {

// Each combo item shows the branch name and carries its code as item data, which loadNew reads
// back.
BranchSelectDialog::BranchSelectDialog(std::vector<BranchEntry> branches, QString existingCode,
                                       QString databankDirectory, QString dataDirectory,
                                       platform::Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_branches(std::move(branches)), m_databank(std::move(databankDirectory)),
      m_data(std::move(dataDirectory)), m_prompter(prompter)
{
    setObjectName(QStringLiteral("TfBDEselect"));
    setWindowTitle(QStringLiteral("Varnwell Multi Company version"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("Please select which company's data you wish to use"), this));
    m_branch = new QComboBox(this);
    m_branch->setObjectName(QStringLiteral("cbBranch"));
    for (const BranchEntry &b : m_branches)
        m_branch->addItem(b.name, b.code);
    v->addWidget(m_branch);
    m_existing = new QLabel(QStringLiteral("(No previous Data identified)"), this);
    m_existing->setObjectName(QStringLiteral("lExistingData"));
    // The label takes the name of the branch whose code matches existingCode. An empty code leaves
    // the placeholder, and with duplicate codes the last match wins.
    for (const BranchEntry &b : m_branches)
        if (!existingCode.isEmpty() && b.code == existingCode)
            m_existing->setText(b.name);
    v->addWidget(m_existing);
    auto *buttons = new QHBoxLayout;
    m_loadNew = new QPushButton(QStringLiteral("Load new data"), this);
    m_loadExisting = new QPushButton(QStringLiteral("Load existing data"), this);
    m_close = new QPushButton(QStringLiteral("&Close"), this);
    buttons->addWidget(m_loadNew);
    buttons->addWidget(m_loadExisting);
    buttons->addWidget(m_close);
    v->addLayout(buttons);
    // With no branches, for example after listing failed, only "Load existing data" and Close can
    // be used.
    m_loadNew->setEnabled(!m_branches.empty());

    connect(m_loadNew, &QPushButton::clicked, this, &BranchSelectDialog::loadNew);
    connect(m_loadExisting, &QPushButton::clicked, this, [this] {
        // The choice is set before accept so that choice() reports it once exec returns.
        m_choice = BranchChoice::KeepLocal;
        accept();
    });
    connect(m_close, &QPushButton::clicked, this, [this] {
        m_choice = BranchChoice::EndProgram;
        reject();
    });
}

void BranchSelectDialog::loadNew()
{
    const QString code = m_branch->currentData().toString();
    // The other buttons are disabled while loading, and processEvents repaints the busy text and
    // cursor before the blocking LoadBranchData call.
    m_loadExisting->setEnabled(false);
    m_close->setEnabled(false);
    m_loadNew->setText(QStringLiteral("Loading..."));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::processEvents();
    const QString problem = LoadBranchData(m_databank, code, m_data);
    QApplication::restoreOverrideCursor();
    // An empty problem string means the load succeeded. On failure the buttons and caption are
    // restored and the dialog stays open.
    if (!problem.isEmpty()) {
        m_prompter.error(problem);
        m_loadNew->setText(QStringLiteral("Load new data"));
        m_loadExisting->setEnabled(true);
        m_close->setEnabled(true);
        return;
    }
    m_choice = BranchChoice::Loaded;
    accept();
}

BranchChoice ChooseBranch(const QString &databankDirectory, const QString &dataDirectory,
                          platform::Prompter &prompter, QWidget *parent)
{
    // A listing failure is reported, but the dialog still opens with an empty list.
    std::vector<BranchEntry> branches;
    try {
        branches = ListBranches(databankDirectory);
    } catch (const store::StoreError &e) {
        prompter.error(e.message());
    }
    BranchSelectDialog dialog(std::move(branches), ExistingBranchCode(dataDirectory), databankDirectory,
                              dataDirectory, prompter, parent);
    dialog.exec();
    // Closing the window by other means leaves the default EndProgram.
    return dialog.choice();
}

} // namespace lumora::desktop
