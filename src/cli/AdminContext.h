// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Services.h"
#include "platform/Clock.h"
#include "platform/ConsolePrompter.h"
#include "store/Store.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace lumora::platform {
class Registry;
}

namespace lumora::cli {

/// Exit codes of lumora-admin.
enum ExitCode { Ok = 0, Failed = 1, Usage = 2, Refused = 3 };

/// What a command prints: plain lines, or one JSON object with --json.
struct Output {
    bool json = false;
    QJsonObject object;

    /// A line of plain output (nothing with --json).
    void line(const QString &text) const;
    /// Ends the command: with --json prints the object with "ok" and "exitCode"; an error text
    /// goes to standard error (and into the object).
    int finish(int code, const QString &error = {});
};

/// Everything a command works with. The store is open (and holds the schema unless the command
/// said it does not need one).
struct AdminContext {
    QStringList args; ///< positional arguments, the command name first
    const QCommandLineParser *parser = nullptr;
    Output *out = nullptr;
    store::Store *store = nullptr;
    platform::Clock *clock = nullptr;
    platform::ConsolePrompter *prompter = nullptr;
    platform::Waiter *waiter = nullptr;
    platform::Registry *registry = nullptr;

    /// The services every command's contexts start from: the store, the console's questions, the
    /// clock and the waiter. Record locks and the activity log are each command's own.
    Services services() const { return Services(*store, *prompter, *clock, *waiter); }

    QString option(const QString &name) const { return parser->value(name); }
    bool isSet(const QString &name) const { return parser->isSet(name); }
};

struct Command {
    QString name;         ///< first word on the command line
    QString usage;        ///< lines for the help text
    std::function<int(AdminContext &)> run;
    bool needsSchema = true;
    bool needsStore = true;
    /// Options the command reads beyond those its usage lines name (a command whose options
    /// are listed elsewhere, such as the reports').
    QStringList options = {};
};

/// The commands and the options they take; each area adds its own.
class CommandTable {
public:
    void add(Command command) { m_commands.append(std::move(command)); }
    /// Adds an option; one that another area registered already (same names) is kept once.
    void addOption(const QCommandLineOption &option)
    {
        for (const QCommandLineOption &o : std::as_const(m_options))
            if (o.names() == option.names())
                return;
        m_options.append(option);
    }
    const QList<Command> &commands() const { return m_commands; }
    const QList<QCommandLineOption> &options() const { return m_options; }
    /// A command to extend (another area adds verbs to it); nullptr when none has the name.
    Command *findMutable(const QString &name)
    {
        for (Command &c : m_commands)
            if (c.name == name)
                return &c;
        return nullptr;
    }
    const Command *find(const QString &name) const
    {
        for (const Command &c : m_commands)
            if (c.name == name)
                return &c;
        return nullptr;
    }

    /// The options a command takes for a verb (its second word): those its usage lines for that
    /// verb name, or every option its usage names when the verb has no line of its own.
    static QSet<QString> optionsTaken(const Command &command, const QString &verb, bool *verbListed = nullptr);
    /// The message for the first option given that the command does not take (empty when none):
    /// an option a command ignores would otherwise be silently dropped.
    QString refusedOption(const Command &command, const QStringList &args, const QCommandLineParser &parser,
                          const QList<QCommandLineOption> &globalOptions) const;

private:
    QList<Command> m_commands;
    QList<QCommandLineOption> m_options;
};

/// One line of standard input, without its line end.
QString LineFromStdin();
/// A password given on standard input: one line when --password-stdin is set, otherwise nullopt.
std::optional<QString> PasswordFromStdin(AdminContext &c);
/// The access password for a guarded command: true when none is set, otherwise read from
/// standard input with --password-stdin (never from the command line) and checked.
bool AccessPasswordFromStdin(AdminContext &c);

// One function per area, each in its own file.
void registerStoreCommands(CommandTable &table);
void registerAppCommands(CommandTable &table);
void registerPrintCommands(CommandTable &table);
void registerSalesCommands(CommandTable &table);
void registerStockCommands(CommandTable &table);
void registerCustomerCommands(CommandTable &table);
void registerPurchasingCommands(CommandTable &table);
/// The hidden "completion bash" command, which writes the shell completion from the table.
void registerCompletionCommand(CommandTable &table, const QList<QCommandLineOption> &globalOptions);
/// The bash completion script for the commands and options of `table` and `globalOptions`.
QString BashCompletion(const CommandTable &table, const QList<QCommandLineOption> &globalOptions);
void registerBackupCommands(CommandTable &table);
void registerWorkshopCommands(CommandTable &table);
void registerHistoryCommands(CommandTable &table);
void registerCheckCommands(CommandTable &table);
void registerReportCommands(CommandTable &table);
/// `history redate`: gives an issued invoice another date (behind the access password, logged).
int cmdHistoryRedate(AdminContext &c);

} // namespace lumora::cli
