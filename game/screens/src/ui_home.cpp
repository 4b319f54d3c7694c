/*
 * Runs the home screen with the level, the coin total, a moving start prompt, and buttons for
 * settings and the store page. A tap on the background shows UIGaming and closes this screen. Show
 * rereads the level and coins from UserInfo, so changes made during play appear on return.
 */
#include "game/screens/ui_home.h"

#include <memory>
#include <string>

#include "engine/core/reset.h"
#include "engine/tween/tween.h"
#include "engine/ui/localization.h"
#include "engine/ui/text.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/game_zone.h"
#include "game/profile/user_info.h"
#include "game/runtime/plexo_utils.h"
#include "game/runtime/sound_manager.h"
#include "game/runtime/string_utils.h"
#include "game/screens/ui_gaming.h"
#include "game/screens/ui_setting.h"
#include "game/screens/url_opener.h"
#include "screen_wiring.h"

namespace {

constexpr float kPromptDrop = 60.0f;
constexpr float kPromptScale = 1.1f;
constexpr float kPromptSeconds = 1.0f;

std::unique_ptr<UIHome>& HomeSlot() {
    static std::unique_ptr<UIHome> inst;
    return inst;
}

}  // namespace

UIHome& UIHome::Instance() {
    if (!HomeSlot())
        HomeSlot() = std::make_unique<UIHome>();
    return *HomeSlot();
}

void UIHome::ResetForTests() {
    HomeSlot().reset();
}
const engine::ResetHook kResetUIHome{engine::ResetStage::Game, &UIHome::ResetForTests};

void UIHome::Init(engine::GameObject* root) {
    thisObj = root;
    screens::OnClick("Bg", root, [] { Instance().ClickStart(); });
    screens::OnClick("TopLeft/settingsbtn", root, [] { Instance().ClickSetting(); });
    screens::OnClick("TopRight/appstarsbtn", root, [] { Instance().ClickAppStars(); });
    levelShow = screens::ChildComponent<engine::Text>("levelpill/levelshow", root);
    coinTotal = screens::ChildComponent<engine::Text>("coins/cointotal", root);
    // The two tweens repeat without end, going back and forth. The drop is taken from the layout
    // position: with a y of 100 the prompt moves between 100 and 40. Init should run once per
    // root, since a second call would add further tweens and click listeners.
    if (engine::GameObject* prompt = PlexoUtils::GetChild("starttext", root)) {
        engine::Transform& t = prompt->transform();
        engine::tween::LocalMoveY(t, t.localPosition().y - kPromptDrop, kPromptSeconds)
            .SetLoops(-1, engine::tween::LoopType::Yoyo);
        engine::tween::Scale(t, kPromptScale, kPromptSeconds).SetLoops(-1, engine::tween::LoopType::Yoyo);
    }
}

void UIHome::Show() {
    UpdateProgress();
    Visible(true);
}

// Labels missing from the layout are skipped, each on its own.
void UIHome::UpdateProgress() {
    UserInfo& user = UserInfo::GetInstance();
    if (engine::Text* label = levelShow.get()) {
        label->SetText(StringUtils::ConnectString(
            {engine::Localization::GetTranslation("levelshow"), " ", std::to_string(user.Level())}));
    }
    if (engine::Text* coins = coinTotal.get())
        coins->SetText(std::to_string(user.Coin()));
}

void UIHome::Hide() {
    Visible(false);
}

void UIHome::Close() {
    // A settings screen opened in the moment before a result would otherwise stay over the level.
    UISetting::Instance().Visible(false);
    Hide();
}

void UIHome::Visible(bool visible) {
    PlexoUtils::SetActive(thisObj, visible);
}

void UIHome::ClickStart() {
    SoundManager::GetInstance().PlayBtnClick();
    // The label is refreshed before the screen appears, because Visible alone would leave the old
    // level number.
    UIGaming::Instance().UpdateLevel();
    UIGaming::Instance().Visible(true);
    // Undoes the pause set by UIGaming::ClickBack.
    GameManager::RayPinsPause = false;
    Close();
}

void UIHome::ClickSetting() {
    UISetting::Instance().Show();
    // Hide and not Close, because Close would also hide the settings screen opened on the line
    // above.
    Hide();
}

void UIHome::ClickAppStars() {
    UrlOpener::OpenURL(GameZone::APP_STORE_URL);
}
