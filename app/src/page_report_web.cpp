/*
 * Keeps the function that makes the report and lets the page's JavaScript call it through an
 * exported C function; until one is set, the page gets an empty JSON object.
 */
#include <emscripten/emscripten.h>

#include "app/page_report.h"

namespace {

std::function<std::string()>& Report() {
    static std::function<std::string()> report;
    return report;
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const char* tumbrix_report() {
    // Static so that the returned pointer outlives the call; the next call overwrites the text, so
    // the caller must copy it before then.
    static std::string text;
    text = Report() ? Report()() : std::string("{}");
    return text.c_str();
}

void ShowReportToPage(std::function<std::string()> report) {
    Report() = std::move(report);
}
