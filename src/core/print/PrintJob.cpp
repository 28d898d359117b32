// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/PrintJob.h"

#include "platform/SystemInfo.h"

#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>

namespace lumora::print {

PageGeometry PageGeometry::compute(QSize pageSize, int dpiX, int dpiY, const PrintSettings &s)
{
    PageGeometry g;
    g.width = pageSize.width();
    g.height = pageSize.height();
    g.dpiX = dpiX;
    g.dpiY = dpiY;
    // The centre is half the full page width, not of the space between the margins.
    g.centre = g.width / 2;
    // Settings are in tenths of an inch and dpi / 10 truncates, so at 96 dpi a tenth is 9 pixels
    // and a 5-tenth margin becomes 45, not 48; at 600 dpi it is 300.
    const int tenthX = dpiX / 10;
    const int tenthY = dpiY / 10;
    g.left = tenthX * s.lhsMargin;
    g.right = tenthX * s.rhsMargin;
    g.top = tenthY * s.topMargin;
    g.bottom = tenthY * s.botMargin;
    g.lineSpace = tenthY * s.lineSpace;
    g.tabPos = tenthX * s.tabPos;
    for (std::size_t i = 0; i < g.tabs.size(); ++i)
        g.tabs[i] = tenthX * s.tabs[i];
    return g;
}

CompanyLetterhead CompanyLetterhead::fromSystem(const store::Row &system)
{
    CompanyLetterhead c;
    c.company = system.text(QStringLiteral("Company"));
    c.vatRegNo = system.text(QStringLiteral("VAT Reg No"));
    c.address = system.text(QStringLiteral("Address"));
    c.phone = system.text(QStringLiteral("Phone"));
    c.fax = system.text(QStringLiteral("Fax"));
    c.mobile = system.text(QStringLiteral("Mobile"));
    c.email = system.text(QStringLiteral("E-Mail"));
    c.url = system.text(QStringLiteral("URL"));
    return c;
}

LetterheadGraphics LetterheadGraphics::fromGraphics(const store::Row &graphics)
{
    LetterheadGraphics g;
    g.active = graphics.text(QStringLiteral("Active")).trimmed();
    g.letterHeadLogo = graphics.text(QStringLiteral("LetterHeadLogo")).trimmed();
    g.miniLogo = graphics.text(QStringLiteral("MiniLogo")).trimmed();
    g.position = graphics.text(QStringLiteral("Position")).trimmed();
    return g;
}

void PictureFolder::report(const QString &message) const
{
    if (m_log)
        m_log(message);
}

QImage PictureFolder::load(const QString &name) const
{
    // A blank name or "NONE" in any case means no picture and is not reported.
    if (name.trimmed().isEmpty() || name.trimmed().compare(QLatin1String("NONE"), Qt::CaseInsensitive) == 0)
        return {};
    // The Graphics record names a file in the shared stock directory and nothing else.
    const bool bare = !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
                      && !name.contains(QLatin1String("..")) && !name.contains(QLatin1Char(':'))
                      && !name.contains(QChar(0)) && QFileInfo(name).fileName() == name;
    // Any rejected, missing or unreadable picture yields a null image, and the letterhead then
    // draws nothing in its place.
    if (!bare) {
        report(QStringLiteral("PRINT - picture \"%1\" not printed: only a file name in the stock directory is allowed")
                   .arg(name));
        return {};
    }
    // An empty directory skips the search and is reported as a missing file.
    const QString path = m_directory.isEmpty() ? QString() : platform::FindFile(m_directory, name);
    if (path.isEmpty()) {
        report(QStringLiteral("PRINT - picture \"%1\" not printed: no such file in %2").arg(name, m_directory));
        return {};
    }
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull()) {
        report(QStringLiteral("PRINT - picture \"%1\" not printed: %2").arg(name, reader.errorString()));
        return {};
    }
    return image;
}

QStringList MemoLines(const QString &text)
{
    // Built once; "\r\n" is tried first so a CRLF pair is one break, not two.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = text.split(lineBreak);
    // Only one trailing empty item goes, so text ending in a break gains no blank line, while
    // "a\n\n" still keeps one blank line after "a".
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList BreakIntoLines(const QString &text, const TextMetrics &metrics, const FontSpec &font, int dpi,
                           int boxWidth)
{
    QStringList out;
    auto width = [&](const QString &s) { return metrics.textWidth(font, s, dpi); };
    for (const QString &paragraph : MemoLines(text)) {
        QString line;
        qsizetype i = 0;
        const qsizetype n = paragraph.size();
        // An empty paragraph still gives one empty line, keeping the blank lines of the text.
        if (n == 0) {
            out.append(QString());
            continue;
        }
        while (i < n) {
            // The next word with the spaces before it.
            qsizetype j = i;
            while (j < n && paragraph.at(j) == QLatin1Char(' '))
                ++j;
            while (j < n && paragraph.at(j) != QLatin1Char(' '))
                ++j;
            const QString piece = paragraph.mid(i, j - i);
            // The piece carries its leading spaces, so the gap between words counts toward the
            // width.
            if (width(line + piece) <= boxWidth) {
                line += piece;
                i = j;
                continue;
            }
            if (!line.isEmpty()) {
                // The word goes to the next line; the spaces that ended this line are dropped.
                out.append(line);
                line.clear();
                while (i < n && paragraph.at(i) == QLatin1Char(' '))
                    ++i;
                continue;
            }
            // A word wider than the box on its own: break it between characters.
            QString word = piece.trimmed();
            // The spaces before the word are skipped so i points at the word, and i += word.size()
            // below then lands just past it.
            while (i < n && paragraph.at(i) == QLatin1Char(' '))
                ++i;
            qsizetype taken = 0;
            while (taken < word.size()) {
                qsizetype k = 1;
                // k starts at 1, so every chunk takes at least one character even when a single
                // character is wider than the box; this keeps the loop moving.
                while (taken + k < word.size() && width(word.mid(taken, k + 1)) <= boxWidth)
                    ++k;
                const QString part = word.mid(taken, k);
                taken += k;
                // Full chunks become lines of their own; the last stays as the open line so
                // following words can join it.
                if (taken < word.size())
                    out.append(part);
                else
                    line = part;
            }
            i += word.size();
        }
        out.append(line);
    }
    return out;
}

PrintJob::PrintJob(Surface &surface, PrintSettings settings)
    : m_surface(surface), m_settings(std::move(settings)),
      m_page(PageGeometry::compute(surface.pageSize(), surface.dpiX(), surface.dpiY(), m_settings))
{
    // The body font is set first so the line height is known before anything is printed, and the
    // cursor starts at the top margin.
    useBodyFont();
    m_y = m_page.top;
}

void PrintJob::setPrintFont(const QString &name, double size, bool bold, bool italic)
{
    FontSpec font;
    font.family = name;
    font.pointSize = size;
    font.bold = bold;
    font.italic = italic;
    m_surface.setFont(font);
    // m_lineHeight follows the current font after every change made through here.
    m_lineHeight = m_surface.lineHeight();
}

void PrintJob::useHeadFont(int which)
{
    // Any number other than 1 or 2 gets the third heading font.
    switch (which) {
    case 1:
        setPrintFont(m_settings.headFont1, m_settings.headFontSize1);
        break;
    case 2:
        setPrintFont(m_settings.headFont2, m_settings.headFontSize2);
        break;
    default:
        setPrintFont(m_settings.headFont3, m_settings.headFontSize3);
        break;
    }
}

void PrintJob::printText(int x, int y, const QString &text)
{
    m_surface.drawText(QPoint(x, y), text);
}

void PrintJob::printRight(int x, int y, const QString &text)
{
    // Money is padded with leading spaces; the padding and the figures are measured apart as well
    // as whole, since the parts may round to a pixel more than the whole, and the ink must end at x.
    qsizetype lead = 0;
    while (lead < text.size() && text.at(lead) == QLatin1Char(' '))
        ++lead;
    const int whole = textWidth(text);
    // With padding 40 and figures 61 pixels but a whole of 100, the text starts 101 left of x so
    // its last figure still ends at x.
    const int parts = lead > 0 ? textWidth(text.left(lead)) + textWidth(text.mid(lead)) : whole;
    printText(x - std::max(whole, parts), y, text);
}

void PrintJob::printCentred(int y, const QString &text)
{
    // The room is twice the distance to the nearer margin, so centred text stays inside both:
    // centre 2400, left 300, right edge 4400 gives 2 × 2000 = 4000.
    const int room = 2 * std::min(m_page.centre - m_page.left, m_page.rightEdge() - m_page.centre);
    const QString fitted = fitText(text, room);
    printText(m_page.centre - textWidth(fitted) / 2, y, fitted);
}

void PrintJob::printRule(int y, int width)
{
    m_surface.drawLine(QPoint(m_page.left, y), QPoint(m_page.rightEdge(), y), width);
}

void PrintJob::printLetterhead(const CompanyLetterhead &company, const LetterheadGraphics &graphics,
                               const PictureFolder &pictures)
{
    // Picture stationery prints no letterhead text and leaves the cursor where it was.
    if (!m_settings.letterheadAsText()) {
        // Picture stationery: the chosen logo and no text.
        const QString active = graphics.active.toUpper();
        if (active == QLatin1String("FULL")) {
            const QImage logo = pictures.load(graphics.letterHeadLogo);
            if (!logo.isNull())
                m_surface.drawPicture(QRect(0, 0, m_page.width, m_page.width / 5), logo);
        } else if (active == QLatin1String("MINI")) {
            const QImage logo = pictures.load(graphics.miniLogo);
            if (!logo.isNull()) {
                // The mini logo keeps its pixel size; LEFT, RIGHT or BOTH place it at the top
                // corners, and any other position draws nothing.
                const QString position = graphics.position.toUpper();
                if (position == QLatin1String("LEFT") || position == QLatin1String("BOTH"))
                    m_surface.drawPicture(QRect(QPoint(0, 0), logo.size()), logo);
                if (position == QLatin1String("RIGHT") || position == QLatin1String("BOTH"))
                    m_surface.drawPicture(QRect(QPoint(m_page.width - logo.width(), 0), logo.size()), logo);
            }
        }
        return;
    }

    useHeadFont(1);
    printCentred(m_y, company.company);
    lineDown(m_settings.linesUnderCompany + 1);
    useHeadFont(2);
    printCentred(m_y, QStringLiteral("Vat Number:") + company.vatRegNo);
    lineDown();

    const int top = m_y;
    QStringList contactLines;
    const std::pair<const char *, const QString *> contacts[] = {
        {"Tel:", &company.phone}, {"Fax:", &company.fax}, {"Mobile:", &company.mobile},
        {"Email:", &company.email}, {"Web:", &company.url}};
    // Only non-blank contacts get a line, each cut to half the printable width and right-aligned
    // from the same top as the address.
    for (const auto &[label, value] : contacts)
        if (!value->trimmed().isEmpty())
            contactLines << fitText(QLatin1String(label) + *value, (m_page.rightEdge() - m_page.left) / 2);
    int rightY = top;
    for (const QString &line : contactLines) {
        printRight(m_page.rightEdge(), rightY, line);
        rightY += lineAdvance();
    }
    // The address lines give way to the contact line beside them.
    int leftY = top;
    qsizetype row = 0;
    for (const QString &line : MemoLines(company.address)) {
        // Address line n shares its height with contact line n, so it is cut a gap short of where
        // that contact starts; rows past the contacts use the full width.
        const int end = row < contactLines.size() ? m_page.rightEdge() - textWidth(contactLines.at(row)) - gap()
                                                  : m_page.rightEdge();
        printText(m_page.left, leftY, fitText(line, end - m_page.left));
        leftY += lineAdvance();
        ++row;
    }
    // The cursor moves below whichever column is longer.
    m_y = std::max(leftY, rightY);
    useBodyFont();
}

void PrintJob::printReportHeading(const CompanyLetterhead &company)
{
    // Without a text letterhead the report heading prints nothing and the cursor stays put.
    if (!m_settings.letterheadAsText())
        return;
    useHeadFont(1);
    printCentred(m_y, company.company);
    lineDown();
    useHeadFont(2);
    printCentred(m_y, QStringLiteral("Vat Number:") + company.vatRegNo);
    lineDown();
    // The address becomes one line joined by spaces, cut to the printable width.
    const QString address = fitText(MemoLines(company.address).join(QLatin1Char(' ')), m_page.rightEdge() - m_page.left);
    // Centred, but never starting left of the left margin.
    printText(std::max(m_page.left, m_page.centre - textWidth(address) / 2), m_y, address);
    lineDown();
    QString phones = QStringLiteral("Tel:") + company.phone;
    // "Tel:" is printed even when the phone is blank; the fax part only when it has text.
    if (!company.fax.trimmed().isEmpty())
        phones += QStringLiteral(" Fax:") + company.fax;
    printCentred(m_y, phones);
    lineDown();
    useBodyFont();
}

void PrintJob::printPageNumber()
{
    // The current font is saved and restored through setPrintFont, which also restores the line
    // height the caller relied on.
    const FontSpec previous = m_surface.font();
    useBodyFont();
    printRight(m_page.rightEdge(), m_page.bottomEdge() - m_lineHeight,
               QStringLiteral("Page ") + QString::number(m_surface.pageNumber()));
    setPrintFont(previous.family, previous.pointSize, previous.bold, previous.italic);
}

void PrintJob::printContinued(int totalsRightEdge, int totalsTop)
{
    const FontSpec previous = m_surface.font();
    useBodyFont();
    printRight(totalsRightEdge, totalsTop, QStringLiteral("Continued..."));
    setPrintFont(previous.family, previous.pointSize, previous.bold, previous.italic);
}

QStringList PrintJob::termsLines(const QString &terms) const
{
    FontSpec scaled;
    scaled.family = m_settings.termsFont;
    // The size is scaled by termScale percent (10 points at 80 gives 8), and lines are broken at
    // screen resolution against a fixed box width, so the breaks do not depend on the printer.
    scaled.pointSize = m_settings.termsFontSize * m_settings.termScale / 100.0;
    return BreakIntoLines(terms, m_surface.metrics(), scaled, ScreenDpi, TermsBoxWidth);
}

QString PrintJob::fitText(const QString &text, int width) const
{
    // Characters are cut from the end one at a time until the text fits; the result can be empty
    // when even one character is too wide.
    if (textWidth(text) <= width)
        return text;
    QString cut = text;
    while (!cut.isEmpty() && textWidth(cut) > width)
        cut.chop(1);
    return cut;
}

QStringList PrintJob::wrapText(const QString &text, int width) const
{
    return BreakIntoLines(text, m_surface.metrics(), m_surface.font(), m_surface.dpiX(), std::max(1, width));
}

PrintJob::FooterArea PrintJob::printFooter(const QString &terms, const CompanyLetterhead &company, int totalsHeight,
                                           int totalsLeft)
{
    const QStringList lines = termsLines(terms);
    useTermsFont();
    const int advance = lineAdvance();
    const int lastY = m_page.bottomEdge() - m_lineHeight;
    // The terms fill upward so their last line sits one line height above the bottom edge: three
    // lines at advance 50 with lastY 6000 start at 5900.
    const int firstY = lines.isEmpty() ? m_page.bottomEdge() : lastY - int(lines.size() - 1) * advance;
    int termsRight = m_page.left;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = fitText(lines.at(i), m_page.rightEdge() - m_page.left);
        printText(m_page.left, firstY + int(i) * advance, line);
        termsRight = std::max(termsRight, m_page.left + textWidth(line));
    }
    const int gapWidth = gap();

    // One line above the terms, but never lower than an inch above the bottom margin.
    int limit = std::min(firstY - advance, m_page.bottomEdge() - m_page.dpiY);
    setPrintFont(m_settings.bodyFont, 6);
    constexpr int ruleWidth = 4;
    // The totals stand under the rule, beside "Issued by:" and the terms (above the terms when
    // those reach under them); the rule goes up when they would otherwise run into the terms or
    // the bottom margin.
    if (totalsHeight > 0) {
        // The totals sit beside the terms when there are none or they start right of the widest
        // terms line plus a gap; otherwise they must end above the first terms line.
        const bool beside = lines.isEmpty() || totalsLeft > termsRight + gapWidth;
        const int totalsBottom = beside ? m_page.bottomEdge() : firstY;
        // Adding one line here cancels the step up to the rule below, so totalsTop becomes
        // totalsBottom − totalsHeight and the totals end exactly at totalsBottom.
        limit = std::min(limit, totalsBottom - totalsHeight - ruleWidth + lineAdvance());
    }
    printText(m_page.left, limit,
              fitText(QStringLiteral("Issued by:") + company.company + QStringLiteral("  VAT number:") + company.vatRegNo,
                      m_page.rightEdge() - m_page.left));
    limit -= lineAdvance();
    printRule(limit, ruleWidth);
    FooterArea area;
    // Totals start just under the rule; the body must end a line space and a rule width above it.
    area.totalsTop = limit + ruleWidth;
    area.bodyLimit = limit - m_page.lineSpace - ruleWidth;
    useBodyFont();
    return area;
}

bool PrintJob::newPage()
{
    // The cursor returns to the top margin even when the surface fails to start a page; the
    // failure is only passed back.
    const bool ok = m_surface.newPage();
    m_y = m_page.top;
    return ok;
}

} // namespace lumora::print
