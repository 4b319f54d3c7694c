/*
 * Runs a rating prompt with three buttons. All three close it, and "rate" opens the store page
 * first. The single instance is made on first use and dropped by the reset hook.
 */
#include "game/screens/ui_app_stars.h"

#include <memory>

#include "engine/core/reset.h"
#include "game/gameplay/game_zone.h"
#include "game/runtime/plexo_utils.h"
#include "game/screens/url_opener.h"
#include "screen_wiring.h"

namespace {

std::unique_ptr<UIAppStars>& AppStarsSlot() {
    static std::unique_ptr<UIAppStars> inst;
    return inst;
}

}  // namespace

UIAppStars& UIAppStars::Instance() {
    if (!AppStarsSlot())
        AppStarsSlot() = std::make_unique<UIAppStars>();
    return *AppStarsSlot();
}

void UIAppStars::ResetForTests() {
    AppStarsSlot().reset();
}
const engine::ResetHook kResetUIAppStars{engine::ResetStage::Game, &UIAppStars::ResetForTests};

void UIAppStars::Init(engine::GameObject* root) {
    thisObj = root;
    // The handlers look the instance up at click time and capture no pointer, so a click after
    // ResetForTests does not reach a deleted object. Init must then run again to give the new
    // instance its root.
    screens::OnClick("rate", root, [] { Instance().ClickRate(); });
    screens::OnClick("later", root, [] { Instance().ClickLater(); });
    screens::OnClick("nothanks", root, [] { Instance().ClickNo(); });
}

void UIAppStars::Show() {
    Visible(true);
}

void UIAppStars::Visible(bool visible) {
    PlexoUtils::SetActive(thisObj, visible);
}

void UIAppStars::ClickRate() {
    UrlOpener::OpenURL(GameZone::APP_STORE_URL);
    Visible(false);
}

void UIAppStars::ClickLater() {
    Visible(false);
}

void UIAppStars::ClickNo() {
    Visible(false);
}
