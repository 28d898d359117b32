// SPDX-License-Identifier: GPL-3.0-or-later
#include "sales/SalesSettings.h"

#include "platform/Registry.h"
#include "store/Store.h"

namespace lumora::sales {

using store::Row;

namespace {
using S = QString;
// The registry section for this workstation's own settings; the Profit Control flag is read and
// written under it.
const QString kThisComputer = QStringLiteral("ThisComputer");
const QString kProfitControl = QStringLiteral("Profit Control");
} // namespace

// Reads every VAT row in Vat Code order; an empty table gives an empty list.
std::vector<VatRate> LoadVatRates(store::Store &store)
{
    std::vector<VatRate> out;
    for (const Row &r : store.select(S("VAT"), {}, {{S("Vat Code")}}))
        out.push_back({r.text(S("Vat Code")), r.number(S("Vat Rate")), r.text(S("Vat Description"))});
    return out;
}

void SaveVatRate(store::Store &store, const VatRate &vat)
{
    // Only the row whose Vat Code matches is changed, and the code itself is never rewritten. No
    // row is added when the code is not in the table.
    store.update(S("VAT"), Row{{S("Vat Rate"), vat.rate}, {S("Vat Description"), vat.description}},
                 {{S("Vat Code"), S("="), vat.code}});
}

TermsText LoadTermsText(store::Store &store)
{
    const auto system = store.first(S("System"));
    // With no System record, both texts come back empty.
    if (!system)
        return {};
    return {system->text(S("Invoice Terms")), system->text(S("Quote Terms"))};
}

void SaveTermsText(store::Store &store, const TermsText &terms)
{
    // The System table holds one record.
    store.update(S("System"), Row{{S("Invoice Terms"), terms.invoiceTerms}, {S("Quote Terms"), terms.quoteTerms}}, {});
}

std::vector<DiscountCode> LoadDiscountCodes(store::Store &store)
{
    std::vector<DiscountCode> out;
    for (const Row &r : store.select(S("Discount"), {}, {{S("Discount #")}})) {
        DiscountCode d{r.text(S("Discount #")), std::nullopt};
        // A null "Discount %" stays empty rather than becoming 0, so "no percent" and "0 %" stay
        // apart.
        if (!r.isNull(S("Discount %")))
            d.percent = r.number(S("Discount %"));
        out.push_back(d);
    }
    return out;
}

QString DiscountCodeText(const QString &typed)
{
    return typed.toUpper();
}

QString SaveDiscountCode(store::Store &store, const QString &originalCode, const DiscountCode &row)
{
    // Upper-cased, then trimmed: " ab " becomes "AB".
    const QString code = DiscountCodeText(row.code).trimmed();
    if (code.isEmpty())
        return S("Field value required: Discount #");
    const store::FieldDef &field = store.field(S("Discount"), S("Discount #"));
    // The length limit is the width the store declares for the field, not a fixed number.
    if (code.size() > field.width)
        return S("A discount code has at most %1 characters").arg(field.width);
    // The duplicate check is skipped when the code is unchanged, so an edited row is not refused
    // as its own duplicate. Renaming "AB" to "CD" when "CD" exists is refused.
    if (code != originalCode && store.findKey(S("Discount"), {code}))
        return S("Key violation: the discount code %1 already exists").arg(code);
    Row values{{S("Discount #"), code},
               {S("Discount %"), row.percent ? QVariant(*row.percent) : QVariant()}};
    // An existing row is found by its original code, so a rename changes the key of that row.
    if (originalCode.isEmpty())
        store.insert(S("Discount"), values);
    else
        store.update(S("Discount"), values, {{S("Discount #"), S("="), originalCode}});
    return {};
}

void DeleteDiscountCode(store::Store &store, const QString &code)
{
    store.remove(S("Discount"), {{S("Discount #"), S("="), code}});
}

bool ProfitControl(const platform::Registry &registry)
{
    // An unset flag reads as off.
    return registry.flag(kThisComputer, kProfitControl, false);
}

QString ProfitControlCaption(bool on)
{
    return on ? S("Profit Control is ON") : S("Profit Control is OFF");
}

std::optional<bool> ToggleProfitControl(platform::Registry &registry, const std::function<bool()> &askSystemPassword)
{
    // A missing callback counts as a refusal, and nothing is stored.
    if (!askSystemPassword || !askSystemPassword())
        return std::nullopt;
    const bool on = !ProfitControl(registry);
    registry.setValue(kThisComputer, kProfitControl, on);
    return on;
}

} // namespace lumora::sales
