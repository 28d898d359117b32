// SPDX-License-Identifier: GPL-3.0-or-later
#include "ProgramServices.h"

#include "app/ActivityLog.h"
#include "app/AppContext.h"
#include "sales/MainWindow.h"

namespace lumora::app {

std::optional<Services> ProgramServices(const AppContext &ctx)
{
    return ctx.services();
}

std::optional<Services> ProgramServices(desktop::MainWindow &window)
{
    // Takes the context's services and adds a password question answered by the window. The lambda
    // holds the window by reference, so the services must not outlive the window.
    std::optional<Services> s = ProgramServices(window.services().ctx);
    if (s)
        s->askPassword = [&window] { return window.askSystemPassword(); };
    return s;
}

} // namespace lumora::app
