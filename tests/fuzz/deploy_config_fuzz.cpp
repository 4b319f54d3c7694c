// The deployment settings file.
#include "engine/platform/deploy_config.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto load =
        engine::platform::ParseDeployConfig(fuzz::Text(data, size), "deploy.toml", "/nonexistent");
    // Settings that parse without an error must also give nothing to report when the separate
    // check reads them under the same file name.
    if (load.ok())
        FUZZ_CHECK(engine::platform::CheckDeployConfig(load.config, "deploy.toml").empty());
    for (const std::string& e : load.errors)
        FUZZ_CHECK(e.rfind("deploy.toml", 0) == 0);
    return 0;
}
