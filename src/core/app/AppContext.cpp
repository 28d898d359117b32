// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/AppContext.h"

#include "app/ActivityLog.h"

namespace lumora {

// Assembles Services from the pointed-to pieces and returns nullopt without a store, prompter or
// clock. The log callback keeps a raw pointer, so the ActivityLog must outlive the returned
// Services.
std::optional<Services> AppContext::services() const
{
    if (!store || !prompter || !clock)
        return std::nullopt;
    Services s(*store, *prompter, *clock, waiter ? *waiter : Services::sleepingWaiter());
    s.sessions = sessions;
    if (ActivityLog *activity = log)
        s.log = [activity](const QString &entry, bool always) {
            always ? activity->writeAlways(entry) : activity->write(entry);
        };
    return s;
}

} // namespace lumora
