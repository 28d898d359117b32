// SPDX-License-Identifier: GPL-3.0-or-later
// Passwords given to lumora-admin: one line of standard input, never the command line, where
// other users of the computer could read them.
#include "AdminContext.h"

#include "app/Password.h"

#include <QFile>

#include <cstdio>

namespace lumora::cli {

QString LineFromStdin()
{
    // Unbuffered, so that each call takes exactly one line and leaves the rest for the next.
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly | QIODevice::Unbuffered))
        return {};
    QString line = QString::fromUtf8(in.readLine());
    while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}

std::optional<QString> PasswordFromStdin(AdminContext &c)
{
    if (!c.isSet(QStringLiteral("password-stdin")))
        return std::nullopt;
    return LineFromStdin();
}

bool AccessPasswordFromStdin(AdminContext &c)
{
    AccessPassword password(*c.store, *c.prompter, [&c](const QString &) { return PasswordFromStdin(c); });
    if (!password.isSet())
        return true;
    if (!c.isSet(QStringLiteral("password-stdin"))) {
        c.out->line(QStringLiteral("The access password is needed: give it on standard input with --password-stdin"));
        return false;
    }
    return password.ask();
}

} // namespace lumora::cli
