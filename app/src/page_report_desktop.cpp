/*
 * Discards the report function without calling it.
 */
#include "app/page_report.h"

void ShowReportToPage(std::function<std::string()>) {}
