// SPDX-License-Identifier: GPL-3.0-or-later
// The order sheet on the document print engine.
#include "purchasing/OrderManager.h"

#include "print/NumberFormat.h"
#include "print/PrintJob.h"

#include <algorithm>

namespace lumora::purchasing {

// Lays out the rows in the order `sheet.lines` holds them. It returns false when the surface is
// aborted before a row, when a new page cannot be started, or when the surface reports an abort
// after the last row.
bool LayOutOrderSheet(const OrderSheet &sheet, print::Surface &surface, const print::PrintSettings &settings,
                      const QString &currencySymbol, const QString &dateFormat)
{
    print::PrintJob job(surface, settings);
    const print::PageGeometry &page = job.page();
    // The columns sit at character positions of the body font: quantity up to 6, part number
    // from 9, expected cost from 26, description from 40.
    job.useBodyFont();
    // The width of "0" in the body font is the unit of every column. Keeping it at least 1 stops
    // the columns from all falling on the left margin when the measure gives 0. With a width of 7,
    // quantities end at left+42, part numbers start at left+63 and costs at left+182.
    const int charWidth = std::max(1, job.textWidth(QStringLiteral("0")));
    const int qtyRight = page.left + 6 * charWidth;
    const int partX = page.left + 9 * charWidth;
    const int costX = page.left + 26 * charWidth;
    // The column headings print in bold, so the cost heading is measured in the bold body font.
    job.useBodyFont(true);
    // The description column moves right only when the cost heading would run into it.
    const int descX = std::max(page.left + 40 * charWidth, costX + job.textWidth(QStringLiteral("Expected Cost")) + job.gap());
    job.useBodyFont();

    // Runs at the top of every page. Only the first page (`first` true) carries the phone numbers
    // and the supplier's name and address. It also prints that page's "Page n" at the foot while
    // it is at the top.
    auto heading = [&](bool first) {
        job.useHeadFont(1);
        job.printCentred(job.y(), QStringLiteral("Order"));
        job.lineDown();
        job.useBodyFont();
        // The right-hand block and the left-hand block keep their own y. The body starts below
        // whichever block is longer.
        int right = job.y();
        const QStringList rightLines{QStringLiteral("Order Number :  ") + QString::number(sheet.orderNumber),
                                     QStringLiteral("Dated :  ") + sheet.at.date().toString(dateFormat),
                                     QStringLiteral("Timed at :  ") + sheet.at.time().toString(QStringLiteral("hh:mm"))};
        QStringList phones;
        if (first) {
            const std::pair<const char *, const QString *> numbers[] = {{"Supplier's Phone : ", &sheet.phone1},
                                                                        {"Supplier's Alt No : ", &sheet.phone2},
                                                                        {"Supplier's Fax No : ", &sheet.fax}};
            // A phone, alternative or fax number that is blank or only spaces adds no line.
            for (const auto &[label, value] : numbers)
                if (!value->trimmed().isEmpty())
                    phones << QLatin1String(label) + *value;
        }
        int rightColumn = page.rightEdge();
        for (const QString &l : rightLines + phones) {
            // Each right-hand line is cut to half the printable width.
            const QString text = job.fitText(l, (page.rightEdge() - page.left) / 2);
            job.printRight(page.rightEdge(), right, text);
            // `rightColumn` ends as the leftmost x of any right-hand text. That x bounds the width
            // of the name and address lines.
            rightColumn = std::min(rightColumn, page.rightEdge() - job.textWidth(text));
            right += job.lineAdvance();
        }
        int left = job.y();
        if (first) {
            // The supplier's name and address keep clear of the numbers on the right.
            for (const QString &l : QStringList{sheet.supplierName} + print::MemoLines(sheet.address)) {
                job.printText(page.left, left, job.fitText(l, rightColumn - job.gap() - page.left));
                left += job.lineAdvance();
            }
        }
        job.setY(std::max(left, right));
        job.lineDown();
        job.useBodyFont(true);
        job.printRight(qtyRight, job.y(), QStringLiteral("Qty"));
        job.printText(partX, job.y(), QStringLiteral("Part Number"));
        job.printText(costX, job.y(), QStringLiteral("Expected Cost"));
        job.printText(descX, job.y(), QStringLiteral("Description"));
        job.useBodyFont();
        job.lineDown();
        job.printRule(job.y());
        job.setY(job.y() + page.lineSpace + 10);
        const QString pageText = QStringLiteral("Page ") + QString::number(surface.pageNumber());
        // `surface.pageNumber()` is read here, so each page prints the number it had when its
        // heading was laid out.
        job.printCentred(page.bottomEdge() - job.lineHeight(), pageText);
    };

    // Rows stop one line above the page number at the foot.
    const int footLimit = page.bottomEdge() - 2 * job.lineAdvance();
    heading(true);
    for (const OrderLine &l : sheet.lines) {
        if (surface.isAborted())
            return false;
        // The check comes before the row is printed. A row whose advance would end past
        // `footLimit` goes to a new page, and "Continued..." is printed where that row would have
        // gone.
        if (job.y() + job.lineAdvance() > footLimit) {
            job.printRight(page.rightEdge(), job.y(), QStringLiteral("Continued..."));
            if (!job.newPage())
                return false;
            heading(false);
        }
        job.printRight(qtyRight, job.y(), QString::number(l.qty));
        job.printText(partX, job.y(), job.fitText(l.partNo, costX - job.gap() - partX));
        // A line with no Source price leaves the cost column empty.
        if (l.partPrice)
            job.printText(costX, job.y(), print::FormatMoney8(*l.partPrice, currencySymbol));
        job.printText(descX, job.y(), job.fitText(l.description, page.rightEdge() - descX));
        job.lineDown();
    }
    return !surface.isAborted();
}

} // namespace lumora::purchasing
