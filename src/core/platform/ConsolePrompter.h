// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/Prompter.h"

#include <QStringList>

namespace lumora::platform {

/// Prompter for lumora-admin: messages go to standard error; questions are answered from
/// --yes / --no, and fail with the question's text when neither was given.
class ConsolePrompter final : public Prompter {
public:
    enum class Policy { Refuse, Yes, No };
    explicit ConsolePrompter(Policy policy) : m_policy(policy) {}

    void inform(const QString &text) override;
    void warn(const QString &text) override;
    void error(const QString &text) override;
    bool confirm(const QString &text) override;
    Answer ask(const QString &text) override;
    std::optional<QString> askValue(const QString &text, const QString &initial) override;
    std::optional<QString> askPassword(const QString &text) override;
    std::optional<QString> chooseFile(const QString &caption, const QString &directory,
                                      const QString &filter) override;
    std::optional<QString> chooseFolder(const QString &caption, const QString &directory) override;

    /// Messages shown so far (lumora-admin reports them in its JSON output).
    const QStringList &messages() const { return m_messages; }

private:
    bool answer(const QString &text);
    Policy m_policy;
    QStringList m_messages;
};

/// Thrown when a question reaches lumora-admin without --yes or --no.
struct UnansweredQuestion {
    QString text;
};

} // namespace lumora::platform
