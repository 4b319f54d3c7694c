// The input script parser of the tumbrix program.
#include <cmath>

#include "app/script.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::Text(data, size);
    const ScriptParse parsed = ParseScript(text, "fuzz.txt");
    if (!parsed.error.empty()) {
        FUZZ_CHECK(parsed.actions.empty());
        FUZZ_CHECK(parsed.error.rfind("fuzz.txt:", 0) == 0);
        return 0;
    }
    int last = 0;
    for (const ScriptAction& a : parsed.actions) {
        FUZZ_CHECK(a.line > last);
        last = a.line;
        // Times a run could never reach (nan, inf) are refused.
        FUZZ_CHECK(std::isfinite(a.seconds) && a.seconds >= 0.0);
        FUZZ_CHECK(a.point.x >= 0.0f && a.point.x <= 1080.0f && a.point.y >= 0.0f && a.point.y <= 1920.0f);
    }
    return 0;
}
