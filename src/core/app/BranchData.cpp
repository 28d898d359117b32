// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/BranchData.h"

#include "platform/SystemInfo.h"
#include "store/Store.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

namespace lumora {

namespace {
/// A sub-folder found without regard to case; empty when there is none.
QString FindFolder(const QString &directory, const QString &name)
{
    // Reads which branch's data is in the data directory, lists the databank's branches, and
    // copies a branch's files into the data directory. LoadBranchData checks the code with
    // IsValidBranchCode, finds the branch folder with FindFolder, copies the files into a staging
    // folder and only then moves them in. Its failures come back as message strings, whereas
    // ListBranches throws. FindFolder ignores case and returns the first match in directory
    // listing order.
    for (const QFileInfo &fi : QDir(directory).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (fi.fileName().compare(name, Qt::CaseInsensitive) == 0)
            return fi.filePath();
    return {};
}
} // namespace

QString ExistingBranchCode(const QString &dataDirectory)
{
    const QString path = platform::FindFile(dataDirectory, QStringLiteral("branch.txt"));
    if (path.isEmpty())
        return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // Only the first line counts, and trimmed() drops its line end and spaces; Latin-1 decoding
    // accepts any bytes.
    return QString::fromLatin1(f.readLine()).trimmed();
}

std::vector<BranchEntry> ListBranches(const QString &databankLocation)
{
    QString error;
    const auto location = store::StoreLocation::parse(databankLocation, &error);
    // A location that does not parse is reported as a connection error that carries the parser's
    // message.
    if (!location)
        throw store::StoreError(error, store::StoreError::Kind::Connection);
    auto databank = store::Store::open(*location);
    std::vector<BranchEntry> out;
    // A databank without a schema has no Branch table yet, so the result is an empty list rather
    // than an error.
    if (!databank->hasSchema())
        return out;
    for (const store::Row &r : databank->select(QStringLiteral("Branch"), {}, {{QStringLiteral("Branch")}}))
        out.push_back({r.text(QStringLiteral("Code")).trimmed(), r.text(QStringLiteral("Branch"))});
    return out;
}

bool IsValidBranchCode(const QString &code)
{
    // Example: "A1" passes. "ABCD" is too long, and ".." or "a/" fail the character test, so a
    // code can never name a path outside the branch folder.
    if (code.isEmpty() || code.size() > 3)
        return false;
    for (QChar ch : code)
        if (ch.unicode() > 127 || !ch.isLetterOrNumber())
            return false;
    return true;
}

QString LoadBranchData(const QString &databankDirectory, const QString &code, const QString &dataDirectory)
{
    if (!IsValidBranchCode(code))
        return QStringLiteral("\"%1\" is not a branch code (one to three letters or digits)").arg(code);
    const QString branchRoot = FindFolder(databankDirectory, QStringLiteral("branch"));
    const QString folder = branchRoot.isEmpty() ? QString() : FindFolder(branchRoot, code);
    if (folder.isEmpty())
        return QStringLiteral("The databank has no folder for branch %1").arg(code);

    const QDir source(folder);
    QStringList files;
    for (const QFileInfo &fi : source.entryInfoList(QDir::Files))
        if (fi.fileName() == QLatin1String("lumora.db") || fi.suffix().compare(QLatin1String("txt"), Qt::CaseInsensitive) == 0)
            files << fi.fileName();
    if (!files.contains(QStringLiteral("lumora.db")))
        return QStringLiteral("The databank holds no data for branch %1").arg(code);

    // Copy into a folder of our own inside the data directory first.
    const QDir data(dataDirectory);
    const QString stagingName = QStringLiteral(".branch-loading");
    QDir staging(data.filePath(stagingName));
    // A staging folder left over from an interrupted load is cleared first, so its stale files
    // cannot be moved in.
    if (staging.exists())
        staging.removeRecursively();
    if (!data.mkpath(stagingName))
        return QStringLiteral("Cannot make a folder in ") + dataDirectory;
    for (const QString &f : std::as_const(files)) {
        if (!QFile::copy(source.filePath(f), staging.filePath(f))) {
            staging.removeRecursively();
            return QStringLiteral("Cannot copy %1 from the databank").arg(f);
        }
    }
    // Every file arrived: the data directory's own files make way for them.
    for (const QFileInfo &fi : data.entryInfoList(QDir::Files | QDir::Hidden))
        QFile::remove(fi.filePath());
    for (const QString &f : std::as_const(files)) {
        if (!QFile::rename(staging.filePath(f), data.filePath(f))) {
            return QStringLiteral("Cannot move %1 into the data directory").arg(f);
        }
    }
    staging.removeRecursively();
    return {};
}

} // namespace lumora
