// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Money.h"
#include "platform/Prompter.h"
#include "purchasing/PurchasingContext.h"
#include "store/Row.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace lumora::purchasing {

/// Messages of the supplier windows, character for character.
namespace suppliertext {
inline const QString NewName = QStringLiteral("#NEW RECORD#");
inline const QString NewCode = QStringLiteral("#NEW#");
inline const QString RefEmpty = QStringLiteral("Sorry this field cannot be empty or contain spaces");
inline const QString RefInUse = QStringLiteral("This reference is alreday in use - please select another");
inline const QString InvalidData = QStringLiteral("SORRY ! Invalid data");
inline const QString ExistingRef = QStringLiteral("This is an existing reference !\r\nPlease choose another");
inline const QString DeleteQuestion = QStringLiteral("Are you sure you want\r\nto DELETE this supplier ?");
inline const QString SearchCaption = QStringLiteral("Search for -");
inline const QString Processing = QStringLiteral("Processing......");
inline const QString RecordCaption = QStringLiteral("Supplier's Record");
inline const QString Progress = QStringLiteral("Progress . . . .");
inline const QString EditPriceHint = QStringLiteral("Hit [ENTER] to edit price");
inline const QString AcceptEditHint = QStringLiteral("Hit [ENTER] to accept edit");
/// A write that would change a stock record held in a stock window elsewhere is refused.
inline QString StockInUse(const QString &stockNo)
{
    return QStringLiteral("Sorry, ") + stockNo
           + QStringLiteral(" is being edited elsewhere\r\nNothing has been changed, please try again later");
}
} // namespace suppliertext

/// Idle limits of the supplier windows.
inline constexpr qint64 SupplierSearchIdleMs = 120000;
inline constexpr qint64 SupplierRecordIdleMs = 300000;

/// A supplier as the supplier search lists it.
struct SupplierEntry {
    QString code;
    QString name;
    int supplierId = 0;
    QDate update; ///< "Last system update"
};

/// The suppliers with SupplierID above 99, in name order.
std::vector<SupplierEntry> SupplierList(store::Store &store);

/// The text typed into the supplier grid, shown as its column title.
class IncrementalSearch {
public:
    static constexpr int MaxLength = 20;
    /// The column title: the text typed, or a single space when there is none.
    QString title() const { return m_text.isEmpty() ? QStringLiteral(" ") : m_text; }
    QString text() const { return m_text; }
    /// One key: a space, digit or letter is appended (upper case), backspace removes the last
    /// character, anything else clears the text.
    void key(QChar typed);
    void clear() { m_text.clear(); }

private:
    QString m_text;
};

/// The index of the first entry whose name is at or after the text (the last when none is).
int NearestSupplier(const std::vector<SupplierEntry> &list, const QString &text);

/// The code a supplier gets from its name: its first six characters.
QString CodeFromName(const QString &name);

/// One supplier's record: what the supplier's record window shows and does, without widgets.
/// Field edits stay in memory until save().
class SupplierRecord {
public:
    explicit SupplierRecord(PurchasingContext &context) : m_ctx(context) {}

    /// Opens the supplier with this SupplierID; cancelled when there is none.
    Outcome openExisting(int supplierId);
    /// Opens the record of a new supplier with a SupplierID from the counter; cancelled when the
    /// counter cannot be had.
    Outcome openNew();

    bool isOpen() const { return m_open; }
    bool isNew() const { return m_new; }
    const store::Row &record() const { return m_record; }
    QString code() const { return m_record.text(QStringLiteral("Supplier #")); }
    int supplierId() const { return m_record.integer(QStringLiteral("SupplierID")); }
    /// The code the supplier is stored under (empty for a new one).
    QString storedCode() const { return m_storedCode; }
    QVariant value(const QString &field) const { return m_record.value(field); }
    /// A field edit: Name and Ref are upper-cased. LogInPass goes through setLogInPassword().
    void setValue(const QString &field, const QVariant &value);
    bool isModified() const { return m_modified; }
    /// The most characters a text field holds (0: no limit).
    int maxLength(const QString &field) const;

    /// "Ref" cannot be changed for SupplierID 100 to 119.
    bool refReadOnly() const;
    /// Leaving any field: a new supplier's "#NEW#" code becomes the first six characters of the name.
    void leaveField();
    /// Leaving "Ref": refused (focus stays) when empty or holding spaces, or when another
    /// supplier has the code.
    Outcome leaveRef();
    /// "Save": the checks, then the record is posted.
    Outcome save();
    /// "Cancel".
    void cancel();

    /// The electronic-ordering password as it is shown: masked when one is stored.
    QString maskedLogInPassword() const;
    /// Whether an electronic-ordering password is stored.
    bool hasLogInPassword() const;
    /// Sets the electronic-ordering password; it is kept sealed, never in the clear. False when
    /// no sealing key can be had.
    bool setLogInPassword(const QString &password);

    /// "Delete this supplier" (Yes, No, Cancel). Done and Cancelled close the window.
    Outcome deleteSupplier();
    /// "Extend this supplier's prices" (access password): every price row dated back 350 days
    /// (SupplierID below 120) or 275 days (others). Returns the rows changed in `count`.
    Outcome extendPrices(int *count = nullptr, const platform::Progress &progress = platform::noProgress());
    /// "Set this supplier as the default": every stock record its price rows list gets it as
    /// next supplier.
    Outcome setAsDefault(int *count = nullptr, const platform::Progress &progress = platform::noProgress());
    /// "Set this supplier where NONE is specified": the same for records with "NONE" or no supplier.
    Outcome setWhereNone(int *count = nullptr, const platform::Progress &progress = platform::noProgress());

private:
    bool codeTakenByAnother(const QString &code);
    int setNextSupplier(bool onlyWhereNone, const platform::Progress &progress);

    PurchasingContext &m_ctx;
    store::Row m_record;
    QString m_storedCode;
    bool m_open = false;
    bool m_new = false;
    bool m_modified = false;
};

/// One price row of the amendment grid.
struct PriceRow {
    QString partNo;
    std::optional<Money> price;
    QString discount;
    QDate date;
    QString type;
};

/// The hand amendment of one supplier's price list.
class PriceAmendment {
public:
    PriceAmendment(PurchasingContext &context, QString supplier);

    /// "Amend prices for " + the supplier's name.
    QString caption() const;
    const std::vector<PriceRow> &rows() const { return m_rows; }
    /// Re-reads the supplier's price rows in part-number order.
    void reload();
    /// The row the typed number moves to: the first at or after it (the last when none is).
    int nearest(const QString &typed) const;

    /// Enter in the part-number field: the highlighted row is edited when the typed number is
    /// its number; otherwise a new price row is started (its Part ID and Partnos row made
    /// first). Cancelled when the Part ID counter cannot be had.
    Outcome enter(const QString &typed, int highlighted);
    bool isEditing() const { return m_editing; }
    /// The number of the row being edited.
    QString editingPartNo() const { return m_pending.partNo; }
    /// Enter in the grid: posts the row being edited with the price rounded to two places and
    /// today's date; a price of 0 cancels the edit instead. The stock record of the number
    /// then takes the main agent's list price as its ListPrice.
    Outcome post(Money price, const QString &discount = {});
    /// Abandons the row being edited.
    void cancelEdit();
    /// "Delete" on a row.
    Outcome remove(int row);

private:
    PurchasingContext &m_ctx;
    QString m_supplier;
    std::vector<PriceRow> m_rows;
    PriceRow m_pending;
    bool m_editing = false;
    bool m_pendingIsNew = false;
};

} // namespace lumora::purchasing
