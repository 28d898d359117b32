// SPDX-License-Identifier: GPL-3.0-or-later
#include "customers/ProfileDialog.h"

#include "customers/CustomerLabels.h"
#include "platform/Clock.h"
#include "print/ReportPreviewDialog.h"
#include "store/Store.h"

#include "customers/CustomerLists.h"
#include "platform/Prompter.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <array>

namespace lumora::desktop {

using customers::ProfileItem;

// Customer mode: the right-hand list shows and edits the stored profile of customerId.
ProfileDialog::ProfileDialog(customers::CustomerContext &ctx, int customerId, const QString &customerName, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_searchMode(false), m_customerId(customerId)
{
    setWindowTitle(QStringLiteral("Profile settings") + QStringLiteral(" for ") + customerName);
    build();
}

// Search mode leaves m_customerId at 0 and works on m_search, which lasts only as long as this
// dialog; the Report button is shown only in this mode.
ProfileDialog::ProfileDialog(customers::CustomerContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_searchMode(true)
{
    setWindowTitle(QStringLiteral("Profile settings") + QStringLiteral(" for search criteria"));
    build();
}

// Creates and wires the widgets, lays them out, then fills the category combo and the profile
// list; reloadCategories fills the item list as well through reloadItems.
void ProfileDialog::build()
{
    m_categories = new QComboBox(this);
    // Any change of category text refills the item list; reloadCategories blocks this signal while
    // it rebuilds the combo and then calls reloadItems once itself.
    connect(m_categories, &QComboBox::currentTextChanged, this, &ProfileDialog::reloadItems);
    m_items = new QListWidget(this);
    // Double-clicking an item does the same as "Add to profile", and double-clicking a profile row
    // does the same as "Remove item".
    connect(m_items, &QListWidget::itemDoubleClicked, this, &ProfileDialog::addToProfile);
    m_profile = new QListWidget(this);
    connect(m_profile, &QListWidget::itemDoubleClicked, this, &ProfileDialog::removeFromProfile);

    auto button = [this](const QString &text) {
        auto *b = new QPushButton(text, this);
        // With autoDefault off, none of these buttons becomes the default button when it takes
        // focus, so Enter does not silently press one.
        b->setAutoDefault(false);
        return b;
    };
    QPushButton *newCategory = button(QStringLiteral("New"));
    QPushButton *deleteCategory = button(QStringLiteral("Delete"));
    QPushButton *addItem = button(QStringLiteral("Add"));
    QPushButton *deleteItem = button(QStringLiteral("Delete"));
    QPushButton *toProfile = button(QStringLiteral("Add to profile"));
    QPushButton *remove = button(QStringLiteral("Remove item"));
    QPushButton *clear = button(QStringLiteral("Clear all"));
    QPushButton *close = button(QStringLiteral("&Close"));
    QPushButton *report = button(QStringLiteral("Report"));
    report->setVisible(m_searchMode);

    connect(newCategory, &QPushButton::clicked, this, [this] {
        const auto name = m_ctx.prompter.askValue(QStringLiteral("Enter a new category"), {});
        // Nothing changes if the prompt was cancelled or NewCategory did not complete.
        if (!name || !customers::NewCategory(m_ctx, *name).isDone())
            return;
        // The name is put into the form used to select it in the rebuilt combo: trimmed,
        // upper-cased and cut to 16 characters, so " wheels " becomes "WHEELS"; if no entry
        // matches, index 0 is selected.
        const QString category = name->trimmed().toUpper().left(16);
        reloadCategories(category);
        // A new category is offered its first item straight away; cancelling this prompt leaves
        // the category empty, and the item list is refreshed either way.
        const auto item = m_ctx.prompter.askValue(QStringLiteral("Enter a new item"), {});
        if (item)
            customers::AddItem(m_ctx, category, *item);
        reloadItems();
    });
    connect(deleteCategory, &QPushButton::clicked, this, [this] {
        // The profile list is refreshed too, since its rows are labelled with category and item.
        if (customers::DeleteCategory(m_ctx, m_categories->currentText()).isDone()) {
            reloadCategories();
            reloadProfile();
        }
    });
    connect(addItem, &QPushButton::clicked, this, [this] {
        const auto item = m_ctx.prompter.askValue(QStringLiteral("Enter a new item"), {});
        if (item && customers::AddItem(m_ctx, m_categories->currentText(), *item).isDone())
            reloadItems();
    });
    connect(deleteItem, &QPushButton::clicked, this, [this] {
        // currentItem gives 0 when nothing is selected, so only a positive profile number reaches
        // DeleteItem.
        const int no = currentItem();
        if (no > 0 && customers::DeleteItem(m_ctx, no).isDone()) {
            reloadItems();
            // The profile is reloaded because the deleted item may have been one of its rows.
            reloadProfile();
        }
    });
    connect(toProfile, &QPushButton::clicked, this, &ProfileDialog::addToProfile);
    connect(remove, &QPushButton::clicked, this, &ProfileDialog::removeFromProfile);
    connect(clear, &QPushButton::clicked, this, &ProfileDialog::clearProfile);
    // Close only accepts; every change has already been applied as it was made, so there is
    // nothing left to save or discard.
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(report, &QPushButton::clicked, this, &ProfileDialog::report);

    auto *catBox = new QGroupBox(QStringLiteral("Choose category"), this);
    auto *catLayout = new QVBoxLayout(catBox);
    catLayout->addWidget(m_categories);
    auto *catButtons = new QHBoxLayout;
    catButtons->addWidget(newCategory);
    catButtons->addWidget(deleteCategory);
    catLayout->addLayout(catButtons);
    catLayout->addWidget(new QLabel(QStringLiteral("Profile Items"), this));
    catLayout->addWidget(m_items);
    auto *itemButtons = new QHBoxLayout;
    itemButtons->addWidget(addItem);
    itemButtons->addWidget(deleteItem);
    catLayout->addLayout(itemButtons);

    m_profileBox = new QGroupBox(m_searchMode ? QStringLiteral("Search Profile") : QStringLiteral("Customer's Profile"), this);
    auto *profLayout = new QVBoxLayout(m_profileBox);
    profLayout->addWidget(m_profile);
    auto *profButtons = new QHBoxLayout;
    profButtons->addWidget(remove);
    profButtons->addWidget(clear);
    profLayout->addLayout(profButtons);

    auto *middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(toProfile);
    middle->addStretch();
    auto *columns = new QHBoxLayout;
    columns->addWidget(catBox);
    columns->addLayout(middle);
    columns->addWidget(m_profileBox);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(report);
    bottom->addStretch();
    bottom->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(bottom);

    reloadCategories();
    reloadProfile();
}

// Rebuilds the category combo, keeping `select` or else the current text selected, and falls back
// to the first entry when that text is gone, as after a deletion.
void ProfileDialog::reloadCategories(const QString &select)
{
    const QString keep = select.isEmpty() ? m_categories->currentText() : select;
    {
        // Blocking signals stops clear() and addItems() from calling reloadItems with each passing
        // text; reloadItems then runs once for the final choice.
        const QSignalBlocker block(m_categories);
        m_categories->clear();
        m_categories->addItems(customers::Categories(m_ctx.store));
        const int i = m_categories->findText(keep);
        m_categories->setCurrentIndex(i >= 0 ? i : 0);
    }
    reloadItems();
}

void ProfileDialog::reloadItems()
{
    m_items->clear();
    // Each entry keeps its profile number in Qt::UserRole, which currentItem reads back.
    for (const ProfileItem &i : customers::ItemsOf(m_ctx.store, m_categories->currentText())) {
        auto *item = new QListWidgetItem(i.item, m_items);
        item->setData(Qt::UserRole, i.profileNo);
    }
}

void ProfileDialog::reloadProfile()
{
    m_profile->clear();
    // Search mode reads the session's criteria from m_search; customer mode reads the stored
    // profile of m_customerId.
    const std::vector<ProfileItem> rows = m_searchMode ? m_search.items(m_ctx.store)
                                                       : customers::ProfileOf(m_ctx.store, m_customerId);
    for (const ProfileItem &i : rows) {
        auto *item = new QListWidgetItem(i.category + QStringLiteral(": ") + i.item, m_profile);
        item->setData(Qt::UserRole, i.profileNo);
    }
}

int ProfileDialog::currentItem() const
{
    const QListWidgetItem *item = m_items->currentItem();
    // Returns 0 when no item is selected, and callers treat any value of 0 or less as nothing to
    // do.
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

// Reached both from the "Add to profile" button and by double-clicking an item.
void ProfileDialog::addToProfile()
{
    const int no = currentItem();
    if (no <= 0)
        return;
    if (m_searchMode)
        m_search.add(m_ctx, no);
    else
        customers::AddToProfile(m_ctx, m_customerId, no);
    reloadProfile();
}

void ProfileDialog::removeFromProfile()
{
    const QListWidgetItem *item = m_profile->currentItem();
    if (!item)
        return;
    // The profile number stored with the row by reloadProfile.
    const int no = item->data(Qt::UserRole).toInt();
    if (m_searchMode)
        m_search.remove(no);
    else
        customers::RemoveFromProfile(m_ctx.store, m_customerId, no);
    reloadProfile();
}

void ProfileDialog::clearProfile()
{
    // In search mode only the session criteria are emptied; in customer mode the customer's stored
    // profile is cleared.
    if (m_searchMode)
        m_search.clear();
    else
        customers::ClearProfile(m_ctx.store, m_customerId);
    reloadProfile();
}

// Asks for contents and output in a small modal form, then sends Top 100 choices to a report
// preview and the other lists to a CSV export or to labels.
void ProfileDialog::report()
{
    // Returns silently when passwordGiven() is false.
    if (!m_ctx.passwordGiven())
        return;
    QDialog options(this);
    options.setWindowTitle(QStringLiteral("Options"));
    auto *contents = new QComboBox(&options);
    contents->addItems({QStringLiteral("All customers"), QStringLiteral("All RETAIL customers"),
                        QStringLiteral("All TRADE customers"), QStringLiteral("PROFILED customers"),
                        QStringLiteral("Top 100 in LAST 6 months"), QStringLiteral("Top 100 in LAST 12 months"),
                        QStringLiteral("Top 100 in LAST 24 months")});
    auto *output = new QComboBox(&options);
    auto *labels = new QComboBox(&options);
    labels->addItems({QString(), QStringLiteral("2 across (14 a page)"), QStringLiteral("3 across (21 a page)")});
    // The lists go to a CSV file or to labels; the top 100 only to the report.
    auto fillOutput = [output, labels](int content) {
        // Contents indexes 4 to 6 are the Top 100 entries: only REPORT is enabled and selected,
        // and labels are disabled; for 0 to 3, CSV and LABELS are enabled and CSV is selected. For
        // example, content 5 gives top true, so only entry 2 is enabled.
        const bool top = content >= 4;
        output->clear();
        output->addItems({top ? QStringLiteral("  -  CSV not available") : QStringLiteral("Export to CSV file"),
                          top ? QStringLiteral("  -  LABELS not available") : QStringLiteral("Export to LABELS"),
                          top ? QStringLiteral("Export to REPORT") : QStringLiteral("  -  REPORT not available")});
        // A QComboBox's default model is a QStandardItemModel, which allows single entries to be
        // disabled.
        auto *model = qobject_cast<QStandardItemModel *>(output->model());
        for (int i = 0; i < 3; ++i)
            model->item(i)->setEnabled(top ? i == 2 : i < 2);
        output->setCurrentIndex(top ? 2 : 0);
        labels->setEnabled(!top);
    };
    // Called once by hand for the starting "All customers" choice, since no index change is
    // signalled for it.
    fillOutput(0);
    connect(contents, &QComboBox::currentIndexChanged, &options, fillOutput);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &options);
    connect(buttons, &QDialogButtonBox::accepted, &options, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &options, &QDialog::reject);
    auto *form = new QFormLayout(&options);
    form->addRow(QStringLiteral("Select report contents"), contents);
    form->addRow(QStringLiteral("Select output"), output);
    form->addRow(QStringLiteral("Labels"), labels);
    form->addRow(buttons);
    if (options.exec() != QDialog::Accepted)
        return;

    print::ReportContext context;
    context.now = m_ctx.clock.now();
    // Printed customer lists are always logged.
    auto log = [this](const QString &entry) { m_ctx.writeLog(entry, true); };
    if (contents->currentIndex() >= 4) {
        // Maps contents index 4, 5 or 6 to 6, 12 or 24 months; "Top 100 in LAST 12 months" is
        // index 5, so 5 - 4 = 1 picks 12.
        const int months = std::array{6, 12, 24}[std::size_t(contents->currentIndex() - 4)];
        const auto spenders = customers::TopCustomers(m_ctx.store, m_ctx.clock.today(), months);
        // The company name comes from the first "System" row and is empty when there is no such
        // row.
        const auto system = m_ctx.store.first(QStringLiteral("System"));
        PreviewReport(customers::TopCustomersReport(spenders, months,
                                                    system ? system->text(QStringLiteral("Company")) : QString()),
                      context, log, m_ctx.store.location().protectedFiles(), this);
        return;
    }
    // Indexes 0 to 3 are cast directly, so the order of the contents list must match the order of
    // CustomerSelection.
    const auto selection = customers::CustomerSelection(contents->currentIndex());
    const auto rows = customers::SelectCustomers(m_ctx.store, selection, m_search.criteria());
    // Output 0 is CSV; the only other enabled choice here is LABELS, which falls through to the
    // label path.
    if (output->currentIndex() == 0) {
        customers::ExportCustomerCsv(m_ctx, rows);
        return;
    }
    std::optional<customers::LabelStyle> style;
    // Labels index 0 is the blank entry and leaves the style unset; 1 is two across and 2 is three
    // across.
    if (labels->currentIndex() > 0)
        style = labels->currentIndex() == 1 ? customers::LabelStyle::TwoAcross : customers::LabelStyle::ThreeAcross;
    // Previews only when CustomerLabels returns a report.
    if (const auto report = customers::CustomerLabels(m_ctx, rows, style))
        PreviewReport(*report, context, log, m_ctx.store.location().protectedFiles(), this);
}

} // namespace lumora::desktop
