// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/ConsolePrompter.h"
#include "platform/PromptCheck.h"

#include <cstdio>

namespace lumora::platform {

namespace {
void print(const char *kind, const QString &text)
{
    // CRLF and LF become spaces, so each message is a single line on stderr.
    QString oneLine = text;
    oneLine.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::fprintf(stderr, "%s: %s\n", kind, qPrintable(oneLine));
}
} // namespace

void ConsolePrompter::inform(const QString &text)
{
    // This check comes before the text is recorded or printed, so a throw from it leaves neither
    // trace.
    platform::refuseInsideTransaction(text);
    // Every text shown, questions included, is kept for messages().
    m_messages << text;
    print("info", text);
}

void ConsolePrompter::warn(const QString &text)
{
    platform::refuseInsideTransaction(text);
    m_messages << text;
    print("warning", text);
}

void ConsolePrompter::error(const QString &text)
{
    platform::refuseInsideTransaction(text);
    m_messages << text;
    print("error", text);
}

bool ConsolePrompter::answer(const QString &text)
{
    platform::refuseInsideTransaction(text);
    m_messages << text;
    // Yes and No answer at once without input. Refuse, or any other value, leaves the switch and
    // throws with the question's text.
    switch (m_policy) {
    case Policy::Yes:
        print("question (yes)", text);
        return true;
    case Policy::No:
        print("question (no)", text);
        return false;
    case Policy::Refuse:
        break;
    }
    throw UnansweredQuestion{text};
}

bool ConsolePrompter::confirm(const QString &text) { return answer(text); }

// A policy answer can only be Yes or No.
Answer ConsolePrompter::ask(const QString &text) { return answer(text) ? Answer::Yes : Answer::No; }

std::optional<QString> ConsolePrompter::askValue(const QString &text, const QString &)
{
    // Value, password and file questions cannot be answered from the policy, so they throw even
    // under Yes or No, and they are not added to messages().
    platform::refuseInsideTransaction(text);
    throw UnansweredQuestion{text};
}

std::optional<QString> ConsolePrompter::askPassword(const QString &text)
{
    platform::refuseInsideTransaction(text);
    throw UnansweredQuestion{text};
}

std::optional<QString> ConsolePrompter::chooseFile(const QString &caption, const QString &, const QString &)
{
    platform::refuseInsideTransaction(caption);
    throw UnansweredQuestion{caption};
}

std::optional<QString> ConsolePrompter::chooseFolder(const QString &caption, const QString &)
{
    platform::refuseInsideTransaction(caption);
    throw UnansweredQuestion{caption};
}

} // namespace lumora::platform
