// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Mailer.h"

#include <QRegularExpression>
#include <QStringList>
#include <QUuid>

#include <curl/curl.h>

#include <cstring>
#include <mutex>

namespace lumora::platform {

namespace {

bool hasControl(const QString &text)
{
    // This catches anything that could split or corrupt a header line: codes below space, DEL,
    // other control characters, and the Unicode line and paragraph separators.
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || c.category() == QChar::Other_Control
            || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return true;
    return false;
}

bool isAscii(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() > 0x7e)
            return false;
    return true;
}

/// A header text: as it is when plain ASCII, otherwise an RFC 2047 encoded word.
QByteArray headerText(const QString &text)
{
    if (isAscii(text))
        return text.toLatin1();
    // Non-ASCII text becomes a single encoded word with the whole UTF-8 text in base64; it is not
    // split by length.
    return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
}

/// "Name" <address>, or the address alone.
QByteArray mailbox(const QString &name, const QString &address)
{
    // A blank name gives the bare address with no angle brackets.
    if (name.trimmed().isEmpty())
        return address.toLatin1();
    QByteArray shown;
    if (isAscii(name)) {
        QString quoted = name;
        // Backslashes are escaped first, so the backslashes added for quotes are not doubled.
        quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""));
        shown = '"' + quoted.toLatin1() + '"';
    } else {
        shown = headerText(name);
    }
    return shown + " <" + address.toLatin1() + '>';
}

QByteArray quotedPrintable(const QString &text)
{
    QString normal = text;
    // Every line end is made LF before splitting, and the output joins lines with CRLF.
    normal.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QByteArray out;
    const QList<QString> lines = normal.split(QLatin1Char('\n'));
    for (int li = 0; li < lines.size(); ++li) {
        const QByteArray line = lines.at(li).toUtf8();
        int column = 0;
        for (int i = 0; i < line.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(line.at(i));
            QByteArray piece;
            const bool last = i == line.size() - 1;
            // Printable bytes other than "=" go through as they are; a space or tab is encoded
            // when it ends a line so it is not lost. Everything else becomes hex, so "=" becomes
            // "=3D" and "é" (UTF-8 C3 A9) becomes "=C3=A9".
            if ((c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last))
                piece = QByteArray(1, char(c));
            else
                piece = '=' + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
            // A line of the encoding stays under 76 characters; "=" at its end is a soft break.
            if (column + piece.size() > 75) {
                // The break is added before a piece that would pass column 75, so with the "=" a
                // line is at most 76 characters.
                out += "=\r\n";
                column = 0;
            }
            out += piece;
            column += int(piece.size());
        }
        // No CRLF follows the last line; ComposeMail adds one after the part.
        if (li < lines.size() - 1)
            out += "\r\n";
    }
    return out;
}

QByteArray base64Lines(const QByteArray &data)
{
    const QByteArray b = data.toBase64();
    QByteArray out;
    // Base64 is cut into 76-character lines, each ending in CRLF.
    for (int i = 0; i < b.size(); i += 76)
        out += b.mid(i, 76) + "\r\n";
    return out;
}

struct Upload {
    QByteArray data;
    qsizetype pos = 0;
};

// libcurl calls this repeatedly; returning 0 once the whole message has been copied ends the
// upload.
size_t readPayload(char *buffer, size_t size, size_t count, void *user)
{
    auto *u = static_cast<Upload *>(user);
    const size_t room = size * count;
    const size_t left = size_t(u->data.size() - u->pos);
    const size_t n = std::min(room, left);
    std::memcpy(buffer, u->data.constData() + u->pos, n);
    u->pos += qsizetype(n);
    return n;
}

void initialiseCurl()
{
    static std::once_flag once;
    // call_once makes the global init run once per process, even when several threads send.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

bool IsValidMailAddress(const QString &address)
{
    // Addresses longer than 254 characters, or holding a control or non-ASCII character, are
    // rejected before the pattern is tried.
    if (address.isEmpty() || address.size() > 254 || hasControl(address) || !isAscii(address))
        return false;
    static const QRegularExpression re(QStringLiteral(
        R"(^[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?)*$)"));
    if (!re.match(address).hasMatch())
        return false;
    // The rules on dots in the local part are checked here, outside the pattern: no leading or
    // trailing dot and no two in a row.
    const QString local = address.section(QLatin1Char('@'), 0, 0);
    return !local.startsWith(QLatin1Char('.')) && !local.endsWith(QLatin1Char('.')) && !local.contains(QStringLiteral(".."));
}

bool IsSafeHeaderText(const QString &text)
{
    return !hasControl(text);
}

QByteArray ComposeMail(const MailMessage &m, const QDateTime &date, const QString &messageId)
{
    // Each message gets a new random boundary.
    const QByteArray boundary = "=_lumora_" + QUuid::createUuid().toString(QUuid::Id128).toLatin1();
    QByteArray out;
    out += "Date: " + date.toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    out += "From: " + mailbox(m.fromName, m.fromAddress) + "\r\n";
    out += "To: " + mailbox(m.toName, m.toAddress) + "\r\n";
    out += "Subject: " + headerText(m.subject) + "\r\n";
    out += "Message-ID: <" + messageId.toLatin1() + ">\r\n";
    out += "MIME-Version: 1.0\r\n";
    const QByteArray textPart = "Content-Type: text/plain; charset=UTF-8\r\n"
                                "Content-Transfer-Encoding: quoted-printable\r\n\r\n"
                                + quotedPrintable(m.body) + "\r\n";
    // Without attachments, the text part alone is the body, with no multipart wrapper.
    if (m.attachments.empty()) {
        out += textPart;
        return out;
    }
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    out += "This is a message in MIME format.\r\n";
    out += "--" + boundary + "\r\n" + textPart;
    for (const MailAttachment &a : m.attachments) {
        QString name = a.fileName;
        // Quotes and backslashes are removed from the name; a name that is not plain ASCII or
        // holds a control character is shown as "attachment".
        name.remove(QLatin1Char('"')).remove(QLatin1Char('\\'));
        const QByteArray shownName = isAscii(name) && !hasControl(name) ? name.toLatin1() : QByteArray("attachment");
        out += "--" + boundary + "\r\n";
        out += "Content-Type: " + a.mimeType.toLatin1() + "; name=\"" + shownName + "\"\r\n";
        out += "Content-Transfer-Encoding: base64\r\n";
        out += "Content-Disposition: attachment; filename=\"" + shownName + "\"\r\n\r\n";
        out += base64Lines(a.data);
    }
    // The closing boundary has the trailing "--".
    out += "--" + boundary + "--\r\n";
    return out;
}

QString SmtpMailer::send(const MailServer &server, const MailMessage &message, const QDateTime &date)
{
    // Settings, addresses and header texts are all checked before libcurl is touched; a non-empty
    // return is the error text.
    if (!server.isConfigured())
        return QStringLiteral("The e-mail settings are not filled in");
    for (const QString &a : {message.fromAddress, message.toAddress})
        if (!IsValidMailAddress(a))
            return QStringLiteral("Not a valid e-mail address: ") + QString(a).remove(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")));
    if (!IsSafeHeaderText(message.subject) || !IsSafeHeaderText(message.toName) || !IsSafeHeaderText(message.fromName))
        return QStringLiteral("A name or the subject holds a line break or a control character");
    initialiseCurl();
    CURL *curl = curl_easy_init();
    if (!curl)
        return QStringLiteral("The mail library could not start");
    const QString domain = message.fromAddress.section(QLatin1Char('@'), 1);
    // The Message-ID pairs a random id with the sender's domain.
    Upload upload{ComposeMail(message, date,
                              QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('@') + domain),
                  0};
    // Port 465 uses smtps and requires TLS from the start; any other port uses smtp and asks for
    // STARTTLS when the server offers it (CURLUSESSL_TRY).
    const bool implicitTls = server.port == 465;
    const QByteArray url = (implicitTls ? QByteArrayLiteral("smtps://") : QByteArrayLiteral("smtp://"))
        + server.host.trimmed().toUtf8() + ':' + QByteArray::number(server.port);
    const QByteArray from = '<' + message.fromAddress.toLatin1() + '>';
    const QByteArray to = '<' + message.toAddress.toLatin1() + '>';
    const QByteArray user = server.account.toUtf8();
    const QByteArray password = server.password.toUtf8();
    curl_slist *recipients = curl_slist_append(nullptr, to.constData());
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(implicitTls ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readPayload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 20L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
    // This stops libcurl from using signals for its timeouts, which matters when sending from a
    // thread other than the main one.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Credentials are passed only when an account is set.
    if (!user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }
    const CURLcode rc = curl_easy_perform(curl);
    QString error;
    if (rc != CURLE_OK) {
        // libcurl's detailed error text is preferred over the generic one, and any appearance of
        // the password in it is masked.
        error = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc));
        if (!password.isEmpty())
            error.replace(QString::fromUtf8(password), QStringLiteral("****"));
    }
    // These are freed on both success and failure; an empty return means the mail was accepted.
    curl_slist_free_all(recipients);
    curl_easy_cleanup(curl);
    return error;
}

QString RecordingMailer::send(const MailServer &, const MailMessage &message, const QDateTime &)
{
    // Refused addresses match without regard to case, and a refused message is not added to sent.
    if (refused.contains(message.toAddress, Qt::CaseInsensitive))
        return QStringLiteral("Recipient refused: ") + message.toAddress;
    sent.push_back(message);
    return {};
}

} // namespace lumora::platform
