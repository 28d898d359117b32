// SPDX-License-Identifier: GPL-3.0-or-later
// Commands of the print engine and the report platform: print-settings, report-sample, and the
// sales printouts (print invoice | estimate | jobsheet).
#include "AdminContext.h"

#include "app/Conventions.h"
#include "app/DataLocation.h"
#include "app/Helpers.h"
#include "app/Settings.h"
#include "platform/Registry.h"
#include "print/PrintSettings.h"
#include "print/Report.h"
#include "sales/DocumentPrint.h"
#include "DocumentRender.h"
#include "ReportRender.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonObject>
#include <QLocale>

namespace lumora::cli {

namespace {

/// The "Print ini" text of the System record of the store named by --data / --store / the alias.
bool readPrintIni(AdminContext &c, QString *text, QString *error)
{
    // The store alias comes from the Aliases/Lumora4db registry value. Without a registry, the
    // alias is empty.
    const QString alias = c.registry ? c.registry->text(QStringLiteral("Aliases"), QStringLiteral("Lumora4db")) : QString();
    // --data, --store and the alias are passed together to ResolveStoreLocation. On failure, error
    // holds the reason and this function returns false.
    const auto location = ResolveStoreLocation(c.option(QStringLiteral("data")), c.option(QStringLiteral("store")), alias, error);
    if (!location)
        return false;
    // A store with no Lumora tables is refused with a hint, instead of reading an empty System
    // table.
    std::unique_ptr<store::Store> s = store::Store::open(*location);
    if (!s->hasSchema()) {
        *error = QStringLiteral("%1 holds no Lumora tables yet; run \"lumora-admin init\" first, or give --ini FILE")
                     .arg(location->describe());
        return false;
    }
    // A missing System row is not an error: the text becomes empty and the printout runs on
    // defaults.
    const std::optional<store::Row> system = s->first(QStringLiteral("System"));
    *text = system ? system->text(QStringLiteral("Print Ini")) : QString();
    return true;
}

// Exactly one non-empty SECTION is needed; the section is reported upper-cased.
int cmdPrintSettings(AdminContext &c)
{
    if (c.args.size() != 2 || c.args.at(1).isEmpty())
        return c.out->finish(Usage, QStringLiteral("usage: print-settings SECTION [--ini FILE]"));
    const QString section = c.args.at(1);
    QString ini;
    QString source;
    // --ini takes precedence over the store. An unreadable file is Failed, while an unresolvable
    // or empty store is Usage.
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
    // On failure, the offending key and error are reported as the point where a real printout
    // would stop.
    if (!r.ok()) {
        c.out->object.insert(QStringLiteral("key"), r.key);
        return c.out->finish(Failed, QStringLiteral("[%1] %2: %3 - the printout would stop here")
                                         .arg(section.toUpper(), r.key, r.error));
    }
    // Which level each value comes from: the defaults, GLOBAL or the section itself.
    const auto defaults = print::PrintSettingsEntries(print::PrintSettings{});
    // Applies only [GLOBAL] on top of the defaults, giving the middle level to compare each
    // resolved value against.
    const auto global = print::PrintSettingsEntries(print::ApplyPrintSection(print::PrintSettings{}, ini, QStringLiteral("GLOBAL")).settings);
    const auto resolved = print::PrintSettingsEntries(r.settings);
    QJsonObject values;
    QJsonObject origins;
    c.out->line(QStringLiteral("Print settings of [%1] from %2:").arg(section.toUpper(), source));
    // Index i is used across all three lists. This relies on PrintSettingsEntries returning the
    // same keys in the same order for every PrintSettings.
    for (qsizetype i = 0; i < resolved.size(); ++i) {
        const auto &[key, value] = resolved.at(i);
        // A value that differs from the GLOBAL level comes from the section. Otherwise it comes
        // from GLOBAL if GLOBAL differs from the default, or else from the default. A section
        // value equal to GLOBAL's is therefore reported as GLOBAL.
        const QString origin = value != global.at(i).second            ? QStringLiteral("section")
                               : global.at(i).second != defaults.at(i).second ? QStringLiteral("GLOBAL")
                                                                              : QStringLiteral("default");
        values.insert(key, value);
        origins.insert(key, origin);
        // A field width of -19 left-aligns "key=" and pads it with spaces to 19 characters, so the
        // values line up in a column.
        c.out->line(QStringLiteral("  %1 %2 (%3)").arg(key + QLatin1Char('='), -19).arg(value, origin));
    }
    c.out->object.insert(QStringLiteral("settings"), values);
    c.out->object.insert(QStringLiteral("from"), origins);
    return c.out->finish(Ok);
}

int cmdReportSample(AdminContext &c)
{
    // No positional arguments besides the command name, and --pdf must name a file.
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
    // The sample report is built in memory; no store is opened for it.
    const print::Report report = print::SampleReport(QStringLiteral("Lumora"));
    // No store is open for this command, but the usual data location is still protected.
    platform::ProtectedFiles protect;
    {
        // Failing to resolve a location is not an error here. protect then stays
        // default-constructed and the PDF is still written.
        QString ignored;
        const QString alias = c.registry->text(QStringLiteral("Aliases"), QStringLiteral("Lumora4db"));
        if (const auto location = ResolveStoreLocation(c.option(QStringLiteral("data")), c.option(QStringLiteral("store")),
                                                       alias, &ignored))
            protect = location->protectedFiles();
    }
    // The protected files are passed to the renderer, so the PDF cannot overwrite the store's
    // files.
    if (!render::RenderToPdf(report, file, context, &error, &pages, protect))
        return c.out->finish(Failed, error);
    c.out->object.insert(QStringLiteral("file"), file);
    c.out->object.insert(QStringLiteral("pages"), pages);
    c.out->object.insert(QStringLiteral("rows"), int(report.rows.size()));
    // The plural "s" is added for every page count except 1, including 0.
    c.out->line(QStringLiteral("Sample report of %1 rows written to %2 (%3 page%4)")
                    .arg(report.rows.size())
                    .arg(file)
                    .arg(pages)
                    .arg(pages == 1 ? QString() : QStringLiteral("s")));
    return c.out->finish(Ok);
}

/// A whole number of a positional argument or option; nullopt when it is not one.
std::optional<int> wholeNumber(const QString &text)
{
    // Surrounding whitespace is ignored, so " 12 " gives 12. Empty text or "12a" fails toInt and
    // gives nullopt.
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

int cmdPrint(AdminContext &c)
{
    const QString usage = QStringLiteral(
        "usage: print invoice N --pdf FILE [--copy] [--copies C] [--invoice-no] | print estimate N --pdf FILE | "
        "print jobsheet N --pdf FILE [--location L]");
    // The kind is lower-cased, so "Invoice" is accepted. A missing document number gives nullopt
    // through wholeNumber.
    const QString what = c.args.value(1).toLower();
    const std::optional<int> number = wholeNumber(c.args.value(2));
    if (c.args.size() != 3 || !number || *number <= 0
        || (what != QLatin1String("invoice") && what != QLatin1String("estimate") && what != QLatin1String("jobsheet"))
        || !c.isSet(QStringLiteral("pdf")) || c.option(QStringLiteral("pdf")).trimmed().isEmpty())
        return c.out->finish(Usage, usage);
    const bool invoice = what == QLatin1String("invoice");
    // Options meant for another kind of document are refused rather than ignored.
    if (!invoice && (c.isSet(QStringLiteral("copy")) || c.isSet(QStringLiteral("copies")) || c.isSet(QStringLiteral("invoice-no"))))
        return c.out->finish(Usage, QStringLiteral("--copy, --copies and --invoice-no belong to \"print invoice\"\n") + usage);
    if (what != QLatin1String("jobsheet") && c.isSet(QStringLiteral("location")))
        return c.out->finish(Usage, QStringLiteral("--location belongs to \"print jobsheet\"\n") + usage);
    // Without --copies one print is made. When given, it must be from 1 to 99.
    int copies = 1;
    if (c.isSet(QStringLiteral("copies"))) {
        const std::optional<int> n = wholeNumber(c.option(QStringLiteral("copies")));
        if (!n || *n < 1 || *n > 99)
            return c.out->finish(Usage, QStringLiteral("--copies must be a whole number from 1 to 99"));
        copies = *n;
    }
    const QString file = c.option(QStringLiteral("pdf"));
    // The file goes where the user says and nowhere else: a folder that is not there is refused
    // rather than made.
    const QFileInfo target(file);
    // A folder name is Usage. A path whose parent folder is missing is Failed, and no folder is
    // created.
    if (target.isDir())
        return c.out->finish(Usage, QStringLiteral("%1 is a folder; give the PDF file's name").arg(file));
    if (!target.absoluteDir().exists())
        return c.out->finish(Failed, QStringLiteral("The folder %1 does not exist; the PDF file was not written")
                                         .arg(QDir::toNativeSeparators(target.absoluteDir().absolutePath())));
    // The store and the files of its data directory are refused before the document is even read.
    if (const QString problem = platform::ProtectedOutputProblem(file, c.store->location().protectedFiles());
        !problem.isEmpty())
        return c.out->finish(Failed, problem);
    // Fonts, and with them PDF output, need the graphical application object.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return c.out->finish(Failed, QStringLiteral("printing needs fonts, but lumora-admin was started without its "
                                                    "graphical application object (QGuiApplication)"));

    // Printing draws on the store and clock of the open store.
    sales::DocumentPrintContext ctx(*c.store, *c.clock);
    ctx.switches = sales::ReadDocumentPrintSwitches(*c.registry);
    // Stock pictures come from the shared stock folder, built from the data directory and the
    // Paths/stock-share registry value.
    ctx.picturesDirectory = SharedStockDirectory(c.store->location().dataDirectory,
                                                 c.registry->text(setting::kPaths, setting::kStockShare));
    // Company conventions start from the system locale's defaults; the currency symbol and date
    // format are then taken from them.
    const Conventions conventions = CompanyConventions(*c.store, LocaleConventions(QLocale()));
    ctx.currencySymbol = conventions.currencySymbol;
    ctx.dateFormat = conventions.dateFormat;
    QStringList pictureProblems;
    // Picture problems are collected during drawing and printed only after the PDF has been
    // written.
    ctx.log = [&pictureProblems](const QString &line) { pictureProblems << line; };

    sales::DocumentPrint printout(ctx);
    Outcome prepared;
    QString location;
    if (invoice) {
        // With --invoice-no, N is matched as the Invoice No; otherwise it is the Invoice #.
        prepared = c.isSet(QStringLiteral("invoice-no")) ? printout.prepareInvoiceByNumber(*number)
                                                          : printout.prepareInvoice(*number);
    } else if (what == QLatin1String("estimate")) {
        prepared = printout.prepareEstimate(*number);
    } else {
        // The location is trimmed and upper-cased, so " b " becomes "B".
        location = c.option(QStringLiteral("location")).trimmed().toUpper();
        if (location.isEmpty()) {
            // The job sheet of the document's own location unless another is asked for.
            if (const auto head = c.store->findKey(QStringLiteral("Invhead"), {*number}))
                location = head->text(QStringLiteral("Location")).trimmed().toUpper();
        }
        // Only one-letter codes pass. An empty code (no Invhead row, or a blank Location) is still
        // passed on.
        if (location.size() > 1)
            return c.out->finish(Usage, QStringLiteral("--location takes a one-letter location code"));
        prepared = printout.prepareJobSheet(*number, location);
    }
    // CR-LF pairs in the message become spaces, so the failure prints as a single line.
    if (!prepared.isDone())
        return c.out->finish(Failed, QString(prepared.message).replace(QStringLiteral("\r\n"), QStringLiteral(" ")));

    const bool copy = c.isSet(QStringLiteral("copy"));
    QString error;
    int pages = 0;
    // The draw callback receives the copy count and the --copy flag. The protected files are
    // checked again by the renderer.
    if (!render::RenderDocumentToPdf(file, printout.jobTitle(),
                                     [&](print::Surface &surface) { return printout.draw(surface, copies, copy); },
                                     &error, &pages, c.store->location().protectedFiles()))
        return c.out->finish(Failed, error);
    for (const QString &problem : std::as_const(pictureProblems))
        c.out->line(problem);
    c.out->object.insert(QStringLiteral("file"), file);
    c.out->object.insert(QStringLiteral("pages"), pages);
    c.out->object.insert(QStringLiteral("document"), *number);
    // invoiceNo is reported only when a document was loaded and it is not an estimate.
    if (printout.document() && !printout.document()->estimate)
        c.out->object.insert(QStringLiteral("invoiceNo"), printout.document()->invoiceNumber);
    // Only job sheets set location, so only they report it.
    if (!location.isEmpty())
        c.out->object.insert(QStringLiteral("location"), location);
    c.out->line(QStringLiteral("%1 %2 written to %3 (%4 page%5)")
                    .arg(invoice ? QStringLiteral("Invoice") : what == QLatin1String("estimate") ? QStringLiteral("Estimate")
                                                                                              : QStringLiteral("Job sheet"))
                    .arg(*number)
                    .arg(file)
                    .arg(pages)
                    .arg(pages == 1 ? QString() : QStringLiteral("s")));
    return c.out->finish(Ok);
}

} // namespace

void registerPrintCommands(CommandTable &table)
{
    // print-settings and report-sample are registered with both trailing flags false; print has
    // both set to true.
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
    Command documents{QStringLiteral("print"),
                      QStringLiteral("  print invoice N --pdf FILE [--copy] [--copies C] [--invoice-no]\n"
                                     "                                     the issued invoice with Invoice # N (with\n"
                                     "                                     --invoice-no: Invoice No N) as a PDF file;\n"
                                     "                                     --copy prints it as a copy\n"
                                     "  print estimate N --pdf FILE        the open document N as an estimate\n"
                                     "  print jobsheet N --pdf FILE [--location L]\n"
                                     "                                     the job sheet / picking list of document N\n"
                                     "                                     (for its own location unless L is given)"),
                      cmdPrint, true, true};
    table.add(documents);
    // These options take effect only for "print invoice"; cmdPrint refuses them for the other
    // kinds.
    table.addOption({QStringLiteral("copy"), QStringLiteral("Print the invoice as a copy.")});
    table.addOption({QStringLiteral("copies"), QStringLiteral("Number of prints of the invoice (1 when not given)."),
                     QStringLiteral("C")});
    table.addOption({QStringLiteral("invoice-no"), QStringLiteral("The invoice is named by its Invoice No, not its Invoice #.")});
    // The location option is registered once and its help text covers every command that reads it;
    // it takes a value named C.
    table.addOption({QStringLiteral("location"),
                     QStringLiteral("Location code of the documents listed, of the document, or of the job sheet printed."),
                     QStringLiteral("C")});
    // Used only by print-settings, where it replaces the System "Print Ini" text.
    table.addOption({QStringLiteral("ini"), QStringLiteral("Read the print settings text from this file."), QStringLiteral("FILE")});
    // Shared by report-sample and print; both require it to be non-empty.
    table.addOption({QStringLiteral("pdf"), QStringLiteral("Write the report or printout to this PDF file."), QStringLiteral("FILE")});
}

} // namespace lumora::cli
