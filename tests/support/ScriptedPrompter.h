// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Prompter.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace lumora::test {

/// A Prompter that is told the expected dialogue in order: each prompt must match the next
/// expectation's kind and text exactly, and gets its answer. An unexpected prompt fails the
/// test; expectations left over are reported by verifyDone() (and by the destructor).
class ScriptedPrompter final : public platform::Prompter {
public:
    enum class Kind { Inform, Warn, Error, Confirm, Ask, Value, Password, File, Folder };

    ~ScriptedPrompter() override;

    ScriptedPrompter &expectInform(const QString &text);
    ScriptedPrompter &expectWarn(const QString &text);
    ScriptedPrompter &expectError(const QString &text);
    ScriptedPrompter &expectConfirm(const QString &text, bool yes);
    ScriptedPrompter &expectAsk(const QString &text, platform::Answer answer);
    /// A value, password, file or folder request; nullopt answers Cancel.
    ScriptedPrompter &expectValue(const QString &text, std::optional<QString> answer);
    ScriptedPrompter &expectPassword(const QString &text, std::optional<QString> answer);
    ScriptedPrompter &expectFile(const QString &caption, std::optional<QString> answer);
    ScriptedPrompter &expectFolder(const QString &caption, std::optional<QString> answer);

    /// Runs `action` while the last expected prompt is on screen, before it is answered: what
    /// another workstation does while this one waits for the user.
    ScriptedPrompter &meanwhile(std::function<void()> action);

    /// For the test of the check itself: a prompt inside an open transaction is refused (it
    /// throws platform::PromptInTransaction) without failing the test.
    ScriptedPrompter &expectRefusalInsideTransaction()
    {
        m_expectRefusal = true;
        return *this;
    }

    /// The connection this prompter's operations run on, when the test plays another
    /// workstation on a second connection in the same thread: only this one's open transaction
    /// refuses a prompt.
    ScriptedPrompter &watchConnection(const void *connection)
    {
        m_connection = connection;
        return *this;
    }

    /// True when every expectation was used and nothing unexpected came; otherwise fails the test.
    bool verifyDone();
    /// Every prompt text seen, in order.
    const QStringList &seen() const { return m_seen; }

    void inform(const QString &text) override;
    void warn(const QString &text) override;
    void error(const QString &text) override;
    bool confirm(const QString &text) override;
    platform::Answer ask(const QString &text) override;
    std::optional<QString> askValue(const QString &text, const QString &initial) override;
    std::optional<QString> askPassword(const QString &text) override;
    std::optional<QString> chooseFile(const QString &caption, const QString &directory,
                                      const QString &filter) override;
    std::optional<QString> chooseFolder(const QString &caption, const QString &directory) override;

private:
    struct Step {
        Kind kind = Kind::Inform;
        QString text;
        bool yes = false;
        platform::Answer answer = platform::Answer::Cancel;
        std::optional<QString> value;
        std::function<void()> meanwhile;
    };
    static Step make(Kind kind, const QString &text);
    Step take(Kind kind, const QString &text);
    QList<Step> m_steps;
    QStringList m_seen;
    QStringList m_failures;
    bool m_verified = false;
    bool m_expectRefusal = false;
    const void *m_connection = nullptr;
};

} // namespace lumora::test
