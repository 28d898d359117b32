// SPDX-License-Identifier: GPL-3.0-or-later
// Which options a command takes, read from its usage lines: an option given to a command that
// does not use it is refused rather than silently ignored ("document issue 7 --pdf out.pdf"
// would otherwise print nothing and still succeed).
#include "AdminContext.h"

#include <QRegularExpression>
#include <QSet>

namespace lumora::cli {

namespace {

struct UsageEntry {
    QString verb;      ///< the word after the command name, when it is one
    QSet<QString> options; ///< every --option the entry names, syntax and description
};

/// A command's usage split into entries: a line that starts with the command's name begins one,
/// the lines after it (wrapped syntax, the description) belong to it.
QList<UsageEntry> entriesOf(const Command &command)
{
    static const QRegularExpression verbWord(QStringLiteral("^[a-z][a-z0-9-]*$"));
    static const QRegularExpression optionWord(QStringLiteral("--([a-z][a-z0-9-]*)"));
    QList<UsageEntry> entries;
    for (const QString &line : command.usage.split(QLatin1Char('\n'))) {
        const QStringList tokens = line.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (tokens.value(0) == command.name) {
            UsageEntry entry;
            if (verbWord.match(tokens.value(1)).hasMatch())
                entry.verb = tokens.value(1);
            entries.append(entry);
        }
        if (entries.isEmpty())
            continue;
        for (auto it = optionWord.globalMatch(line); it.hasNext();)
            entries.last().options.insert(it.next().captured(1));
    }
    return entries;
}

} // namespace

QSet<QString> CommandTable::optionsTaken(const Command &command, const QString &verb, bool *verbListed)
{
    const QList<UsageEntry> entries = entriesOf(command);
    QSet<QString> taken(command.options.cbegin(), command.options.cend());
    bool found = false;
    for (const UsageEntry &e : entries)
        if (!verb.isEmpty() && e.verb == verb) {
            found = true;
            taken.unite(e.options);
        }
    // A verb the usage does not list on a line of its own takes what the command's lines name.
    if (!found)
        for (const UsageEntry &e : entries)
            taken.unite(e.options);
    if (verbListed)
        *verbListed = found;
    return taken;
}

QString CommandTable::refusedOption(const Command &command, const QStringList &args, const QCommandLineParser &parser,
                                    const QList<QCommandLineOption> &globalOptions) const
{
    bool verbListed = false;
    const QSet<QString> taken = optionsTaken(command, args.value(1), &verbListed);
    for (const QString &given : parser.optionNames()) {
        QStringList names{given};
        bool global = false;
        for (const QCommandLineOption &o : globalOptions)
            if (o.names().contains(given)) {
                global = true;
                names = o.names();
            }
        for (const QCommandLineOption &o : std::as_const(m_options))
            if (o.names().contains(given))
                names = o.names();
        if (global || given == QLatin1String("help") || given == QLatin1String("version"))
            continue;
        bool allowed = false;
        for (const QString &n : std::as_const(names))
            allowed = allowed || taken.contains(n);
        if (!allowed) {
            const QString what = verbListed ? args.mid(0, 2).join(QLatin1Char(' ')) : args.value(0);
            return QStringLiteral("\"%1\" does not take the option --%2").arg(what, names.constLast());
        }
    }
    return {};
}

} // namespace lumora::cli
