// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Logos.h"

#include "platform/SystemInfo.h"
#include "store/Store.h"

#include <QDir>

namespace lumora {

namespace {
bool isBareName(const QString &name)
{
    // Refuses an empty name, any forward or back slash, and "." or "..", so the name cannot point
    // into another directory.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && name != QLatin1String("..") && name != QLatin1String(".");
}
} // namespace

QString OpenInvoiceLogo(store::Store &store, const QString &sharedStockDirectory)
{
    const auto graphics = store.first(QStringLiteral("Graphics"));
    if (!graphics)
        return {};
    QString name = graphics->text(QStringLiteral("OpenInvLogo")).trimmed();
    // Only an empty field is filled. The first candidate found is written back to Graphics, so
    // later calls skip this search.
    if (name.isEmpty()) {
        for (const QString &candidate : {QStringLiteral("Varnwell.bmp"), QStringLiteral("Lumora.bmp")}) {
            if (!platform::FindFile(sharedStockDirectory, candidate).isEmpty()) {
                name = candidate;
                store.update(QStringLiteral("Graphics"), store::Row{{QStringLiteral("OpenInvLogo"), name}}, {});
                break;
            }
        }
    }
    // "NONE" in any letter case means no logo is wanted.
    if (!isBareName(name) || name.compare(QLatin1String("NONE"), Qt::CaseInsensitive) == 0)
        return {};
    return platform::FindFile(sharedStockDirectory, name);
}

QString ViewingStationLogo(const QString &databankDirectory)
{
    // The "latest" subfolder is matched without regard to case. If there is no such folder, the
    // result is empty.
    for (const QFileInfo &fi : QDir(databankDirectory).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (fi.fileName().compare(QLatin1String("latest"), Qt::CaseInsensitive) == 0)
            return platform::FindFile(fi.filePath(), QStringLiteral("varnwell.bmp"));
    return {};
}

} // namespace lumora
