// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Services.h"

#include "platform/Clock.h"

namespace lumora {

// Built on the first call and shared by every three-argument Services.
platform::Waiter &Services::sleepingWaiter()
{
    static platform::SleepingWaiter waiter;
    return waiter;
}

} // namespace lumora
