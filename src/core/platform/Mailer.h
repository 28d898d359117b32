// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

namespace lumora::platform {

/// A file sent with a message.
struct MailAttachment {
    QString fileName;
    QString mimeType = QStringLiteral("application/pdf");
    QByteArray data;
};

/// One message to one recipient.
struct MailMessage {
    QString fromAddress;
    QString fromName;
    QString toAddress;
    QString toName;
    QString subject;
    QString body; ///< plain text; line breaks become CRLF
    std::vector<MailAttachment> attachments;
};

/// Where and as whom messages are sent. The password is held only in memory; it is never
/// written to a log or shown.
struct MailServer {
    QString host;
    int port = 25;
    QString account;  ///< empty: no login
    QString password;
    QString sender;   ///< the From address
    QString senderName;
    /// Whether a message can be sent at all: a host and a sender address.
    bool isConfigured() const { return !host.trimmed().isEmpty() && !sender.trimmed().isEmpty(); }
};

/// Whether an address is one plain "local@domain" address: no spaces, no control characters
/// (so no line breaks that could add headers), none of the characters that separate or quote
/// addresses in a header, and a dot-free-or-dotted domain of letters, digits and hyphens.
bool IsValidMailAddress(const QString &address);
/// Whether a display name or subject can go into a header: no control characters at all.
bool IsSafeHeaderText(const QString &text);

/// The whole message as it travels (headers and MIME body, CRLF line ends). Names and the
/// subject are encoded when they are not plain ASCII; the text is sent quoted-printable and the
/// attachments in base64. Checks nothing: callers check addresses and header texts first.
QByteArray ComposeMail(const MailMessage &message, const QDateTime &date, const QString &messageId);

/// Sends messages.
class Mailer {
public:
    virtual ~Mailer() = default;
    /// Sends one message through the server; an empty string when the server took it, otherwise
    /// the reason (which never holds the password).
    virtual QString send(const MailServer &server, const MailMessage &message, const QDateTime &date) = 0;
};

/// Sends through an SMTP server with libcurl: TLS is used when the server offers it (STARTTLS),
/// and always on port 465; the login is made only when an account is set.
class SmtpMailer final : public Mailer {
public:
    QString send(const MailServer &server, const MailMessage &message, const QDateTime &date) override;
};

/// A mailer that keeps what it was given (tests), and can be told to refuse addresses.
class RecordingMailer final : public Mailer {
public:
    QString send(const MailServer &server, const MailMessage &message, const QDateTime &date) override;
    std::vector<MailMessage> sent;
    /// Addresses the "server" refuses.
    QStringList refused;
};

} // namespace lumora::platform
