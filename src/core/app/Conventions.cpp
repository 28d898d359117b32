// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Conventions.h"

#include "app/Helpers.h"
#include "store/Store.h"

namespace lumora {

namespace {
// Reads and stores the company's currency symbol and date format in the System record, with
// defaults taken from a locale. Both store functions first bring an older schema up to the
// catalogue's version through ensureFields(), so the two fields exist before they are read or
// written. Symbols are cut to kSymbolWidth characters wherever they are produced or stored.
const QString kSymbol = QStringLiteral("Currency Symbol");
const QString kDateFormat = QStringLiteral("Date Format");
constexpr int kSymbolWidth = 3;

void ensureFields(store::Store &store)
{
    if (store.hasSchema() && store.schemaVersion() < store.catalogue().version())
        store.createSchema();
}
} // namespace

Conventions LocaleConventions(const QLocale &locale)
{
    // A locale with the C language or no territory falls back to English for the United Kingdom.
    const bool noCountry = locale.language() == QLocale::C || locale.territory() == QLocale::AnyTerritory;
    const QLocale l = noCountry ? QLocale(QLocale::English, QLocale::UnitedKingdom) : locale;
    QString symbol = l.currencySymbol(QLocale::CurrencySymbol);
    if (symbol.isEmpty())
        symbol = QStringLiteral("£");
    return {symbol.left(kSymbolWidth), FourDigitYearDateFormat(l.dateFormat(QLocale::ShortFormat))};
}

Conventions CompanyConventions(store::Store &store, const Conventions &defaults)
{
    ensureFields(store);
    const std::optional<store::Row> system = store.first(QStringLiteral("System"));
    // With no System record the defaults come back as given, and nothing is stored.
    if (!system)
        return defaults;
    Conventions c{system->text(kSymbol), system->text(kDateFormat)};
    // Example: a stored "$" with an empty date format takes the date format from the defaults, and
    // both values are then written back.
    const bool fill = c.currencySymbol.isEmpty() || c.dateFormat.isEmpty();
    if (c.currencySymbol.isEmpty())
        c.currencySymbol = defaults.currencySymbol.left(kSymbolWidth);
    if (c.dateFormat.isEmpty())
        c.dateFormat = defaults.dateFormat;
    if (fill)
        SetCompanyConventions(store, c);
    return c;
}

void SetCompanyConventions(store::Store &store, const Conventions &conventions)
{
    ensureFields(store);
    store::Row values;
    if (!conventions.currencySymbol.isEmpty())
        values.set(kSymbol, conventions.currencySymbol.left(kSymbolWidth));
    if (!conventions.dateFormat.isEmpty())
        values.set(kDateFormat, conventions.dateFormat);
    if (!values.isEmpty())
        store.update(QStringLiteral("System"), values, {});
}

} // namespace lumora
