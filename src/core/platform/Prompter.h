// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace lumora::platform {

/// Answer of a Yes/No/Cancel question.
enum class Answer { Yes, No, Cancel };

/// Every message box of the system goes through a Prompter. Texts are the system's own.
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual void inform(const QString &text) = 0;
    virtual void warn(const QString &text) = 0;
    virtual void error(const QString &text) = 0;
    /// Yes/No question; true for Yes.
    virtual bool confirm(const QString &text) = 0;
    /// Yes/No/Cancel question.
    virtual Answer ask(const QString &text) = 0;
    /// Asks for a line of text; nullopt when cancelled.
    virtual std::optional<QString> askValue(const QString &text, const QString &initial = {}) = 0;
    /// Asks for a password (masked); nullopt when cancelled.
    virtual std::optional<QString> askPassword(const QString &text) = 0;
    /// Asks for an existing file to open; nullopt when cancelled.
    virtual std::optional<QString> chooseFile(const QString &caption, const QString &directory,
                                              const QString &filter = {}) = 0;
    /// Asks for a folder; nullopt when cancelled.
    virtual std::optional<QString> chooseFolder(const QString &caption, const QString &directory) = 0;
};

/// Progress of long work: a fraction done (0..1, negative when unknown) and a status text.
using Progress = std::function<void(double fraction, const QString &status)>;

/// A progress callback that shows nothing.
inline Progress noProgress()
{
    return [](double, const QString &) {};
}

} // namespace lumora::platform
