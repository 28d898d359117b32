// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "print/PrintSettings.h"
#include "print/Surface.h"
#include "store/Row.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <functional>

namespace lumora::print {

/// Where a message about the printout goes (the activity log).
using PrintLog = std::function<void(const QString &)>;

/// Page geometry of a printout, in device pixels, computed from the surface when it starts.
struct PageGeometry {
    int width = 0;
    int height = 0;
    int dpiX = 0;
    int dpiY = 0;
    int centre = 0; ///< half the page width
    int left = 0;   ///< margins
    int right = 0;
    int top = 0;
    int bottom = 0;
    int lineSpace = 0; ///< extra space between lines
    int tabPos = 0;    ///< indent of names and addresses
    std::array<int, 7> tabs{};

    /// The right margin edge r: page width less the right margin.
    int rightEdge() const { return width - right; }
    /// The bottom margin edge: page height less the bottom margin.
    int bottomEdge() const { return height - bottom; }
    /// A horizontal distance in inches as pixels.
    int inchesX(double inches) const { return int(inches * dpiX); }
    /// A vertical distance in inches as pixels.
    int inchesY(double inches) const { return int(inches * dpiY); }

    /// SetupPage: each margin is the resolution ÷ 10 × its setting in tenths of an inch
    /// (horizontal resolution for left, right, tabs and the indent; vertical for top, bottom and
    /// the line space).
    static PageGeometry compute(QSize pageSize, int dpiX, int dpiY, const PrintSettings &settings);
};

/// The company's details printed in letterheads, report headings and footers (System record).
struct CompanyLetterhead {
    QString company;
    QString vatRegNo;
    QString address; ///< lines separated by line breaks
    QString phone;
    QString fax;
    QString mobile;
    QString email;
    QString url;

    static CompanyLetterhead fromSystem(const store::Row &system);
};

/// The logo choice of the Graphics record.
struct LetterheadGraphics {
    QString active;         ///< "None", "Full" or "Mini"
    QString letterHeadLogo; ///< picture for "Full"
    QString miniLogo;       ///< picture for "Mini"
    QString position;       ///< "Left", "Right" or "Both"

    static LetterheadGraphics fromGraphics(const store::Row &graphics);
};

/// The pictures named in the Graphics record, read from the shared stock directory. A name is
/// only ever a bare file name inside that directory (matched without case); a name with a path
/// or "..", or a file that is missing or not a readable picture, gives no picture and a line in
/// the log. An empty name or "NONE" means no picture and is not reported.
class PictureFolder {
public:
    PictureFolder(QString directory, PrintLog log) : m_directory(std::move(directory)), m_log(std::move(log)) {}
    QImage load(const QString &name) const;
    const QString &directory() const { return m_directory; }

private:
    void report(const QString &message) const;

    QString m_directory;
    PrintLog m_log;
};

/// Width of the screen text box the terms text is broken in, in screen pixels, and the screen
/// resolution it is measured at.
inline constexpr int TermsBoxWidth = 473;
inline constexpr int ScreenDpi = 96;

/// Breaks text into lines as a word-wrapping text box of the given width would: at line breaks,
/// then between words; a word wider than the box is broken between characters.
QStringList BreakIntoLines(const QString &text, const TextMetrics &metrics, const FontSpec &font, int dpi,
                           int boxWidth);

/// The text lines of a memo, without the empty line a final line break leaves.
QStringList MemoLines(const QString &text);

/// The shared mechanics of every document printout: settings, page geometry, fonts and line
/// height, the writing position, text, letterhead, report heading, page numbers, "Continued..."
/// and the footer with the terms text.
class PrintJob {
public:
    /// Starts a printout on the surface with its settings (SetupPage); the body font is set and
    /// the writing position is at the top margin.
    PrintJob(Surface &surface, PrintSettings settings);

    Surface &surface() { return m_surface; }
    const PrintSettings &settings() const { return m_settings; }
    const PageGeometry &page() const { return m_page; }

    /// The writing position (top of the next line).
    int y() const { return m_y; }
    void setY(int y) { m_y = y; }

    /// SetPrintFont: sets the font and measures the line height.
    void setPrintFont(const QString &name, double size, bool bold = false, bool italic = false);
    void useBodyFont(bool bold = false) { setPrintFont(m_settings.bodyFont, m_settings.bodyFontSize, bold); }
    /// HEADFONT1, 2 or 3 at its size.
    void useHeadFont(int which);
    void useTermsFont() { setPrintFont(m_settings.termsFont, m_settings.termsFontSize); }
    /// Height of the letter "X" in the current font.
    int lineHeight() const { return m_lineHeight; }
    /// One line down: the line height plus the extra line space.
    int lineAdvance() const { return m_lineHeight + m_page.lineSpace; }
    void lineDown(int lines = 1) { m_y += lines * lineAdvance(); }

    /// PrintText: text with its top-left corner at (x, y).
    void printText(int x, int y, const QString &text);
    /// Text whose right end is at x.
    void printRight(int x, int y, const QString &text);
    /// Text centred on the page, cut to the width between the margins around the centre.
    void printCentred(int y, const QString &text);
    /// A rule from the left margin to the right margin edge.
    void printRule(int y, int width = 4);
    int textWidth(const QString &text) const { return m_surface.textWidth(text); }
    /// The room kept between two texts on a line: the width of a space in the current font.
    int gap() const { return std::max(1, textWidth(QStringLiteral(" "))); }
    /// The text cut from its end until it is at most `width` wide in the current font.
    QString fitText(const QString &text, int width) const;
    /// The text broken into lines of at most `width` in the current font (at line breaks, then
    /// between words; a word wider than the width between characters).
    QStringList wrapText(const QString &text, int width) const;

    /// PrintLetterhead at the writing position: the company in text (HEADPRINT "YES") or the
    /// Graphics picture. The writing position continues below it; the body font is set again.
    void printLetterhead(const CompanyLetterhead &company, const LetterheadGraphics &graphics,
                         const PictureFolder &pictures);
    /// PrintReportHeading: the centred heading of reports and letters (only with HEADPRINT "YES").
    void printReportHeading(const CompanyLetterhead &company);
    /// PrintPageNumber: "Page " and the page number, right-aligned at the right margin edge, one
    /// line above the bottom margin.
    void printPageNumber();
    /// PrintContinued: "Continued..." right-aligned at the totals column, at the top of the
    /// totals area.
    void printContinued(int totalsRightEdge, int totalsTop);
    /// The terms text broken as the 473-pixel screen box breaks it, with the terms font scaled
    /// by TERMSCALE per cent.
    QStringList termsLines(const QString &terms) const;
    /// Where the footer leaves room: the lines end at the body limit; the totals area starts just
    /// below the footer's rule.
    struct FooterArea {
        int bodyLimit = 0;
        int totalsTop = 0;
    };
    /// The footer, drawn from the bottom of the page upwards: the terms, then "Issued by:" with
    /// the company and VAT number in the body font at size 6, then a rule. The totals stand under
    /// the rule: `totalsHeight` pixels tall, starting at `totalsLeft`. Beside the terms when the
    /// terms end left of them, otherwise above the terms; the rule is raised as far as they need.
    FooterArea printFooter(const QString &terms, const CompanyLetterhead &company, int totalsHeight = 0,
                           int totalsLeft = 0);
    /// Starts a new page; the writing position goes back to the top margin.
    bool newPage();

private:
    Surface &m_surface;
    PrintSettings m_settings;
    PageGeometry m_page;
    int m_y = 0;
    int m_lineHeight = 0;
};

} // namespace lumora::print
