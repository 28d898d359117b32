// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Clock.h"

#include <QThread>

namespace lumora::platform {

void SleepingWaiter::waitSeconds(int seconds)
{
    // A zero or negative wait returns at once.
    if (seconds > 0)
        QThread::sleep(static_cast<unsigned long>(seconds));
}

} // namespace lumora::platform
