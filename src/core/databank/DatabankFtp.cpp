// SPDX-License-Identifier: GPL-3.0-or-later
#include "databank/DatabankFtp.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <curl/curl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lumora::databank {

using S = QString;

// Rejects an empty path and any "/"-separated piece that is empty, "." or "..", so a leading,
// trailing or doubled slash fails too. For example, "ORDERS/a.txt" passes, while "/ORDERS/a.txt"
// and "ORDERS//a.txt" fail on their empty first or middle piece. A piece that holds a character
// below 0x20, DEL or a backslash also fails.
bool IsSafeRemotePath(const QString &path)
{
    if (path.isEmpty())
        return false;
    for (const QString &part : path.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
        for (const QChar c : part)
            if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QLatin1Char('\\'))
                return false;
    }
    return true;
}

namespace {

// curl_global_init must run once per process before any easy handle is made, and call_once makes
// concurrent first sessions share that single call.
void globalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The libcurl write callback appends each received chunk to the QByteArray given as WRITEDATA and
// reports the whole chunk as consumed, because returning fewer bytes would make libcurl abort the
// transfer.
size_t collect(char *data, size_t size, size_t count, void *target)
{
    static_cast<QByteArray *>(target)->append(data, qsizetype(size * count));
    return size * count;
}

// It is declared ahead of the class because prepare() registers it, while its body needs the
// complete class to call abandoned().
int progress(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

// One libcurl easy handle serves every operation: each call runs prepare() to reset the handle and
// set the common options, adds its own options, then lets perform() run the request and record the
// outcome in m_code and m_error.
class CurlFtpSession final : public FtpSession {
public:
    explicit CurlFtpSession(FtpAccount account) : m_account(std::move(account))
    {
        globalInit();
        m_curl = curl_easy_init();
        m_base = "ftp://" + QUrl::toAce(m_account.host) + ':' + QByteArray::number(m_account.port) + '/';
        m_user = m_account.user.toUtf8();
        m_password = m_account.password.toUtf8();
    }
    ~CurlFtpSession() override { close(); }

    // NOBODY on the base URL makes libcurl connect and log in without transferring any listing or
    // file.
    bool connect() override
    {
        if (!prepare(QByteArray(m_base)))
            return false;
        curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
        return perform();
    }

    std::optional<QStringList> list(const QString &directory) override
    {
        // An empty directory means the home directory and skips the path check, which would reject
        // "".
        const QString dir = directory.isEmpty() ? QString() : directory;
        if (!dir.isEmpty() && !IsSafeRemotePath(dir)) {
            m_error = S("Unsafe remote directory name");
            return std::nullopt;
        }
        QByteArray out;
        // With directory set, urlOf() ends the URL in "/", which libcurl treats as a listing
        // request, and DIRLISTONLY asks for names only.
        if (!prepare(urlOf(dir, true)))
            return std::nullopt;
        curl_easy_setopt(m_curl, CURLOPT_DIRLISTONLY, 1L);
        curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, collect);
        curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &out);
        if (!perform()) {
            // A directory that is not there yet has no entries.
            if (m_code == CURLE_REMOTE_ACCESS_DENIED || m_code == CURLE_REMOTE_FILE_NOT_FOUND)
                return QStringList();
            // Any other failure, including an abandoned transfer, gives nullopt, so callers can
            // tell "cannot list" from "empty".
            return std::nullopt;
        }
        QStringList names;
        // Trimming drops the CR of CRLF replies, and blank lines are skipped. Only the text after
        // the last "/" is kept, so "MANAGEMENT/locator.txt" becomes "locator.txt".
        for (QByteArray line : out.split('\n')) {
            line = line.trimmed();
            if (line.isEmpty())
                continue;
            QString name = QString::fromUtf8(line);
            const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
            if (slash >= 0)
                name = name.mid(slash + 1);
            names << name;
        }
        return names;
    }

    // Both go through send(), and the flag picks appending over replacing.
    bool upload(const QString &localPath, const QString &remotePath) override { return send(localPath, remotePath, false); }
    bool append(const QString &localPath, const QString &remotePath) override { return send(localPath, remotePath, true); }

    bool download(const QString &remotePath, const QString &localPath) override
    {
        if (!IsSafeRemotePath(remotePath)) {
            m_error = S("Unsafe remote file name");
            return false;
        }
        // Data first lands in "<localPath>.part", so an existing local file is replaced only after
        // a complete transfer, and any failure removes the partial file.
        const QString partial = localPath + S(".part");
        std::FILE *f = std::fopen(QFile::encodeName(partial).constData(), "wb");
        if (!f) {
            m_error = S("Cannot write ") + partial;
            return false;
        }
        bool ok = prepare(urlOf(remotePath, false));
        if (ok) {
            // A null write function makes libcurl fwrite into the FILE* passed as WRITEDATA.
            curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, nullptr); // fwrite
            curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, f);
            ok = perform();
        }
        // fclose runs even after a failed transfer, and a failed close also counts as failure,
        // since buffered data may not have been written.
        ok = (std::fclose(f) == 0) && ok;
        if (!ok) {
            QFile::remove(partial);
            return false;
        }
        // The old file goes first because QFile::rename does not overwrite an existing target.
        QFile::remove(localPath);
        if (!QFile::rename(partial, localPath)) {
            QFile::remove(partial);
            m_error = S("Cannot write ") + localPath;
            return false;
        }
        return true;
    }

    bool remove(const QString &remotePath) override
    {
        if (!IsSafeRemotePath(remotePath)) {
            m_error = S("Unsafe remote file name");
            return false;
        }
        if (!prepare(QByteArray(m_base)))
            return false;
        // DELE travels as a QUOTE command on the base URL with NOBODY, so it runs after login
        // without any transfer. The list is unhooked from the handle before it is freed.
        const QByteArray command = "DELE " + remotePath.toUtf8();
        curl_slist *quote = curl_slist_append(nullptr, command.constData());
        curl_easy_setopt(m_curl, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(m_curl, CURLOPT_QUOTE, quote);
        const bool ok = perform();
        curl_easy_setopt(m_curl, CURLOPT_QUOTE, nullptr);
        curl_slist_free_all(quote);
        return ok;
    }

    // The handle is nulled, so close() can be called again, and any later operation fails in
    // prepare().
    void close() override
    {
        if (m_curl) {
            curl_easy_cleanup(m_curl);
            m_curl = nullptr;
        }
    }

    QString lastError() const override { return m_error; }

    // This is true only when an abandon callback is set and it returns true, and progress() asks
    // it throughout each transfer.
    bool abandoned() const { return abandon && abandon(); }

private:
    // Each piece is percent-encoded on its own so the separators stay literal, and empty pieces
    // are dropped. The last piece gets a trailing "/" only for directories. For example, "ORDERS/a
    // b.txt" gives base + "ORDERS/a%20b.txt", while "" gives just the base.
    QByteArray urlOf(const QString &path, bool directory) const
    {
        QByteArray url = m_base;
        const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        for (int i = 0; i < parts.size(); ++i) {
            url += QUrl::toPercentEncoding(parts.at(i));
            if (i + 1 < parts.size() || directory)
                url += '/';
        }
        return url;
    }

    // All options are set again on every request because curl_easy_reset returns each option to
    // its default, including the error buffer, the credentials and the progress callback.
    bool prepare(const QByteArray &url)
    {
        if (!m_curl) {
            m_error = S("The connection cannot be prepared");
            return false;
        }
        // A reset keeps the open connection: the session stays logged in between transfers.
        curl_easy_reset(m_curl);
        m_url = url;
        // The buffer is emptied so perform() can tell whether libcurl wrote a message for this
        // request.
        m_errorText[0] = 0;
        curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, m_errorText);
        curl_easy_setopt(m_curl, CURLOPT_URL, m_url.constData());
        curl_easy_setopt(m_curl, CURLOPT_PROTOCOLS_STR, "ftp");
        curl_easy_setopt(m_curl, CURLOPT_USERNAME, m_user.constData());
        curl_easy_setopt(m_curl, CURLOPT_PASSWORD, m_password.constData());
        curl_easy_setopt(m_curl, CURLOPT_CONNECTTIMEOUT, 30L);
        curl_easy_setopt(m_curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, 60L);
        // NOSIGNAL keeps libcurl from using signals for its timeouts, which would be unsafe in a
        // threaded program.
        curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(m_curl, CURLOPT_FTP_USE_EPSV, 0L); // passive mode (PASV)
        curl_easy_setopt(m_curl, CURLOPT_TRANSFERTEXT, 1L); // ASCII
        // Progress callbacks are off by default, and turning them on lets progress() abandon a
        // transfer.
        curl_easy_setopt(m_curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(m_curl, CURLOPT_XFERINFOFUNCTION, progress);
        curl_easy_setopt(m_curl, CURLOPT_XFERINFODATA, this);
        return true;
    }

    // On failure the message is chosen in this order: abandonment by the progress callback, then
    // libcurl's detailed buffer text, then the generic text for the code. m_code is kept so list()
    // can treat a missing directory as empty.
    bool perform()
    {
        m_code = curl_easy_perform(m_curl);
        if (m_code == CURLE_OK) {
            m_error.clear();
            return true;
        }
        m_error = m_code == CURLE_ABORTED_BY_CALLBACK ? S("The transfer was abandoned")
                  : m_errorText[0]                    ? QString::fromLocal8Bit(m_errorText)
                                                      : QString::fromLocal8Bit(curl_easy_strerror(m_code));
        // The password never reaches the text; strip it should a server echo it back.
        if (!m_account.password.isEmpty())
            m_error.replace(m_account.password, S("*****"));
        return false;
    }

    // With READDATA set to a FILE* and the default read function, libcurl freads the local file,
    // and INFILESIZE passes its size. CREATE_MISSING_DIRS has libcurl create absent directories in
    // the remote path, so "ORDERS/x" works even when ORDERS does not exist yet.
    bool send(const QString &localPath, const QString &remotePath, bool appendTo)
    {
        if (!IsSafeRemotePath(remotePath)) {
            m_error = S("Unsafe remote file name");
            return false;
        }
        std::FILE *f = std::fopen(QFile::encodeName(localPath).constData(), "rb");
        if (!f) {
            m_error = S("Cannot read ") + localPath;
            return false;
        }
        bool ok = prepare(urlOf(remotePath, false));
        if (ok) {
            curl_easy_setopt(m_curl, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(m_curl, CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR));
            curl_easy_setopt(m_curl, CURLOPT_APPEND, appendTo ? 1L : 0L);
            curl_easy_setopt(m_curl, CURLOPT_READDATA, f);
            curl_easy_setopt(m_curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(QFileInfo(localPath).size()));
            ok = perform();
        }
        std::fclose(f);
        return ok;
    }

    FtpAccount m_account;
    CURL *m_curl = nullptr;
    QByteArray m_base, m_url, m_user, m_password;
    char m_errorText[CURL_ERROR_SIZE] = {};
    CURLcode m_code = CURLE_OK;
    QString m_error;
};

// A nonzero return aborts the transfer with CURLE_ABORTED_BY_CALLBACK, which perform() reports as
// abandoned.
int progress(void *self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<CurlFtpSession *>(self)->abandoned() ? 1 : 0;
}

} // namespace

// Each call makes an independent session with its own handle, and the network is touched only by
// the first operation.
std::unique_ptr<FtpSession> OpenCurlFtpSession(const FtpAccount &account)
{
    return std::make_unique<CurlFtpSession>(account);
}

// The function tries each address the name resolves to, IPv4 or IPv6, with a non-blocking connect
// and stops at the first success. A pending connect is waited on with poll for up to timeoutMs per
// address, and SO_ERROR tells whether it completed, so the whole test can take timeoutMs times the
// number of addresses. No data is sent, and each socket is closed at once.
bool CanReachHost(const QString &host, int port, int timeoutMs)
{
    // A blank host or a port outside 1 to 65535 returns false without any lookup.
    if (host.trimmed().isEmpty() || port <= 0 || port > 65535)
        return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const QByteArray name = QUrl::toAce(host.trimmed());
    if (getaddrinfo(name.constData(), QByteArray::number(port).constData(), &hints, &found) != 0 || !found)
        return false;
    bool reached = false;
    for (addrinfo *a = found; a && !reached; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
        if (rc == 0) {
            reached = true;
        } else if (errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, timeoutMs) == 1) {
                int err = 0;
                socklen_t len = sizeof err;
                reached = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
            }
        }
        ::close(fd);
    }
    freeaddrinfo(found);
    return reached;
}

} // namespace lumora::databank
