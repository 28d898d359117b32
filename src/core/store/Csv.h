// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "store/Store.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

namespace lumora::store {

/// A CSV value: enclosed in double quotes (inner quotes doubled) when it holds a space, a comma,
/// a double quote or a control character; otherwise as it stands.
QString CsvQuote(const QString &value);
/// Joins values into one CSV line (without the line end).
QString CsvLine(const QStringList &values);

/// Splits CSV text into records; quoted values may hold commas, quotes and line breaks.
/// Each record carries the line number on which it starts.
struct CsvRecord {
    int line = 0;
    QStringList values;
};
std::optional<QList<CsvRecord>> ParseCsv(const QByteArray &text, QString *error = nullptr);

/// A field value as export text: money as a plain decimal with a point, dates as YYYY-MM-DD,
/// logicals as true/false, empty as empty.
QString ExportText(const FieldDef &field, const QVariant &value);
/// Export text back to a value of the field's type; an error text when it does not convert
/// or does not fit. An empty text is an empty value.
QVariant ImportValue(const FieldDef &field, const QString &text, QString *error);

/// Seals and opens the secrets of sealed fields (card numbers, suppliers' log-in passwords);
/// the front ends give the key holder of the workstation.
class FieldSealer {
public:
    virtual ~FieldSealer() = default;
    /// The sealed text of a secret; throws std::runtime_error when there is no key.
    virtual QString seal(const QString &plain) = 0;
    /// The secret inside a sealed text; nullopt when it was not sealed with this key.
    virtual std::optional<QString> open(const QString &sealed) = 0;
    virtual bool isSealed(const QString &stored) = 0;
};

/// What an export writes for a sealed field: masked, unless revealed through a sealer.
struct ExportSecrets {
    FieldSealer *sealer = nullptr;
    bool reveal = false; ///< the caller has checked the access password
};

/// The text a sealed field shows when it is not revealed.
inline const QString kMaskedSecret = QStringLiteral("********");

/// Writes a table (or the rows matching where) as CSV with a header of the field names.
/// Sealed fields are written masked unless revealed; a field never stored is written empty.
/// Returns the number of rows written.
int ExportTableCsv(Store &store, const QString &table, const Where &where, QIODevice &out,
                   const ExportSecrets &secrets = {});

struct ImportResult {
    int rows = 0;
    QStringList errors; ///< "line N, field F: …"; when not empty nothing was written
};
/// Loads CSV rows into a table in one transaction. The header names any subset of the fields
/// in any order; every value is checked first, and one bad value writes nothing at all. The
/// store's bookkeeping tables are refused, and so is a history header under an invoice number
/// already issued (or twice in the file).
/// Sealed fields are sealed through the sealer (refused without one, and a masked value is
/// refused); a field never stored (a card security code) is dropped.
ImportResult ImportTableCsv(Store &store, const QString &table, const QByteArray &csv, FieldSealer *sealer = nullptr);

/// The issued-invoice tables: importing into them changes the permanent history, so it needs
/// the access password and is logged.
bool IsHistoryTable(const QString &table);

} // namespace lumora::store
