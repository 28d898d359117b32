// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Settings.h"

#include "app/SharedFiles.h"
#include "platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace lumora {

QColor ColourFromWindows(quint32 bgr)
{
    // The value keeps red in its lowest byte, green in the next and blue in the third; the top
    // byte is ignored. For example, 0x00332211 gives red 0x11, green 0x22 and blue 0x33, always
    // fully opaque.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

namespace {

QString join(const QString &dir, const QString &name)
{
    // cleanPath drops doubled separators, "." and ".." segments and any trailing separator, so
    // join("/opt/lumora/", "Utils") yields "/opt/lumora/Utils".
    return QDir::cleanPath(QDir(dir).filePath(name));
}

/// The entry of `dir` named `name` without regard to case (the exact spelling preferred), or
/// `dir/name` when there is none.
QString findDirectory(const QString &dir, const QString &name)
{
    // QDir::exists(name) is true for a file as well as a folder of that name, so an exact-spelling
    // match is taken without checking its type.
    const QDir d(dir);
    if (d.exists(name))
        return join(dir, name);
    // Only subfolders are scanned for a case-insensitive match, and the first one in the listing
    // order wins.
    const QStringList entries = d.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &e : entries)
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return join(dir, e);
    // With no match the exact spelling is returned anyway, so callers get a path they can create
    // with mkpath.
    return join(dir, name);
}

} // namespace

Directories Directories::form(const QString &programRoot, const QString &dataDirectory,
                              const QString &fixedStockShare)
{
    Directories d;
    // Every other program folder is looked up under the cleaned root, and netReport under the
    // cleaned data directory.
    d.program = QDir::cleanPath(programRoot);
    d.utilities = findDirectory(d.program, QStringLiteral("Utils"));
    d.reports = findDirectory(d.program, QStringLiteral("Reports"));
    d.prices = findDirectory(d.program, QStringLiteral("Prices"));
    d.privateDir = findDirectory(d.program, QStringLiteral("PrivDir"));
    d.data = QDir::cleanPath(dataDirectory);
    d.netReport = findDirectory(d.data, QStringLiteral("NetReport"));
    // The default program file name "lumora" decides whether the fixed share is accepted.
    d.sharedStock = SharedStockDirectory(d.data, fixedStockShare);
    return d;
}

QString Directories::oldLogs() const
{
    // Only netReport's spelling is matched; the subpath is appended as written, e.g.
    // "/d/NetReport" gives "/d/NetReport/data/system/oldlogs".
    return join(netReport, QStringLiteral("data/system/oldlogs"));
}

QString InstallationRoot(const QString &executableDirectory, const QString &xdgDataHome)
{
    // A prefix laid out by the install rules (/usr, /usr/local) belongs to the package: the
    // program never writes there, even run by root, and each user's folders go to XDG.
    const QDir exe(executableDirectory);
    // The folder must be named exactly "bin" (case counts). A "bin" whose sibling "share/lumora"
    // exists is never used, even when writable.
    if (exe.dirName() == QLatin1String("bin") && !IsInstalledPrefix(executableDirectory)) {
        // For "/home/u/lumora/bin" this gives "/home/u/lumora".
        const QString parent = QDir::cleanPath(exe.absoluteFilePath(QStringLiteral("..")));
        const QFileInfo info(parent);
        // The parent must exist as a folder and be writable by this process; otherwise the XDG
        // folder is used.
        if (info.isDir() && info.isWritable())
            return parent;
    }
    return join(xdgDataHome, QStringLiteral("lumora"));
}

QString ResolveProgramRoot(const platform::Registry &registry, const QString &executableDirectory)
{
    // A non-empty ProgramRoot setting always wins over the executable's location.
    const QString set = registry.text(setting::kPaths, setting::kProgramRoot);
    if (!set.isEmpty())
        return QDir::cleanPath(set);
    return InstallationRoot(executableDirectory, QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

QString SharedStockDirectory(const QString &dataDirectory, const QString &fixedShare,
                             const QString &programFileName)
{
    // The fixed share is used only when the program file is a regular file inside it; a share
    // without it falls through to the data-directory rule.
    if (!fixedShare.isEmpty() && QFileInfo(QDir(fixedShare).filePath(programFileName)).isFile())
        return QDir::cleanPath(fixedShare);
    const QString data = QDir::cleanPath(dataDirectory);
    const QFileInfo info(data);
    // A one-segment relative data path has "." as its folder, which counts as no parent; "stock"
    // is then looked for in the current directory.
    const QString parent = info.dir().path() == QLatin1String(".") ? QString() : info.dir().path();
    if (parent.isEmpty())
        return findDirectory(QStringLiteral("."), QStringLiteral("stock"));
    // For data "/srv/stock/Data" the parent "/srv/stock" is returned as is; for "/srv/shop/Data"
    // an existing "/srv/shop/Stock" (any case) is found, or "/srv/shop/stock" is returned.
    if (QDir(parent).dirName().compare(QLatin1String("stock"), Qt::CaseInsensitive) == 0)
        return parent;
    return findDirectory(parent, QStringLiteral("stock"));
}

const std::vector<RegistryValue> &WorkstationValues()
{
    using K = RegistryValue::Kind;
    const QString tc = setting::kThisComputer;
    // The table is built once, on the first call. An entry whose default is {} holds an invalid
    // QVariant and is never written at start-up; QString() holds a valid empty text, so "Account
    // Path" is written as empty. The fifth field false keeps an entry untouched on a viewing
    // station.
    static const std::vector<RegistryValue> values = {
        {tc, QStringLiteral("Filter"), K::Text, QStringLiteral("A")},
        {tc, QStringLiteral("ShowEstimates"), K::Logical, true},
        {tc, QStringLiteral("StickyInvoice"), K::Logical, false},
        {tc, QStringLiteral("Last Invoice"), K::Text, {}},
        {tc, QStringLiteral("ShowLogo"), K::Logical, true},
        {tc, QStringLiteral("Colourize"), K::Logical, false},
        {tc, QStringLiteral("DisplayPrices"), K::Logical, true},
        {tc, QStringLiteral("Switch List"), K::Logical, false},
        {tc, QStringLiteral("Invoice Show Printer"), K::Logical, false},
        {tc, QStringLiteral("Print Pay Method"), K::Logical, true},
        {tc, QStringLiteral("Profit Control"), K::Logical, false},
        {tc, QStringLiteral("Order Tracking"), K::Logical, true},
        {tc, QStringLiteral("Price Pick List"), K::Logical, false},
        {tc, QStringLiteral("Manual Stock Adjust"), K::Logical, true},
        {tc, QStringLiteral("Batch Visible"), K::Logical, true},
        {tc, QStringLiteral("Filter History"), K::Logical, true},
        {tc, QStringLiteral("Account Path"), K::Text, QString()},
        {tc, QStringLiteral("ProgramVersion"), K::Text, {}}, // rewritten at every start
        {tc, QStringLiteral("ExePath"), K::Text, {}},        // written once
        {tc, QStringLiteral("Data Version"), K::Integer, 720},
        {tc, QStringLiteral("Last Order"), K::Text, {}},
        {tc, QStringLiteral("LastExpLine"), K::Text, {}},
        {tc, QStringLiteral("Allow job cost"), K::Text, {}},
        {tc, QStringLiteral("ChequeStart"), K::Text, {}},
        {setting::kBackup, QStringLiteral("Automated"), K::Text, QStringLiteral("true"), false},
        // The backup target: a folder under the user's data directory unless set.
        {setting::kBackup, QStringLiteral("Directory"), K::Text, {}, false},
        {setting::kBackup, QStringLiteral("ZipDir"), K::Text, {}, false},
        {QStringLiteral("InvoiceCopies"), QStringLiteral("InvoiceCopies"), K::Integer, 1, false},
        {QStringLiteral("Reminder"), QStringLiteral("View"), K::Text, {}},
        {QStringLiteral("LastSearch"), QStringLiteral("Description"), K::Text, {}},
        {QStringLiteral("LastSearch"), QStringLiteral("PartNumber"), K::Text, {}},
        {QStringLiteral("StockSearch"), QStringLiteral("SearchOrder"), K::Text, {}},
        // The program's own locations (not written at start-up).
        {setting::kAliases, setting::kDataAlias, K::Text, {}},
        {setting::kAliases, setting::kDatabankAlias, K::Text, {}},
        {setting::kPaths, setting::kLocalLog, K::Text, {}},
        {setting::kPaths, setting::kStockShare, K::Text, {}},
        {setting::kPaths, setting::kProgramRoot, K::Text, {}},
    };
    // A reference to the static table, so pointers into it, such as FindWorkstationValue's result,
    // stay valid for the rest of the run.
    return values;
}

const RegistryValue *FindWorkstationValue(const QString &path)
{
    QString p = path;
    // Backslashes become slashes, so "ThisComputer\Filter" and "ThisComputer/Filter" find the same
    // entry.
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const int slash = p.lastIndexOf(QLatin1Char('/'));
    // The split is at the last slash, so "A/B/C" has key "A/B". A path with no slash, or with one
    // only at the start (an empty key), matches nothing.
    if (slash <= 0)
        return nullptr;
    const QString key = p.left(slash);
    const QString name = p.mid(slash + 1);
    // A trailing slash leaves an empty name, which no entry has. The first entry whose key and
    // name match, ignoring case, is returned.
    for (const RegistryValue &v : WorkstationValues())
        if (v.key.compare(key, Qt::CaseInsensitive) == 0 && v.name.compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

std::optional<QVariant> ParseWorkstationValue(const RegistryValue &value, const QString &text, QString *why)
{
    switch (value.kind) {
    case RegistryValue::Kind::Text:
        // Text is stored exactly as given, not trimmed.
        return QVariant(text);
    case RegistryValue::Kind::Logical: {
        // Only true, false, 1 and 0 are accepted, in any case and with surrounding blanks; "yes"
        // is refused.
        const QString t = text.trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("1"))
            return QVariant(true);
        if (t == QLatin1String("false") || t == QLatin1String("0"))
            return QVariant(false);
        if (why)
            *why = value.name + QStringLiteral(" takes true or false");
        return std::nullopt;
    }
    case RegistryValue::Kind::Integer: {
        bool ok = false;
        // toInt refuses fractions ("7.5") and values outside the int range, and both lead to
        // nullopt.
        const int n = text.trimmed().toInt(&ok);
        if (ok)
            return QVariant(n);
        if (why)
            *why = value.name + QStringLiteral(" takes a whole number");
        return std::nullopt;
    }
    }
    // Reached only when kind holds a value outside the three enumerators.
    return std::nullopt;
}

QString VersionFileLine(const QString &partPrefix, const QString &computerName, const QString &version,
                        const QDateTime &when, const QString &dateFormat)
{
    // With the format "dd/MM/yyyy" the line reads "<prefix> - <computer> updated to <version> -
    // dd/MM/yyyy HH:mm:ss", with the seconds always appended to the given date format.
    return partPrefix + QStringLiteral(" - ") + computerName + QStringLiteral(" updated to ") + version
        + QStringLiteral(" - ") + when.toString(dateFormat + QStringLiteral(" HH:mm:ss"));
}

RegistryStartResult ApplyWorkstationDefaults(platform::Registry &registry, const AppSettings &settings,
                                             const QDateTime &now)
{
    RegistryStartResult r;
    for (const RegistryValue &v : WorkstationValues()) {
        // Entries with an invalid default (ProgramVersion, ExePath and others) are handled below
        // or not at all.
        if (!v.defaultValue.isValid())
            continue;
        if (settings.viewingStation && !v.viewingStationToo)
            continue;
        // Existing values are never overwritten here, even when they do not fit the entry's kind.
        if (!registry.contains(v.key, v.name)) {
            registry.setValue(v.key, v.name, v.defaultValue);
            r.written << v.key + QLatin1Char('/') + v.name;
        }
    }
    if (!settings.viewingStation) {
        // A copy count kept as text by an older version is replaced by one copy.
        bool ok = false;
        // The loop above has already written 1 if the value was missing, so ok being false is
        // taken to mean a stored value that does not read as a number.
        registry.number(QStringLiteral("InvoiceCopies"), QStringLiteral("InvoiceCopies"), 1, &ok);
        if (!ok)
            registry.setValue(QStringLiteral("InvoiceCopies"), QStringLiteral("InvoiceCopies"), 1);
    }
    const QString tc = setting::kThisComputer;
    // ExePath is kept from the first start, so a later change of program folder leaves it as it
    // was.
    if (!registry.contains(tc, QStringLiteral("ExePath")))
        registry.setValue(tc, QStringLiteral("ExePath"), settings.dirs.program);
    // The old version is read before it is overwritten. On a first start it is empty, so any
    // non-empty version counts as a change.
    const QString previous = registry.text(tc, QStringLiteral("ProgramVersion"));
    registry.setValue(tc, QStringLiteral("ProgramVersion"), settings.version);
    if (previous != settings.version) {
        r.versionChanged = true;
        r.versionLine = VersionFileLine(settings.partPrefix, settings.computerName, settings.version, now,
                                        settings.dateFormat);
        // The reports folder is made first because the append below cannot create it. On a viewing
        // station the caller has already added the part prefix, so each branch gets its own
        // version.txt.
        QDir().mkpath(settings.dirs.reports);
        QFile f(QDir(settings.dirs.reports).filePath(QStringLiteral("version.txt")));
        if (f.open(QIODevice::WriteOnly | QIODevice::Append))
            f.write(r.versionLine.toUtf8() + "\r\n");
        else
            qWarning("Cannot write %s", qPrintable(f.fileName()));
    }
    return r;
}

QStringList DeadStockCaptions(const QString &c)
{
    // Eight captions, with the currency symbol placed before each amount, so "$" gives "Over $500"
    // as the second.
    return {QStringLiteral("never sold (over ") + c + QStringLiteral("10)"),
            QStringLiteral("Over ") + c + QStringLiteral("500"),
            QStringLiteral("Over ") + c + QStringLiteral("200"),
            QStringLiteral("Over ") + c + QStringLiteral("100"),
            QStringLiteral("Over ") + c + QStringLiteral("50"),
            QStringLiteral("over ") + c + QStringLiteral("20"),
            QStringLiteral("over ") + c + QStringLiteral("50"),
            QStringLiteral("over ") + c + QStringLiteral("100")};
}

} // namespace lumora
