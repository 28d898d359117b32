// SPDX-License-Identifier: GPL-3.0-or-later
#include "comms/Support.h"

#include "platform/Clock.h"
#include "platform/Registry.h"
#include "platform/Shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <curl/curl.h>

#include <cstdio>
#include <mutex>

namespace lumora::comms {

using S = QString;

QString UploadQuestion() { return S("Do you wish to upload your data to Lumora Support ?"); }
QString UploadingMessage()
{
    return S("Data uploading, Speed will depend on YOUR internet connection. Please be patient !");
}
QString UploadedMessage() { return S("Data uploaded. We'll contact you just as soon as we've investigated your issue"); }
QString ShellErrorMessage() { return S("An error occurred."); }
QString HelpContactNote()
{
    // The \r\n splits each message into lines as the prompter shows it.
    return S("Please note our contact number can be obtained from our web site\r\nThe number in the support section is "
             "no longer valid");
}
QString HelpMissingMessage()
{
    return S("The help is not installed on this computer.\r\nThe latest help can be obtained from the support section "
             "of our web site or from Lumora Support.");
}
QString VersionCaption(const QString &version) { return S("Program Version ") + version; }
QString SupportNotSetUpMessage()
{
    return S("The connection to Lumora Support is not set up on this computer.\r\nPlease contact Lumora Support.");
}
QString UploadFailedMessage(const QString &why, const QString &localFolder)
{
    return S("The data could not be uploaded:\r\n%1\r\nThe copy in %2 can be sent again.")
        .arg(why, QDir::toNativeSeparators(localFolder));
}

SupportSettings ReadSupportSettings(const platform::Registry &registry)
{
    SupportSettings s;
    s.host = registry.text(kSupportKey, S("Host"));
    bool ok = false;
    const int port = registry.text(kSupportKey, S("Port")).toInt(&ok);
    // A port that is not a number or lies outside 1..65535 leaves the default of SupportSettings.
    if (ok && port > 0 && port < 65536)
        s.port = port;
    s.user = registry.text(kSupportKey, S("User"));
    // The password is an administrator's setting of the machine, never the user's own hive.
    s.password = registry.value(kSupportKey, S("Password"), {}, platform::Hive::Machine).toString();
    s.netrcFile = registry.text(kSupportKey, S("NetrcFile"));
    const QString remote = registry.text(kSupportKey, S("RemotePath"));
    // An empty remote path keeps the default of SupportSettings.
    if (!remote.isEmpty())
        s.remotePath = remote;
    s.caFile = registry.text(kSupportKey, S("CACertificates"));
    s.clientWebPage = registry.text(kSupportKey, S("ClientWebPage"));
    s.remoteSupportPage = registry.text(kSupportKey, S("RemoteSupportPage"));
    return s;
}

QString SupportFolderName(const QString &partPrefix, const QDateTime &now)
{
    // The first three characters of the prefix, then the date and the hour and minute; after
    // lowercasing only a-z, 0-9 and "_" are kept. Prefix "A-b1" at 09:05 gives "ab_", the eight
    // date digits, then "_0905". An empty prefix gives a name that starts with "_".
    const QString raw = (partPrefix.left(3) + QLatin1Char('_') + now.toString(S("yyyyMMdd")) + QLatin1Char('_')
                         + now.toString(S("HHmm")))
                            .toLower();
    QString out;
    for (const QChar c : raw)
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            || c == QLatin1Char('_'))
            out += c;
    return out;
}

// ---- FTPS ---------------------------------------------------------------------------------

namespace {

void globalInit()
{
    static std::once_flag once;
    // curl_global_init must run once before any handle is made; call_once makes that so when
    // several threads upload.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QByteArray segment(const QString &s)
{
    // Percent-encoding keeps "/" and spaces in a name inside one URL segment.
    return QUrl::toPercentEncoding(s);
}

/// "ftp://host:port/" + the remote path's segments, each percent-encoded, ending in "/".
QByteArray baseUrl(const SupportSettings &settings, const QString &folder)
{
    // toAce turns an international host name into its ASCII form for the URL.
    QByteArray url = "ftp://" + QUrl::toAce(settings.host) + ':' + QByteArray::number(settings.port) + '/';
    // Empty parts are skipped, so a remote path "/in//logs/" gives "in/logs/".
    QStringList parts = settings.remotePath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!folder.isEmpty())
        parts << folder;
    for (const QString &p : parts)
        url += segment(p) + '/';
    return url;
}

// Owns one curl handle and frees it when the function leaves; error is filled by curl once set as
// its error buffer.
struct Easy {
    CURL *c = curl_easy_init();
    char error[CURL_ERROR_SIZE] = {};
    ~Easy() { curl_easy_cleanup(c); }
    // The buffer's detailed text when curl wrote one, else the generic text for the code.
    QString text(CURLcode code) const
    {
        return error[0] ? QString::fromLocal8Bit(error) : QString::fromLocal8Bit(curl_easy_strerror(code));
    }
};

} // namespace

UploadResult UploadOverFtps(const SupportSettings &settings, const QString &remoteFolder, const QStringList &files,
                            const std::function<void()> &connected)
{
    globalInit();
    UploadResult r;
    Easy e;
    // curl_easy_init returns null when it cannot make a handle.
    if (!e.c) {
        r.error = S("The connection cannot be prepared");
        return r;
    }
    const QByteArray user = settings.user.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    const QByteArray netrc = QFile::encodeName(settings.netrcFile);
    const QByteArray ca = QFile::encodeName(settings.caFile);
    curl_easy_setopt(e.c, CURLOPT_ERRORBUFFER, e.error);
    // TLS for the login and for every transfer, or nothing at all.
    curl_easy_setopt(e.c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    // The server's certificate must verify and must name the host.
    curl_easy_setopt(e.c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e.c, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ca.isEmpty())
        curl_easy_setopt(e.c, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(e.c, CURLOPT_USERNAME, user.constData());
    // A stored password wins; without one, a netrc file may supply the login and is not required.
    if (!password.isEmpty()) {
        curl_easy_setopt(e.c, CURLOPT_PASSWORD, password.constData());
    } else {
        curl_easy_setopt(e.c, CURLOPT_NETRC, long(CURL_NETRC_OPTIONAL));
        if (!netrc.isEmpty())
            curl_easy_setopt(e.c, CURLOPT_NETRC_FILE, netrc.constData());
    }
    // Restricts curl to the ftp scheme.
    curl_easy_setopt(e.c, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(e.c, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(e.c, CURLOPT_NOSIGNAL, 1L);
    // The remote folders in the URL are created when they are missing.
    curl_easy_setopt(e.c, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR));

    // Passive mode as most servers and firewalls expect it.
    curl_easy_setopt(e.c, CURLOPT_FTP_USE_EPSV, 0L);

    // Connect and log in first: nothing is sent to a server that will not speak TLS. The check's
    // connection is not reused for the transfers, so no reply of it is left to be misread.
    const QByteArray root = "ftp://" + QUrl::toAce(settings.host) + ':' + QByteArray::number(settings.port) + '/';
    curl_easy_setopt(e.c, CURLOPT_URL, root.constData());
    // NOBODY makes this perform only connect, start TLS and log in, sending no file.
    curl_easy_setopt(e.c, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(e.c, CURLOPT_FORBID_REUSE, 1L);
    CURLcode code = curl_easy_perform(e.c);
    // Reuse is allowed again for the transfers that follow.
    curl_easy_setopt(e.c, CURLOPT_FORBID_REUSE, 0L);
    if (code != CURLE_OK) {
        r.error = e.text(code);
        return r;
    }
    // Set before the callback, so the caller knows the login worked even when a file fails later.
    r.connected = true;
    if (connected)
        connected();

    const QByteArray base = baseUrl(settings, remoteFolder);
    curl_easy_setopt(e.c, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(e.c, CURLOPT_UPLOAD, 1L);
    for (const QString &path : files) {
        // Opened binary so bytes go out unchanged; each file is closed right after its transfer.
        std::FILE *f = std::fopen(QFile::encodeName(path).constData(), "rb");
        if (!f) {
            r.error = S("Cannot read ") + path;
            return r;
        }
        // Only the file name goes to the server, so two files of the same name in different
        // folders would land on one remote file.
        const QByteArray url = base + segment(QFileInfo(path).fileName());
        // Cleared so an earlier transfer's message cannot stand for this one's failure.
        e.error[0] = 0;
        curl_easy_setopt(e.c, CURLOPT_URL, url.constData());
        curl_easy_setopt(e.c, CURLOPT_READDATA, f);
        // The exact size tells curl how many bytes to send.
        curl_easy_setopt(e.c, CURLOPT_INFILESIZE_LARGE, curl_off_t(QFileInfo(path).size()));
        code = curl_easy_perform(e.c);
        std::fclose(f);
        if (code != CURLE_OK) {
            r.error = e.text(code);
            return r;
        }
    }
    r.ok = true;
    return r;
}

// ---- the flows ----------------------------------------------------------------------------

Outcome SendDataToSupport(SupportContext &ctx, BackupWindow &window)
{
    BackupContext &b = ctx.backup;
    // Cancelling here happens before any backup is taken.
    if (!b.prompter.confirm(UploadQuestion()))
        return Outcome::cancelled();
    const SupportSettings settings = ReadSupportSettings(b.registry);
    if (!settings.isSetUp()) {
        b.prompter.error(SupportNotSetUpMessage());
        return Outcome::refused(SupportNotSetUpMessage());
    }
    // The same name is used for the local folder and the remote one.
    const QString name = SupportFolderName(b.partPrefix, b.clock.now());
    const QString local = QDir(b.userBackupDirectory()).filePath(name);
    const BackupRun run = RunBackup(b, window, BackupMode::Normal, QString(), false, local, true);
    if (!run.outcome.isDone())
        return run.outcome;
    QStringList files;
    // Only the files directly in the backup folder, by name order; subfolders are not uploaded.
    for (const QString &f : QDir(run.folder).entryList(QDir::Files, QDir::Name))
        files << QDir(run.folder).filePath(f);
    if (ctx.busy)
        ctx.busy(true);
    // The busy indicator is switched off while the uploading message shows after the login, then
    // on again for the transfers.
    const UploadResult r = ctx.upload(settings, name, files, [&] {
        if (ctx.busy)
            ctx.busy(false);
        b.prompter.inform(UploadingMessage());
        if (ctx.busy)
            ctx.busy(true);
    });
    if (ctx.busy)
        ctx.busy(false);
    if (!r.ok) {
        // The local copy stays, and the message names its folder so it can be sent again.
        const QString message = UploadFailedMessage(r.error, run.folder);
        b.writeLog(S("SUPPORT - Data upload failed: ") + r.error, true);
        b.prompter.error(message);
        return Outcome::refused(message);
    }
    b.writeLog(S("SUPPORT - Data uploaded as ") + name, true);
    b.prompter.inform(UploadedMessage());
    return Outcome::done();
}

void OpenSupportPage(platform::Prompter &prompter, platform::Shell &shell, const QString &address)
{
    // A blank address shows the error without calling the shell.
    if (address.trimmed().isEmpty() || !shell.openWithShell(address.trimmed()))
        prompter.error(ShellErrorMessage());
}

QString FindHelpManual(const QStringList &folders)
{
    // The first folder holding an index.html wins; an empty folder name is skipped, as QDir would
    // take it for the current directory.
    for (const QString &folder : folders) {
        const QString manual = QDir(folder).filePath(S("index.html"));
        if (!folder.isEmpty() && QFileInfo(manual).isFile())
            return QFileInfo(manual).absoluteFilePath();
    }
    return {};
}

void OpenHelpContents(platform::Prompter &prompter, platform::Shell &shell, const QString &manual)
{
    // The manual is checked again, as it may have gone since it was found.
    if (manual.isEmpty() || !QFileInfo(manual).isFile()) {
        prompter.inform(HelpMissingMessage());
        return;
    }
    // The contact note is shown before the manual opens.
    prompter.inform(HelpContactNote());
    if (!shell.openWithShell(manual))
        prompter.error(ShellErrorMessage());
}

} // namespace lumora::comms
