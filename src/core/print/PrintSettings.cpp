// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/PrintSettings.h"

#include <QRegularExpression>

namespace lumora::print {

namespace {

// Ties a text key to the QString member it sets; the value is stored as read, already trimmed and
// upper-cased, so font names end up in upper case.
struct TextKey {
    const char *name;
    QString PrintSettings::*member;
};

/// A numeric key and the values a printout can use: beyond them text falls off the page or
/// vanishes (tenths of an inch on an A4 page; font sizes in points; the terms scale in per cent).
struct NumberKey {
    const char *name;
    int PrintSettings::*member;
    int minimum;
    int maximum;
};

const TextKey textKeys[] = {
    {"HEADFONT1", &PrintSettings::headFont1}, {"HEADFONT2", &PrintSettings::headFont2},
    {"HEADFONT3", &PrintSettings::headFont3}, {"BODYFONT", &PrintSettings::bodyFont},
    {"TERMSFONT", &PrintSettings::termsFont}, {"HEADPRINT", &PrintSettings::headPrint},
    {"PRINTPARTNUMBER", &PrintSettings::printPartNumber},
};

const NumberKey numberKeys[] = {
    {"HEADFONTSIZE1", &PrintSettings::headFontSize1, 1, 200}, {"HEADFONTSIZE2", &PrintSettings::headFontSize2, 1, 200},
    {"HEADFONTSIZE3", &PrintSettings::headFontSize3, 1, 200}, {"BODYFONTSIZE", &PrintSettings::bodyFontSize, 1, 200},
    {"TERMSFONTSIZE", &PrintSettings::termsFontSize, 1, 200}, {"TERMSCALE", &PrintSettings::termScale, 1, 1000},
    {"INHLHSMARGIN", &PrintSettings::lhsMargin, 0, 80},       {"INHRHSMARGIN", &PrintSettings::rhsMargin, 0, 80},
    {"INHTOPMARGIN", &PrintSettings::topMargin, 0, 110},      {"INHBOTMARGIN", &PrintSettings::botMargin, 0, 110},
    {"INHLINESPACE", &PrintSettings::lineSpace, -20, 100},    {"LINESUNDERCOMPANY", &PrintSettings::linesUnderCompany, 0, 100},
    {"INHTABPOS", &PrintSettings::tabPos, 0, 82},             {"STYLE", &PrintSettings::style, 0, 99},
};
// The seven INHTABn keys are matched by pattern rather than through numberKeys, so they share
// these limits.
constexpr int kTabMinimum = 0;
constexpr int kTabMaximum = 82;

/// A whole number as the settings accept it: an optional sign and decimal digits.
bool toWholeNumber(const QString &value, int *out)
{
    // Only an optional sign and decimal digits pass, so "1.5", " 12", "0x10" and an empty value
    // all fail; a digit string too large for an int also fails because toInt then clears ok.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    if (decimal.match(value).hasMatch())
        *out = value.toInt(&ok);
    return ok;
}

} // namespace

// Every value other than FALSE or OFF, including an empty one, keeps the part-number column.
bool PrintSettings::printPartNumbers() const
{
    const QString v = printPartNumber.toUpper();
    return v != QLatin1String("FALSE") && v != QLatin1String("OFF");
}

QString NotAWholeNumberError(const QString &value)
{
    return QStringLiteral("'%1' is not a valid integer value").arg(value);
}

QString OutOfRangeError(const QString &key, const QString &value, int minimum, int maximum)
{
    return QStringLiteral("%1=%2 is out of range: it must lie from %3 to %4").arg(key, value).arg(minimum).arg(maximum);
}

// The settings arrive by value, so the caller's copy never changes; on an error the returned
// settings hold every key applied before the failing line.
PrintSettingsResult ApplyPrintSection(PrintSettings settings, const QString &iniText, const QString &section)
{
    PrintSettingsResult result;
    // For example "GLOBAL" becomes "[GLOBAL]"; a header line with trailing spaces or text after
    // the bracket never matches.
    const QString wanted = QLatin1Char('[') + section.toUpper() + QLatin1Char(']');
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    bool active = false;
    for (QString line : iniText.split(lineBreak)) {
        // The cut comes before the header test and the "=" search, so anything past 130
        // characters, including an "=", is never seen.
        line.truncate(PrintIniLineLength);
        if (line.startsWith(QLatin1Char('['))) {
            active = line.toUpper() == wanted;
            continue;
        }
        if (!active)
            continue;
        // "A=" has eq 1 and size 2, and "=5" has eq 0, so both are skipped; only lines with text
        // on each side of the first "=" count.
        const int eq = int(line.indexOf(QLatin1Char('=')));
        // "=" must stand after the first character and before the last.
        if (eq < 1 || eq >= line.size() - 1)
            continue;
        const QString key = line.left(eq).trimmed().toUpper();
        const QString value = line.mid(eq + 1).trimmed().toUpper();
        bool known = false;
        for (const TextKey &k : textKeys) {
            if (key == QLatin1String(k.name)) {
                settings.*(k.member) = value;
                known = true;
                break;
            }
        }
        if (known)
            continue;
        int *target = nullptr;
        int minimum = 0, maximum = 0;
        for (const NumberKey &k : numberKeys)
            if (key == QLatin1String(k.name)) {
                target = &(settings.*(k.member));
                minimum = k.minimum;
                maximum = k.maximum;
            }
        // INHTAB1 to INHTAB7 map to tabs[0] to tabs[6]; INHTAB8 or INHTAB10 fail the length or
        // digit test and are ignored like other unknown keys.
        if (!target && key.size() == 7 && key.startsWith(QLatin1String("INHTAB")) && key.at(6) >= QLatin1Char('1')
            && key.at(6) <= QLatin1Char('7')) {
            target = &settings.tabs[std::size_t(key.at(6).unicode() - '1')];
            minimum = kTabMinimum;
            maximum = kTabMaximum;
        }
        if (!target)
            continue; // unknown keys are ignored
        int number = 0;
        // The first bad number ends the section at once, so later lines, even valid ones, are not
        // applied.
        if (!toWholeNumber(value, &number)) {
            result.settings = settings;
            result.error = NotAWholeNumberError(value);
            result.key = key;
            return result;
        }
        if (number < minimum || number > maximum) {
            result.settings = settings;
            result.error = OutOfRangeError(key, value, minimum, maximum);
            result.key = key;
            return result;
        }
        *target = number;
    }
    result.settings = settings;
    return result;
}

// An error in [GLOBAL] means the printout's own section is never read; its keys override the
// global ones because they are applied second.
PrintSettingsResult LoadPrintSettings(const QString &iniText, const QString &section)
{
    PrintSettingsResult global = ApplyPrintSection(PrintSettings{}, iniText, QStringLiteral("GLOBAL"));
    if (!global.ok())
        return global;
    return ApplyPrintSection(global.settings, iniText, section);
}

// The entries follow the settings table, with the seven tabs between INHTABPOS and HEADPRINT.
QList<QPair<QString, QString>> PrintSettingsEntries(const PrintSettings &s)
{
    QList<QPair<QString, QString>> out;
    auto text = [&](const char *k, const QString &v) { out.append({QString::fromLatin1(k), v}); };
    auto num = [&](const char *k, int v) { out.append({QString::fromLatin1(k), QString::number(v)}); };
    text("HEADFONT1", s.headFont1);
    num("HEADFONTSIZE1", s.headFontSize1);
    text("HEADFONT2", s.headFont2);
    num("HEADFONTSIZE2", s.headFontSize2);
    text("HEADFONT3", s.headFont3);
    num("HEADFONTSIZE3", s.headFontSize3);
    text("BODYFONT", s.bodyFont);
    num("BODYFONTSIZE", s.bodyFontSize);
    text("TERMSFONT", s.termsFont);
    num("TERMSFONTSIZE", s.termsFontSize);
    num("TERMSCALE", s.termScale);
    num("INHLHSMARGIN", s.lhsMargin);
    num("INHRHSMARGIN", s.rhsMargin);
    num("INHTOPMARGIN", s.topMargin);
    num("INHBOTMARGIN", s.botMargin);
    num("INHLINESPACE", s.lineSpace);
    num("LINESUNDERCOMPANY", s.linesUnderCompany);
    num("INHTABPOS", s.tabPos);
    for (int i = 0; i < 7; ++i)
        out.append({QStringLiteral("INHTAB%1").arg(i + 1), QString::number(s.tabs[std::size_t(i)])});
    text("HEADPRINT", s.headPrint);
    num("STYLE", s.style);
    text("PRINTPARTNUMBER", s.printPartNumber);
    return out;
}

} // namespace lumora::print
