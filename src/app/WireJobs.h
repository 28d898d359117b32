// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>
#include <memory>

namespace lumora::customers {
struct CustomerContext;
}
namespace lumora::history {
enum class HistorySource;
}
namespace lumora::sales {
class InDevelopmentSalesWindows;
}
namespace lumora::desktop {
class MainWindow;
struct InvoiceEditorServices;
}

namespace lumora::app {

/// What the job templates' wiring hands to the other areas.
struct JobsWiring {
    /// Owns what the job windows work with; keep it as long as the main window.
    std::shared_ptr<void> held;
    /// The history detail's "Make Job Template".
    std::function<void(int invoiceKey, history::HistorySource source)> makeFromHistory;
};

/// Plugs the job templates into the main window's Jobs (F7 and "Open the JOBS database") and the
/// invoice editor's "&Jobs" and "Convert this invoice into a JOB template".
JobsWiring wireJobs(desktop::MainWindow &window, sales::InDevelopmentSalesWindows &salesWindows,
                    desktop::InvoiceEditorServices &editor, customers::CustomerContext &customers);

} // namespace lumora::app
