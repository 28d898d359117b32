// SPDX-License-Identifier: GPL-3.0-or-later
#include "stock/PartNumberDialogs.h"

#include "app/TypedNumbers.h"
#include "platform/Prompter.h"
#include "store/Store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace lumora::desktop {

namespace {

#define S QStringLiteral

/// A part number box: upper case, no double quote and no space.
QLineEdit *partNumberBox(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setMaxLength(16);
    // Any text holding a double quote or a space is refused as it is typed, up to the 16-character
    // limit.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(S("[^\" ]*")), edit));
    // Rewrites the text only when it has lower-case letters and keeps the cursor where it was.
    // Because setText does not emit textEdited, there is no loop.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        if (text != text.toUpper()) {
            const int at = edit->cursorPosition();
            edit->setText(text.toUpper());
            edit->setCursorPosition(at);
        }
    });
    return edit;
}

/// Closes the dialog as Cancel after its idle time.
void closeAfter(QDialog *dialog, int ms)
{
    // The timer is single-shot and never restarted, so it counts from the call regardless of
    // activity. It is a child of the dialog and dies with it.
    auto *timer = new QTimer(dialog);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, dialog, &QDialog::reject);
    timer->start(ms);
}

} // namespace

std::optional<SupersessionEntry> AskSupersession(QWidget *parent, const QString &stockNo, const QString &note)
{
    QDialog dialog(parent);
    dialog.setObjectName(S("Superceed - "));
    dialog.setWindowTitle(S("Superceed this part ") + stockNo);
    auto *number = partNumberBox(&dialog);
    number->setText(stockNo);
    auto *notes = new QPlainTextEdit(note, &dialog);
    // Tab moves to the next field instead of inserting a tab into the note.
    notes->setTabChangesFocus(true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *pageDown = new QShortcut(QKeySequence(Qt::Key_PageDown), &dialog);
    QObject::connect(pageDown, &QShortcut::activated, &dialog, &QDialog::accept);
    auto *form = new QFormLayout(&dialog);
    form->addRow(S("New number"), number);
    form->addRow(S("Notes"), notes);
    form->addRow(buttons);
    closeAfter(&dialog, 200000);
    // The old number is selected, so typing replaces it while the arrow keys can still edit it.
    number->setFocus();
    number->selectAll();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The number is trimmed and the note kept as typed. A blank number is still returned, so the
    // caller sees it.
    return SupersessionEntry{number->text().trimmed(), notes->toPlainText()};
}

std::optional<QString> AskEarlierReference(QWidget *parent)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(S("Adding an earlier reference"));
    auto *number = partNumberBox(&dialog);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(number);
    layout->addWidget(buttons);
    closeAfter(&dialog, 180000);
    // A number that is blank after trimming counts as Cancel.
    if (dialog.exec() != QDialog::Accepted || number->text().trimmed().isEmpty())
        return std::nullopt;
    return number->text().trimmed();
}

void ShowLinkedNumbers(QWidget *parent, stock::StockContext &ctx, const QString &partId)
{
    // With no linked numbers, only the message is shown and no list dialog opens.
    const QStringList numbers = stock::PartNumbers(ctx).linkedNumbers(partId);
    if (numbers.isEmpty()) {
        ctx.prompter.inform(stock::numbertext::NoEarlierNumbers);
        return;
    }
    QDialog dialog(parent);
    dialog.setWindowTitle(S("Linked numbers"));
    auto *list = new QListWidget(&dialog);
    list->addItems(numbers);
    auto *close = new QPushButton(S("&Close"), &dialog);
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(list);
    layout->addWidget(close);
    dialog.exec();
}

// ---- New Source ------------------------------------------------------------------------------

NewSourceDialog::NewSourceDialog(stock::StockContext &ctx, const QString &partId, const QString &stockNo, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_partId(partId)
{
    setWindowTitle(S("New Source for - ") + stockNo);
    m_partNo = partNumberBox(this);
    m_partNo->setText(stockNo);
    m_supplier = new QComboBox(this);
    m_supplier->setMaxVisibleItems(30);
    // Lists only suppliers whose ID is above 99, ordered by name. Each entry shows the second
    // selected column and carries the first as item data, which ok() reads as the supplier.
    QSqlQuery q = ctx.store.exec(S("SELECT %1, %2 FROM %3 WHERE %4 > 99 ORDER BY %2")
                                     .arg(ctx.store.f(S("Supplier"), S("Supplier #")), ctx.store.f(S("Supplier"), S("Name")),
                                          ctx.store.t(S("Supplier")), ctx.store.f(S("Supplier"), S("SupplierID"))));
    // A leading blank entry with empty data means no supplier is chosen until the user picks one.
    m_supplier->addItem(QString(), QString());
    while (q.next())
        m_supplier->addItem(q.value(1).toString(), q.value(0).toString());
    m_price = new QLineEdit(this);
    m_price->setValidator(new QRegularExpressionValidator(QRegularExpression(S("[0-9.]*")), m_price));
    m_discount = new QComboBox(this);
    // The combo is editable, so a code that is not listed can be typed; ok() upper-cases it.
    m_discount->setEditable(true);
    m_discount->addItem(QString());
    for (const store::Row &r : ctx.store.select(S("Discount"), {}, {{S("Discount #"), false}}))
        m_discount->addItem(r.text(S("Discount #")));
    m_uoi = new QLineEdit(this);
    // Unit of issue: at most four digits, no sign and no decimals.
    m_uoi->setValidator(new QRegularExpressionValidator(QRegularExpression(S("[0-9]{0,4}")), m_uoi));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &NewSourceDialog::ok);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *form = new QFormLayout(this);
    form->addRow(S("Part No"), m_partNo);
    form->addRow(S("Supplier"), m_supplier);
    form->addRow(S("Supplier's Price"), m_price);
    form->addRow(S("Discount Code"), m_discount);
    form->addRow(S("UOI"), m_uoi);
    form->addRow(buttons);
    // Closes itself as Cancel after 200000 ms without a key press or mouse move.
    m_idle = new QTimer(this);
    m_idle->setSingleShot(true);
    m_idle->setInterval(200000);
    connect(m_idle, &QTimer::timeout, this, &QDialog::reject);
    m_idle->start();
    // The filter is installed on every child that exists at this point, so a key press or mouse
    // move anywhere restarts the countdown. Mouse tracking lets moves without a pressed button
    // reach the dialog itself.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    setMouseTracking(true);
}

bool NewSourceDialog::eventFilter(QObject *watched, QEvent *event)
{
    // start() on a running single-shot timer restarts the full 200000 ms.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseMove)
        m_idle->start();
    // The event is never consumed; watching it only resets the idle time.
    return QDialog::eventFilter(watched, event);
}

void NewSourceDialog::ok()
{
    stock::NewSource source;
    source.partNo = m_partNo->text();
    source.supplier = m_supplier->currentData().toString();
    // A blank price stays blank; a blank unit of issue is one.
    desktop::TypedNumbers typed;
    // A blank price leaves source.price unset instead of reporting an error.
    if (!m_price->text().trimmed().isEmpty())
        source.price = typed.money(m_price, S("Supplier's Price"));
    source.unitOfIssue = int(typed.whole(m_uoi, S("UOI"), 1, 9999, 0).value_or(0));
    // If any typed value was refused, tell() reports it and the dialog stays open without adding
    // anything.
    if (typed.tell(m_ctx.prompter))
        return;
    source.discountCode = m_discount->currentText().toUpper();
    const stock::NumberOutcome out = stock::PartNumbers(m_ctx).addSource(m_partId, source);
    // Done closes as OK and cancelled closes as Cancel. Any other outcome keeps the dialog open
    // with focus on the field the outcome names; an unnamed or unknown field sends focus to
    // Supplier.
    if (out.outcome.isDone()) {
        accept();
    } else if (out.outcome.isCancelled()) {
        reject();
    } else if (out.outcome.field == S("partNo")) {
        m_partNo->setFocus();
    } else if (out.outcome.field == S("price")) {
        m_price->setFocus();
    } else {
        m_supplier->setFocus();
    }
}

// ---- Bin range ---------------------------------------------------------------------------------

BinRangeDialog::BinRangeDialog(const QStringList &bins, platform::Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_prompter(prompter)
{
    setWindowTitle(S("Select locations required "));
    m_from = new QComboBox(this);
    m_to = new QComboBox(this);
    m_from->addItems(bins);
    m_to->addItems(bins);
    m_from->setCurrentIndex(bins.isEmpty() ? -1 : 0);
    // "To" starts on the second bin, on the first when there is only one, and on none when the
    // list is empty.
    m_to->setCurrentIndex(bins.size() > 1 ? 1 : (bins.isEmpty() ? -1 : 0));
    // activated fires only on a user's choice, so picking a "From" bin collapses the range to that
    // one bin. The setCurrentIndex here does not trigger toChosen.
    connect(m_from, &QComboBox::activated, this, [this](int index) { m_to->setCurrentIndex(index); });
    connect(m_to, &QComboBox::activated, this, &BinRangeDialog::toChosen);
    m_nil = new QCheckBox(S("Include NIL stock items"), this);
    m_hide = new QCheckBox(S("Hide stock level"), this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *form = new QFormLayout(this);
    form->addRow(S("From bin...."), m_from);
    form->addRow(S("To bin...."), m_to);
    form->addRow(m_nil);
    form->addRow(m_hide);
    form->addRow(buttons);
    closeAfter(this, 200000);
}

void BinRangeDialog::toChosen(int index)
{
    bool tooLong = false;
    // BinRangeEnd returns the end index to use and flags a range that is too long. The message is
    // shown, and the "To" box is set to the returned end either way.
    const int end = stock::BinRangeEnd(m_from->currentIndex(), index, &tooLong);
    if (tooLong)
        m_prompter.inform(stock::numbertext::BinRangeTooLong);
    m_to->setCurrentIndex(end);
}

BinRange BinRangeDialog::range() const
{
    // Aggregate order follows BinRange: from, to, hideStockLevel, then includeNilStock, so hide
    // comes before nil here.
    return {m_from->currentText(), m_to->currentText(), m_hide->isChecked(), m_nil->isChecked()};
}

} // namespace lumora::desktop
