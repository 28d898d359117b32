// SPDX-License-Identifier: GPL-3.0-or-later
#include "customers/VehicleDialog.h"

#include "platform/Clock.h"
#include "store/StoreError.h"
#include "platform/Prompter.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumora::desktop {

using store::Row;

namespace {
// Key of the registration in a vehicle `Row`, and the value `m_stored` remembers for each list
// row.
const QString kRegNo = QStringLiteral("RegNo");

// A blank first item lets a vehicle with no value in this field show nothing selected.
QComboBox *combo(QWidget *parent, const QStringList &items, bool editable)
{
    auto *c = new QComboBox(parent);
    c->setEditable(editable);
    c->addItem(QString());
    c->addItems(items);
    return c;
}
} // namespace

VehicleDialog::VehicleDialog(customers::CustomerContext &ctx, int customerId, const QString &customerName,
                             customers::VehicleMode mode, const QString &presetRegNo, int invoiceNo, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_customerId(customerId), m_mode(mode), m_invoiceNo(invoiceNo)
{
    setWindowTitle(QStringLiteral("Vehicle details") + QStringLiteral(" for ") + customerName);
    // The drop-down choices are loaded once, when the window opens.
    const customers::VehicleChoices choices = customers::LoadVehicleChoices(ctx.store, ctx.clock.today());

    m_regs = new QListWidget(this);
    // Registrations are upper-cased and cut to 10 characters. `setText` fires this signal again,
    // but the second pass finds the text unchanged and stops.
    connect(m_regs, &QListWidget::itemChanged, this, [this](QListWidgetItem *item) {
        const QString upper = item->text().toUpper().left(10);
        if (upper != item->text())
            item->setText(upper);
    });
    // The old vehicle is posted before the fields are refilled, while `m_row` and the fields still
    // describe it. The equality check skips posting when a selection is set to the row already
    // shown.
    connect(m_regs, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row == m_row)
            return;
        postCurrent();
        showVehicle(row);
    });

    // Each text field is stored in `m_fields` under its store column name. Upper-casing hooks
    // `textEdited`, which fires only on user typing, so `showVehicle`'s `setText` does not
    // re-trigger it.
    auto line = [this](const QString &field, int width, bool upper) {
        auto *e = new QLineEdit(this);
        e->setMaxLength(width);
        if (upper)
            connect(e, &QLineEdit::textEdited, e, [e](const QString &t) { e->setText(t.toUpper()); });
        m_fields.insert(field, e);
        return e;
    };
    // The keys of `m_fields` are the store columns that `showVehicle` reads and `current` writes.
    m_fields.insert(QStringLiteral("Make"), combo(this, choices.make, true));
    m_fields.insert(QStringLiteral("Model"), combo(this, choices.model, true));
    line(QStringLiteral("Colour"), 20, true);
    m_fields.insert(QStringLiteral("Year"), combo(this, choices.years, false));
    m_fields.insert(QStringLiteral("Month"), combo(this, choices.months, false));
    line(QStringLiteral("RadioCode"), 6, true);
    line(QStringLiteral("EKA"), 8, true);
    line(QStringLiteral("Key"), 6, true);
    line(QStringLiteral("VinNo"), 20, true);
    m_fields.insert(QStringLiteral("Fuel"), combo(this, choices.fuel, false));
    m_fields.insert(QStringLiteral("Transmission"), combo(this, choices.transmission, false));
    m_fields.insert(QStringLiteral("Body"), combo(this, choices.body, false));
    m_fields.insert(QStringLiteral("Engine"), combo(this, choices.engine, true));
    line(QStringLiteral("EngNo"), 16, true);

    auto *form = new QFormLayout;
    // Pairs of label and field key. `QHash` keeps no order, so this list fixes the order of the
    // form rows.
    const QList<QPair<const char *, const char *>> rows{
        {"Make", "Make"},         {"Model", "Model"},       {"Colour", "Colour"},     {"Year", "Year"},
        {"Month", "Month"},       {"Radio Code", "RadioCode"}, {"EKA Code", "EKA"},   {"Key No", "Key"},
        {"Vin No", "VinNo"},      {"Fuel Type", "Fuel"},    {"Transmission", "Transmission"},
        {"Body Type", "Body"},    {"Engine", "Engine"},     {"Engine No", "EngNo"}};
    for (const auto &[label, field] : rows)
        form->addRow(QString::fromLatin1(label), m_fields.value(QString::fromLatin1(field)));
    auto *tip = new QLabel(QStringLiteral("TIP: Use the profile form to create or delete items to be available in the drop down boxes"), this);
    tip->setWordWrap(true);
    form->addRow(tip);

    auto *menu = new QMenuBar(this);
    menu->addAction(QStringLiteral("ADD new vehicle"), this, &VehicleDialog::addVehicle);
    menu->addAction(QStringLiteral("    DELETE this vehicle"), this, &VehicleDialog::deleteVehicle);
    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, &VehicleDialog::saveAndClose);

    auto *columns = new QHBoxLayout;
    columns->addWidget(m_regs);
    columns->addLayout(form, 1);
    auto *layout = new QVBoxLayout(this);
    layout->setMenuBar(menu);
    layout->addLayout(columns);
    layout->addWidget(ok, 0, Qt::AlignRight);

    // An empty selection matches no registration, so the first vehicle is shown.
    reload({});
    // Selecting row 0 fires `currentRowChanged` while `m_row` is still -1. `postCurrent` then
    // posts nothing, and `showVehicle(0)` clears the fields.
    if (m_regs->count() == 0) {
        // No vehicle yet: one new record, carrying the preset registration.
        auto *item = new QListWidgetItem(presetRegNo.toUpper().left(10), m_regs);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        m_stored << QString();
        m_regs->setCurrentRow(0);
    }
}

void VehicleDialog::reload(const QString &select)
{
    // Signals are blocked so that clearing and selecting rows does not post anything. The first
    // row is shown explicitly instead.
    const QSignalBlocker block(m_regs);
    m_regs->clear();
    m_stored.clear();
    int selectRow = 0;
    for (const Row &v : customers::VehiclesOf(m_ctx.store, m_customerId)) {
        auto *item = new QListWidgetItem(v.text(kRegNo), m_regs);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        // When the registration to select matches none, `selectRow` stays at 0.
        if (v.text(kRegNo) == select)
            selectRow = m_regs->count() - 1;
        m_stored << v.text(kRegNo);
    }
    m_row = -1;
    if (m_regs->count() > 0) {
        m_regs->setCurrentRow(selectRow);
        showVehicle(selectRow);
    }
}

void VehicleDialog::showVehicle(int row)
{
    m_row = row;
    Row v;
    // A row not stored yet (empty key) or out of range leaves `v` empty, so every field is filled
    // from an empty `Row`.
    if (row >= 0 && row < m_stored.size() && !m_stored.at(row).isEmpty())
        v = customers::FindVehicle(m_ctx.store, m_customerId, m_stored.at(row));
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        if (auto *e = qobject_cast<QLineEdit *>(it.value()))
            e->setText(v.text(it.key()));
        else if (auto *c = qobject_cast<QComboBox *>(it.value()))
            c->setCurrentText(v.text(it.key()));
    }
}

Row VehicleDialog::current() const
{
    Row v;
    // The registration is taken as typed. Trimming and upper-casing happen only where the key is
    // remembered.
    if (m_row >= 0 && m_row < m_regs->count())
        v.set(kRegNo, m_regs->item(m_row)->text());
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        if (auto *e = qobject_cast<QLineEdit *>(it.value()))
            v.set(it.key(), e->text());
        else if (auto *c = qobject_cast<QComboBox *>(it.value()))
            v.set(it.key(), c->currentText());
    }
    return v;
}

bool VehicleDialog::postCurrent()
{
    if (m_row < 0 || m_row >= m_regs->count())
        return true;
    const Row v = current();
    // A new record with no registration is not posted when the user moves between rows.
    if (v.text(kRegNo).trimmed().isEmpty())
        return true; // a record without a registration is dealt with by OK
    try {
        // The old key in `m_stored` tells `SaveVehicle` which record this was. After a save, the
        // key becomes the new registration, trimmed and upper-cased, so a later save renames from
        // it.
        if (customers::SaveVehicle(m_ctx, m_customerId, m_stored.at(m_row), v).isDone())
            m_stored[m_row] = v.text(kRegNo).trimmed().toUpper();
        return true;
    } catch (const store::StoreError &e) {
        m_ctx.prompter.error(e.message());
        // False lets `addVehicle` stop before the unsaved vehicle's fields are replaced.
        return false;
    }
}

void VehicleDialog::addVehicle()
{
    if (!postCurrent())
        return;
    // The current vehicle was already posted above, so signals are blocked to stop the new
    // selection from posting it again.
    const QSignalBlocker block(m_regs);
    auto *item = new QListWidgetItem(QString(), m_regs);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    m_stored << QString();
    m_regs->setCurrentRow(m_regs->count() - 1);
    showVehicle(m_regs->count() - 1);
    m_regs->setFocus();
    // The editor opens on the new row so the registration can be typed at once.
    m_regs->editItem(item);
}

void VehicleDialog::deleteVehicle()
{
    if (m_row < 0 || m_row >= m_stored.size())
        return;
    const QString reg = m_stored.at(m_row);
    // An unstored record closes the window without touching the store. A stored one closes it only
    // when the delete is done.
    if (reg.isEmpty() || customers::DeleteVehicle(m_ctx, m_customerId, reg).isDone())
        accept();
}

void VehicleDialog::saveAndClose()
{
    // With no row shown, there is nothing to save, so the window just closes.
    if (m_row < 0) {
        accept();
        return;
    }
    const Row v = current();
    try {
        // Unlike `postCurrent`, this save passes the mode and invoice number. `value()` yields an
        // empty key for a row with no entry.
        const customers::Outcome o = customers::SaveVehicle(m_ctx, m_customerId, m_stored.value(m_row), v, m_mode, m_invoiceNo);
        // Refused: the window stays open with the registration editor reopened. An outcome that is
        // neither refused nor done still closes, leaving `chosenRegNo` empty.
        if (o.isRefused()) {
            m_regs->setFocus();
            if (m_regs->item(m_row))
                m_regs->editItem(m_regs->item(m_row));
            return;
        }
        if (o.isDone())
            m_chosen = v.text(kRegNo).trimmed().toUpper();
        accept();
    } catch (const store::StoreError &e) {
        // A store error leaves the window open, so the user can correct and retry.
        m_ctx.prompter.error(e.message());
    }
}

} // namespace lumora::desktop
