/*
 * Shows the result of a level, credits the win reward and leads on to the next level or a retry.
 * Show fills the texts, credits a win at once and schedules WinShow or LoseShow, which chain their
 * steps through completion callbacks until the background button is enabled. ClickStart then
 * leaves through GoGame, after an interstitial ad if the level was won and one is ready. Init must
 * come before Show, because it finds the parts and records their resting positions.
 */
#include "game/screens/ui_game_result.h"

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/reset.h"
#include "engine/tween/tween.h"
#include "engine/ui/localization.h"
#include "game/gameplay/game_manager.h"
#include "game/gameplay/game_zone.h"
#include "game/profile/user_info.h"
#include "game/runtime/coroutine_utils.h"
#include "game/runtime/plexo_utils.h"
#include "game/runtime/sound_manager.h"
#include "game/runtime/string_utils.h"
#include "game/screens/ui_gaming.h"
#include "game/screens/ui_home.h"
#include "game/sdk/sdk_manager.h"
#include "screen_wiring.h"

namespace {

constexpr glm::vec4 kWhite{1.0f, 1.0f, 1.0f, 1.0f};

std::unique_ptr<UIGameResult>& GameResultSlot() {
    static std::unique_ptr<UIGameResult> inst;
    return inst;
}

std::string Translate(const std::string& term) {
    return engine::Localization::GetTranslation(term);
}

// An empty handle is skipped, so a layout without this label still works.
void SetText(const engine::Handle<engine::Text>& text, std::string value) {
    if (engine::Text* t = text.get())
        t->SetText(std::move(value));
}

glm::vec2 LocalXY(const engine::Transform* t) {
    return t ? glm::vec2(t->localPosition()) : glm::vec2(0.0f);
}

}  // namespace

const std::array<std::string, UIGameResult::WIN_WORDS_LENGTH> UIGameResult::WIN_Words = {
    "Brilliant", "Epic",      "Incredible", "Fabulous", "Phenomenal",
    "Amazing",   "Wonderful", "Marvelous",  "Fantastic"};
const std::array<std::string, UIGameResult::LOSE_WORDS_LENGTH> UIGameResult::LOSE_Words = {
    "SoClose", "Almost", "PrettyClose"};

void UIGameResultWin::Init(engine::GameObject* panel) {
    thisObj = panel;
    screens::OnClick("adbtn", panel, [] { UIGameResult::Instance().uiWin.ClickAd(); });
    resultBaseRewardShow = screens::ChildComponent<engine::Text>("reward", panel);
    SetText(screens::ChildComponent<engine::Text>("adrate", panel),
            StringUtils::ConnectString({"X", std::to_string(GameZone::PASS_LEVEL_AD_MORE_RATE)}));
    adMoreRewardShow = screens::ChildComponent<engine::Text>("adreward", panel);
}

// Sets the final reward to the base amount, pays it and leaves the line at zero; WinShow starts
// the count-up later, once the panel is visible.
void UIGameResultWin::Show(int baseReward) {
    gameBaseReward = baseReward;
    GameFinalReward(baseReward);
    // Must be cleared before CreditFinalReward, which pays the final reward less this amount. A
    // value left from the previous win would reduce the new payment.
    creditedReward = 0;
    SetText(adMoreRewardShow, std::to_string(baseReward * GameZone::PASS_LEVEL_AD_MORE_RATE));
    // Credited as the screen opens, in the same commit as the raised level, so that leaving the
    // game on this screen loses nothing.
    CreditFinalReward();
    // Outdates the callbacks of a count-up still running from an earlier win, so they cannot
    // overwrite the zero shown next.
    ++countUpRun_;
    ShowReward(0);
}

void UIGameResultWin::ClickAd() {
    if (!OverSeasSDK::SDKManager::IsRewardVideoReady())
        return;
    OverSeasSDK::SDKManager::ShowISRewardVideo(
        [](bool canGet) { UIGameResult::Instance().uiWin.AdCall(canGet); });
}

// Raises the final reward and pays just the difference. With a base of 20 and a rate of 3, 20 is
// already credited, so 40 is added and the line goes on to 60. Without a grant the base reward
// stands.
void UIGameResultWin::AdCall(bool canGet) {
    if (!canGet)
        return;
    GameFinalReward(gameBaseReward * GameZone::PASS_LEVEL_AD_MORE_RATE);
    CreditFinalReward();
    CountUp();
}

// Counts from the number now on the line, so an ad bonus continues from there and does not restart
// at zero. Each run takes a new number, and callbacks of older runs see the mismatch and do
// nothing.
void UIGameResultWin::CountUp() {
    const int run = ++countUpRun_;
    const int target = GameFinalReward();
    CoroutineUtils* scheduler = CoroutineUtils::Instance();
    // With no scheduler to animate the count, the final amount is shown at once.
    if (!scheduler) {
        ShowReward(target);
        return;
    }
    scheduler->LerpToTarget(
        static_cast<float>(shownReward), static_cast<float>(target), TIME_COUNT_UP,
        [run](float value) {
            UIGameResultWin& win = UIGameResult::Instance().uiWin;
            if (run == win.countUpRun_)
                win.ShowReward(static_cast<int>(std::lround(value)));
        },
        [run, target] {
            // Ends on the exact target, whatever the last rounded step showed.
            UIGameResultWin& win = UIGameResult::Instance().uiWin;
            if (run == win.countUpRun_)
                win.ShowReward(target);
        });
}

void UIGameResultWin::ShowReward(int reward) {
    shownReward = reward;
    SetText(resultBaseRewardShow, StringUtils::ConnectString({"+", std::to_string(reward)}));
    // The total counts along with the line: what the balance holds, less what the line has still to show.
    SetText(coinTotalShow, std::to_string(UserInfo::GetInstance().Coin() - (creditedReward - reward)));
}

// Pays what is still owed and records it, so calling it again for the same final reward adds
// nothing.
void UIGameResultWin::CreditFinalReward() {
    const int owed = GameFinalReward() - creditedReward;
    if (owed <= 0)
        return;
    UserInfo& user = UserInfo::GetInstance();
    user.Coin(UserInfo::SaturatingAdd(user.Coin(), owed));
    creditedReward = GameFinalReward();
}

void UIGameResultWin::visible(bool visible) {
    PlexoUtils::SetActive(thisObj, visible);
}

void UIGameResultLose::Init(engine::GameObject* panel) {
    thisObj = panel;
}

void UIGameResultLose::visible(bool visible) {
    PlexoUtils::SetActive(thisObj, visible);
}

UIGameResult& UIGameResult::Instance() {
    if (!GameResultSlot())
        GameResultSlot() = std::make_unique<UIGameResult>();
    return *GameResultSlot();
}

void UIGameResult::ResetForTests() {
    GameResultSlot().reset();
}
const engine::ResetHook kResetUIGameResult{engine::ResetStage::Game, &UIGameResult::ResetForTests};

void UIGameResult::Init(engine::GameObject* root) {
    thisObj = root;
    // The emoji fade starts from this colour, so its alpha must be zero before the first result is
    // shown.
    whiteTransparent.a = 0.0f;
    thisBtn = screens::ChildComponent<engine::Button>("Bg", root);
    if (engine::Button* bg = thisBtn.get())
        bg->onClick.AddListener([] { Instance().ClickStart(); });

    expressionEmojisImg = screens::ChildComponent<engine::Image>("expression/emojis", root);
    if (engine::Image* img = expressionEmojisImg.get())
        expressionEmojisGo = &img->gameObject();

    // Collects a label's parts and derives its slide. The layout position is the end, and the
    // start has a y smaller by UP_POS_Y: with a layout y of 300 and an offset of 50, the label
    // goes from 250 to 300. Init must therefore run while the labels are at rest, or a position in
    // mid-slide would be taken as the end.
    auto takeText = [root](const char* name, engine::Handle<engine::GameObject>& go,
                           engine::Transform*& trans, engine::Handle<engine::Text>& show,
                           engine::Handle<engine::TweenAnimation>& tweener, glm::vec2& start,
                           glm::vec2& end) {
        engine::Text* text = screens::ChildComponent<engine::Text>(name, root);
        show = text;
        // For a missing label the remaining outputs keep their earlier values; the sequence steps
        // check for null themselves.
        if (!text)
            return;
        tweener = text->gameObject().GetComponent<engine::TweenAnimation>();
        trans = &text->transform();
        end = LocalXY(trans);
        start = end - glm::vec2(0.0f, static_cast<float>(UP_POS_Y));
        go = &text->gameObject();
    };
    takeText("encourageword", encourageWordGo, encourageWordTrans, encourageWordShow, encourageWordTweener,
             encourageWordPosStart, encourageWordPosEnd);
    takeText("resultstate", resultStateGo, resultStateTrans, resultStateShow, resultStateTweener,
             resultStatePosStart, resultStatePosEnd);
    takeText("pagetip", pageTipShowGo, pageTipShowTrans, pageTipShow, pageTipTweener, pageTipShowPosStart,
             pageTipShowPosEnd);

    // Both panels are replaced by new objects, so no reward or run number carries over from an
    // earlier Init.
    uiWin = UIGameResultWin();
    uiWin.Init(PlexoUtils::GetChild("Win", root));
    // Set after uiWin is replaced, or the handle would be lost. The label is looked up from the
    // root, not the Win panel, and Show also writes to it after a loss.
    uiWin.coinTotalShow = screens::ChildComponent<engine::Text>("coins/cointotal", root);
    uiLose = UIGameResultLose();
    uiLose.Init(PlexoUtils::GetChild("Lose", root));
    Visible(false);
}

void UIGameResult::Show(bool win) {
    isWin = win;
    // The parts are hidden first so that the sequence can reveal them one at a time, even if the
    // previous result left them visible.
    Hide();
    // Taps are blocked until the sequence ends in SelfBtnEnable, so the player cannot leave
    // halfway through it.
    if (engine::Button* bg = thisBtn.get())
        bg->SetInteractable(false);
    SetEncourageWord();
    engine::Action sequence;
    if (isWin) {
        if (engine::Image* img = expressionEmojisImg.get())
            img->SetSprite(GameZone::GetEmojis(true));
        SetText(resultStateShow, Translate("levelwin"));
        SetText(pageTipShow, Translate("taptoplay"));
        uiWin.Show(engine::engine().random().Range(GameZone::PASS_COIN_MIN, GameZone::PASS_COIN_MAX));
        sequence = [] { Instance().WinShow(); };
    } else {
        if (engine::Image* img = expressionEmojisImg.get())
            img->SetSprite(GameZone::GetEmojis(false));
        SetText(resultStateShow, Translate("levellose"));
        SetText(pageTipShow, Translate("retry"));
        // A loss credits nothing, so the total is the plain balance with no count-up.
        SetText(uiWin.coinTotalShow, std::to_string(UserInfo::GetInstance().Coin()));
        sequence = [] { Instance().LoseShow(); };
    }
    // The sequence runs a frame later, by which time the call below has made the root active.
    if (CoroutineUtils* scheduler = CoroutineUtils::Instance())
        scheduler->DelayFrame(1, sequence);
    Visible(true);
}

// Hides the parts but not the root, which Visible controls.
void UIGameResult::Hide() {
    uiWin.visible(false);
    uiLose.visible(false);
    PlexoUtils::SetActive(expressionEmojisGo, false);
    PlexoUtils::SetActive(encourageWordGo, false);
    PlexoUtils::SetActive(resultStateGo, false);
    PlexoUtils::SetActive(pageTipShowGo, false);
}

void UIGameResult::Visible(bool visible) {
    PlexoUtils::SetActive(thisObj, visible);
}

void UIGameResult::SetEncourageWord() {
    // The index must stay below the array length, so this relies on Range leaving out its upper
    // bound: nine win words need indexes 0 to 8.
    const std::string& term =
        isWin ? WIN_Words[static_cast<std::size_t>(engine::engine().random().Range(0, WIN_WORDS_LENGTH))]
              : LOSE_Words[static_cast<std::size_t>(engine::engine().random().Range(0, LOSE_WORDS_LENGTH))];
    SetText(encourageWordShow, Translate(term));
}

// Order on a win: the result state, then the emoji and encouraging word together, then the reward
// panel with its count-up and the page tip, and last the button. Each step starts from the
// completion of the one before.
void UIGameResult::WinShow() {
    // A loss slides this label in but a win does not, so it is put straight at its end position,
    // keeping its z.
    if (resultStateGo && resultStateTrans) {
        resultStateTrans->SetLocalPosition(glm::vec3(resultStatePosEnd, resultStateTrans->localPosition().z));
    }
    TweenAnimationPlay(resultStateGo.get(), resultStateTweener.get(), [] {
        UIGameResult& self = Instance();
        self.ExpressionEmojisTween({});
        self.UpperMoveTween(self.encourageWordTrans, self.encourageWordPosStart, self.encourageWordPosEnd,
                            TIME_TWEENER);
        self.TweenAnimationPlay(self.encourageWordGo.get(), self.encourageWordTweener.get(), [] {
            UIGameResult& s = Instance();
            s.uiWin.visible(true);
            // Starts once the panel is visible, counting up from the zero that Show left on the
            // line.
            s.uiWin.CountUp();
            s.UpperMoveTween(s.pageTipShowTrans, s.pageTipShowPosStart, s.pageTipShowPosEnd, TIME_TWEENER);
            s.TweenAnimationPlay(s.pageTipShowGo.get(), s.pageTipTweener.get(),
                                 [] { Instance().SelfBtnEnable(); });
        });
    });
}

// Order on a loss: the emoji, then the encouraging word and result state together, then the page
// tip and the button. The word gets no continuation, so the chain goes on once, from the result
// state.
void UIGameResult::LoseShow() {
    ExpressionEmojisTween([] {
        UIGameResult& self = Instance();
        self.UpperMoveTween(self.encourageWordTrans, self.encourageWordPosStart, self.encourageWordPosEnd,
                            TIME_TWEENER);
        self.TweenAnimationPlay(self.encourageWordGo.get(), self.encourageWordTweener.get(), {});
        self.UpperMoveTween(self.resultStateTrans, self.resultStatePosStart, self.resultStatePosEnd,
                            TIME_TWEENER);
        self.TweenAnimationPlay(self.resultStateGo.get(), self.resultStateTweener.get(), [] {
            UIGameResult& s = Instance();
            s.UpperMoveTween(s.pageTipShowTrans, s.pageTipShowPosStart, s.pageTipShowPosEnd, TIME_TWEENER);
            s.TweenAnimationPlay(s.pageTipShowGo.get(), s.pageTipTweener.get(),
                                 [] { Instance().SelfBtnEnable(); });
        });
    });
}

void UIGameResult::ExpressionEmojisTween(engine::Action complete) {
    engine::Image* img = expressionEmojisImg.get();
    // With no image to fade, the continuation runs at once; otherwise a loss would stop here and
    // the button would stay disabled.
    if (!img) {
        complete();
        return;
    }
    // Made transparent before it is activated, so the image does not flash at full colour.
    img->SetColor(whiteTransparent);
    PlexoUtils::SetActive(expressionEmojisGo, true);
    engine::tween::Color(*img, kWhite, TIME_TWEENER).OnComplete(std::move(complete));
}

void UIGameResult::TweenAnimationPlay(engine::GameObject* tweenObj, engine::TweenAnimation* tween,
                                      engine::Action complete) {
    if (!tween) {
        // Without an animation there is nothing to wait for; the sequence must still reach its end.
        PlexoUtils::SetActive(tweenObj, true);
        complete();
        return;
    }
    tween->Restart();
    PlexoUtils::SetActive(tweenObj, true);
    // The component keeps its listeners between results. Without this, a second win would run the
    // first win's continuation as well and start the later steps twice.
    tween->onComplete.RemoveAllListeners();
    if (complete)
        tween->onComplete.AddListener(std::move(complete));
}

// Jumps to the start and slides to the end over the given time. Positions hold just x and y, so z
// is taken from the target; a null target, from a label missing in the layout, is ignored.
void UIGameResult::UpperMoveTween(engine::Transform* target, glm::vec2 start, glm::vec2 end, float time) {
    if (!target)
        return;
    const float z = target->localPosition().z;
    target->SetLocalPosition(glm::vec3(start, z));
    engine::tween::LocalMove(*target, glm::vec3(end, z), time);
}

void UIGameResult::SelfBtnEnable() {
    if (engine::Button* bg = thisBtn.get())
        bg->SetInteractable(true);
}

void UIGameResult::ClickStart() {
    SoundManager::GetInstance().PlayBtnClick();
    // One continue per result: a second tap before the screen goes would start a second level.
    if (engine::Button* bg = thisBtn.get())
        bg->SetInteractable(false);
    // Clears the flag that UIGaming::ClickBack sets, before the ad or the level starts.
    GameManager::RayPinsPause = false;
    if (!isWin) {
        GoGame(false);
        return;
    }
    // After a win with an ad ready, the next level waits for the ad's callback. A loss has
    // returned above and retries without an ad.
    if (OverSeasSDK::SDKManager::IsInterstitialAdReady()) {
        OverSeasSDK::SDKManager::ShowInterstitialAd([] { Instance().GoGame(true); });
        return;
    }
    GoGame(true);
}

void UIGameResult::GoGame(bool nextLevel) {
    UIHome::Instance().Close();
    // The label is read from UserInfo before GameReset runs, so a raised level must already be
    // stored there.
    UIGaming::Instance().UpdateLevel();
    UIGaming::Instance().Visible(true);
    if (GameManager* manager = GameManager::Instance())
        manager->GameReset(nextLevel);
    Visible(false);
}
