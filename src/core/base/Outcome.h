// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace lumora {

/// How an operation ended. A refusal's message has already been shown through the Prompter; it
/// is carried here for callers that report it elsewhere (lumora-admin).
struct Outcome {
    enum class Status { Done, Refused, Cancelled };
    Status status = Status::Done;
    QString message;
    /// For a refused save: the field that should take the focus.
    QString field;

    static Outcome done() { return {}; }
    static Outcome refused(const QString &message, const QString &field = {})
    {
        return {Status::Refused, message, field};
    }
    static Outcome cancelled(const QString &message = {}, const QString &field = {})
    {
        return {Status::Cancelled, message, field};
    }
    bool isDone() const { return status == Status::Done; }
    bool isRefused() const { return status == Status::Refused; }
    bool isCancelled() const { return status == Status::Cancelled; }
};

} // namespace lumora
