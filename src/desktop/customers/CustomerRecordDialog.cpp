// SPDX-License-Identifier: GPL-3.0-or-later
#include "customers/CustomerRecordDialog.h"

#include "customers/Countries.h"
#include "customers/ProfileDialog.h"
#include "customers/VehicleDialog.h"
#include "platform/Prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTextBlock>
#include <QVBoxLayout>

namespace lumora::desktop {

namespace {
const QString kName = QStringLiteral("Name");

QRegularExpressionValidator *digitsAndSpace(QObject *parent)
{
    // Accepts only digits and spaces in any order, including an empty box; used for the phone,
    // card and issue-number boxes.
    return new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]*")), parent);
}

/// Keeps an address box to its 7 lines: an edit that makes an 8th is undone.
void limitLines(QPlainTextEdit *edit)
{
    // Runs after every change, so a paste or Return that makes an eighth line is rolled back at
    // once and the box never holds more than customers::kMaxAddressLines lines.
    QObject::connect(edit, &QPlainTextEdit::textChanged, edit, [edit] {
        if (edit->document()->blockCount() > customers::kMaxAddressLines)
            edit->undo();
    });
}
} // namespace

CustomerRecordDialog::CustomerRecordDialog(customers::CustomerContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_editor(ctx)
{
    setWindowTitle(QStringLiteral("Customer's record"));

    // addLine registers the box under "Name" in m_widgets, so load and pushValues carry it with
    // the other plain fields.
    m_name = addLine(kName, 40);
    m_name->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9 &'()\\-.]*")), m_name));
    // Upper-cases each edit in place, keeping the cursor where it was: typing "b" in the middle of
    // "AC" gives "ABC" with the cursor after the B, not at the end.
    connect(m_name, &QLineEdit::textEdited, m_name, [this](const QString &t) {
        const int pos = m_name->cursorPosition();
        m_name->setText(t.toUpper());
        m_name->setCursorPosition(pos);
    });
    m_name->installEventFilter(this);

    m_terms = new QComboBox(this);
    for (const auto &[code, description] : customers::TermsChoices(ctx.store))
        m_terms->addItem(code + QStringLiteral(" ") + description, code);
    // The editor decides whether the chosen terms allow a sign, and may change the VAT flag, so
    // the VAT box is read back from the editor afterwards.
    connect(m_terms, &QComboBox::activated, this, [this] {
        updateSign(m_editor.chooseTerms(m_terms->currentData().toString()));
        m_vat->setCurrentIndex(m_editor.value(QStringLiteral("Charge Vat")).toBool() ? 0 : 1);
    });
    // Terms, sign, VAT and country combos and the spin box also go into m_widgets; load and
    // pushValues skip them by type and set them from their own values.
    m_widgets.insert(QStringLiteral("Terms #"), m_terms);

    m_sign = new QLineEdit(this);
    m_sign->setMaxLength(1);
    m_sign->setFixedWidth(30);
    connect(m_sign, &QLineEdit::textEdited, m_sign, [this](const QString &t) {
        // The sign box holds one character, and anything typed other than "-" becomes "+".
        m_sign->setText(t == QLatin1String("-") ? QStringLiteral("-") : QStringLiteral("+"));
    });
    m_widgets.insert(QStringLiteral("+/-"), m_sign);
    m_percent = new QSpinBox(this);
    m_percent->setRange(0, 100);
    m_widgets.insert(QStringLiteral("Adjustment %"), m_percent);
    m_account = new QCheckBox(QStringLiteral("On Account"), this);
    connect(m_account, &QCheckBox::toggled, this, &CustomerRecordDialog::updateStop);
    m_vat = new QComboBox(this);
    m_vat->addItems({QStringLiteral("True"), QStringLiteral("False")});
    m_widgets.insert(QStringLiteral("Charge Vat"), m_vat);

    addLine(QStringLiteral("Contact 1"), 30);
    addLine(QStringLiteral("Contact 2"), 30);
    for (const char *phone : {"Telephone 1", "Telephone 2", "Fax", "Mobile", "Shipping Telephone"})
        addLine(QString::fromLatin1(phone), 20)->setValidator(digitsAndSpace(this));
    addLine(QStringLiteral("E-Mail"), 50);
    addLine(QStringLiteral("Ref"), 10);
    connect(static_cast<QLineEdit *>(m_widgets.value(QStringLiteral("Ref"))), &QLineEdit::textEdited, this,
            [this](const QString &t) { static_cast<QLineEdit *>(m_widgets.value(QStringLiteral("Ref")))->setText(t.toUpper()); });

    m_notes = new QPlainTextEdit(this);
    m_invoiceAddress = new QPlainTextEdit(this);
    m_shipAddress = new QPlainTextEdit(this);
    // Both address boxes get the seven-line limit; the notes box has none.
    limitLines(m_invoiceAddress);
    limitLines(m_shipAddress);
    m_widgets.insert(QStringLiteral("Invoice Address"), m_invoiceAddress);
    m_widgets.insert(QStringLiteral("Shipping Address"), m_shipAddress);

    // The card box starts read-only and shows the masked number; it only becomes editable once
    // revealCard succeeds.
    m_card = new QLineEdit(this);
    m_card->setReadOnly(true);
    m_card->setValidator(digitsAndSpace(this));
    m_card->setMaxLength(20);
    // Marks a real edit of the card, so pushValues writes the number back only when the clerk
    // changed it, never the masked text.
    connect(m_card, &QLineEdit::textEdited, this, [this] { m_cardChanged = true; });
    m_showCard = new QPushButton(QStringLiteral("Show"), this);
    m_showCard->setAutoDefault(false);
    m_showCard->setToolTip(QStringLiteral("Shows the card number after the access password"));
    connect(m_showCard, &QPushButton::clicked, this, &CustomerRecordDialog::revealCard);
    for (const char *f : {"Credit Card From", "Credit Card Expiry"}) {
        QLineEdit *e = addLine(QString::fromLatin1(f), 7);
        // The mask makes an empty date read as "/"; pushValues turns that back into an empty
        // value.
        e->setInputMask(QStringLiteral("99/99;_"));
        e->installEventFilter(this);
    }
    addLine(QStringLiteral("Card Issue No"), 2)->setValidator(digitsAndSpace(this));
    m_secNo = new QLineEdit(this);
    m_secNo->setEnabled(false);
    m_secNo->setToolTip(QStringLiteral("The card security number is never stored: card rules forbid keeping it "
                                       "once a payment has been authorised."));

    m_code = addLine(QStringLiteral("AccountRef"), 8);
    m_code->setReadOnly(true);
    // The account code box is read-only by default; the event filter asks the editor before
    // allowing edits when it gains focus.
    m_code->installEventFilter(this);
    m_codeLabel = new QLabel(QStringLiteral("Code"), this);
    // The code box and its label are shown only when IsSageFamily is true for the store.
    const bool sage = customers::IsSageFamily(ctx.store);
    m_code->setVisible(sage);
    m_codeLabel->setVisible(sage);

    m_country = new QComboBox(this);
    m_country->addItems(customers::CountryChoices());
    m_widgets.insert(QStringLiteral("Country"), m_country);

    m_stop = new QCheckBox(this);
    QFont bold = m_stop->font();
    bold.setBold(true);
    m_stop->setFont(bold);
    connect(m_stop, &QCheckBox::toggled, this, &CustomerRecordDialog::updateStop);

    m_save = new QPushButton(QStringLiteral("Save"), this);
    auto *close = new QPushButton(QStringLiteral("Close"), this);
    m_profile = new QPushButton(QStringLiteral("Customer's Profile"), this);
    m_vehicles = new QPushButton(QStringLiteral("Vehicle details"), this);
    for (QPushButton *b : {m_save, close, m_profile, m_vehicles})
        b->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, &CustomerRecordDialog::save);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_profile, &QPushButton::clicked, this, [this] {
        ProfileDialog dialog(m_ctx, m_editor.customerId(), m_name->text(), this);
        dialog.exec();
    });
    connect(m_vehicles, &QPushButton::clicked, this, [this] {
        VehicleDialog dialog(m_ctx, m_editor.customerId(), m_name->text(), customers::VehicleMode::Customer, {}, 0, this);
        dialog.exec();
    });

    // Looks up a registered widget by field name for placing it in the layout.
    auto line = [this](const char *field) { return m_widgets.value(QString::fromLatin1(field)); };
    auto *left = new QFormLayout;
    left->addRow(QStringLiteral("Name"), m_name);
    auto *termsRow = new QHBoxLayout;
    termsRow->addWidget(m_terms);
    termsRow->addWidget(m_sign);
    termsRow->addWidget(m_percent);
    termsRow->addWidget(new QLabel(QStringLiteral("%"), this));
    left->addRow(QStringLiteral("Terms"), termsRow);
    left->addRow(QString(), m_account);
    left->addRow(QStringLiteral("Charge VAT"), m_vat);
    left->addRow(QStringLiteral("Contact"), line("Contact 1"));
    left->addRow(QString(), line("Contact 2"));
    left->addRow(QStringLiteral("Work"), line("Telephone 1"));
    left->addRow(QStringLiteral("Home"), line("Telephone 2"));
    left->addRow(QStringLiteral("Fax"), line("Fax"));
    left->addRow(QStringLiteral("Mobile"), line("Mobile"));
    left->addRow(QStringLiteral("E-Mail"), line("E-Mail"));
    left->addRow(QStringLiteral("Customer's Notes"), m_notes);
    auto *right = new QFormLayout;
    right->addRow(QStringLiteral("Invoice Address"), m_invoiceAddress);
    right->addRow(QStringLiteral("Ship to"), m_shipAddress);
    right->addRow(QStringLiteral("Ship phone"), line("Shipping Telephone"));
    auto *cardRow = new QHBoxLayout;
    cardRow->addWidget(m_card);
    cardRow->addWidget(m_showCard);
    right->addRow(QStringLiteral("Card"), cardRow);
    auto *datesRow = new QHBoxLayout;
    datesRow->addWidget(new QLabel(QStringLiteral("From"), this));
    datesRow->addWidget(line("Credit Card From"));
    datesRow->addWidget(new QLabel(QStringLiteral("To"), this));
    datesRow->addWidget(line("Credit Card Expiry"));
    datesRow->addWidget(new QLabel(QStringLiteral("Issue"), this));
    datesRow->addWidget(line("Card Issue No"));
    datesRow->addWidget(new QLabel(QStringLiteral("Sec No"), this));
    datesRow->addWidget(m_secNo);
    right->addRow(QString(), datesRow);
    right->addRow(QStringLiteral("Ref"), line("Ref"));
    right->addRow(m_codeLabel, m_code);
    right->addRow(QStringLiteral("Country"), m_country);
    right->addRow(QString(), m_stop);
    auto *columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_profile);
    buttons->addWidget(m_vehicles);
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);

    // The watcher is started only once a record has been opened, in openExisting or openNew.
    m_idle = new IdleWatcher(this, kIdleMs);
    connect(m_idle, &IdleWatcher::idle, this, &CustomerRecordDialog::closeIdle);
}

QLineEdit *CustomerRecordDialog::addLine(const QString &field, int width)
{
    auto *e = new QLineEdit(this);
    e->setObjectName(field);
    e->setMaxLength(width);
    m_widgets.insert(field, e);
    return e;
}

bool CustomerRecordDialog::openExisting(int customerId, int ownInvoice)
{
    const customers::Outcome o = m_editor.openExisting(customerId, ownInvoice);
    // The editor has already shown the reason, so the dialog only reports failure and stays
    // unloaded.
    if (!o.isDone())
        return false;
    load();
    // Restarts the idle time from the moment the record is on screen.
    m_idle->start();
    return true;
}

bool CustomerRecordDialog::openNew()
{
    if (!m_editor.openNew().isDone())
        return false;
    load();
    m_idle->start();
    return true;
}

void CustomerRecordDialog::load()
{
    // Fills every registered line edit and text box from the editor's text for its field; combos
    // and the spin box are not touched here and are set below.
    for (auto it = m_widgets.cbegin(); it != m_widgets.cend(); ++it) {
        const QString value = m_editor.text(it.key());
        if (auto *e = qobject_cast<QLineEdit *>(it.value()))
            e->setText(value);
        else if (auto *p = qobject_cast<QPlainTextEdit *>(it.value()))
            p->setPlainText(value);
    }
    // findData returns -1 for a terms code not in the list, which leaves the combo with no
    // selection.
    const int terms = m_terms->findData(m_editor.text(QStringLiteral("Terms #")));
    m_terms->setCurrentIndex(terms);
    const QString t = m_editor.text(QStringLiteral("Terms #"));
    // The sign box is disabled for terms t2, t3 and t4 and enabled for every other code, including
    // an empty one.
    updateSign(!(t == QLatin1String("t2") || t == QLatin1String("t3") || t == QLatin1String("t4")));
    m_percent->setValue(m_editor.value(QStringLiteral("Adjustment %")).toInt());
    m_vat->setCurrentIndex(m_editor.value(QStringLiteral("Charge Vat")).toBool() ? 0 : 1);
    m_account->setChecked(m_editor.value(QStringLiteral("Account?")).toBool());
    m_stop->setChecked(m_editor.value(QStringLiteral("Stop")).toBool());
    m_notes->setPlainText(m_editor.text(QStringLiteral("Notes")));
    m_country->setCurrentText(customers::CountryShown(m_editor.text(QStringLiteral("Country"))));
    // The card box always opens with the masked number; the plain number comes only through
    // revealCard.
    m_card->setText(m_editor.maskedCardNumber());
    // Sets the STOP box's visibility, wording and colour from the values just loaded.
    updateStop();
}

void CustomerRecordDialog::pushValues()
{
    for (auto it = m_widgets.cbegin(); it != m_widgets.cend(); ++it) {
        if (auto *e = qobject_cast<QLineEdit *>(it.value())) {
            QString text = e->text();
            // An untouched masked date reads as "/" and is not acceptable input, so it is stored
            // empty rather than as a lone slash.
            if (!e->inputMask().isEmpty() && !e->hasAcceptableInput() && text == QLatin1String("/"))
                text.clear();
            m_editor.setValue(it.key(), text);
        } else if (auto *p = qobject_cast<QPlainTextEdit *>(it.value())) {
            // Line breaks are stored as CR LF; load puts the stored text back unchanged.
            m_editor.setValue(it.key(), p->toPlainText().replace(QLatin1String("\n"), QLatin1String("\r\n")));
        }
    }
    m_editor.setValue(QStringLiteral("Adjustment %"), m_percent->value());
    m_editor.setValue(QStringLiteral("Charge Vat"), m_vat->currentIndex() == 0);
    m_editor.setValue(QStringLiteral("Account?"), m_account->isChecked());
    // STOP is saved as set only for a customer on account: unticking On Account clears it even if
    // the STOP box was still ticked.
    m_editor.setValue(QStringLiteral("Stop"), m_account->isChecked() && m_stop->isChecked());
    m_editor.setValue(QStringLiteral("Notes"), m_notes->toPlainText().replace(QLatin1String("\n"), QLatin1String("\r\n")));
    // The second entry of the country list is saved as an empty country; any other choice is saved
    // as shown.
    m_editor.setValue(QStringLiteral("Country"), m_country->currentIndex() == 1 ? QString() : m_country->currentText());
    // Both conditions are needed: without revealing, the box holds the masked number, and without
    // an edit there is nothing new to store.
    if (m_cardRevealed && m_cardChanged)
        m_editor.setCardNumber(m_card->text());
}

void CustomerRecordDialog::focusField(const QString &field)
{
    // The name box is found through m_name; every other field is looked up by name, and an unknown
    // name does nothing.
    QWidget *w = field == kName ? m_name : m_widgets.value(field);
    if (w)
        w->setFocus();
}

void CustomerRecordDialog::save()
{
    // Saving counts as activity, so a refused save leaves the clerk the full idle time to correct
    // the field.
    m_idle->start();
    pushValues();
    // A refused save names the field at fault, and focus goes there so the clerk can correct it.
    const customers::Outcome o = m_editor.save();
    if (o.isDone())
        accept();
    else if (o.isCancelled())
        reject();
    else
        focusField(o.field);
}

void CustomerRecordDialog::closeIdle()
{
    pushValues();
    // The values go into the editor first, so the idle close decides on what is on screen; the
    // editor's outcome picks whether the dialog ends accepted or rejected.
    if (m_editor.closeIdle().isDone())
        accept();
    else
        reject();
}

void CustomerRecordDialog::updateStop()
{
    // The STOP box only appears for customers on account, matching pushValues, which drops STOP
    // otherwise.
    m_stop->setVisible(m_account->isChecked());
    const bool on = m_stop->isChecked();
    m_stop->setText(on ? QStringLiteral("This client is on STOP !") : QStringLiteral("Tick to place on STOP !"));
    QPalette pal = m_stop->palette();
    pal.setColor(QPalette::WindowText, on ? Qt::red : Qt::black);
    m_stop->setPalette(pal);
}

void CustomerRecordDialog::updateSign(bool enabled)
{
    m_sign->setEnabled(enabled);
    // The shown sign is always the editor's stored value, whether the box is enabled or not.
    m_sign->setText(m_editor.text(QStringLiteral("+/-")));
}

void CustomerRecordDialog::revealCard()
{
    // An empty result, for example a refused password, leaves the box masked and read-only.
    const auto plain = m_editor.revealCardNumber();
    if (!plain)
        return;
    m_card->setText(*plain);
    m_card->setReadOnly(false);
    m_cardRevealed = true;
}

bool CustomerRecordDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Key presses and mouse moves on any watched box count as activity and restart the idle time.
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseMove)
        m_idle->start();
    // A message box (or a menu) takes the focus for a moment and gives it back: that is neither
    // leaving nor entering a box, so the rules of a box run once per real entry, never in a loop.
    const auto passing = [event] {
        // Only focus events can be passing ones; everything else is handled as a real event.
        if (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut)
            return false;
        const Qt::FocusReason r = static_cast<QFocusEvent *>(event)->reason();
        return r == Qt::ActiveWindowFocusReason || r == Qt::PopupFocusReason;
    };
    if (watched == m_name) {
        if (event->type() == QEvent::FocusIn) {
            // enterName runs once per real entry; its answer decides whether the name may be typed
            // in.
            if (!m_inName) {
                m_inName = true;
                m_name->setReadOnly(!m_editor.enterName());
                // A refusal shown while the record was still opening hands the activation back
                // to the window below; the clerk carries on in the record.
                if (!isActiveWindow())
                    activateWindow();
            }
        } else if (event->type() == QEvent::FocusOut && !passing()) {
            // Only a real exit ends the entry; a passing focus loss keeps m_inName set, so coming
            // back does not ask the editor again.
            m_inName = false;
        }
        // The name is checked only when it could have been edited; a read-only name is left
        // without a check.
        if (event->type() == QEvent::FocusOut && !passing() && !m_name->isReadOnly()) {
            m_editor.setValue(kName, m_name->text());
            const customers::Outcome o = m_editor.leaveName();
            if (o.isRefused() && o.field == kName)
                QMetaObject::invokeMethod(m_name, qOverload<>(&QWidget::setFocus), Qt::QueuedConnection);
            // Leaving the name can give the customer a new account code, so the code box is
            // refreshed either way.
            m_code->setText(m_editor.text(QStringLiteral("AccountRef")));
        }
    } else if (watched == m_code) {
        if (event->type() == QEvent::FocusIn && m_code->isReadOnly() && !passing()) {
            // The code box becomes editable only when the editor allows it; otherwise it stays
            // read-only.
            m_code->setReadOnly(!m_editor.enterAccountCode());
        } else if (event->type() == QEvent::FocusOut && !m_code->isReadOnly() && !passing()) {
            // The editor returns the code to keep, which may differ from what was typed, and the
            // box goes back to read-only until the next allowed entry.
            m_code->setText(m_editor.leaveAccountCode(m_code->text()));
            m_code->setReadOnly(true);
        }
    } else if (watched == m_widgets.value(QStringLiteral("Credit Card Expiry"))) {
        auto *e = static_cast<QLineEdit *>(watched);
        // Escape clears the expiry date and is consumed, so it does not also close the dialog.
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape) {
            e->clear();
            return true;
        }
        // Reads the month from the first two characters: "13/25" gives 13 and a message, but the
        // value is kept and focus still moves on.
        if (event->type() == QEvent::FocusOut && e->text().left(2).toInt() > 12)
            m_ctx.prompter.inform(QStringLiteral("there's only 12 months in a year !"));
    }
    return QDialog::eventFilter(watched, event);
}

void CustomerRecordDialog::keyPressEvent(QKeyEvent *event)
{
    m_idle->start();
    // Page Down saves just as the Save button does, including closing on success.
    if (event->key() == Qt::Key_PageDown) {
        save();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace lumora::desktop
