// SPDX-License-Identifier: GPL-3.0-or-later
// The databank session: the order, dead stock, version lines, nil stock, down-tune records and
// web prices, in that order, over one FTP session.
#include "databank/Databank.h"

#include "app/Helpers.h"
#include "platform/Clock.h"
#include "platform/SystemInfo.h"
#include "store/Sequence.h"
#include "store/Store.h"
#include "store/StoreError.h"

#include <QDir>
#include <QFile>

namespace lumora::databank {

using S = QString;

namespace {

// Names are compared case-insensitively, so "LOCATOR.TXT" in a listing matches "locator.txt".
bool holds(const QStringList &names, const QString &name)
{
    for (const QString &n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The file is created or emptied, and the result says whether it could be opened for writing. The
// dead stock and down-tune steps append such an empty file to create a remote file.
bool touch(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate);
}

} // namespace

// Returns NotNeeded when PrepareOrder finds no order due. Otherwise the session goes on line,
// connects by broadband or dial-up, sends the order, then runs the later steps. A failure up to
// and including the order step ends the session as Failed or Cancelled. Later failures are only
// logged, so end stays Sent or NilSent.
SessionResult StartDatabankSession(DatabankContext &ctx, bool forced)
{
    SessionResult r;
    // The status and onLine callbacks are optional, while writeLog is always called.
    auto status = [&ctx](const QString &t) {
        if (ctx.status)
            ctx.status(t);
    };
    auto log = [&ctx](const QString &t) {
        ctx.writeLog(t);
    };
    auto onLine = [&ctx](bool on) {
        if (ctx.onLine)
            ctx.onLine(on);
    };
    const QDateTime start = ctx.clock.now();
    r.kind = RunKindFor(forced, start);
    status(QString());

    const DealerDetails me = ReadDealerDetails(ctx.store);
    const PreparedOrder order = PrepareOrder(ctx.store, ctx.reportsDirectory, me.partPrefix, r.kind, start);
    if (!order.proceed) {
        r.end = SessionEnd::NotNeeded;
        r.finished = ctx.clock.now();
        return r;
    }
    r.orderFile = order.fileName;
    // For a nil order, the order step uploads nothing and takes no order number.
    const bool nilOrder = order.fileName == files::NilOrder;

    // guard is a deadline captured by reference, so expired() always compares the current clock
    // against its latest value. It first covers the connection, then is moved forward once FTP is
    // connected.
    QDateTime guard = start.addSecs(ctx.guardSeconds);
    auto expired = [&] { return ctx.clock.now() > guard; };
    auto cancelled = [&] { return ctx.cancelRequested && ctx.cancelRequested(); };
    std::unique_ptr<FtpSession> ftp;
    bool dialled = false;
    auto hangUp = [&] {
        if (ftp)
            ftp->close();
        if (dialled && ctx.dialUp.hangUp)
            ctx.dialUp.hangUp();
        dialled = false;
    };
    // A failed attempt: nothing of the order is kept, so it is prepared again next time.
    auto fail = [&](const QString &why) {
        hangUp();
        if (!order.path.isEmpty())
            QFile::remove(order.path);
        onLine(false);
        r.end = cancelled() ? SessionEnd::Cancelled : SessionEnd::Failed;
        r.error = cancelled() ? text::Cancelled : expired() ? text::TimedOut : why;
        r.finished = ctx.clock.now();
        log(S("COMMS - Session failed: ") + r.error);
        return r;
    };

    // 4.-6. On line, broadband or dial-up, then the FTP connection.
    onLine(true);
    const DatabankSettings &set = ctx.settings;
    QString number;
    // The dial-up number comes from the Supplier record under kMainAgent and stays empty when
    // there is none.
    if (const auto supplier = ctx.store.findKey(S("Supplier"), {kMainAgent}))
        number = supplier->text(S("DialupNumber"));
    status(text::TryingBroadband);
    QString host;
    // Broadband is used only when a host is configured, a reachable callback exists and it answers
    // within the broadband timeout. Otherwise the session falls back to dial-up.
    if (!set.broadbandHost.isEmpty() && ctx.reachable
        && ctx.reachable(set.broadbandHost, set.port, set.broadbandTimeoutMs)) {
        status(text::GotBroadband);
        host = set.broadbandHost;
    } else {
        number = RemoveSpaces(number);
        // Spaces are ignored in both numbers, so "01 23" matches "0123" and picks alternativeHost,
        // and any other number picks mainHost.
        host = !set.alternativeNumber.isEmpty() && number == RemoveSpaces(set.alternativeNumber) ? set.alternativeHost
                                                                                                : set.mainHost;
        status(text::Dialling);
        // dial returns an error text, where empty means success. With no dial callback, the
        // session fails with DialUpNotAvailable.
        const QString e = ctx.dialUp.dial ? ctx.dialUp.dial(number) : text::DialUpNotAvailable;
        if (!e.isEmpty())
            return fail(e);
        // dialled is set only after a successful dial, so hangUp() releases only a line that was
        // actually dialled.
        dialled = true;
        status(text::Connecting);
    }
    if (cancelled() || expired())
        return fail(QString());
    ftp = ctx.openFtp(FtpAccount{host, set.port, set.user, set.password});
    // The callback reads locals by reference. ftp is declared after guard, expired and cancelled,
    // so it is destroyed first and the callback never outlives what it reads.
    ftp->abandon = [&] { return expired() || cancelled(); };
    if (!ftp->connect()) {
        status(text::FtpFailed);
        return fail(ftp->lastError());
    }
    status(text::FtpConnected);

    // 1. The session begins.
    const bool webUpWaiting = !platform::FindFile(ctx.netReportDirectory, files::WebUp).isEmpty();
    r.ftpBegan = true;
    // Transfers get a fresh guard period, so the time spent connecting does not shorten them.
    guard = ctx.clock.now().addSecs(ctx.guardSeconds);

    // 2. The order. Its number is drawn first; the rows are marked only once the file is there.
    status(text::SendingOrder);
    if (!nilOrder) {
        // The number is drawn before the upload. If the upload fails, or the guard expires or
        // Cancel arrives right after it, the number is given back and no rows are marked. A
        // negative number means the sequence could not be drawn.
        const int orderNumber = store::NextSequenceNumber(ctx.store, ctx.prompter, ctx.waiter, S("Order Number"), 1);
        if (orderNumber < 0)
            return fail(store::SequenceBusyMessage());
        if (!ftp->upload(order.path, S("ORDERS/") + order.fileName) || expired() || cancelled()) {
            const QString why = ftp->lastError();
            store::GiveBackSequenceNumber(ctx.store, S("Order Number"), orderNumber, 1);
            return fail(why);
        }
        log(text::LogOrderSent + order.fileName);
        r.linesSent = MarkOrderSent(ctx.store, order.lines, orderNumber, ctx.clock.today());
        RecordSentOrder(ctx.registry, ctx.netReportDirectory, order.path);
    }
    // From here, end keeps this value whatever later steps do.
    r.end = nilOrder ? SessionEnd::NilSent : SessionEnd::Sent;

    // From here the order is sent: a later transfer that fails is logged and the rest skipped,
    // never the order sent again.
    const QDate today = ctx.clock.today();
    const int d = today.day();
    const QString deadName = files::DeadMonth(today);
    bool sentDead = false, gotDead = false, sentTune = false, gotWeb = false;
    QString tunePath;
    auto stopped = [&] { return expired() || cancelled(); };
    // It logs the step with the FTP error and returns false, so "return failedStep(...)" ends
    // run() at that step.
    auto failedStep = [&](const QString &what) {
        log(S("COMMS - ") + what + S(" failed: ") + ftp->lastError());
        return false;
    };
    // run() stops at the first failed or stopped step, and its result is ignored. Closing, the
    // time stamp, clean-up and imports still follow.
    auto run = [&]() -> bool {
        // 3. Dead stock.
        const auto v = ctx.store.first(S("Varnwell"));
        const QString deadStock = platform::FindFile(ctx.netReportDirectory, files::DeadStock);
        const QString details = platform::FindFile(ctx.netReportDirectory, files::Details);
        // Dead stock is sent only on days 1 to 6 while SentDeadStock is unset and a local file
        // exists. It is fetched only after day 7 while GotDeadStock is unset, so day 7 does
        // neither.
        if (d < 7 && !(v && v->logical(S("SentDeadStock"))) && !deadStock.isEmpty()) {
            const auto names = ftp->list(S("MANAGEMENT"));
            if (!names)
                return failedStep(S("Listing MANAGEMENT"));
            if (!holds(*names, deadName)) {
                status(text::SendDeadStock);
                // The month's collective files are created by appending nothing, so a dealer
                // that got there first loses no line.
                const QString emptyDead = QDir(ctx.reportsDirectory).filePath(deadName);
                const QString emptyLocator = QDir(ctx.reportsDirectory).filePath(files::Locator);
                if (!touch(emptyDead) || !touch(emptyLocator) || !ftp->append(emptyDead, S("MANAGEMENT/") + deadName)
                    || !ftp->append(emptyLocator, S("MANAGEMENT/locator.txt")))
                    return failedStep(S("Creating the dead stock files"));
            }
            if (!ftp->append(deadStock, S("MANAGEMENT/") + deadName))
                return failedStep(S("Sending dead stock"));
            if (!details.isEmpty() && !ftp->append(details, S("MANAGEMENT/locator.txt")))
                return failedStep(S("Sending dealer details"));
            // The flag is set only after every append has succeeded.
            ctx.store.update(S("Varnwell"), store::Row{{S("SentDeadStock"), true}}, {});
            sentDead = true;
        } else if (d > 7 && !(v && v->logical(S("GotDeadStock")))) {
            const auto names = ftp->list(S("MANAGEMENT"));
            if (!names)
                return failedStep(S("Listing MANAGEMENT"));
            // Without the month's remote file, GotDeadStock stays unset and later sessions look
            // again.
            if (holds(*names, deadName)) {
                status(text::GetDeadStock);
                QDir().mkpath(ctx.reportsDirectory);
                if (!ftp->download(S("MANAGEMENT/") + deadName, QDir(ctx.reportsDirectory).filePath(deadName))
                    || !ftp->download(S("MANAGEMENT/locator.txt"), QDir(ctx.reportsDirectory).filePath(files::Locator)))
                    return failedStep(S("Fetching dead stock"));
                ctx.store.update(S("Varnwell"), store::Row{{S("GotDeadStock"), true}}, {});
                gotDead = true;
            }
        }
        if (stopped())
            return false;

        // 4. Program-version lines.
        const QString version = platform::FindFile(ctx.reportsDirectory, files::Version);
        if (!version.isEmpty()) {
            // The local version file is removed only after the append succeeded.
            if (!ftp->append(version, files::RemoteVersion))
                return failedStep(S("Sending version lines"));
            QFile::remove(version);
        }
        // The remaining steps run only for a Send run. Otherwise run() returns false exactly when
        // the session was stopped.
        if (r.kind != RunKind::Send || stopped())
            return !stopped();

        // 5. Nil stock, down-tune records and web prices.
        const auto home = ftp->list(QString());
        if (!home)
            return failedStep(S("Listing the databank"));
        if (holds(*home, files::NilStockRemote)) {
            status(text::GettingNilStocks);
            QDir().mkpath(ctx.netReportDirectory);
            if (!ftp->download(files::NilStockRemote, QDir(ctx.netReportDirectory).filePath(files::NilStock)))
                return failedStep(S("Fetching nil stock"));
        }
        const QString downTune = platform::FindFile(ctx.netReportDirectory, files::DownTune);
        const auto management = ftp->list(S("MANAGEMENT"));
        if (!management)
            return failedStep(S("Listing MANAGEMENT"));
        // The down-tune step runs only when the dealer's partPrefix is listed in MANAGEMENT and a
        // local down-tune file exists. An empty append creates the month's file when it is not
        // listed, then the records are appended.
        if (!me.partPrefix.isEmpty() && holds(*management, me.partPrefix) && !downTune.isEmpty()) {
            const QString tune = files::TuneMonth(today);
            tunePath = QDir(ctx.netReportDirectory).filePath(tune);
            if (!touch(tunePath))
                return failedStep(S("Preparing the down-tune file"));
            if (!holds(*management, tune) && !ftp->append(tunePath, S("MANAGEMENT/") + tune))
                return failedStep(S("Creating the down-tune file"));
            if (!ftp->append(downTune, S("MANAGEMENT/") + tune))
                return failedStep(S("Sending down-tune records"));
            log(text::LogDownTuneSent);
            sentTune = true;
        }
        if (stopped())
            return false;
        // For example, partPrefix "AB" gives "ab.txt" for both the upload and the download name.
        const QString own = me.partPrefix.toLower() + S(".txt");
        if (webUpWaiting) {
            status(text::SendingWebPrices);
            const QString webUp = platform::FindFile(ctx.netReportDirectory, files::WebUp);
            // A web-up file that vanished since the session began fails this step.
            if (webUp.isEmpty() || !ftp->upload(webUp, S("WEB/UPLOAD/") + own))
                return failedStep(S("Sending web prices"));
            // The local file is removed only after a successful upload, so it is not sent again.
            QFile::remove(webUp);
        } else {
            status(text::CheckWebPrices);
            const auto web = ftp->list(S("WEB/DOWNLOAD"));
            if (!web)
                return failedStep(S("Listing web prices"));
            // The download is deleted from the server so it is not fetched twice. gotWeb is set
            // before the delete, so the import still runs if the delete fails.
            if (!me.partPrefix.isEmpty() && holds(*web, own)) {
                QDir().mkpath(ctx.reportsDirectory);
                if (!ftp->download(S("WEB/DOWNLOAD/") + own, QDir(ctx.reportsDirectory).filePath(files::WebDown)))
                    return failedStep(S("Fetching web prices"));
                gotWeb = true;
                if (!ftp->remove(S("WEB/DOWNLOAD/") + own))
                    return failedStep(S("Deleting the fetched web prices"));
            }
        }
        return true;
    };
    run();

    // 6. Closing.
    status(text::ClosingFtp);
    hangUp();
    status(QString());

    // 7. The session is done.
    QDir().mkpath(ctx.netReportDirectory);
    {
        // The time stamp is written even when run() stopped early, as long as the order step
        // passed. A file that cannot be opened is skipped silently.
        QFile f(QDir(ctx.netReportDirectory).filePath(files::LastOrdTime));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(ctx.clock.now().toString(S("dd/MM/yyyy HH:mm:ss")).toLatin1() + "\r\n");
    }
    onLine(false);

    // 8. Clean-up and imports.
    if (sentTune) {
        QFile::remove(tunePath);
        QFile::remove(platform::FindFile(ctx.netReportDirectory, files::DownTune));
    }
    if (sentDead) {
        QFile::remove(QDir(ctx.reportsDirectory).filePath(deadName));
        QFile::remove(platform::FindFile(ctx.netReportDirectory, files::DeadStock));
        QFile::remove(platform::FindFile(ctx.netReportDirectory, files::Details));
    }
    auto reportRejected = [&](const ImportReport &report) {
        for (const QString &why : report.rejected)
            log(S("COMMS - Line skipped: ") + why);
    };
    // Imports run after hang-up, and each rejected line is logged.
    if (gotDead) {
        WriteImportSchemas(ctx.reportsDirectory, today);
        reportRejected(ImportDeadStock(ctx.store, QDir(ctx.reportsDirectory).filePath(deadName),
                                       QDir(ctx.reportsDirectory).filePath(files::Locator)));
    }
    if (gotWeb) {
        WriteImportSchemas(ctx.reportsDirectory, today);
        reportRejected(ImportWebPrices(ctx.store, QDir(ctx.reportsDirectory).filePath(files::WebDown)));
    }
    r.finished = ctx.clock.now();
    return r;
}

} // namespace lumora::databank
