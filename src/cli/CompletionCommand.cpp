// SPDX-License-Identifier: GPL-3.0-or-later
// Shell completion for lumora-admin, written from the command table so that it lists exactly
// the commands and options this build has. The build writes it with "lumora-admin completion
// bash"; the command is left out of the help text.
#include "AdminContext.h"

#include <QRegularExpression>

#include <cstdio>

namespace lumora::cli {

namespace {

using S = QString;

/// The words that may follow a command, read from its usage lines: "log view | log rotate"
/// gives "view rotate", "settings list | get KEY | set KEY VALUE" gives "list get set".
QStringList subcommandsOf(const Command &command)
{
    static const QRegularExpression word(QStringLiteral("^[a-z][a-z0-9-]*$"));
    static const QRegularExpression column(QStringLiteral("\\s{2,}"));
    QStringList words;
    for (const QString &rawLine : command.usage.split(QLatin1Char('\n'))) {
        const QString syntax = rawLine.trimmed().split(column).value(0);
        const QStringList tokens = syntax.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (tokens.value(0) != command.name)
            continue; // a continuation line holding only a description
        for (qsizetype i = 0; i < tokens.size(); ++i) {
            if (i != 0 && tokens[i] != QLatin1String("|"))
                continue;
            qsizetype next = i + 1;
            if (tokens.value(next) == command.name)
                ++next;
            const QString candidate = tokens.value(next);
            if (word.match(candidate).hasMatch() && !words.contains(candidate))
                words << candidate;
        }
    }
    return words;
}

QStringList optionWords(const QList<QCommandLineOption> &options, bool valuedOnly)
{
    QStringList words;
    for (const QCommandLineOption &o : options) {
        if (valuedOnly && o.valueName().isEmpty())
            continue;
        for (const QString &n : o.names())
            words << (n.size() == 1 ? S("-") : S("--")) + n;
    }
    return words;
}

} // namespace

QString BashCompletion(const CommandTable &table, const QList<QCommandLineOption> &globalOptions)
{
    QList<QCommandLineOption> options = globalOptions;
    options += table.options();
    QStringList commands;
    QString cases;
    for (const Command &c : table.commands()) {
        if (c.usage.isEmpty())
            continue; // hidden
        commands << c.name;
        const QStringList subs = subcommandsOf(c);
        if (!subs.isEmpty())
            cases += S("            %1) words=\"%2\" ;;\n").arg(c.name, subs.join(QLatin1Char(' ')));
    }
    QStringList all = optionWords(options, false);
    all << S("--help") << S("--version");
    const QStringList valued = optionWords(options, true);
    QStringList directoryOptions{S("--data")};
    for (const QCommandLineOption &o : std::as_const(options))
        if (o.valueName() == QLatin1String("DIR") && !directoryOptions.contains(S("--") + o.names().constLast()))
            directoryOptions << S("--") + o.names().constLast();

    QString script = S(R"(# bash completion for lumora-admin; written by "lumora-admin completion bash".
_lumora_admin()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}
    local commands="@COMMANDS@"
    local options="@OPTIONS@"
    local valued=" @VALUED@ "
    case "$prev" in
        @DIROPTS@) COMPREPLY=($(compgen -d -- "$cur")); return ;;
    esac
    if [[ $valued == *" $prev "* ]]; then
        COMPREPLY=($(compgen -f -- "$cur"))
        return
    fi
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi
    local i w command="" sub=""
    for ((i = 1; i < COMP_CWORD; i++)); do
        w=${COMP_WORDS[i]}
        if [[ $w == -* ]]; then
            [[ $valued == *" $w "* ]] && i=$((i + 1))
        elif [[ -z $command ]]; then
            command=$w
        else
            sub=$w
            break
        fi
    done
    if [[ -z $command ]]; then
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        return
    fi
    local words=""
    if [[ -z $sub ]]; then
        case "$command" in
@CASES@        esac
    fi
    if [[ -n $words ]]; then
        COMPREPLY=($(compgen -W "$words" -- "$cur"))
    else
        COMPREPLY=($(compgen -f -- "$cur"))
    fi
}
complete -F _lumora_admin lumora-admin
)");
    script.replace(S("@COMMANDS@"), commands.join(QLatin1Char(' ')));
    script.replace(S("@OPTIONS@"), all.join(QLatin1Char(' ')));
    script.replace(S("@VALUED@"), valued.join(QLatin1Char(' ')));
    script.replace(S("@DIROPTS@"), directoryOptions.join(QLatin1Char('|')));
    script.replace(S("@CASES@"), cases);
    return script;
}

void registerCompletionCommand(CommandTable &table, const QList<QCommandLineOption> &globalOptions)
{
    // The table is complete by the time the command runs, whatever order the areas registered in.
    const CommandTable *whole = &table;
    table.add({S("completion"), QString(),
               [whole, globalOptions](AdminContext &c) {
                   if (c.args.size() != 2 || c.args[1] != QLatin1String("bash"))
                       return c.out->finish(Usage, S("usage: completion bash"));
                   std::fputs(BashCompletion(*whole, globalOptions).toUtf8().constData(), stdout);
                   std::fflush(stdout);
                   return int(Ok);
               },
               false, false});
}

} // namespace lumora::cli
