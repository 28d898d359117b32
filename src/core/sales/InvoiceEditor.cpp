// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/SystemSettings.h"
#include "sales/InvoiceEditor.h"

#include "platform/Prompter.h"

namespace lumora::sales {

QString FeatureInDevelopmentMessage()
{
    return NotYetAvailableMessage();
}

EditorOutcome InDevelopmentSalesWindows::editNew(const QString &)
{
    m_prompter.inform(FeatureInDevelopmentMessage());
    // Cancel with number 0 reports that no new document was made, so there is nothing for the list
    // to keep.
    return {EditorResult::Cancel, 0, false};
}

EditorOutcome InDevelopmentSalesWindows::editExisting(int invoiceNo)
{
    m_prompter.inform(FeatureInDevelopmentMessage());
    // Closed with the same number leaves the existing document open, and the issue is not
    // confirmed.
    return {EditorResult::Closed, invoiceNo, false};
}

EditorOutcome InDevelopmentSalesWindows::editNewWithPart(int invoiceNo, const PickedPart &)
{
    m_prompter.inform(FeatureInDevelopmentMessage());
    // Cancel tells the list that the document it wrote for the picked part was not kept.
    return {EditorResult::Cancel, invoiceNo, false};
}

std::optional<PickedPart> InDevelopmentSalesWindows::pickPartToSell()
{
    m_prompter.inform(FeatureInDevelopmentMessage());
    return std::nullopt;
}

std::optional<int> InDevelopmentSalesWindows::createInvoiceFromJob()
{
    // Once the job templates window is wired, its result passes through unchanged and no message
    // is shown.
    if (jobTemplates)
        return jobTemplates();
    m_prompter.inform(FeatureInDevelopmentMessage());
    return std::nullopt;
}

void InDevelopmentSalesWindows::printDocument(int, bool)
{
    m_prompter.inform(FeatureInDevelopmentMessage());
}

} // namespace lumora::sales
