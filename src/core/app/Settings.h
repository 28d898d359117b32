// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

namespace lumora::platform {
class Registry;
}

namespace lumora {

/// The window colour of the main window, its side panels, the splash and the settings window,
/// as the system stores colours: a Windows BGR value (hex 00BBGGRR).
inline constexpr quint32 kWindowColour = 16770017;
/// Title colour of the open-invoice grid.
inline constexpr quint32 kGridTitleColour = 16553325;
/// Font colour of estimate rows in the open-invoice list (orange).
inline constexpr quint32 kEstimateColour = 4227327;

/// A colour stored as a Windows colour value (00BBGGRR) as an opaque QColor.
QColor ColourFromWindows(quint32 bgr);

/// The directories every part of the program works in. Paths are kept as given (a path on Linux
/// keeps its case), without a trailing separator.
struct Directories {
    QString program;     ///< where the installation's own folders live
    QString utilities;   ///< program + "Utils"
    QString reports;     ///< program + "Reports" (+ the part prefix on a viewing station)
    QString prices;      ///< program + "Prices"
    QString privateDir;  ///< program + "PrivDir": this workstation's scratch files
    QString data;        ///< the data location's directory (log, markers, order files)
    QString netReport;   ///< data + "NetReport"
    QString sharedStock; ///< logos and update copies (SharedStockDirectory)

    /// Forms every directory from the installation root and the data directory.
    static Directories form(const QString &programRoot, const QString &dataDirectory,
                            const QString &fixedStockShare = {});
    /// Old activity logs: net-report + "data/system/oldlogs".
    QString oldLogs() const;
};

/// The installation root: the parent of a "bin" directory holding the executable when it can be
/// written and is not a prefix laid out by the install rules (IsInstalledPrefix), otherwise
/// "$XDG_DATA_HOME/lumora", so that the desktop program and lumora-admin of one installation
/// share the same folders.
QString InstallationRoot(const QString &executableDirectory, const QString &xdgDataHome);

/// The installation root of this run: the "Paths/ProgramRoot" setting when set, otherwise
/// InstallationRoot of the executable's directory and the user's data directory.
QString ResolveProgramRoot(const platform::Registry &registry, const QString &executableDirectory);

/// Where the logos and the program's update copies live: the fixed share when it holds the
/// program file; otherwise the data directory's parent + "stock", unless that parent is itself
/// named "stock" (in any case), when it is the parent. An existing "stock" folder is found
/// whatever its case.
QString SharedStockDirectory(const QString &dataDirectory, const QString &fixedShare = {},
                             const QString &programFileName = QStringLiteral("lumora"));

/// The shared settings object: filled once at start-up from System, the Varnwell parameters and
/// the registry, then read by every part of the program.
struct AppSettings {
    Directories dirs;
    QString partPrefix;       ///< System "Part Prefix"
    QString company;          ///< System "Company"
    QString currencySymbol = QStringLiteral("$");
    QString dateFormat = QStringLiteral("dd/MM/yyyy"); ///< short date format with a 4-digit year
    quint32 windowColour = kWindowColour;
    QString computerName;
    QString userName;
    QString version;          ///< "major.release.build"
    QString fallbackLog;      ///< activity log used when the shared one cannot be written

    bool viewingStation = false; ///< multi-company viewing station (alias "databank")
    QString databankDirectory;
    bool showEstimates = true;
    bool stickyList = false;
    bool commsComputer = false;

    // System fields read at start-up
    bool printList = false, oneOff = false, webDefRetail = true, tuneVat = false;
    // Varnwell parameters read at start-up
    bool rt = false, sentDeadStock = false, gotDeadStock = false, useDeadStock = false, sellIn = false;

    qint64 customerCount = 0;
    qint64 stockCount = 0;
    int movementMonths = 0;   ///< months of stock-movement history held

    /// The system code: the first three characters of the part prefix.
    QString systemCode() const { return partPrefix.left(3); }
};

/// One workstation setting of the registry, with its default.
struct RegistryValue {
    enum class Kind { Text, Logical, Integer };
    QString key;     ///< "ThisComputer", "Backup", "InvoiceCopies", …
    QString name;    ///< "Filter", "ShowEstimates", …
    Kind kind = Kind::Text;
    QVariant defaultValue; ///< invalid: not written at start-up
    bool viewingStationToo = true; ///< false: not touched on a multi-company viewing station
};

/// Every workstation setting the program knows, with its kind and default.
const std::vector<RegistryValue> &WorkstationValues();
/// The setting named "Key/Name" or "Key\Name" (case-insensitive); nullptr when unknown.
const RegistryValue *FindWorkstationValue(const QString &path);
/// Checks a text for a setting's kind; the value to store, or nullopt (and `why`) when it does
/// not fit.
std::optional<QVariant> ParseWorkstationValue(const RegistryValue &value, const QString &text,
                                              QString *why = nullptr);

/// What reading the workstation settings at start-up did.
struct RegistryStartResult {
    QStringList written;      ///< "Key/Name" of the defaults written
    bool versionChanged = false;
    QString versionLine;      ///< the line written to "version.txt" when the version changed
};

/// Reads or defaults every workstation value (Backup and InvoiceCopies are not touched on a
/// viewing station), rewrites "ProgramVersion", writes "ExePath" once and replaces an
/// InvoiceCopies value that is not a whole number by 1. When the version changed, appends the
/// version line to "version.txt" in the reports directory.
RegistryStartResult ApplyWorkstationDefaults(platform::Registry &registry, const AppSettings &settings,
                                             const QDateTime &now);

/// "<prefix> - <computer> updated to <version> - <date and time>".
QString VersionFileLine(const QString &partPrefix, const QString &computerName, const QString &version,
                        const QDateTime &when, const QString &dateFormat);

/// Registry names of the program's own paths (not the system's registry values).
namespace setting {
inline const QString kAliases = QStringLiteral("Aliases");
inline const QString kDataAlias = QStringLiteral("Lumora4db");
inline const QString kDatabankAlias = QStringLiteral("databank");
inline const QString kPaths = QStringLiteral("Paths");
inline const QString kLocalLog = QStringLiteral("LocalLog");
inline const QString kStockShare = QStringLiteral("StockShare");
inline const QString kProgramRoot = QStringLiteral("ProgramRoot");
inline const QString kThisComputer = QStringLiteral("ThisComputer");
inline const QString kBackup = QStringLiteral("Backup");
} // namespace setting

/// Captions of the dead-stock report menus, built with the currency symbol.
QStringList DeadStockCaptions(const QString &currencySymbol);

} // namespace lumora
