// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Money.h"
#include "stock/PartFromStock.h"
#include "stock/StockContext.h"
#include "store/Row.h"

#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace lumora::platform {
class Registry;
class Shell;
}

namespace lumora::store {
struct FieldDef;
}

namespace lumora::stock {

/// Messages of the part search, character for character.
namespace searchtext {
inline const QString NotFoundInStock = QStringLiteral(" Not found in your stock records\r\n");
inline const QString SearchDeadStock = QStringLiteral("Would you like to search Dead Stock lists ?");
inline const QString SearchManufacturer = QStringLiteral("Would you like to search in manufacturer's list ?");
inline const QString NotInDeadStock = QStringLiteral("Sorry not found in dead stock lists");
inline const QString OnlyWildOnDescription = QStringLiteral("Sorry, you can only wild search on a description");
inline const QString SearchingList = QStringLiteral("Searching LIST PRICES");
inline const QString AddToStockRefused =
    QStringLiteral("Sorry, Not allowed on this system because\r\nManual stock adjustment is switched OFF");
inline const QString AddAsStockRecord = QStringLiteral("OK, but do you want to add it as a stock record ?");
inline const QString MaximumQuantity =
    QStringLiteral("Maximum sale quantity is 1000 items\r\nPlease add more lines if necessary");
inline const QString OverStock =
    QStringLiteral("You cannot sell more than you have in stock, Do you really want to sell this amount?");
inline const QString OneOffNegative =
    QStringLiteral("Sorry, it's not possible to create a one off order for a negative amount");
inline const QString OneOffStockOnly = QStringLiteral("Sorry, you may only create a one off order for a stock item");
inline const QString NoEarlierNumbers = QStringLiteral("Sorry, no earlier numbers recorded");
inline const QString WildListSaved =
    QStringLiteral("Your report has been saved to your reports folder as 'wildlist.txt'\r\nWould you like to view it now ?");
inline const QString RecordCount = QStringLiteral("Stock records = ");
inline const QString DeadStockCaption = QStringLiteral("Other TKV users with DEAD stock ");
QString FoundLinked(const QString &number, const QString &stockNo);
QString Superseded(const QString &number, const QString &mainNumber);
QString NearestFound(const QString &number, const QString &nearest);
QString NotOnYourSystem(const QString &number);
QString NotOnThisSystem(const QString &number);
QString SellFromList(const QString &number);
QString ResetSellQty(const QString &typedQuantity);
} // namespace searchtext

/// The index the stock grid follows.
enum class SearchOrder { PartNumber, Description };

/// Registry names of the search.
namespace searchsetting {
inline const QString kStockSearch = QStringLiteral("StockSearch");
inline const QString kSearchOrder = QStringLiteral("SearchOrder");
inline const QString kLastSearch = QStringLiteral("LastSearch");
inline const QString kPartNumber = QStringLiteral("PartNumber");
inline const QString kDescription = QStringLiteral("Description");
} // namespace searchsetting

/// "SearchOrder": "PART NUMBER" orders by Stock #; anything else by Description. A missing
/// value is written as "DESCRIPTION".
SearchOrder ReadSearchOrder(platform::Registry &registry);
void WriteSearchOrder(platform::Registry &registry, SearchOrder order);

/// The last highlighted part's number and description ("LastSearch").
struct LastSearch {
    QString partNumber;
    QString description;
};
LastSearch ReadLastSearch(const platform::Registry &registry);
void WriteLastSearch(platform::Registry &registry, const LastSearch &last);

/// Who opened the search.
enum class CallerKind { Invoice = 1, JobTemplate = 2 };

/// What the caller tells the search before showing it.
struct SearchCaller {
    CallerKind kind = CallerKind::Invoice;
    bool estimate = false;   ///< the current document is an estimate
    int staff = -1;          ///< staff number for labour lines (-1 for none)
    QString startPartId;     ///< a part to position on; empty for none
    std::optional<int> customerId;
};

/// Selling puts a line on the document; a one-off pick raises a one-off order.
enum class SellMode { Sell, OneOff };

struct SellModeChoice {
    SellMode mode;
    QString caption;
};

/// The sell-mode radio group: "Add to JOB", "Add to ESTIMATE", or "Sell to INVOICE" and
/// "Order ONE OFF".
std::vector<SellModeChoice> SellModes(const SearchCaller &caller);
/// The Sell button's caption for a mode: "Sell" or "One Off".
QString SellButtonCaption(SellMode mode);

/// Switches of the System, the main agent settings and this computer that the search follows.
struct SearchSettings {
    bool sellIn = false;        ///< Varnwell SellIn: the normal sales quantity is kept
    bool useDeadStock = false;  ///< Varnwell UseDeadStock
    bool webDefRetail = true;   ///< System WebDefRetail
    bool colourize = false;     ///< this computer's "Colourize"
    QString reportsDirectory;   ///< where "wildlist.txt" is written
    QString dateFormat = QStringLiteral("dd/MM/yyyy");
};

/// The System and main agent switches as the store holds them (colourize and directories are
/// left as given).
SearchSettings ReadSearchSettings(store::Store &store, SearchSettings base = {});

/// The customer the prices are shown for.
struct SearchCustomer {
    bool found = false;
    int id = 0;
    QString name;
    QString termsCode;
    double adjustmentFactor = 1.0;
    bool chargeVat = true;
};

/// What the customer's price panel is worked out from.
struct PanelInput {
    Money retail;
    Money trade;
    Money base;
    Money web;
    Money list;
    double vatRate = 0; ///< percent of the record's VAT code
};

/// The customer's price panel of one stock record.
struct PanelPrices {
    Money displayPrice;                  ///< the customer's unit price before VAT
    Money displayInclVat;
    std::optional<Money> listPriceIncl;  ///< only when the record has a list price
    bool ourPriceRed = false;            ///< the list price is above 0 and below our price
};

/// The price the customer pays for a stock record: the tier price of the terms, adjusted, then
/// held between the tier's limits; VAT added (to two places) only when VAT is charged.
PanelPrices CustomerPanelPrices(const PanelInput &in, const SearchCustomer &customer, bool webDefRetail);

/// Colour of a stock grid row when colouring is on.
enum class RowColour { Plain, Navy, Grey, Red };

/// A stock record as the grid holds it: its values in the table's field order, read without
/// building a name-keyed row per record (a page or a wild search reads thousands).
class StockRecord {
public:
    struct Columns {
        QStringList names;
        QHash<QString, int> index; ///< lower-case name → position
    };
    StockRecord() = default;
    StockRecord(std::shared_ptr<const Columns> columns, QVariantList values)
        : m_columns(std::move(columns)), m_values(std::move(values)) {}

    QVariant value(const QString &field) const
    {
        if (!m_columns)
            return {};
        const int i = m_columns->index.value(field.toLower(), -1);
        return i < 0 ? QVariant() : m_values.at(i);
    }
    /// The value at a position of the table's field order.
    const QVariant &at(int column) const { return m_values.at(column); }
    bool isNull(const QString &field) const
    {
        const QVariant v = value(field);
        return !v.isValid() || v.isNull();
    }
    QString text(const QString &field) const { return value(field).toString(); }
    double number(const QString &field) const { return value(field).toDouble(); }
    int integer(const QString &field) const { return value(field).toInt(); }
    /// Zero when empty.
    Money money(const QString &field) const;
    /// The record as a row of named values.
    store::Row toRow() const;

private:
    std::shared_ptr<const Columns> m_columns;
    QVariantList m_values;
};

/// One row of the stock grid.
struct StockLine {
    StockRecord record;
    qint64 rowId = 0; ///< the store's row identity: orders equal keys of an index
    double vatRate = 0;
    std::optional<PanelPrices> prices; ///< empty when no customer was found
    bool onOrder = false;              ///< an Orders row exists for (Supplier #, Stock #)
    RowColour colour = RowColour::Plain;

    QString partId() const { return record.text(QStringLiteral("Part ID")); }
};

/// A screenful of the stock grid from the nearest key on.
struct StockPage {
    std::vector<StockLine> rows;
    int current = -1;   ///< the row the search moved to; -1 when the table is empty
    bool exact = false; ///< that row's key equals the text
};

/// One row of the main agent's list.
struct ListLine {
    QString partNo;
    Money price;
    QString discountCode;
    std::optional<double> discountPercent;
    int reorderQuantity = 0;
    QString partId; ///< linked through Partnos; empty when none

    /// The list price less its discount percentage, to four places.
    Money discountedPrice() const;
};

/// One row of the dead-stock window.
struct DeadStockLine {
    QString branch;
    QString partNo;
    int qty = 0;
    QString company;
    QString phone;
    QString email;
};

/// Other branches' dead stock of one part number, with each dealer's contact details.
std::vector<DeadStockLine> DeadStockOf(store::Store &store, const QString &partNo);

/// The distinct numbers linked to a part, in number order.
QStringList LinkedNumbers(store::Store &store, const QString &partId);

/// Modes of the search window.
enum class SearchMode { Stock, List, Wild };

/// What an Enter in the part number field came to; the window positions itself by it.
struct NumberSearchResult {
    enum class Kind {
        Nothing,     ///< empty text
        Found,       ///< a stock record has the number: quantity "1", focus it, Sell is the default
        Linked,      ///< found in stock under another number
        Added,       ///< a new stock record was saved
        NotAdded,    ///< a fallback ended without a new record
        ListMode,    ///< the main agent's list is shown
    };
    Kind kind = Kind::Nothing;
    SearchMode mode = SearchMode::Stock;
    QString number;      ///< N, the number searched
    QString partId;      ///< the record to position on (Found, Linked)
    QString listNumber;  ///< the list row to position on (ListMode)
};

/// What the search opens: the stock record window in new-part mode and the dead-stock window.
class SearchWindows {
public:
    virtual ~SearchWindows() = default;
    /// Adds a stock record for the number through the stock record rules; true when it was saved.
    virtual bool addNewStockRecord(const QString &partNo, const QString &supplier) = 0;
    /// Shows the dead-stock rows of a number.
    virtual void showDeadStock(const QString &partNo, const std::vector<DeadStockLine> &rows) = 0;
};

/// The search's windows where there is no screen (the command line, a fill of demo data): no
/// stock record is added and no dead-stock window shown.
class NoSearchWindows final : public SearchWindows {
public:
    bool addNewStockRecord(const QString &, const QString &) override { return false; }
    void showDeadStock(const QString &, const std::vector<DeadStockLine> &) override {}
};

/// What Sell or One Off came to.
struct PickOutcome {
    enum class Kind {
        Picked,    ///< the window closes with OK and the pick
        Cancelled, ///< the window closes with Cancel and nothing picked
        Refused,   ///< nothing picked; the window stays open
    };
    Kind kind = Kind::Refused;
    PartFromStock pick;
    QString quantityText; ///< the quantity field's new text when the search replaced it
};

/// What Enter on a row of the main agent's list came to.
struct ListEnterOutcome {
    PickOutcome sale;          ///< Picked when sold regardless
    bool backToStock = false;  ///< the window returns to stock mode
    bool added = false;        ///< a stock record was added for the number
};

/// The part search: every rule of the "Part Search" window without widgets. Searches are SQL
/// over indexes with bound values; the prompts go through the context's Prompter.
class PartSearch {
public:
    PartSearch(StockContext &context, SearchSettings settings, SearchWindows &windows,
               platform::Shell *shell = nullptr);

    const SearchSettings &settings() const { return m_settings; }
    StockContext &context() { return m_ctx; }

    // ---- customer and counts -----------------------------------------------------------
    /// Selects the customer whose prices are shown; false (and no prices) when not found.
    bool selectCustomer(int customerId);
    const SearchCustomer &customer() const { return m_customer; }
    /// "Stock records = " + the count.
    QString recordCountText();

    // ---- incremental search ------------------------------------------------------------
    /// The first key at or after the text in the index of the order, and the rows after it:
    /// `rows` rows in all. Past the last key the page holds the last rows.
    StockPage nearest(SearchOrder order, const QString &text, int rows);
    /// The page that starts at a part (for a starting Part ID or after an edit).
    StockPage pageAt(SearchOrder order, const QString &partId, int rows);
    /// `rows` rows before a line of the grid (for scrolling up), in index order.
    std::vector<StockLine> before(SearchOrder order, const StockLine &line, int rows);
    /// `rows` rows after a line of the grid (for scrolling down).
    std::vector<StockLine> after(SearchOrder order, const StockLine &line, int rows);
    /// One stock record as the grid shows it.
    std::optional<StockLine> line(const QString &partId);

    // ---- part number search ------------------------------------------------------------
    /// Enter in the part number field: the record, then the fallbacks in order.
    NumberSearchResult searchNumber(const QString &text);
    /// The dead-stock window for a number, or "Sorry not found in dead stock lists".
    void deadStockList(const QString &number);
    /// The "Dead Stock" button: only when searching by part number.
    void deadStockButton(SearchOrder order, const QString &number);

    // ---- main agent list -----------------------------------------------------------------
    /// The list from the first number at or after the text (the last rows past the end).
    std::vector<ListLine> listNearest(const QString &text, int rows);
    std::optional<ListLine> listLine(const QString &number);
    /// Enter on a list row: sell regardless, or add it as a stock record, or back to stock mode.
    ListEnterOutcome enterOnListRow(const ListLine &row, const QString &quantityText, const SearchCaller &caller);
    /// "Add to Stock": a new stock record for the list number under the main agent.
    bool addToStock(const ListLine &row);

    // ---- description searches ------------------------------------------------------------
    /// Records whose description holds the text (WORD: as a whole word between spaces), in
    /// description order. Refused ("Sorry, you can only wild search on a description") outside
    /// the description order; empty text finds nothing. `limit` < 0 takes every row; `after`
    /// continues behind a line of an earlier page.
    std::optional<std::vector<StockLine>> wildSearch(SearchOrder order, const QString &text, bool word,
                                                     int limit = -1, const StockLine *after = nullptr);
    /// Writes "wildlist.txt" in the reports directory and offers to open it; the file's path.
    QString reportWildList(const std::vector<StockLine> &rows);

    // ---- picking -------------------------------------------------------------------------
    /// Sell (or Enter in the quantity field) on a stock record.
    PickOutcome sell(const QString &partId, const QString &quantityText, const SearchCaller &caller);
    /// Sell from the main agent's list ("s8").
    PickOutcome sellFromList(const ListLine &row, const QString &quantityText, const SearchCaller &caller);
    /// One Off on a stock record.
    PickOutcome oneOff(const QString &partId, const QString &quantityText, const SearchCaller &caller);
    /// One Off on a list row.
    PickOutcome oneOffFromList(const ListLine &row, const QString &quantityText, const SearchCaller &caller);

    // ---- panels --------------------------------------------------------------------------
    /// "Show all": the numbers linked to the part, or "Sorry, no earlier numbers recorded" and
    /// nothing to show.
    QStringList showAll(const QString &partId);
    /// The "Previous Stock Number" panel: Last Stock No and Last Bin.
    std::pair<QString, QString> previousNumber(const QString &partId);
    bool hasNotes(const QString &partId);

private:
    /// Runs a query prepared once per SQL text on this search's connection.
    QSqlQuery &prepared(const QString &sql, const QVariantList &binds);
    /// Reads stock records from SQL that selects the row identity and then every Stock field.
    std::vector<StockLine> readLines(const QString &sql, const QVariantList &binds);
    void completeLines(std::vector<StockLine> &lines);
    std::vector<StockLine> pageRows(SearchOrder order, const QString &key, qint64 rowId, bool forward,
                                    bool inclusive, int rows);
    QString selectStock() const;
    bool addNew(const QString &number, const QString &supplier);
    std::optional<double> quantityOf(const QString &text, PickOutcome &out);
    PickOutcome finishSale(PartFromStock pick, const store::Row *record, const QString &typedQuantity,
                           double typed, const SearchCaller &caller);

    StockContext &m_ctx;
    SearchSettings m_settings;
    SearchWindows &m_windows;
    platform::Shell *m_shell;
    SearchCustomer m_customer;
    QHash<QString, double> m_vatRates;
    std::shared_ptr<const StockRecord::Columns> m_columns;
    std::vector<const store::FieldDef *> m_fields;
    QHash<QString, QSqlQuery> m_queries;
};

} // namespace lumora::stock
