// SPDX-License-Identifier: GPL-3.0-or-later
// A demo business made through the program's own operations, so that every record obeys the
// same rules as one typed at the counter: stock records are saved by the stock record's save,
// documents are built line by line and issued, in date order, with a clock of their own.
#include "demo/DemoData.h"

#include "app/CompanyDetails.h"
#include "base/Outcome.h"
#include "base/Money.h"
#include "customers/CustomerRecord.h"
#include "customers/Vehicles.h"
#include "platform/Clock.h"
#include "purchasing/Suppliers.h"
#include "sales/InvoiceData.h"
#include "sales/InvoiceEditing.h"
#include "sales/InvoiceIssuing.h"
#include "sales/InvoiceLines.h"
#include "stock/Movements.h"
#include "stock/PartRules.h"
#include "stock/PartSearch.h"
#include "stock/StockRecordEditor.h"
#include "store/Csv.h"
#include "store/Sequence.h"
#include "store/Store.h"

#include <QRandomGenerator>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace lumora::demo {

using store::Row;
using store::Store;

namespace {

using S = QString;

// ---- names and words ---------------------------------------------------------------------------

struct Item {
    // Upper-case description of the part. A sided item may get a side appended, and every item
    // gets a variant suffix. The result is cut to 40 characters when the stock record is written.
    const char *name;
    int quantity; ///< what is usually sold at once
    bool sided;   ///< comes front/rear, left/right
};

// One entry is drawn at random for each planned stock record. Its quantity is the usual amount
// sold on a line, and it also scales the opening-stock estimate in stockRecords.
const Item kItems[] = {
    {"OIL FILTER", 1, false},        {"AIR FILTER", 1, false},         {"FUEL FILTER", 1, false},
    {"POLLEN FILTER", 1, false},     {"SPARK PLUG", 4, false},         {"GLOW PLUG", 4, false},
    {"BRAKE PAD SET", 1, true},      {"BRAKE DISC", 2, true},          {"BRAKE SHOE SET", 1, false},
    {"WIPER BLADE", 2, false},       {"ENGINE OIL 5W30 1L", 5, false}, {"ENGINE OIL 5W30 5L", 1, false},
    {"COOLANT 1L", 2, false},        {"SCREENWASH 5L", 1, false},      {"BULB H7", 2, false},
    {"BULB W5W", 2, false},          {"TIMING BELT KIT", 1, false},    {"WATER PUMP", 1, false},
    {"AUXILIARY BELT", 1, false},    {"THERMOSTAT", 1, false},         {"SUMP PLUG WASHER", 1, false},
    {"SHOCK ABSORBER", 2, true},     {"COIL SPRING", 2, true},         {"TRACK ROD END", 1, true},
    {"ANTI ROLL BAR LINK", 2, true}, {"WHEEL BEARING KIT", 1, true},   {"CV BOOT KIT", 1, true},
    {"DRIVESHAFT", 1, true},         {"CLUTCH KIT", 1, false},         {"BATTERY 063", 1, false},
    {"BATTERY 096", 1, false},       {"EXHAUST CLAMP", 1, false},      {"EXHAUST MOUNTING", 2, false},
    {"LAMBDA SENSOR", 1, false},     {"ABS SENSOR", 1, true},          {"IGNITION COIL", 1, false},
    {"RADIATOR", 1, false},          {"RADIATOR HOSE", 1, false},      {"HEATER HOSE", 1, false},
    {"WHEEL NUT", 4, false},         {"WHEEL BOLT", 4, false},         {"DOOR MIRROR GLASS", 1, true},
    {"HEADLAMP UNIT", 1, true},      {"REAR LAMP UNIT", 1, true},      {"NUMBER PLATE LAMP", 1, false},
    {"FUSE 10A", 5, false},          {"RELAY", 1, false},              {"BRAKE FLUID 1L", 1, false},
    {"CALIPER REPAIR KIT", 1, true}, {"BRAKE HOSE", 2, true},          {"HANDBRAKE CABLE", 1, false},
    {"GEARBOX OIL 1L", 2, false},    {"EGR VALVE", 1, false},          {"INJECTOR SEAL", 4, false},
    {"ROCKER COVER GASKET", 1, false}, {"HEAD GASKET SET", 1, false},  {"BELT TENSIONER", 1, false},
    {"IDLER PULLEY", 1, false},      {"ALTERNATOR", 1, false},         {"STARTER MOTOR", 1, false},
    {"BONNET STRUT", 2, false},      {"TAILGATE STRUT", 2, false},     {"WASHER PUMP", 1, false},
    {"KEY BLANK", 1, false},         {"BADGE", 1, false},              {"FLOOR MAT SET", 1, false},
    {"WISHBONE", 1, true},           {"BALL JOINT", 1, true},          {"ENGINE MOUNTING", 1, false},
    {"DPF PRESSURE SENSOR", 1, false}, {"OIL COOLER SEAL", 1, false},  {"SUMP GASKET", 1, false},
};
// A sided item gets one of these appended in seven cases out of ten.
const char *const kSides[] = {"FRONT", "REAR", "FRONT LH", "FRONT RH", "REAR LH", "REAR RH"};
// Three of the eight entries are empty, so about three descriptions in eight keep the bare item
// name.
const char *const kVariants[] = {"", "", "", " - TYPE A", " - TYPE B", " HD", " LONG LIFE", " ECO"};

/// Items sold without watching their stock: labour and the garage's fixed charges.
struct Service {
    // The part number the service's stock record is opened under. The first entry is typed s2 and
    // is the one sold with a mechanic on labour lines.
    const char *number;
    const char *description;
    // Prices in pounds, turned into Money by Money::fromDouble when the stock record is set.
    double retail;
    double cost;
    // Written as the stock record's Vat Code.
    const char *vat;
};
// Only the first m_serviceCount entries are made: one per forty stock records, at least one and at
// most all eight.
const Service kServices[] = {
    {"LABOUR", "LABOUR - PER HOUR", 66.00, 24.00, "v1"},
    {"MOT", "MOT TEST", 54.85, 10.00, "v0"},
    {"DIAG", "DIAGNOSTIC CHECK", 45.00, 12.00, "v1"},
    {"SUNDRIES", "WORKSHOP SUNDRIES", 4.50, 1.20, "v1"},
    {"DISPOSAL", "ENVIRONMENTAL DISPOSAL", 3.00, 0.80, "v1"},
    {"VALET", "VALET", 25.00, 8.00, "v1"},
    {"TYREFIT", "TYRE FITTING AND BALANCE", 15.00, 4.00, "v1"},
    {"AIRCON", "AIR CONDITIONING RECHARGE", 59.00, 18.00, "v1"},
};
// Worked out from the array, so adding a service needs no other change here.
constexpr int kServiceCount = int(sizeof(kServices) / sizeof(kServices[0]));

/// The workshop's mechanics: every labour line names one of them.
const char *const kMechanics[] = {"DAVE", "SHAUN", "KAREN"};

/// The garage's other suppliers. The first three letters of each name differ: they start the
/// supplier's own part numbers.
struct SupplierName {
    // Set as the supplier record's Name before leaveField is called, as at the form.
    const char *name;
    // Becomes the last line of the supplier's address.
    const char *town;
    // Written to the supplier's Lead field.
    int leadDays;
};
// Only the first DemoSize::suppliers entries are used, capped at this table's length.
const SupplierName kSuppliers[] = {
    {"NORTHGATE FACTORS", "HALTON", 1},       {"BRIDGEWAY AUTO SPARES", "CALVERLEY", 1},
    {"KESTREL COMPONENTS", "ASHWORTH", 2},    {"ALLSPARES DIRECT", "MILLBROOK", 3},
    {"MOTORWISE DISTRIBUTION", "HALTON", 2},  {"PENNINE BRAKES", "UPPERTHORPE", 2},
    {"CASTLEGATE TYRES", "CALVERLEY", 1},     {"FASTLINE ELECTRICAL", "NEWSTEAD", 3},
    {"EXHAUSTCO", "ASHWORTH", 2},             {"GLASSFIX SUPPLY", "MILLBROOK", 4},
    {"LUBRITEC OILS", "NEWSTEAD", 5},         {"TRIDENT BATTERIES", "UPPERTHORPE", 2},
};
// Caps the supplier count in suppliers so the loop never reads past this table.
constexpr int kSupplierNameCount = int(sizeof(kSuppliers) / sizeof(kSuppliers[0]));

// A private customer is named with a surname and one initial letter; a business gets a surname
// here as its Contact 1.
const char *const kSurnames[] = {
    "ASHBY", "BARNES", "BECKETT", "BRADSHAW", "CARTER", "CHAPMAN", "COLLINS", "DAWSON", "DIXON", "EDWARDS",
    "ELLIS", "FLETCHER", "FOSTER", "GARDNER", "GIBSON", "GRAHAM", "HARDY", "HARPER", "HOLMES", "HUGHES",
    "JARVIS", "KEMP", "KNIGHT", "LAWSON", "LLOYD", "MARSH", "MASON", "MILLS", "MORGAN", "NEWMAN",
    "OSBORNE", "PALMER", "PARKER", "PEARSON", "PRESTON", "QUINN", "RAMSAY", "REYNOLDS", "ROWE", "SAUNDERS",
    "SHAW", "SIMMONS", "SLATER", "SPENCER", "STEVENS", "TAYLOR", "THORNTON", "TURNER", "WALSH", "WARD",
    "WATSON", "WEBB", "WELLS", "WHITE", "WILKINSON", "WOOD", "WRIGHT", "YATES", "YOUNG", "ATKINS"};
// A business name is one entry from this list, a space, then one entry from kBusinessSecond.
const char *const kBusinessFirst[] = {"HILLSIDE", "RIVERSIDE", "NORTHERN", "VALLEY", "CITY", "COUNTY", "EXPRESS",
                                      "PREMIER", "ABBEY", "STATION", "MARKET", "PARKWAY", "ORCHARD", "HARBOUR"};
const char *const kBusinessSecond[] = {"GARAGE", "TAXIS", "COURIERS", "MOTORS", "PLUMBING", "BUILDERS", "CAR SALES",
                                       "LANDSCAPES", "DELIVERIES", "ELECTRICAL", "HIRE", "FLEET SERVICES"};
// The first line of a customer's address, after a house number from 1 to 180.
const char *const kStreets[] = {"MILL LANE", "CHURCH STREET", "STATION ROAD", "PARK AVENUE", "THE GREEN",
                                "HIGH STREET", "MANOR ROAD", "ORCHARD CLOSE", "BRIDGE STREET", "VICTORIA ROAD",
                                "WESTFIELD DRIVE", "KINGS WAY", "BEECH GROVE", "QUARRY HILL"};
// The first two letters of a customer's town begin the postcode line of the address.
const char *const kTowns[] = {"HALTON", "CALVERLEY", "ASHWORTH", "MILLBROOK", "NEWSTEAD", "UPPERTHORPE"};

// Every make has exactly four models, so a model is picked with below(4).
struct Make {
    const char *make;
    const char *models[4];
};
const Make kMakes[] = {
    {"ASTREL", {"NOVA", "CIRRUS", "TERRA", "VENTO"}},  {"CORVANE", {"C2", "C4", "C6 ESTATE", "CV VAN"}},
    {"HALDEN", {"RIVA", "MONTE", "SPARTA", "HX"}},     {"MERIDIAN", {"SOL", "LUNA", "ORBIT", "ZENITH"}},
    {"SOLVA", {"ALBA", "BREZA", "CORTA", "DUNA"}},     {"TAVEN", {"T1", "T3", "TRAIL", "TOURER"}},
};
// Repeated entries weight the pick: petrol and diesel each come up two times in six.
const char *const kFuels[] = {"PETROL", "PETROL", "DIESEL", "DIESEL", "HYBRID", "ELECTRIC"};
// Picked uniformly, one per vehicle, as are the engines and colours below.
const char *const kBodies[] = {"HATCH", "SALOON", "ESTATE", "SUV", "VAN", "MPV"};
const char *const kEngines[] = {"1.0", "1.2", "1.4", "1.6", "2.0", "2.2"};
const char *const kColours[] = {"SILVER", "BLACK", "WHITE", "BLUE", "RED", "GREY", "GREEN"};

/// Pack sizes of the parts not sold singly.
const int kPacks[] = {2, 4, 5, 10};

/// The main agent's part number families.
const char *const kFamilies[] = {"7700", "7701", "7711", "8200", "8201", "6001", "6025", "1101", "4411", "5010"};
// Must equal the length of kFamilies, which ListNumber indexes modulo this count.
constexpr int kFamilyCount = 10;

/// The discount codes of the main agent's list, with their percentages.
const std::pair<const char *, double> kDiscounts[] = {{"A", 35.0}, {"B", 25.0}, {"C", 15.0}, {"D", 5.0}};

/// The i-th number of the main agent's list; distinct for every i below ten million.
QString ListNumber(int i)
{
    // i % 10 picks the family and i / 10 drives the six-digit tail. For i = 23, family index 3
    // gives 8200 and k = 2 gives (2 × 7919 + 104729) mod 1000000 = 120567, so the number is
    // 8200120567. rightJustified pads short tails with leading zeros.
    const qint64 k = i / kFamilyCount;
    return QString::fromLatin1(kFamilies[i % kFamilyCount])
        + QString::number((k * 7919 + 104729) % 1000000).rightJustified(6, QLatin1Char('0'));
}

/// The k-th number of a supplier's own list; distinct for every k below 100,000.
QString SupplierNumber(const QString &code, int k)
{
    // Takes the first three characters of the supplier's code, then a five-digit tail padded with
    // zeros. For k = 0 the tail is 31337; for k = 1 it is 7919 + 31337 = 39256.
    return code.left(3) + QString::number((qint64(k) * 7919 + 31337) % 100000).rightJustified(5, QLatin1Char('0'));
}

/// A registration: two letters, two digits, three letters; distinct for every index below
/// 26^5 × 90.
QString Registration(int index)
{
    constexpr qint64 kLetters = 11881376; // 26^5
    // Spread the index so that neighbours do not look alike.
    const qint64 n = (qint64(index) * 2654435761LL + 97) % kLetters;
    // n is read as five base-26 digits, least significant first. The first two become the leading
    // letters and the next three the trailing ones.
    qint64 v = n;
    QString letters;
    for (int i = 0; i < 5; ++i) {
        letters += QChar(u'A' + int(v % 26));
        v /= 26;
    }
    // The two digits run from 10 to 99; index / 26^5 shifts them for each further block of 26^5
    // indexes. For index 0, n = 97 gives the letters T, D, A, A, A and the digits 10 + 97 mod 90 =
    // 17, so the registration is TD17AAA.
    const int digits = 10 + int((qint64(index) / kLetters + n) % 90);
    return letters.left(2) + QString::number(digits) + letters.mid(2, 3);
}

// Formats a price for the CSV import. RoundMoney rounds to two places and the number is always
// printed with two decimals, so 3.5 becomes 3.50.
QString Money2(double v)
{
    return QString::number(RoundMoney(2, v), 'f', 2);
}

/// Deterministic choices from a seed.
class Dice {
public:
    // Each fill step builds its own Dice from the seed XORed with a step constant. The draws of
    // one step therefore do not depend on how many draws the steps before it made.
    explicit Dice(quint32 seed) : m_rng(seed) {}
    // An n of 0 or 1 gives 0 without drawing, so oneOf on a one-element array and below(0) need no
    // guard. Otherwise the result runs from 0 to n − 1.
    int below(int n) { return n <= 1 ? 0 : int(m_rng.bounded(quint32(n))); }
    // Both ends are included: between(1, 3) gives 1, 2 or 3.
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    // A uniform value from 0 up to but not including 1; every weighted pick below uses it.
    double real() { return m_rng.generateDouble(); }
    // True with probability p; for example chance(6.0 / 7.0) is true six times in seven on
    // average.
    bool chance(double p) { return real() < p; }
    template <typename T, std::size_t N>
    const T &oneOf(const T (&list)[N])
    {
        // The array size comes from the template, so the pick is uniform over every entry,
        // repeated entries included.
        return list[below(int(N))];
    }
    /// A value spread evenly on a log scale between lo and hi.
    double logBetween(double lo, double hi) { return std::exp(std::log(lo) + real() * (std::log(hi) - std::log(lo))); }
    /// Poisson-distributed count with the given mean.
    int poisson(double mean)
    {
        // Multiplies uniform draws until the product falls to e^-mean or below, and the count of
        // multiplications is the result. For mean 3 the limit is about 0.0498. The cap of 60
        // bounds the loop when the mean is large.
        const double limit = std::exp(-mean);
        int k = 0;
        double p = real();
        while (p > limit && k < 60) {
            ++k;
            p *= real();
        }
        return k;
    }

private:
    // Seeded once in the constructor; every method draws from this one generator in call order.
    QRandomGenerator m_rng;
};

/// Answers every question No and keeps what was said; when told, says Yes to selling more
/// than is in hand.
class DemoPrompter final : public platform::Prompter {
public:
    // Every notice and question the operations raised, in order. It is returned in
    // DemoResult::messages and by DemoDocuments::messages.
    QStringList messages;
    // Set only around one sale in pickStockedPart and cleared straight after it, so every other
    // over-stock question is answered No.
    bool sellFromNilStock = false;
    // Notices need no answer; they are only recorded.
    void inform(const QString &text) override { messages << text; }
    void warn(const QString &text) override { messages << text; }
    void error(const QString &text) override { messages << text; }
    // The over-stock question, when allowed, is answered yes and not recorded. Every other
    // confirmation is recorded and refused.
    bool confirm(const QString &text) override
    {
        if (sellFromNilStock && text == stock::searchtext::OverStock)
            return true;
        messages << text;
        return false;
    }
    // Every multiple-choice question gets No, so the operations take their declining branch.
    platform::Answer ask(const QString &text) override
    {
        messages << text;
        return platform::Answer::No;
    }
    // Returning no value is the same as the user cancelling the entry.
    std::optional<QString> askValue(const QString &text, const QString &) override
    {
        messages << text;
        return std::nullopt;
    }
    std::optional<QString> askPassword(const QString &text) override
    {
        messages << text;
        return std::nullopt;
    }
    // No file or folder is ever chosen; the caption is kept so the request shows in the messages.
    std::optional<QString> chooseFile(const QString &caption, const QString &, const QString &) override
    {
        messages << caption;
        return std::nullopt;
    }
    std::optional<QString> chooseFolder(const QString &caption, const QString &) override
    {
        messages << caption;
        return std::nullopt;
    }
    /// Forgets the last message when it is the given text (a question the caller expected).
    void forgetExpected(const QString &text)
    {
        // Only the last message is compared, so this must run right after the operation that
        // asked.
        if (!messages.isEmpty() && messages.last() == text)
            messages.removeLast();
    }
};

/// A failure that ends the fill.
struct DemoFailure : std::runtime_error {
    // Keeps the QString as well as the std::string, so run can report the text without converting
    // it back.
    explicit DemoFailure(const QString &why) : std::runtime_error(why.toStdString()), message(why) {}
    QString message;
};

QString numberText(double v)
{
    // Up to ten significant digits and no trailing zeros, so a quantity of 0.75 reaches the search
    // as "0.75" and 4 as "4".
    return QString::number(v, 'g', 10);
}

/// The counter: the invoice editor, its lines and the part search on one clock.
struct Counter {
    // Shared by every service below; the Counter does not own it.
    Store &store;
    // The fill's own clock. Setting it moves every operation made through this counter to that
    // moment.
    platform::FixedClock &clock;
    // Declared before services and stockContext, which take references to it. Members are built in
    // declaration order, so moving it lower would hand them an unbuilt object.
    DemoPrompter prompter;
    platform::ClockWaiter waiter;
    sales::EditorServices services;
    sales::InvoiceData data;
    sales::InvoiceLines lines;
    sales::InvoiceEditing editor;
    stock::StockContext stockContext;
    stock::NoSearchWindows windows;
    stock::PartSearch search;

    // The initialiser list follows the member order: waiter uses the clock, services use prompter
    // and waiter, and lines use data and services. The search is built last, from stockContext.
    Counter(Store &s, platform::FixedClock &c)
        : store(s),
          clock(c),
          waiter(c),
          services(s, prompter, c, waiter),
          data(s, c),
          lines(data, services),
          editor(services),
          stockContext{s, prompter, c, waiter, nullptr, {}, {}, S("DEMO"), true, QString()},
          search(stockContext, stock::ReadSearchSettings(s), windows)
    {
    }

    /// The part search's pick of a stock record; empty when the search declined (not enough in
    /// hand on an invoice: the question is answered No).
    std::optional<stock::PartFromStock> sell(const QString &partId, double quantity, bool estimate, int customer,
                                             int staff = -1)
    {
        stock::SearchCaller caller;
        caller.estimate = estimate;
        caller.customerId = customer;
        caller.staff = staff;
        // The quantity is passed as text, as if typed at the counter.
        const stock::PickOutcome out = search.sell(partId, numberText(quantity), caller);
        // Any kind other than Picked counts as a decline, whether it comes from lack of stock or
        // any other refusal.
        if (out.kind != stock::PickOutcome::Kind::Picked) {
            // A decline for lack of stock leaves the over-stock question as the last message. It
            // is dropped because the fill expects it, and other messages stay.
            prompter.forgetExpected(stock::searchtext::OverStock);
            return std::nullopt;
        }
        return out.pick;
    }

    /// A line sold from the main agent's list.
    std::optional<stock::PartFromStock> sellFromList(const QString &number, int customer)
    {
        // Empty when the number is not on the main agent's list.
        const auto row = search.listLine(number);
        if (!row)
            return std::nullopt;
        stock::SearchCaller caller;
        caller.customerId = customer;
        // List sales are always of quantity 1.
        const stock::PickOutcome out = search.sellFromList(*row, QStringLiteral("1"), caller);
        if (out.kind != stock::PickOutcome::Kind::Picked)
            return std::nullopt;
        return out.pick;
    }

    // Any outcome other than Added ends the fill with a DemoFailure naming the part and document.
    void addLine(int invoiceNo, bool estimate, const stock::PartFromStock &pick)
    {
        const sales::AddLineOutcome r = lines.addLine(sales::LinesDocument{invoiceNo, estimate, !estimate}, pick);
        if (r.kind != sales::AddLineOutcome::Kind::Added)
            throw DemoFailure(S("A line of %1 was not added to document %2").arg(pick.partNo).arg(invoiceNo));
    }

    /// Opens a new document for the customer, with a vehicle's registration and mileage.
    int open(bool estimate, int customer, const QString &registration, int mileage)
    {
        // Passes E for an estimate and A otherwise; a false result means no document number was
        // drawn.
        if (!editor.openNew(estimate ? S("E") : S("A")))
            throw DemoFailure(S("No document number could be drawn"));
        // The new document's number, used for every line added to it and for issuing it.
        const int no = editor.invoiceNo();
        // Customer 1, the cash sale, is not chosen; the document keeps what openNew gave it. Any
        // other id goes through chooseCustomer as at the counter.
        if (customer != 1) {
            const Outcome chosen = editor.chooseCustomer(customer, 1);
            if (!chosen.isDone())
                throw DemoFailure(S("Customer %1 could not be put on document %2: %3").arg(customer).arg(no).arg(chosen.message));
        }
        // Without a registration the mileage is not set either.
        if (!registration.isEmpty()) {
            editor.setReference(registration);
            editor.setMileage(mileage);
        }
        return no;
    }
};

/// One stock record as the fill knows it.
struct Part {
    // Filled from a Planned entry once its stock record is saved; documents sell by this Part ID.
    QString partId;
    QString number;
    QString supplier;
    // Multiplied by 2 or 3 on one sale in seven in addStockedLine.
    int quantity = 1;     ///< usually sold at once
    double weight = 0;    ///< share of the sales
};

// What the document step needs to know of a saved customer.
struct Customer {
    int id = 0;
    // Issued invoices of account customers get no payment item.
    bool account = false;
    // A trade customer weighs five times as much as any other when a customer is picked.
    bool trade = false;
    // Registrations, index-matched with mileage.
    QStringList vehicles;
    // The mileage when the vehicle was made; each document adjusts it by the document's age.
    QList<int> mileage;
};

/// Picks an element by cumulative weight.
int pickWeighted(const std::vector<double> &cumulative, double r)
{
    // cumulative must be non-empty and non-decreasing. Weights 1, 5 and 1 give 1, 6, 7; r = 0.5
    // gives target 3.5, and upper_bound finds 6 at index 1. The min keeps the index in range if
    // target reaches the last total.
    const double target = r * cumulative.back();
    const auto it = std::upper_bound(cumulative.begin(), cumulative.end(), target);
    return std::min(int(it - cumulative.begin()), int(cumulative.size()) - 1);
}

/// A stock record the fill will make, with its price row.
struct Planned {
    // Drawn from the Part ID sequence in priceLists and checked against the stock record editor's
    // link in stockRecords.
    QString partId;
    QString number;
    // VARN for stocked main-agent numbers, otherwise the code of the supplier whose number it is.
    QString supplier;
    double list = 0;      ///< the main agent's list price (its own parts)
    QString discount;     ///< the list row's discount code
    // For the main agent's numbers, the list price less the discount percentage; for other
    // suppliers, their own price.
    double cost = 0;
    // Written as the price row's re-order quantity and as the stock record's Buy in lots of.
    int pack = 1;
    double weight = 0;    ///< share of the sales
};

/// The fill itself.
class Filler {
public:
    // m_clock starts at 07:30, historyDays days (at least one) before today. Every document is
    // therefore dated in the past of the given clock.
    Filler(Store &store, const platform::Clock &today, const DemoSize &size, quint32 seed,
           const platform::Progress &progress)
        : m_store(store),
          m_today(today.today()),
          m_size(size),
          m_seed(seed),
          m_progress(progress),
          m_clock(QDateTime(today.today().addDays(-std::max(1, size.historyDays)), QTime(7, 30))),
          m_counter(store, m_clock)
    {
        // Progress units. The advance calls add the same weights used here: 2 per supplier, 0.08
        // per list row, 1.2 per stock record, 1 per customer, and 1.5 plus 0.7 per line per
        // document. m_done / m_total therefore runs to about 1.
        const double invoices = size.historyInvoices + size.openInvoices + size.estimates;
        // With no history the mean is taken as four lines per document.
        const double meanLines = size.historyInvoices > 0 ? double(size.historyLines) / size.historyInvoices : 4.0;
        m_total = size.suppliers * 2.0 + size.listRows * 0.08 + size.stockRecords * 1.2 + size.customers * 1.0
            + invoices * (1.5 + meanLines * 0.7);
    }

    // The steps run in this order because each uses what the one before it made. The prefix comes
    // first, then supplier codes, planned parts and price rows, stock records, customers, and
    // finally documents that sell them.
    DemoResult run()
    {
        DemoResult r;
        try {
            // The main agent's codes are written into price rows and stock records, so the fill
            // stops before any change when either record is absent.
            if (!m_store.findKey(S("Supplier"), {stock::kSupplierMain}) || !m_store.findKey(S("Supplier"), {stock::kSupplierVarn}))
                throw DemoFailure(S("The store lacks the reserved suppliers MAIN and VARN; run \"lumora-admin init\" first"));
            company();
            suppliers();
            priceLists();
            stockRecords();
            customers();
            documents();
            report(1.0, S("Done"));
            r.kind = DemoResult::Kind::Filled;
        } catch (const DemoFailure &e) {
            r.kind = DemoResult::Kind::Failed;
            r.message = e.message;
        } catch (const store::StoreError &e) {
            r.kind = DemoResult::Kind::Failed;
            r.message = e.message();
        }
        // Counts and messages are returned whether the fill finished or failed, showing how far it
        // got.
        r.counts = m_counts;
        r.messages = m_counter.prompter.messages;
        return r;
    }

private:
    // Clamps the fraction to 0–1 because the total is an estimate and the work done can pass it.
    void report(double fraction, const QString &status) { m_progress(std::clamp(fraction, 0.0, 1.0), status); }
    // Reports when the work has moved by a four-hundredth of the total since the last report, or
    // when the status text changes. That gives about 400 updates plus one per status change.
    void advance(double units, const QString &status)
    {
        m_done += units;
        // The invoice status carries the month, so at least one report goes out per month of
        // history.
        if (m_done - m_reported >= m_total / 400.0 || status != m_status) {
            m_reported = m_done;
            m_status = status;
            report(m_total > 0 ? m_done / m_total : 1.0, status);
        }
    }

    // ---- the business ------------------------------------------------------------------------

    void company()
    {
        // The company name and part prefix are set only when blank, so existing values are kept.
        // Labour is always switched on.
        CompanyDetails details(m_store);
        details.load();
        if (details.system().text(S("Company")).trimmed().isEmpty())
            details.system().set(S("Company"), S("DEMO MOTORS LTD"));
        if (details.system().text(S("Part Prefix")).trimmed().isEmpty())
            details.system().set(S("Part Prefix"), S("DEM"));
        // Labour is sold as labour ("s2") by the workshop's mechanics.
        details.system().set(S("Labour"), true);
        details.save();
        for (const char *name : kMechanics) {
            // Draws the next Staff # from the store's sequence; a negative value means none could
            // be drawn.
            const int number = store::NextSequenceNumber(m_store, m_counter.prompter, m_counter.waiter, S("Staff #"));
            if (number < 0)
                throw DemoFailure(S("No staff number could be drawn"));
            m_store.insert(S("Staff"), Row{{S("Staff #"), number},
                                          {S("Name"), S(name)},
                                          {S("Hourly Cost"), QVariant::fromValue(Money::fromDouble(24.00))},
                                          {S("Left"), false}});
            // These numbers are the ones put on labour lines in addLines.
            m_staff.push_back(number);
        }
        // Prices, the list and the counters read the prefix from here on.
        m_prefix = m_store.first(S("System"))->text(S("Part Prefix")).trimmed();
    }

    void suppliers()
    {
        // Each step seeds its own Dice with a different constant, so its draws do not depend on
        // the other steps.
        Dice dice(m_seed ^ 0x5u);
        purchasing::PurchasingContext ctx(m_store, m_counter.prompter, m_clock, m_counter.waiter);
        // All suppliers go into one transaction, committed after the last is saved.
        store::Transaction tx(m_store);
        const int n = std::min(m_size.suppliers, kSupplierNameCount);
        for (int i = 0; i < n; ++i) {
            const SupplierName &sp = kSuppliers[i];
            purchasing::SupplierRecord rec(ctx);
            // A failed openNew means no supplier number could be drawn.
            if (!rec.openNew().isDone())
                throw DemoFailure(S("No supplier number could be drawn"));
            rec.setValue(S("Name"), S(sp.name));
            // Leaves the name field as a user would, before the other fields are set.
            rec.leaveField();
            // Address lines are separated by CRLF, giving a unit number, the industrial estate,
            // and the town.
            rec.setValue(S("Address"), QString(S("UNIT %1 ").arg(dice.between(1, 40)) + S("INDUSTRIAL ESTATE\r\n") + S(sp.town)));
            rec.setValue(S("Phone1"), S("0%1 %2").arg(dice.between(1200, 1999)).arg(dice.between(100000, 999999)));
            rec.setValue(S("Lead"), sp.leadDays);
            rec.setValue(S("Sales Contacts"), S("TRADE COUNTER"));
            const Outcome saved = rec.save();
            if (!saved.isDone())
                throw DemoFailure(S("Supplier %1 was not saved: %2").arg(S(sp.name), saved.message));
            // Codes are kept in creation order; priceLists hands out other suppliers' numbers
            // round-robin over them.
            m_suppliers << rec.code();
            ++m_counts.suppliers;
            advance(2, S("suppliers"));
        }
        tx.commit();
    }

    /// The price files: the main agent's list and the other suppliers' prices of the numbers the
    /// garage stocks, each number with its Partnos row, loaded through the table import (each
    /// chunk checked and written whole).
    void priceLists()
    {
        Dice dice(m_seed ^ 0x11u);
        {
            // A discount code is inserted only when missing, so existing percentages stay as
            // found.
            store::Transaction tx(m_store);
            for (const auto &[code, percent] : kDiscounts)
                if (!m_store.findKey(S("Discount"), {S(code)}))
                    m_store.insert(S("Discount"), Row{{S("Discount #"), S(code)}, {S("Discount %"), percent}});
            tx.commit();
        }

        // Which list numbers the garage stocks (from the main agent), and which numbers of the
        // other suppliers.
        const int services = std::min(kServiceCount, std::max(1, m_size.stockRecords / 40));
        // With 20000 stock records, services is min(8, 500) = 8 and parts is 19992. genuine is
        // int(19992 × 0.6) = 11995, and the other 7997 go to the other suppliers.
        const int parts = std::max(0, m_size.stockRecords - services);
        // With no other suppliers, every part comes from the main agent's list.
        const int genuine = m_suppliers.isEmpty() ? parts : int(parts * 0.6);
        // The list is at least as long as the stocked count, so each stocked part can have its own
        // row.
        const int listRows = std::max(m_size.listRows, genuine);
        std::vector<int> stockedListIndex;
        stockedListIndex.reserve(std::size_t(genuine));
        for (int i = 0; i < genuine; ++i) {
            // Splits the list into genuine equal bands and picks one row in each, so the indexes
            // rise strictly and are distinct. For 250000 rows and 11995 parts, each band spans
            // about 20.8 rows.
            const qint64 from = qint64(i) * listRows / genuine, to = qint64(i + 1) * listRows / genuine;
            stockedListIndex.push_back(int(from + dice.below(int(to - from))));
        }

        // Rows per import call: a flush happens whenever the Source buffer reaches this size.
        const int chunk = 20000;
        QStringList sourceCsv, partnosCsv;
        const QString sourceHeader = store::CsvLine({S("Supplier #"), S("Part #"), S("Re-order Quantity"), S("Price"),
                                                     S("Discount #"), S("Date")});
        const QString partnosHeader = store::CsvLine({S("Supplier #"), S("Part #"), S("Part ID")});
        // Loads the Source rows, then the Partnos rows of the same numbers; it does nothing when
        // the buffer is empty.
        auto flush = [&] {
            if (sourceCsv.isEmpty())
                return;
            load(S("Source"), sourceHeader, sourceCsv);
            load(S("Partnos"), partnosHeader, partnosCsv);
            sourceCsv.clear();
            partnosCsv.clear();
        };
        // Part IDs for a chunk of numbers are drawn from the counter at once.
        int firstId = 0, idsLeft = 0;
        // Draws a block of IDs from the Part ID sequence in one call, sized to the rows still to
        // come but capped at one chunk. It then hands the IDs out one by one. 250000 list rows
        // start with a block of 20000. A wanted of 0 still draws one.
        auto nextPartId = [&](int wanted) {
            if (idsLeft == 0) {
                const int block = std::max(1, wanted);
                firstId = store::NextSequenceNumber(m_store, m_counter.prompter, m_counter.waiter, S("Part ID"), block);
                if (firstId < 0)
                    throw DemoFailure(S("No Part ID could be drawn"));
                idsLeft = block;
            }
            --idsLeft;
            // Combines the prefix read in company with the running number.
            return stock::FormatPartId(m_prefix, firstId++);
        };

        // Walks stockedListIndex in step with i, which works because those indexes rise.
        std::size_t nextStocked = 0;
        for (int i = 0; i < listRows; ++i) {
            const QString number = ListNumber(i);
            // Log-scale prices between 1.50 and 450, so cheap parts are far more common than dear
            // ones.
            const double price = RoundMoney(2, dice.logBetween(1.5, 450.0));
            const auto &discount = dice.oneOf(kDiscounts);
            // 82 rows in a hundred are sold singly; the rest get a pack of 2, 4, 5 or 10.
            const int pack = dice.chance(0.82) ? 1 : dice.oneOf(kPacks);
            const QDate dated = m_today.addDays(-dice.between(5, 200));
            // Every list row gets a Part ID, stocked or not, so a list sale can later make its
            // stock record.
            const QString partId = nextPartId(std::min(chunk, listRows - i));
            sourceCsv << store::CsvLine({stock::kSupplierMain, number, QString::number(pack), Money2(price),
                                         S(discount.first), dated.toString(Qt::ISODate)});
            partnosCsv << store::CsvLine({stock::kSupplierMain, number, partId});
            if (nextStocked < stockedListIndex.size() && stockedListIndex[nextStocked] == i) {
                ++nextStocked;
                // List 40.00 with code B (25%) gives a cost of 40.00 × 75 / 100 = 30.00.
                const double cost = RoundMoney(2, price * (100.0 - discount.second) / 100.0);
                // The stocked row is planned under VARN, with the main agent's list price kept as
                // its retail price.
                m_planned.push_back({partId, number, stock::kSupplierVarn, price, S(discount.first), cost, pack, 0.0});
            }
            // About one row in a hundred, up to 500, is kept for list sales on documents.
            if (m_listSample.size() < 500 && dice.chance(0.01))
                m_listSample << number;
            ++m_counts.listRows;
            advance(0.08, S("main agent's list"));
            if (sourceCsv.size() >= chunk)
                flush();
        }
        // Writes the last partial chunk of the main agent's list.
        flush();

        // The main agent's trading account sells the stocked list numbers at the discount.
        for (const Planned &p : m_planned)
            if (p.supplier == stock::kSupplierVarn) {
                // The VARN row links the number to the same Part ID as the MAIN row, so both price
                // rows point at one stock record.
                sourceCsv << store::CsvLine({stock::kSupplierVarn, p.number, QString::number(p.pack), Money2(p.list),
                                             p.discount, m_today.addDays(-dice.between(5, 120)).toString(Qt::ISODate)});
                partnosCsv << store::CsvLine({stock::kSupplierVarn, p.number, p.partId});
                if (sourceCsv.size() >= chunk)
                    flush();
            }
        flush();

        // The other suppliers' numbers, each with its own price.
        const int others = parts - genuine;
        // With no suppliers, genuine equals parts and this loop does not run, so the modulo below
        // never divides by zero.
        for (int k = 0; k < others; ++k) {
            // Round-robin: with 10 suppliers, k = 13 goes to supplier index 3 as that supplier's
            // number 1.
            const QString supplier = m_suppliers.at(k % m_suppliers.size());
            const QString number = SupplierNumber(supplier, k / int(m_suppliers.size()));
            const double cost = RoundMoney(2, dice.logBetween(0.8, 250.0));
            // 85 numbers in a hundred are sold singly.
            const int pack = dice.chance(0.85) ? 1 : dice.oneOf(kPacks);
            const QString partId = nextPartId(std::min(chunk, others - k));
            // Other suppliers' rows carry no discount code; their price is the cost.
            sourceCsv << store::CsvLine({supplier, number, QString::number(pack), Money2(cost), QString(),
                                         m_today.addDays(-dice.between(5, 250)).toString(Qt::ISODate)});
            partnosCsv << store::CsvLine({supplier, number, partId});
            // List price 0 marks the row as not the main agent's; stockRecords then marks it up
            // from cost.
            m_planned.push_back({partId, number, supplier, 0.0, QString(), cost, pack, 0.0});
            if (sourceCsv.size() >= chunk)
                flush();
        }
        flush();
        // stockRecords reads this, so this step must run before it.
        m_serviceCount = services;
    }

    void load(const QString &table, const QString &header, const QStringList &lines)
    {
        // The header comes first, then each row on its own line. The reserve is only a size guess
        // of 48 bytes per row.
        QByteArray csv = header.toUtf8();
        csv.reserve(csv.size() + lines.size() * 48);
        for (const QString &l : lines) {
            csv += '\n';
            csv += l.toUtf8();
        }
        // Checked rows are written as in the table import; the first error, if any, ends the fill.
        const store::ImportResult r = store::ImportTableCsv(m_store, table, csv);
        if (!r.errors.isEmpty())
            throw DemoFailure(S("The %1 rows were not loaded: %2").arg(table, r.errors.first()));
    }

    // ---- stock --------------------------------------------------------------------------------

    void stockRecords()
    {
        Dice dice(m_seed ^ 0x23u);
        // How often each part sells: a few parts sell often, most seldom. The opening stock
        // covers what the history will sell, so stock in hand ends near its minimum.
        std::vector<int> rank(m_planned.size(), 0);
        // Starts every planned part at its own index, then shuffles; each part ends with a
        // distinct random rank.
        for (std::size_t i = 0; i < rank.size(); ++i)
            rank[i] = int(i);
        for (std::size_t i = rank.size(); i > 1; --i)
            std::swap(rank[i - 1], rank[std::size_t(dice.below(int(i)))]);
        double weightSum = 0;
        for (std::size_t i = 0; i < m_planned.size(); ++i) {
            // Rank 0 weighs 1/50 = 0.02 and rank 950 weighs 1/1000 = 0.001, so the top part sells
            // twenty times as often as the thousand-and-first.
            m_planned[i].weight = 1.0 / (rank[i] + 50.0);
            weightSum += m_planned[i].weight;
        }
        // Expected stocked lines: the history lines plus three per open document and estimate,
        // times the stocked share used in addLines.
        const double stockedLines = (m_size.historyLines + 3.0 * (m_size.openInvoices + m_size.estimates)) * kStockedShare;

        stock::StockRecordEditor editor(m_counter.stockContext);
        int inBatch = 0;
        // Held by pointer so the transaction can be committed and replaced every 500 records.
        auto tx = std::make_unique<store::Transaction>(m_store);
        // Saves, closes the editor for the next openNew, and counts the record. Every 500 records
        // it commits and opens a new transaction.
        auto save = [&](const QString &what) {
            const stock::SaveOutcome saved = editor.save();
            if (saved.kind != stock::SaveOutcome::Kind::Saved)
                throw DemoFailure(S("Stock record %1 was not saved").arg(what));
            editor.close();
            ++m_counts.stockRecords;
            if (++inBatch >= 500) {
                tx->commit();
                tx = std::make_unique<store::Transaction>(m_store);
                inBatch = 0;
            }
        };

        // Services are made first, so labour is m_services[0] and is the entry addLines sells with
        // a mechanic.
        for (int i = 0; i < m_serviceCount; ++i) {
            const Service &sv = kServices[i];
            if (editor.openNew(S(sv.number)) != stock::StockRecordEditor::Open::Opened)
                throw DemoFailure(S("Stock record %1 could not be opened").arg(S(sv.number)));
            // Labour is analysed as labour ("s2"); the fixed charges are sold unwatched ("s0").
            editor.setValue(S("Type #"), i == 0 ? S("s2") : S("s0"));
            editor.setValue(S("Description"), S(sv.description));
            editor.setValue(S("Vat Code"), S(sv.vat));
            editor.setValue(S("Retail Price"), QVariant::fromValue(Money::fromDouble(sv.retail)));
            editor.setValue(S("Cost Price"), QVariant::fromValue(Money::fromDouble(sv.cost)));
            editor.setValue(S("Buy in lots of"), 1);
            // Read before save, because save closes the editor.
            const QString partId = editor.partId();
            save(S(sv.number));
            m_services.push_back(partId);
            advance(1.2, S("stock records"));
        }

        for (Planned &p : m_planned) {
            // The item is drawn per record, so several records can share a description.
            const Item &item = dice.oneOf(kItems);
            QString description = S(item.name);
            if (item.sided && dice.chance(0.7))
                description += QLatin1Char(' ') + S(dice.oneOf(kSides));
            description += S(dice.oneOf(kVariants));
            // One sale in seven is of two or three times the usual quantity.
            const double share = p.weight / weightSum;
            // The factor 1.22 matches the mean quantity multiplier in addStockedLine: 6/7 × 1 +
            // 1/7 × 2.5 ≈ 1.21.
            const double expected = stockedLines * share * item.quantity * 1.22;
            // Parts expected to sell eight or more units get a minimum of 1 to 3 times the usual
            // quantity; the rest get none.
            const int minimum = expected >= 8 ? dice.between(1, 3) * item.quantity : 0;
            // Expected 10 with real 0.5 gives ceil(10 × 1.3) = 13. A minimum of 2 and a draw of 2
            // then make an opening of 17.
            const int opening = int(std::ceil(expected * (1.15 + 0.3 * dice.real()))) + minimum + dice.between(1, 3);
            const double cost = p.cost;
            // VARN parts sell at the main agent's list price; others sell at 1.5 to 2.3 times
            // cost.
            const double retail = p.supplier == stock::kSupplierVarn ? p.list : RoundMoney(2, cost * (1.5 + 0.8 * dice.real()));

            // Opening by number and supplier looks up the Partnos row loaded in priceLists.
            if (editor.openNew(p.number, p.supplier) != stock::StockRecordEditor::Open::Opened)
                throw DemoFailure(S("Stock record %1 could not be opened").arg(p.number));
            // The editor must have found the Part ID that priceLists linked; otherwise the price
            // rows and the stock record disagree.
            if (editor.partId() != p.partId)
                throw DemoFailure(S("Part number %1 is not linked to its Part ID").arg(p.number));
            editor.setValue(S("Description"), description.left(40));
            editor.setValue(S("Vat Code"), S("v1"));
            // A letter from A to L, a two-digit bay from 01 to 40 and a shelf from 1 to 6, for
            // example C07-4.
            editor.setValue(S("Bin"), S("%1%2-%3").arg(QChar(u'A' + dice.below(12))).arg(dice.between(1, 40), 2, 10, QLatin1Char('0')).arg(dice.between(1, 6)));
            // Log-scale weight from 0.05 to 15, rounded to two decimals.
            editor.setValue(S("Weight"), std::round(dice.logBetween(0.05, 15.0) * 100.0) / 100.0);
            editor.setValue(S("Minimum Stock"), minimum);
            editor.setValue(S("Buy in lots of"), p.pack);
            editor.setValue(S("Retail Price"), QVariant::fromValue(Money::fromDouble(retail)));
            editor.setValue(S("Cost Price"), QVariant::fromValue(Money::fromDouble(cost)));
            // The stock is taken through the editor's own adjustment, and the callback gives the
            // initial-stock reason for it.
            if (opening > 0
                && editor.changeStockInHand(opening, [](const stock::PendingAdjustment &) -> std::optional<QString> {
                       return stock::reason::InitialStock;
                   }) != stock::StockResult::Done)
                throw DemoFailure(S("The opening stock of %1 was not taken").arg(p.number));
            save(p.number);
            // Kept in the order saved, matching m_partCumulative built below.
            m_parts.push_back({p.partId, p.number, p.supplier, item.quantity, p.weight});
            advance(1.2, S("stock records"));
        }
        tx->commit();
        // Running totals of the weights, for pickWeighted in addStockedLine.
        m_partCumulative.reserve(m_parts.size());
        double sum = 0;
        for (const Part &p : m_parts) {
            sum += p.weight;
            m_partCumulative.push_back(sum);
        }
    }

    // ---- customers ----------------------------------------------------------------------------

    void customers()
    {
        Dice dice(m_seed ^ 0x37u);
        customers::CustomerContext ctx(m_store, m_counter.prompter, m_clock, m_counter.waiter);
        int inBatch = 0;
        auto tx = std::make_unique<store::Transaction>(m_store);
        // Starts from a seed-dependent index and counts up by one per vehicle, so different seeds
        // give different registrations.
        int vehicleIndex = int(m_seed % 100000u) * 97;
        for (int i = 0; i < m_size.customers; ++i) {
            // 22 customers in a hundred are businesses; 60% of those are trade, about 13% of all
            // customers.
            const bool business = dice.chance(0.22);
            const bool trade = business && dice.chance(0.6);
            QString name;
            if (business)
                name = S(dice.oneOf(kBusinessFirst)) + QLatin1Char(' ') + S(dice.oneOf(kBusinessSecond));
            else
                name = S(dice.oneOf(kSurnames)) + QLatin1Char(' ') + QChar(u'A' + dice.below(26));
            customers::CustomerEditor ed(ctx);
            if (!ed.openNew().isDone())
                throw DemoFailure(S("No customer number could be drawn"));
            ed.setValue(S("Name"), name);
            // Leaving the name gives the customer an account code; a failure ends the fill.
            if (!ed.leaveName().isDone())
                throw DemoFailure(S("Customer %1 got no account code").arg(name));
            // Trade customers get t1; others get t4 four times in a hundred and t0 otherwise.
            ed.chooseTerms(trade ? S("t1") : (dice.chance(0.04) ? S("t4") : S("t0")));
            // Every trade customer has an account; half of the other businesses do.
            const bool account = trade || (business && dice.chance(0.5));
            ed.setValue(S("Account?"), account);
            const QString town = S(dice.oneOf(kTowns));
            // Gives lines such as 12 MILL LANE, HALTON, WESTSHIRE, then a postcode like HA3 5QK,
            // whose first two letters come from the town.
            const QString address = S("%1 %2\r\n%3\r\nWESTSHIRE\r\n%4%5 %6%7%8")
                                        .arg(dice.between(1, 180))
                                        .arg(S(dice.oneOf(kStreets)), town, town.left(2))
                                        .arg(dice.between(1, 9))
                                        .arg(dice.between(1, 9))
                                        .arg(QChar(u'A' + dice.below(26)))
                                        .arg(QChar(u'A' + dice.below(26)));
            ed.setValue(S("Invoice Address"), address);
            ed.setValue(S("Telephone 1"), S("0%1 %2").arg(dice.between(1200, 1999)).arg(dice.between(100000, 999999)));
            // Numbers of the range set aside for drama: never anybody's phone.
            ed.setValue(S("Mobile"), S("07700 900%1").arg(dice.below(1000), 3, 10, QLatin1Char('0')));
            // The name in lower case without spaces, cut to 50 characters.
            ed.setValue(S("E-Mail"), QString(name.toLower().remove(QLatin1Char(' ')) + S("@example.com")).left(50));
            if (business)
                ed.setValue(S("Contact 1"), S(dice.oneOf(kSurnames)));
            const Outcome saved = ed.save();
            if (!saved.isDone())
                throw DemoFailure(S("Customer %1 was not saved: %2").arg(name, saved.message));
            Customer c;
            // Read before close, which ends the editor's hold on the record.
            c.id = ed.customerId();
            c.account = account;
            c.trade = trade;
            ed.close();

            // A business has 1 to 5 vehicles; a private customer has 2 in three cases out of ten
            // and 1 otherwise.
            const int vehicles = business ? dice.between(1, 5) : (dice.chance(0.3) ? 2 : 1);
            for (int v = 0; v < vehicles; ++v) {
                const Make &make = dice.oneOf(kMakes);
                // Vehicles are up to 18 years old.
                const int year = m_today.year() - dice.between(0, 18);
                const QString reg = Registration(vehicleIndex++);
                QString vin;
                // Seventeen characters from an alphabet of 33, which leaves out I, O and Q.
                for (int k = 0; k < 17; ++k)
                    vin += QStringLiteral("ABCDEFGHJKLMNPRSTUVWXYZ0123456789").at(dice.below(33));
                const Row vehicle{{S("RegNo"), reg},
                                  {S("VinNo"), vin},
                                  {S("Make"), S(make.make)},
                                  {S("Model"), S(make.models[dice.below(4)])},
                                  {S("Year"), QString::number(year)},
                                  {S("Month"), S("%1").arg(dice.between(1, 12), 2, 10, QLatin1Char('0'))},
                                  {S("Colour"), S(dice.oneOf(kColours))},
                                  {S("Fuel"), S(dice.oneOf(kFuels))},
                                  {S("Transmission"), dice.chance(0.7) ? S("MANUAL") : S("AUTO")},
                                  {S("Body"), S(dice.oneOf(kBodies))},
                                  {S("Engine"), S(dice.oneOf(kEngines))}};
                // Each vehicle is saved against the new customer's id; a failure ends the fill.
                const Outcome saved = customers::SaveVehicle(ctx, c.id, {}, vehicle);
                if (!saved.isDone())
                    throw DemoFailure(S("Vehicle %1 was not saved").arg(reg));
                c.vehicles << reg;
                // (age + 1) × 4000–14000 miles: a five-year-old car at 10000 a year starts at
                // 60000.
                c.mileage << (m_today.year() - year + 1) * dice.between(4000, 14000);
                ++m_counts.vehicles;
            }
            m_customers.push_back(c);
            ++m_counts.customers;
            // Customers and their vehicles are committed every 500 customers.
            if (++inBatch >= 500) {
                tx->commit();
                tx = std::make_unique<store::Transaction>(m_store);
                inBatch = 0;
            }
            advance(1.0, S("customers and vehicles"));
        }
        tx->commit();
        // Regulars: trade customers come back more often.
        double sum = 0;
        // Running totals where trade customers weigh 5 and others 1, for pickWeighted in
        // chooseCustomer.
        for (const Customer &c : m_customers) {
            sum += c.trade ? 5.0 : 1.0;
            m_customerCumulative.push_back(sum);
        }
    }

    // ---- documents ----------------------------------------------------------------------------

    struct Event {
        // The moment the clock is set to before the document is opened.
        QDateTime when;
        enum class Kind { Issued, Open, Estimate } kind = Kind::Issued;
    };

    // Returns every document to make, in time order: issued invoices spread over the history, then
    // open documents and estimates placed on recent days.
    std::vector<Event> schedule(Dice &dice)
    {
        std::vector<Event> events;
        const int days = std::max(1, m_size.historyDays);
        const QDate first = m_today.addDays(-days);
        // Per-day weights in Qt's numbering, where 7 is Sunday and 6 is Saturday: no trading on
        // Sundays, and Saturdays at 45% of a weekday.
        std::vector<double> weight(static_cast<std::size_t>(days));
        double total = 0;
        for (int d = 0; d < days; ++d) {
            const int dow = first.addDays(d).dayOfWeek();
            weight[std::size_t(d)] = dow == 7 ? 0.0 : (dow == 6 ? 0.45 : 1.0);
            total += weight[std::size_t(d)];
        }
        double cumulative = 0;
        int given = 0;
        for (int d = 0; d < days; ++d) {
            cumulative += weight[std::size_t(d)];
            // Rounds the cumulative share, so the daily counts add up to exactly historyInvoices
            // by the last day.
            const int upTo = total > 0 ? int(std::llround(cumulative / total * m_size.historyInvoices)) : 0;
            const int n = upTo - given;
            given = upTo;
            const QDate day = first.addDays(d);
            // 34200 seconds split evenly. With 30 invoices each gets a 1140-second slot, with a
            // random offset inside it so times rise within the day.
            const int slot = n > 0 ? 570 * 60 / n : 0; // 08:15 to 17:45
            for (int k = 0; k < n; ++k)
                events.push_back({QDateTime(day, QTime(8, 15)).addSecs(qint64(k) * slot + dice.below(std::max(1, slot))),
                                  Event::Kind::Issued});
        }
        // Open documents were started in the last weeks, estimates over a longer spell.
        for (int i = 0; i < m_size.openInvoices; ++i)
            events.push_back({QDateTime(m_today.addDays(-dice.between(1, std::min(days, 40))), QTime(8, 0))
                                  .addSecs(dice.below(9 * 3600)),
                              Event::Kind::Open});
        // Estimates go back up to 90 days and open documents up to 40, both between 08:00 and
        // 17:00.
        for (int i = 0; i < m_size.estimates; ++i)
            events.push_back({QDateTime(m_today.addDays(-dice.between(1, std::min(days, 90))), QTime(8, 0))
                                  .addSecs(dice.below(9 * 3600)),
                              Event::Kind::Estimate});
        // Stable, so events at the same moment keep their order: issued, then open, then estimate.
        std::stable_sort(events.begin(), events.end(), [](const Event &a, const Event &b) { return a.when < b.when; });
        return events;
    }

    // 30% cash sales, which return null and become customer 1. 8% go to the trade counter,
    // customer 2. The other 62% pick a saved customer by weight.
    const Customer *chooseCustomer(Dice &dice)
    {
        const double r = dice.real();
        if (r < 0.30 || m_customers.empty())
            return nullptr; // cash sale
        // m_trade has no vehicles, so trade counter documents carry no registration.
        if (r < 0.38)
            return &m_trade; // trade counter sale
        return &m_customers[std::size_t(pickWeighted(m_customerCumulative, dice.real()))];
    }

    /// A stocked line for the document: the part search's pick of a part, another part when
    /// the search declines (not enough in hand).
    bool addStockedLine(Dice &dice, int no, bool estimate, int customer)
    {
        // Up to six parts are tried; false when the search declined every one.
        for (int attempt = 0; attempt < 6; ++attempt) {
            const Part &part = m_parts[std::size_t(pickWeighted(m_partCumulative, dice.real()))];
            // Six sales in seven are of the usual quantity; the rest are of two or three times it.
            const double qty = dice.chance(6.0 / 7.0) ? part.quantity : part.quantity * dice.between(2, 3);
            const auto pick = m_counter.sell(part.partId, qty, estimate, customer);
            if (!pick)
                continue;
            m_counter.addLine(no, estimate, *pick);
            return true;
        }
        return false;
    }

    /// Builds one document's lines; returns how many were added.
    int addLines(Dice &dice, int no, bool estimate, int customer, int wanted)
    {
        // Each wanted line is tried once, so a document can end with fewer lines than wanted.
        int added = 0;
        for (int l = 0; l < wanted; ++l) {
            const double r = dice.real();
            // 72% of lines are stocked parts. With no services, every line is a stocked part.
            if (r < kStockedShare || m_services.empty()) {
                if (!m_parts.empty() && addStockedLine(dice, no, estimate, customer))
                    ++added;
            } else if (r < kStockedShare + 0.025 && !m_listSample.isEmpty()) {
                if (const auto pick = m_counter.sellFromList(m_listSample.at(dice.below(int(m_listSample.size()))), customer)) {
                    m_counter.addLine(no, estimate, *pick);
                    ++added;
                }
            } else {
                // Labour most of the time, the garage's fixed charges otherwise.
                const int which = dice.chance(0.6) ? 0 : dice.below(int(m_services.size()));
                // Labour is sold in quarter hours from 0.5 to 3.5; other services are sold once.
                const double hours = which == 0 ? dice.between(2, 14) * 0.25 : 1.0;
                // Only labour lines name a mechanic; -1 leaves the staff unset.
                const int staff = which == 0 && !m_staff.empty() ? m_staff[std::size_t(dice.below(int(m_staff.size())))] : -1;
                if (const auto pick = m_counter.sell(m_services[std::size_t(which)], hours, estimate, customer, staff)) {
                    m_counter.addLine(no, estimate, *pick);
                    ++added;
                }
            }
        }
        // Every document sells something: labour when no part could be had.
        if (added == 0 && !m_services.empty()) {
            // Labour, one hour, with the first mechanic when there is one.
            if (const auto pick = m_counter.sell(m_services.front(), 1, estimate, customer,
                                                 m_staff.empty() ? -1 : m_staff.front())) {
                m_counter.addLine(no, estimate, *pick);
                ++added;
            }
        }
        if (added == 0)
            throw DemoFailure(S("Nothing could be sold on document %1").arg(no));
        return added;
    }

    void documents()
    {
        Dice dice(m_seed ^ 0x41u);
        // Customer 2 is the trade counter sale; it has no account, so its invoices get a payment
        // item.
        m_trade.id = 2;
        m_trade.account = false;
        const std::vector<Event> events = schedule(dice);
        const double meanLines = m_size.historyInvoices > 0 ? double(m_size.historyLines) / m_size.historyInvoices : 4.0;
        int inBatch = 0;
        auto tx = std::make_unique<store::Transaction>(m_store);
        for (const Event &e : events) {
            // Set before every operation, so the document and its issue carry the event's time.
            m_clock.set(e.when);
            const bool estimate = e.kind == Event::Kind::Estimate;
            const Customer *c = chooseCustomer(dice);
            const int customer = c ? c->id : 1;
            QString reg;
            int mileage = 0;
            if (c && !c->vehicles.isEmpty()) {
                const int v = dice.below(int(c->vehicles.size()));
                reg = c->vehicles.at(v);
                // daysTo is negative for past dates, so the mileage drops by 25 a day before
                // today. 100 days back takes 2500 off, and the call below clamps the result at 0.
                mileage = c->mileage.at(v) + int(m_today.daysTo(e.when.date()) * 25);
            }
            const int no = m_counter.open(estimate, customer, reg, std::max(0, mileage));
            // 1 plus a Poisson count with mean meanLines − 1, so the mean is about meanLines, and
            // no document exceeds 20 lines.
            const int wanted = std::min(20, 1 + dice.poisson(std::max(0.0, meanLines - 1.0)));
            const int lines = addLines(dice, no, estimate, customer, wanted);
            if (e.kind == Event::Kind::Issued) {
                // The editor closes before the issue, as at the counter: closing puts the
                // customer's addresses on the document, and the issued invoice keeps them.
                m_counter.editor.close(false);
                issue(dice, no, c);
                ++m_counts.historyInvoices;
                m_counts.historyLines += lines;
            } else {
                // Open documents and estimates are closed the same way but never issued, so they
                // stay open.
                m_counter.editor.close(false);
                ++(estimate ? m_counts.estimates : m_counts.openInvoices);
                m_counts.openLines += lines;
            }
            // Uses the same units as m_total in the constructor.
            advance(1.5 + lines * 0.7, S("invoices ") + e.when.date().toString(S("yyyy-MM")));
            // Documents are committed every 100.
            if (++inBatch >= 100) {
                tx->commit();
                tx = std::make_unique<store::Transaction>(m_store);
                inBatch = 0;
            }
        }
        tx->commit();
        // After the history the clock is left at 08:00 today.
        m_clock.set(QDateTime(m_today, QTime(8, 0)));
    }

    void issue(Dice &dice, int no, const Customer *c)
    {
        sales::IssueOptions options;
        options.invoiceNo = no;
        // Account customers get no payment item; cash and non-account customers do.
        if (!c || !c->account) {
            // Cash, cheque, credit card, debit card, PayPal, BACS.
            const double r = dice.real();
            // The shares are cash 35%, cheque 5%, credit card 25%, debit card 28%, PayPal 2% and
            // BACS 5%.
            options.paymentItem = r < 0.35 ? 0 : r < 0.40 ? 1 : r < 0.65 ? 2 : r < 0.93 ? 3 : r < 0.95 ? 4 : 5;
        }
        // Issues through the counter's services, on the clock set for the event.
        const sales::IssueResult r = sales::IssueInvoice(m_counter.services, options);
        if (!r.outcome.isDone())
            throw DemoFailure(S("Document %1 was not issued: %2").arg(no).arg(r.outcome.message));
    }

    // Used both for the opening-stock estimate and for the line split in addLines, so stock taken
    // in matches what the history sells.
    static constexpr double kStockedShare = 0.72;

    Store &m_store;
    // Fixed at construction; m_clock moves with the documents while this stays today.
    QDate m_today;
    DemoSize m_size;
    quint32 m_seed;
    platform::Progress m_progress;
    platform::FixedClock m_clock;
    // Declared after m_clock, so the clock is built before the counter takes a reference to it.
    Counter m_counter;
    QString m_prefix;
    DemoCounts m_counts;
    QStringList m_suppliers;
    // Filled in priceLists and given weights in stockRecords.
    std::vector<Planned> m_planned;
    QStringList m_listSample;
    int m_serviceCount = 0;
    // Part IDs of the service records, with labour first.
    std::vector<QString> m_services;
    std::vector<int> m_staff;
    std::vector<Part> m_parts;
    std::vector<double> m_partCumulative;
    std::vector<Customer> m_customers;
    std::vector<double> m_customerCumulative;
    // The trade counter customer, set up in documents.
    Customer m_trade;
    // m_total starts at 1 so a report before the constructor's sum cannot divide by zero.
    double m_total = 1, m_done = 0, m_reported = 0;
    QString m_status;
};

} // namespace

// ---- public --------------------------------------------------------------------------------------

std::optional<Scale> ScaleFromName(const QString &name)
{
    // Trimmed and lower-cased, so "  Garage " matches; any other name gives no value.
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("small"))
        return Scale::Small;
    if (n == QLatin1String("garage"))
        return Scale::Garage;
    if (n == QLatin1String("large"))
        return Scale::Large;
    return std::nullopt;
}

QString ScaleName(Scale scale)
{
    switch (scale) {
    case Scale::Small:
        return S("small");
    case Scale::Garage:
        return S("garage");
    case Scale::Large:
        return S("large");
    }
    // Reached only for a value outside the three cases, which gives an empty name.
    return {};
}

DemoSize DemoSize::of(Scale scale)
{
    DemoSize s;
    switch (scale) {
    case Scale::Small:
        // Values fill DemoSize's members in declaration order.
        s = {4, 1500, 240, 80, 365, 300, 1200, 12, 4};
        break;
    case Scale::Garage:
        s = {10, 250000, 20000, 5000, 3 * 365 - 14, 60000, 250000, 120, 30};
        break;
    case Scale::Large:
        // Ten times the garage's records; the open documents stay within what the list holds.
        s = {12, 2500000, 200000, 50000, 3 * 365 - 14, 600000, 2500000, 250, 30};
        break;
    }
    return s;
}

QString StoreContentsBeyondReference(Store &store)
{
    // Counts what a new store would not hold. Customers 1 to 3 and suppliers numbered below 100
    // are left out; every other row of these tables is listed.
    QStringList held;
    // Skips zero counts and picks the singular for one, giving text such as "3 stock records, 1
    // customer".
    auto add = [&](qint64 n, const char *one, const char *many) {
        if (n > 0)
            held << S("%1 %2").arg(n).arg(S(n == 1 ? one : many));
    };
    add(store.count(S("Stock")), "stock record", "stock records");
    add(store.count(S("Customer")) - store.count(S("Customer"), {{S("Customer ID"), S(">="), 1}, {S("Customer ID"), S("<="), 3}}),
        "customer", "customers");
    add(store.count(S("Supplier"), {{S("SupplierID"), S(">="), 100}}), "supplier", "suppliers");
    add(store.count(S("Source")), "supplier price", "supplier prices");
    add(store.count(S("Partnos")), "part number", "part numbers");
    add(store.count(S("Invhead")), "open document", "open documents");
    add(store.count(S("Histhead")), "issued invoice", "issued invoices");
    return held.join(S(", "));
}

DemoResult FillDemoData(Store &store, const platform::Clock &today, const DemoSize &size, quint32 seed,
                        const platform::Progress &progress)
{
    // An empty string means nothing beyond the reference rows, and only then is anything written.
    const QString held = StoreContentsBeyondReference(store);
    if (!held.isEmpty()) {
        DemoResult r;
        r.kind = DemoResult::Kind::NotEmpty;
        r.message = S("The store already holds data (") + held
            + S("); demo data goes only into a new, empty store. Nothing was changed.");
        return r;
    }
    Filler filler(store, today, size, seed, progress);
    return filler.run();
}

// ---- further documents ----------------------------------------------------------------------------

struct DemoDocuments::Private {
    // The counter runs on the caller's clock, which it holds by reference.
    Private(Store &s, platform::FixedClock &c, quint32 seed) : counter(s, c), dice(seed) {}
    Counter counter;
    Dice dice;
    QStringList parts;   ///< stocked parts that had stock in hand when last looked at
    QStringList all;     ///< every stocked part
    // Customer ids from kFirstCustomerId upward, ascending; documents pick among them at random.
    QList<int> customers;
};

// Reads every s1 stock record by Part ID and notes which have at least one in hand. It then reads
// the customer ids; each query is finished before the next.
DemoDocuments::DemoDocuments(Store &store, platform::FixedClock &clock, quint32 seed)
    : d(std::make_unique<Private>(store, clock, seed))
{
    const QString sql = S("SELECT %1, %2 FROM %3 WHERE %4 = ? ORDER BY %1")
                            .arg(store.f(S("Stock"), S("Part ID")), store.f(S("Stock"), S("Stock In Hand")),
                                 store.t(S("Stock")), store.f(S("Stock"), S("Type #")));
    QSqlQuery q = store.exec(sql, {S("s1")});
    while (q.next()) {
        d->all << q.value(0).toString();
        if (q.value(1).toDouble() >= 1)
            d->parts << q.value(0).toString();
    }
    store.finishRead(q);
    QSqlQuery c = store.exec(S("SELECT %1 FROM %2 WHERE %1 >= ? ORDER BY %1")
                                 .arg(store.f(S("Customer"), S("Customer ID")), store.t(S("Customer"))),
                             {customers::kFirstCustomerId});
    while (c.next())
        d->customers << c.value(0).toInt();
    store.finishRead(c);
}

DemoDocuments::~DemoDocuments() = default;

stock::PartFromStock DemoDocuments::pickStockedPart(double quantity)
{
    // A declined part is removed, so the loop tries each part at most once before falling through.
    while (!d->parts.isEmpty()) {
        const int i = d->dice.below(int(d->parts.size()));
        if (const auto pick = d->counter.sell(d->parts.at(i), quantity, false, 1))
            return *pick;
        d->parts.removeAt(i); // not enough in hand any more
    }
    // With no stocked part at all there is nothing to sell even from nil stock.
    if (d->all.isEmpty())
        throw store::StoreError(S("The store holds no stocked part"));
    // Every part is sold out: sold from nil stock, as the counter may after its question.
    d->counter.prompter.sellFromNilStock = true;
    const auto pick = d->counter.sell(d->all.at(d->dice.below(int(d->all.size()))), quantity, false, 1);
    // Cleared right after the one sale, so later sales decline again when stock runs out.
    d->counter.prompter.sellFromNilStock = false;
    if (!pick)
        throw store::StoreError(S("No stocked part could be picked"));
    return *pick;
}

int DemoDocuments::openDocument(int stockedLines, bool estimate)
{
    // With no customers the document goes to customer 1.
    const int customer = d->customers.isEmpty() ? 1 : d->customers.at(d->dice.below(int(d->customers.size())));
    int no = 0;
    try {
        // These documents carry no registration or mileage.
        no = d->counter.open(estimate, customer, {}, 0);
        for (int i = 0; i < stockedLines; ++i) {
            stock::PartFromStock pick = pickStockedPart(1);
            d->counter.addLine(no, estimate, pick);
        }
    } catch (const DemoFailure &e) {
        // Callers outside this file see only StoreError, carrying the same message.
        throw store::StoreError(e.message);
    }
    // Unlike the fill, closes with true.
    d->counter.editor.close(true);
    return no;
}

sales::EditorServices &DemoDocuments::services()
{
    // The counter's services, so callers act on the same store, prompter and clock as the
    // documents made here.
    return d->counter.services;
}

sales::InvoiceData &DemoDocuments::data()
{
    return d->counter.data;
}

QStringList DemoDocuments::messages() const
{
    // A copy of every message recorded so far.
    return d->counter.prompter.messages;
}

} // namespace lumora::demo
