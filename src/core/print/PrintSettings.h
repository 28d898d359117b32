// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <array>

namespace lumora::print {

/// The fonts, margins, tabs and switches of one printout, read from the "Print ini" text.
/// Margins, tabs and line space are in tenths of an inch; font sizes in points.
struct PrintSettings {
    QString headFont1 = QStringLiteral("System");
    int headFontSize1 = 20;
    QString headFont2 = QStringLiteral("System");
    int headFontSize2 = 10;
    QString headFont3 = QStringLiteral("System");
    int headFontSize3 = 12;
    QString bodyFont = QStringLiteral("System");
    int bodyFontSize = 10;
    QString termsFont = QStringLiteral("System");
    int termsFontSize = 10;
    int termScale = 100; ///< per cent, for breaking the terms text into lines
    int lhsMargin = 2;
    int rhsMargin = 2;
    int topMargin = 2;
    int botMargin = 2;
    int lineSpace = 0;
    int linesUnderCompany = 0;
    int tabPos = 10;
    std::array<int, 7> tabs{};
    QString headPrint = QStringLiteral("Yes");
    int style = 0;
    QString printPartNumber = QStringLiteral("ON");

    /// HEADPRINT "YES" (any case): the letterhead is printed as text; otherwise as a picture.
    bool letterheadAsText() const { return headPrint.toUpper() == QLatin1String("YES"); }
    /// PRINTPARTNUMBER "FALSE" or "OFF" (any case) removes the part-number column.
    bool printPartNumbers() const;
};

/// The result of reading the settings of a printout: the settings, or the error that stops it.
struct PrintSettingsResult {
    PrintSettings settings;
    QString error; ///< the conversion error of a number that is not a whole number; empty when fine
    QString key;   ///< the key whose value failed
    bool ok() const { return error.isEmpty(); }
};

/// Lines of the settings text are cut to this many characters before they are read.
inline constexpr int PrintIniLineLength = 130;

/// Applies one section of the settings text to the settings: the lines of "[SECTION]" (the
/// whole line, upper-cased, must equal it; lines before the first section and lines of other
/// sections are ignored) that hold "=" after their first and before their last character.
/// Keys and values are trimmed and upper-cased; unknown keys are ignored. Returns the error of
/// the first numeric key whose value is not a whole number or lies outside the key's range
/// (the settings are then incomplete).
PrintSettingsResult ApplyPrintSection(PrintSettings settings, const QString &iniText, const QString &section);

/// LoadPrintSettings: the defaults, then "[GLOBAL]", then the printout's own section.
PrintSettingsResult LoadPrintSettings(const QString &iniText, const QString &section);

/// Every key with its value as text, in the order of the settings table (for showing them).
QList<QPair<QString, QString>> PrintSettingsEntries(const PrintSettings &settings);

/// The conversion error of a value that is not a whole number.
QString NotAWholeNumberError(const QString &value);
/// The error of a whole number outside what its key can use (a font of 0 points, a margin off
/// the page).
QString OutOfRangeError(const QString &key, const QString &value, int minimum, int maximum);

} // namespace lumora::print
