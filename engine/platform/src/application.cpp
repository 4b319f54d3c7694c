/*
 * Settles the data folder once, from an explicit choice or else from the environment, and
 * remembers it for later calls. The package identifier is read through from the deployment
 * settings in force.
 */
#include "engine/platform/application.h"

#include <cstdlib>
#include <optional>

#include "engine/core/reset.h"
#include "engine/platform/deploy_config.h"

namespace engine::platform {
namespace {

std::optional<std::filesystem::path>& Chosen() {
    static std::optional<std::filesystem::path> path;
    return path;
}

std::filesystem::path DefaultDataPath() {
    // A variable that is set but empty counts as unset and falls through to the next choice.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "tumbrix";
    if (const char* home = std::getenv("HOME"); home && *home) {
        return std::filesystem::path(home) / ".local" / "share" / "tumbrix";
    }
    return std::filesystem::current_path() / "tumbrix-data";
}

}  // namespace

const std::filesystem::path& Application::persistentDataPath() {
    auto& chosen = Chosen();
    // The default is stored as if chosen, so later changes to the environment have no effect until
    // a reset.
    if (!chosen)
        chosen = DefaultDataPath();
    return *chosen;
}

void Application::SetPersistentDataPath(std::filesystem::path path) {
    Chosen() = std::move(path);
}

std::string_view Application::version() {
    return TUMBRIX_APP_VERSION;
}

const std::string& Application::identifier() {
    return Deployment::Current().packageId;
}

void Application::ResetForTests() {
    Chosen().reset();
}
const ResetHook kResetApplication{ResetStage::Services, &Application::ResetForTests};

}  // namespace engine::platform
