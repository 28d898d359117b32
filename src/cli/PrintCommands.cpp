// SPDX-License-Identifier: GPL-3.0-or-later
// Commands of the print engine and the report platform: print-settings, report-sample.
#include "AdminContext.h"

#include "app/DataLocation.h"
#include "platform/Registry.h"
#include "print/PrintSettings.h"
#include "print/Report.h"
#include "ReportRender.h"

#include <QFile>
#include <QGuiApplication>
#include <QJsonObject>

namespace lumora::cli {

namespace {

/// The "Print ini" text of the System record of the store named by --data / --store / the alias.
bool readPrintIni(AdminContext &c, QString *text, QString *error)
{
    const QString alias = c.registry ? c.registry->text(QStringLiteral("Aliases"), QStringLiteral("Lumora4db")) : QString();
    const auto location = ResolveStoreLocation(c.option(QStringLiteral("data")), c.option(QStringLiteral("store")), alias, error);
    if (!location)
        return false;
    std::unique_ptr<store::Store> s = store::Store::open(*location);
    if (!s->hasSchema()) {
        *error = QStringLiteral("%1 holds no Lumora tables yet; run \"lumora-admin init\" first, or give --ini FILE")
                     .arg(location->describe());
        return false;
    }
    const std::optional<store::Row> system = s->first(QStringLiteral("System"));
    *text = system ? system->text(QStringLiteral("Print Ini")) : QString();
    return true;
}

int cmdPrintSettings(AdminContext &c)
{
    if (c.args.size() != 2 || c.args.at(1).isEmpty())
        return c.out->finish(Usage, QStringLiteral("usage: print-settings SECTION [--ini FILE]"));
    const QString section = c.args.at(1);
    QString ini;
    QString source;
    if (c.isSet(QStringLiteral("ini"))) {
        QFile file(c.option(QStringLiteral("ini")));
        if (!file.open(QIODevice::ReadOnly))
            return c.out->finish(Failed, QStringLiteral("Cannot read ") + file.fileName());
        ini = QString::fromUtf8(file.readAll());
        source = file.fileName();
    } else {
        QString error;
        if (!readPrintIni(c, &ini, &error))
            return c.out->finish(Usage, error);
        source = QStringLiteral("System \"Print Ini\"");
    }
    const print::PrintSettingsResult r = print::LoadPrintSettings(ini, section);
    c.out->object.insert(QStringLiteral("section"), section.toUpper());
    c.out->object.insert(QStringLiteral("source"), source);
    if (!r.ok()) {
        c.out->object.insert(QStringLiteral("key"), r.key);
        return c.out->finish(Failed, QStringLiteral("[%1] %2: %3 - the printout would stop here")
                                         .arg(section.toUpper(), r.key, r.error));
    }
    // Which level each value comes from: the defaults, GLOBAL or the section itself.
    const auto defaults = print::PrintSettingsEntries(print::PrintSettings{});
    const auto global = print::PrintSettingsEntries(print::ApplyPrintSection(print::PrintSettings{}, ini, QStringLiteral("GLOBAL")).settings);
    const auto resolved = print::PrintSettingsEntries(r.settings);
    QJsonObject values;
    QJsonObject origins;
    c.out->line(QStringLiteral("Print settings of [%1] from %2:").arg(section.toUpper(), source));
    for (qsizetype i = 0; i < resolved.size(); ++i) {
        const auto &[key, value] = resolved.at(i);
        const QString origin = value != global.at(i).second            ? QStringLiteral("section")
                               : global.at(i).second != defaults.at(i).second ? QStringLiteral("GLOBAL")
                                                                              : QStringLiteral("default");
        values.insert(key, value);
        origins.insert(key, origin);
        c.out->line(QStringLiteral("  %1 %2 (%3)").arg(key + QLatin1Char('='), -19).arg(value, origin));
    }
    c.out->object.insert(QStringLiteral("settings"), values);
    c.out->object.insert(QStringLiteral("from"), origins);
    return c.out->finish(Ok);
}

int cmdReportSample(AdminContext &c)
{
    if (c.args.size() != 1 || !c.isSet(QStringLiteral("pdf")) || c.option(QStringLiteral("pdf")).isEmpty())
        return c.out->finish(Usage, QStringLiteral("usage: report-sample --pdf FILE"));
    // Fonts, and with them PDF output, need the graphical application object (an offscreen one
    // does): a console-only application cannot lay out text.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return c.out->finish(Failed, QStringLiteral("report-sample needs fonts, but lumora-admin was started without its "
                                                    "graphical application object (QGuiApplication)"));
    const QString file = c.option(QStringLiteral("pdf"));
    print::ReportContext context;
    context.now = c.clock->now();
    QString error;
    int pages = 0;
    const print::Report report = print::SampleReport(QStringLiteral("Lumora"));
    if (!render::RenderToPdf(report, file, context, &error, &pages))
        return c.out->finish(Failed, error);
    c.out->object.insert(QStringLiteral("file"), file);
    c.out->object.insert(QStringLiteral("pages"), pages);
    c.out->object.insert(QStringLiteral("rows"), int(report.rows.size()));
    c.out->line(QStringLiteral("Sample report of %1 rows written to %2 (%3 page%4)")
                    .arg(report.rows.size())
                    .arg(file)
                    .arg(pages)
                    .arg(pages == 1 ? QString() : QStringLiteral("s")));
    return c.out->finish(Ok);
}

} // namespace

void registerPrintCommands(CommandTable &table)
{
    Command settings{QStringLiteral("print-settings"),
                     QStringLiteral("  print-settings SECTION [--ini FILE]\n"
                                    "                                     the print settings a printout of SECTION uses\n"
                                    "                                     (defaults, [GLOBAL], [SECTION]) from the System\n"
                                    "                                     \"Print Ini\" text or from FILE"),
                     cmdPrintSettings, false, false};
    table.add(settings);
    Command sample{QStringLiteral("report-sample"),
                   QStringLiteral("  report-sample --pdf FILE           write a small sample report as a PDF file"),
                   cmdReportSample, false, false};
    table.add(sample);
    table.addOption({QStringLiteral("ini"), QStringLiteral("Read the print settings text from this file."), QStringLiteral("FILE")});
    table.addOption({QStringLiteral("pdf"), QStringLiteral("Write the report to this PDF file."), QStringLiteral("FILE")});
}

} // namespace lumora::cli
