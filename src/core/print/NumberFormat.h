// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Money.h"

#include <QString>

namespace lumora::print {

/// The money format "%<width>.2m" of prints and messages: two decimals, "," between thousands,
/// the currency symbol in front ("-" before the symbol when negative), padded with spaces on the
/// left to at least `width` characters. "%8.2m" for amounts, "%10.2m" for grand totals.
QString FormatMoney(Money amount, int width, const QString &currencySymbol);
inline QString FormatMoney8(Money amount, const QString &currencySymbol) { return FormatMoney(amount, 8, currencySymbol); }
inline QString FormatMoney10(Money amount, const QString &currencySymbol) { return FormatMoney(amount, 10, currencySymbol); }

/// A number shown through a display mask of the reports: "0" a digit always shown, "#" a digit
/// shown when significant, "," (anywhere before the point) thousands separators, "." the decimal
/// point; other characters before or after the digits are printed as they stand. Examples:
/// "0.00" → "1234.50", "#,##0.00" and "##,##0.00" → "1,234.50". An empty mask gives the plain
/// shortest text of the number.
QString FormatWithMask(double value, const QString &mask);

/// Groups the digits of a plain number text ("-1234567.5") in threes with ",".
QString GroupThousands(const QString &plain);

} // namespace lumora::print
