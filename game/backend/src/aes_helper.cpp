/*
 * Feeds the deployment's key and IV texts to the engine's AES calls and turns each result into an
 * optional, dropping the reason for a failure. The overloads without a key pass PublicKey() on to
 * those with one, and both directions read the same Iv().
 */
#include "game/backend/aes_helper.h"

#include "engine/crypto/aes.h"
#include "engine/platform/deploy_config.h"

const std::string& AESHelper::PublicKey() {
    return engine::platform::Deployment::Current().aesKey;
}

const std::string& AESHelper::Iv() {
    return engine::platform::Deployment::Current().aesIv;
}

// Looks only for empty texts; whether they are usable shows in Encrypt and Decrypt.
bool AESHelper::IsConfigured() {
    return !PublicKey().empty() && !Iv().empty();
}

std::optional<std::string> AESHelper::Encrypt(std::string_view str) {
    return Encrypt(str, PublicKey());
}

std::optional<std::string> AESHelper::Encrypt(std::string_view str, std::string_view key) {
    auto sealed = engine::crypto::EncryptToBase64(str, key, Iv());
    if (!sealed)
        return std::nullopt;
    return std::move(sealed).value();
}

std::optional<std::string> AESHelper::Decrypt(std::string_view str) {
    return Decrypt(str, PublicKey());
}

std::optional<std::string> AESHelper::Decrypt(std::string_view str, std::string_view key) {
    auto opened = engine::crypto::DecryptFromBase64(str, key, Iv());
    if (!opened)
        return std::nullopt;
    return std::move(opened).value();
}
