// The login server's answer to the encrypted login post, opened as the POST client opens it.
#include "engine/crypto/aes.h"
#include "engine/platform/deploy_config.h"
#include "fuzz_input.h"
#include "game/backend/aes_helper.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The example settings' key and IV, as a deployment would give them.
    const auto load = engine::platform::LoadDeployConfig(std::filesystem::path(TUMBRIX_SOURCE_DIR) /
                                                         "config" / "deploy.example.toml");
    FUZZ_CHECK(load.ok() && !load.config.aesKey.empty());
    engine::platform::Deployment::Set(load.config);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<std::string> answer = AESHelper::Decrypt(fuzz::Text(data, size));
    if (answer) {
        FUZZ_CHECK(engine::crypto::IsValidUtf8(*answer));
        const std::optional<std::string> sealed = AESHelper::Encrypt(*answer);
        FUZZ_CHECK(sealed && AESHelper::Decrypt(*sealed) == answer);
    }
    return 0;
}
