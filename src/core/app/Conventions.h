// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QString>

namespace lumora {

namespace store {
class Store;
}

/// How the company's amounts and dates are shown and printed: one setting for every window,
/// printout and lumora-admin command of every workstation.
struct Conventions {
    QString currencySymbol; ///< System "Currency Symbol", e.g. "£"
    QString dateFormat;     ///< System "Date Format": the short date with a four-digit year
    bool operator==(const Conventions &) const = default;
};

/// A locale's currency symbol and short date format (four-digit year). A locale that names no
/// country (C, POSIX) gives the United Kingdom's: "£" and "dd/MM/yyyy".
Conventions LocaleConventions(const QLocale &locale);

/// The company's conventions from System. Empty ones are first filled from `defaults` (the
/// user's locale) and stored, so every workstation then uses the same. An older store gets the
/// fields first.
Conventions CompanyConventions(store::Store &store, const Conventions &defaults);

/// Stores the company's conventions (the settings window). Empty values are left as they are.
void SetCompanyConventions(store::Store &store, const Conventions &conventions);

} // namespace lumora
