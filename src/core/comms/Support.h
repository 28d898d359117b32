// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "base/Outcome.h"
#include "comms/Backup.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

namespace lumora::platform {
class Registry;
class Shell;
}

namespace lumora::comms {

// ---- the system's texts -----------------------------------------------------------------
QString UploadQuestion();        ///< "Do you wish to upload your data to Lumora Support ?"
QString UploadingMessage();      ///< "Data uploading, Speed will depend on …"
QString UploadedMessage();       ///< "Data uploaded. We'll contact you …"
QString ShellErrorMessage();     ///< "An error occurred."
QString HelpContactNote();       ///< shown before the help opens
QString HelpMissingMessage();    ///< the help is not installed
QString VersionCaption(const QString &version); ///< "Program Version " + version
/// The upload refused because the support account is not set up on this computer.
QString SupportNotSetUpMessage();
/// An upload that failed; the local copy stays for another try.
QString UploadFailedMessage(const QString &why, const QString &localFolder);

/// Registry key of the support and help settings (installation values, never compiled in).
inline const QString kSupportKey = QStringLiteral("Support");

/// Where support uploads go and the help pages. The password comes from the machine hive's
/// "Support/Password" or from a netrc file; it is never logged or shown.
struct SupportSettings {
    QString host;
    int port = 21;
    QString user;
    QString password;
    QString netrcFile;    ///< used when no password is set
    QString remotePath = QStringLiteral("/public_html/data/");
    QString caFile;       ///< certificates that the server's certificate must chain to; empty: the system's
    QString clientWebPage;
    QString remoteSupportPage;
    bool isSetUp() const { return !host.isEmpty(); }
};
SupportSettings ReadSupportSettings(const platform::Registry &registry);

/// The upload folder's name: the first 3 characters of the part prefix + "_" + yyyyMMdd + "_" +
/// hhmm, in lower case, with every character that is not a letter, a digit or "_" left out.
QString SupportFolderName(const QString &partPrefix, const QDateTime &now);

/// The result of an FTPS transfer.
struct UploadResult {
    bool connected = false; ///< the server was reached and the TLS session and login succeeded
    bool ok = false;
    QString error;          ///< without the account's password
};

/// Uploads files over FTP with TLS required for the control and data connections (explicit
/// FTPS); the server's certificate is verified. Creates `remoteFolder` under the remote path.
/// A server that refuses TLS gets nothing, not even the user name.
/// `connected` is called once the login succeeded, before the first file goes.
using UploadFunction = std::function<UploadResult(const SupportSettings &, const QString &remoteFolder,
                                                  const QStringList &files, const std::function<void()> &connected)>;
UploadResult UploadOverFtps(const SupportSettings &settings, const QString &remoteFolder, const QStringList &files,
                            const std::function<void()> &connected = {});

/// What the support flows work with.
struct SupportContext {
    BackupContext &backup;
    platform::Shell *shell = nullptr;
    /// The upload itself (UploadOverFtps unless a test says otherwise).
    UploadFunction upload = [](const SupportSettings &s, const QString &folder, const QStringList &files,
                               const std::function<void()> &connected) {
        return UploadOverFtps(s, folder, files, connected);
    };
    /// Switches the hourglass on and off around the transfer.
    std::function<void(bool)> busy;
};

/// "SEND DATA to Lumora Support": asks, writes a verified backup into the user backup folder
/// under the upload name (path fixed, setting not saved) and uploads it with "branch.txt".
Outcome SendDataToSupport(SupportContext &ctx, BackupWindow &window);

/// "CLIENT web site" and "ON LINE support session": opens the page; "An error occurred." when
/// it is not set or the desktop cannot open it.
void OpenSupportPage(platform::Prompter &prompter, platform::Shell &shell, const QString &address);

/// The help manual ("index.html") in the first of the folders that holds one; empty when none does.
QString FindHelpManual(const QStringList &folders);
/// "HELP Contents": the contact note, then the manual; the missing-help message when there is none.
void OpenHelpContents(platform::Prompter &prompter, platform::Shell &shell, const QString &manual);

} // namespace lumora::comms
