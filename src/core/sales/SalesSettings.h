// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace lumora::platform {
class Registry;
}
namespace lumora::store {
class Store;
}

namespace lumora::sales {

/// A VAT code with its rate.
struct VatRate {
    QString code;
    double rate = 0; ///< percent
    QString description;
};

/// The VAT codes in code order.
std::vector<VatRate> LoadVatRates(store::Store &store);
/// Stores the rate and description of an existing code. A changed rate applies to every open
/// document's lines from their next calculation; issued invoices keep the rate they were issued
/// with.
void SaveVatRate(store::Store &store, const VatRate &vat);

/// The texts printed at the foot of invoices and of estimates and quotations.
struct TermsText {
    QString invoiceTerms; ///< System "Invoice Terms"
    QString quoteTerms;   ///< System "Quote Terms"
};
TermsText LoadTermsText(store::Store &store);
void SaveTermsText(store::Store &store, const TermsText &terms);

/// A manufacturer's discount code.
struct DiscountCode {
    QString code;                  ///< "Discount #", upper case
    std::optional<double> percent; ///< "Discount %"
};
std::vector<DiscountCode> LoadDiscountCodes(store::Store &store);
/// A discount code as it is typed: upper case ("ab" → "AB").
QString DiscountCodeText(const QString &typed);
/// Stores a code: a new one when `originalCode` is empty, else a change of that row (its code
/// included). Returns an empty string, or why it was refused. A store failure throws StoreError.
QString SaveDiscountCode(store::Store &store, const QString &originalCode, const DiscountCode &row);
void DeleteDiscountCode(store::Store &store, const QString &code);

/// The workstation's "Profit Control" switch.
bool ProfitControl(const platform::Registry &registry);
/// "Profit Control is ON" / "Profit Control is OFF".
QString ProfitControlCaption(bool on);
/// Switches profit control after the System password was given; empty (nothing changed) when
/// it was refused, else the new state.
std::optional<bool> ToggleProfitControl(platform::Registry &registry,
                                        const std::function<bool()> &askSystemPassword);

} // namespace lumora::sales
