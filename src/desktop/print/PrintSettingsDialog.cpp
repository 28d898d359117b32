// SPDX-License-Identifier: GPL-3.0-or-later
#include "PrintSettingsDialog.h"

#include "app/TypedNumbers.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"
#include "platform/Registry.h"
#include "store/Store.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace lumora::desktop {

// This static help text needs no dialog instance. The constructor shows it in the read-only memo
// next to the editable settings.
QString PrintSettingsDialog::instructionsText()
{
    return QStringLiteral(
        "IMPORTANT PLEASE READ\n"
        "\n"
        "These settings control the fonts, margins and layout of the printed invoices,\n"
        "estimates, job sheets, order sheets, letters and reports.\n"
        "\n"
        "Every printout starts from the standard settings, then takes the lines of the\n"
        "[GLOBAL] section, then the lines of its own section, so a later value wins.\n"
        "\n"
        "A section starts with its name in square brackets on a line of its own, with\n"
        "nothing else on the line (not even a space):\n"
        "  [GLOBAL]       every printout\n"
        "  [INVOICE]      invoices and estimates\n"
        "  [PICKINGLIST]  job sheets and picking lists\n"
        "  [ORDER]        order sheets\n"
        "  [ACCOUNT]      daily and accounts reports\n"
        "  [PRICELIST]    price lists\n"
        "  [MOTLETTER]    reminder letters\n"
        "  [Estimate] or [Proforma Invoice - (NOT a VAT invoice)]  job quotations\n"
        "\n"
        "Each setting is one line KEY=VALUE. Lines longer than 130 characters are cut.\n"
        "Keys that are not listed below are ignored. Numbers must be whole numbers:\n"
        "a number such as 2.5 or a word stops the printout with an error.\n"
        "\n"
        "Fonts (name, then size in points; System is the standard font):\n"
        "  HEADFONT1, HEADFONTSIZE1    company name in the letterhead (System, 20)\n"
        "  HEADFONT2, HEADFONTSIZE2    company details (System, 10)\n"
        "  HEADFONT3, HEADFONTSIZE3    customer or supplier name and address (System, 12)\n"
        "  BODYFONT, BODYFONTSIZE      everything else (System, 10)\n"
        "  TERMSFONT, TERMSFONTSIZE    terms and conditions (System, 10)\n"
        "  TERMSCALE                   per cent scale of the terms when broken into lines (100)\n"
        "\n"
        "Margins and spacing, in tenths of an inch:\n"
        "  INHLHSMARGIN, INHRHSMARGIN, INHTOPMARGIN, INHBOTMARGIN   margins (2 each)\n"
        "  INHLINESPACE       extra space between lines (0)\n"
        "  INHTABPOS          indent of names and addresses (10)\n"
        "  INHTAB1 ... INHTAB7   column positions (0)\n"
        "  LINESUNDERCOMPANY  blank lines under the company name, for a tall logo (0)\n"
        "\n"
        "Switches:\n"
        "  HEADPRINT=YES      print the letterhead as text; any other value prints the\n"
        "                     logo picture chosen in the program settings instead\n"
        "  STYLE=0            standard invoice layout; STYLE=1 for pre-printed forms\n"
        "  PRINTPARTNUMBER=OFF  (or FALSE) leaves out the part number column\n"
        "\n"
        "Example:\n"
        "  [GLOBAL]\n"
        "  BODYFONT=Arial\n"
        "  BODYFONTSIZE=10\n"
        "  [INVOICE]\n"
        "  INHTOPMARGIN=5\n"
        "  HEADPRINT=NO\n"
        "  PRINTPARTNUMBER=OFF\n");
}

// m_idle starts counting from the clock's time at construction, so the idle period runs from the
// moment the window opens.
PrintSettingsDialog::PrintSettingsDialog(store::Store &store, platform::Registry &registry,
                                         const platform::Clock &clock, platform::Prompter &prompter, QWidget *parent)
    : QDialog(parent), m_store(store), m_registry(registry), m_clock(clock), m_prompter(prompter),
      m_idle(print::PrintSettingsIdleMs, clock.now())
{
    setWindowTitle(QStringLiteral("Set your printer variables"));
    setModal(true);

    m_settings = new QPlainTextEdit(this);
    m_settings->setObjectName(QStringLiteral("PrintIni"));
    // A fixed-width font with no wrapping keeps each KEY=VALUE line on one screen line, as it is
    // stored.
    m_settings->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_settings->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The editable memo starts with the "Print ini" text currently held in the store.
    m_settings->setPlainText(print::ReadPrintIni(store));

    m_instructions = new QPlainTextEdit(this);
    m_instructions->setObjectName(QStringLiteral("Instructions"));
    m_instructions->setReadOnly(true);
    m_instructions->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_instructions->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_instructions->setPlainText(instructionsText());

    m_copies = new QLineEdit(this);
    m_copies->setObjectName(QStringLiteral("InvoiceCopies"));
    // Only digits can be typed, and at most 3 of them. The range check itself happens in save().
    m_copies->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_copies));
    m_copies->setMaxLength(3);
    // The count shown is this workstation's current one, read from the registry.
    m_copies->setText(QString::number(print::InvoiceCopies(registry)));

    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    // Save is the default button, so Enter pressed in the copies field presses Save.
    m_save->setDefault(true);

    auto *memos = new QHBoxLayout;
    memos->addWidget(m_settings, 1);
    memos->addWidget(m_instructions, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(QStringLiteral("No of Invoices to print on this computer"), this));
    bottom->addWidget(m_copies);
    bottom->addStretch(1);
    bottom->addWidget(m_save);
    bottom->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(memos, 1);
    layout->addLayout(bottom);
    resize(980, 560);

    connect(m_save, &QPushButton::clicked, this, &PrintSettingsDialog::save);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Clicks and keys anywhere in the window count as activity.
    qApp->installEventFilter(this);
    // The timer only polls once a second, so the idle close happens up to one second after the
    // limit passes.
    m_timer = new QTimer(this);
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &PrintSettingsDialog::tick);
    m_timer->start();
}

// The application-wide filter sees events for every object. Only key presses, mouse presses,
// double clicks and shortcut overrides count as activity, and only when they are aimed at this
// dialog or one of its children. Activity in other windows therefore does not keep this one open.
// Events are never consumed here; the base class result is returned.
bool PrintSettingsDialog::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick
        || type == QEvent::ShortcutOverride) {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (widget && (widget == this || isAncestorOf(widget)))
            m_idle.activity(m_clock.now());
    }
    return QDialog::eventFilter(watched, event);
}

void PrintSettingsDialog::tick()
{
    // The isVisible check means that ticks before exec() shows the window, or after it is hidden,
    // close nothing. due() compares the last activity with the clock's current time.
    if (isVisible() && m_idle.due(m_clock.now())) {
        // Stopping the timer first stops later ticks from calling reject() again.
        m_timer->stop();
        reject(); // nothing is saved
    }
}

void PrintSettingsDialog::save()
{
    TypedNumbers typed;
    // The allowed range is 1 to 99. TypedNumbers collects any refusal instead of acting on it at
    // once.
    const auto copies = typed.whole(m_copies, QStringLiteral("No of Invoices to print on this computer"), 1, 99, 0);
    // When tell() reports a refused value through the prompter, the window stays open and nothing
    // is saved.
    if (typed.tell(m_prompter))
        return;
    try {
        // Only a positive count is written, so a zero result leaves this computer's count as it
        // was. The registry is written before the store, so a later StoreError still leaves the
        // new count in place.
        if (*copies > 0)
            print::SetInvoiceCopies(m_registry, int(*copies));
        print::SavePrintIni(m_store, m_settings->toPlainText());
    } catch (const store::StoreError &e) {
        // The error is shown and the window stays open, so the edited text is not lost.
        m_prompter.error(e.message());
        return;
    }
    accept();
}

// The dialog lives on the stack for the one exec() call. The result is Accepted only after a
// successful save; Cancel and the idle close both return Rejected.
int OpenPrinterSettings(store::Store &store, platform::Registry &registry, const platform::Clock &clock,
                        platform::Prompter &prompter, QWidget *parent)
{
    PrintSettingsDialog dialog(store, registry, clock, prompter, parent);
    return dialog.exec();
}

} // namespace lumora::desktop
