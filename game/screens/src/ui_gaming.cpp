/*
 * Runs the screen shown during a level: the level label, a restart button and a button back to the
 * home screen. The label is read from UserInfo on UpdateLevel, so screens that call Visible
 * directly must call UpdateLevel first, as UIHome and UIGameResult do.
 */
#include "game/screens/ui_gaming.h"

#include <memory>
#include <string>

#include "engine/core/reset.h"
#include "engine/ui/localization.h"
#include "game/gameplay/game_manager.h"
#include "game/profile/user_info.h"
#include "game/runtime/plexo_utils.h"
#include "game/runtime/string_utils.h"
#include "game/screens/ui_home.h"
#include "screen_wiring.h"

namespace {

std::unique_ptr<UIGaming>& GamingSlot() {
    static std::unique_ptr<UIGaming> inst;
    return inst;
}

}  // namespace

UIGaming& UIGaming::Instance() {
    if (!GamingSlot())
        GamingSlot() = std::make_unique<UIGaming>();
    return *GamingSlot();
}

void UIGaming::ResetForTests() {
    GamingSlot().reset();
}
const engine::ResetHook kResetUIGaming{engine::ResetStage::Game, &UIGaming::ResetForTests};

void UIGaming::Init(engine::GameObject* root) {
    thisObj = root;
    screens::OnClick("resetbtn", root, [] { Instance().ClickReset(); });
    levelShow = screens::ChildComponent<engine::Text>("levelshow", root);
    screens::OnClick("backbtn", root, [] { Instance().ClickBack(); });
    // Restarting is allowed from the start; after CanReset(false) the button does nothing until
    // CanReset(true).
    canResetLevel = true;
}

void UIGaming::Show() {
    UpdateLevel();
    Visible(true);
}

void UIGaming::UpdateLevel() {
    if (engine::Text* label = levelShow.get()) {
        label->SetText(StringUtils::ConnectString({engine::Localization::GetTranslation("levelshow"), " ",
                                                   std::to_string(UserInfo::GetInstance().Level())}));
    }
}

void UIGaming::CanReset(bool can) {
    canResetLevel = can;
}

void UIGaming::Visible(bool visible) {
    PlexoUtils::SetActive(thisObj, visible);
}

void UIGaming::ClickReset() {
    if (!canResetLevel)
        return;
    if (GameManager* manager = GameManager::Instance())
        manager->GameReset(false);
}

void UIGaming::ClickBack() {
    UIHome::Instance().Show();
    // Stays set while the home screen is up; UIHome::ClickStart clears it when play goes on.
    GameManager::RayPinsPause = true;
    Visible(false);
}
