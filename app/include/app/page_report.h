#pragma once

#include <functional>
#include <string>

/// Lets the page the game runs in read the run's JSON summary (the one `--report` writes) at any
/// time, as `Module.tumbrixReport()`; nullptr withdraws it. A desktop run writes its summary to
/// the report file instead, so there this does nothing.
void ShowReportToPage(std::function<std::string()> report);
