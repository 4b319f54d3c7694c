// The stand-in settings file (stand_ins.toml in the data folder).
#include "engine/services/local_settings.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto load =
        engine::services::ParseLocalStandInSettings(fuzz::Text(data, size), "stand_ins.toml", "/nonexistent");
    const auto& ads = load.settings.ads;
    // Values out of range are refused, never kept.
    FUZZ_CHECK(ads.fillRate >= 0.0 && ads.fillRate <= 1.0);
    FUZZ_CHECK(ads.showFailureRate >= 0.0 && ads.showFailureRate <= 1.0);
    FUZZ_CHECK(ads.loadDelaySeconds >= 0.0 && ads.loadDelaySeconds <= 3600.0);
    FUZZ_CHECK(load.settings.messaging.checkFrames >= 1);
    for (const std::string& e : load.errors)
        FUZZ_CHECK(e.rfind("stand_ins.toml: ", 0) == 0);
    return 0;
}
