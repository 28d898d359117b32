// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ScriptedPrompter.h"
#include "TestStore.h"

#include "platform/Clock.h"
#include "platform/Registry.h"
#include "sales/InvoiceEditing.h"
#include "sales/InvoiceIssuing.h"
#include "store/Row.h"
#include "store/Sessions.h"
#include "store/Store.h"

#include <QDateTime>
#include <QStringList>

#include <memory>
#include <optional>

namespace lumora::test {

/// A store on the test's backend with its reference rows, a clock fixed at `now`, this
/// workstation's record-lock session and the editor's services wired to a scripted prompter and
/// a recording log. The helpers write the rows a sales test starts from; each takes the fields
/// that test needs on top of the few every row of its kind has.
struct SalesFixture {
    explicit SalesFixture(const QDateTime &now);
    virtual ~SalesFixture();

    TestStore ts;
    std::unique_ptr<store::Store> s;
    platform::FixedClock clock;
    platform::ClockWaiter waiter{clock};
    /// Not wired into `services`: a test that wants the workstation settings sets `services->registry`.
    platform::MemoryRegistry registry;
    ScriptedPrompter prompter;
    /// Every entry the editor's rules wrote to the activity log, in order.
    QStringList log;
    std::unique_ptr<store::Sessions> sessions;
    /// A second workstation on the same store (`openElsewhere()`); null until then.
    std::unique_ptr<store::Store> other;
    std::unique_ptr<store::Sessions> elsewhere;
    std::unique_ptr<sales::EditorServices> services;

    /// Opens the second workstation's connection and session.
    void openElsewhere();

    /// A customer: Customer ID, Name and Terms #, then `extra`.
    void addCustomer(int id, const QString &name, const QString &terms, const store::Row &extra = {});
    /// A stocked part of type "s1" from supplier "NONE" with no minimum, then `extra`.
    void addPart(const QString &partId, const QString &stockNo, double inHand, double allocated,
                 const store::Row &extra = {});
    /// An open document ("i0" sale) of the customer at the location, then `extra`.
    void openDocument(int invoiceNo, int customerId, const QString &location = QStringLiteral("A"),
                      const store::Row &extra = {});
    /// A line of an open document with VAT code "v1" (and the part when given), then `extra`.
    void addLine(int invoiceNo, double lineNo, const QString &type, const QString &partId, double quantity,
                 const store::Row &extra = {});
    /// Issues the open document through the editor's services; `paymentItem` empty: an account sale.
    sales::IssueResult issue(int invoiceNo, std::optional<int> paymentItem = 0, bool directSupply = false);

    /// The part's stock record (empty when there is none).
    store::Row stockOf(const QString &partId) const;
    /// The open document's header (empty when there is none).
    store::Row header(int invoiceNo) const;

    static QVariant money(const char *text);
};

} // namespace lumora::test
