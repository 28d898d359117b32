// SPDX-License-Identifier: GPL-3.0-or-later
#include "print/PrintIni.h"

#include "platform/Registry.h"
#include "store/Store.h"

namespace lumora::print {

QString ReadPrintIni(store::Store &store)
{
    // Only the first System record is read; without one the text is empty.
    const std::optional<store::Row> system = store.first(QStringLiteral("System"));
    return system ? system->text(QStringLiteral("Print Ini")) : QString();
}

void SavePrintIni(store::Store &store, const QString &text)
{
    store::Transaction tx(store);
    const store::Row values{{QStringLiteral("Print Ini"), text}};
    // The record is inserted only when the update touched none; the transaction commits both steps
    // together.
    if (store.update(QStringLiteral("System"), values, {}) == 0)
        store.insert(QStringLiteral("System"), values);
    tx.commit();
}

int InvoiceCopies(const platform::Registry &registry)
{
    bool ok = false;
    const int copies = registry.number(QStringLiteral("InvoiceCopies"), QStringLiteral("InvoiceCopies"), 1, &ok);
    return ok ? copies : 1;
}

bool SetInvoiceCopies(platform::Registry &registry, int copies)
{
    return registry.setValue(QStringLiteral("InvoiceCopies"), QStringLiteral("InvoiceCopies"), copies);
}

} // namespace lumora::print
