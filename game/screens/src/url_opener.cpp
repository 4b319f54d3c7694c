/*
 * Passes a URL to the handler if one is set, and otherwise just logs it.
 */
#include "game/screens/url_opener.h"

#include "engine/core/log.h"
#include "engine/core/reset.h"

namespace {

// Built on first use, so it is ready even for calls made during static initialisation.
std::function<void(const std::string&)>& Handler() {
    static std::function<void(const std::string&)> handler;
    return handler;
}

}  // namespace

void UrlOpener::OpenURL(const std::string& url) {
    if (Handler()) {
        Handler()(url);
    } else {
        engine::log::Info("open url: " + url);
    }
}

// Replaces the previous handler; an empty one brings back logging.
void UrlOpener::SetHandler(std::function<void(const std::string&)> handler) {
    Handler() = std::move(handler);
}

void UrlOpener::ResetForTests() {
    Handler() = nullptr;
}
const engine::ResetHook kResetUrlOpener{engine::ResetStage::Game, &UrlOpener::ResetForTests};
