#pragma once

#include <array>
#include <glm/glm.hpp>
#include <string>

#include "engine/core/action.h"
#include "engine/core/game_object.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/tween/tween_animation.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

/// The win panel: base reward, bonus factor, bonus amount and the rewarded-video button.
class UIGameResultWin {
  public:
    /// Wires "adbtn", finds "reward" and "adreward", writes "X10" into "adrate".
    void Init(engine::GameObject* panel);
    /// Sets the base and final reward and their texts, and credits the base reward; the panel
    /// stays hidden.
    void Show(int baseReward);
    /// Shows a rewarded video when one is ready.
    void ClickAd();
    /// Rewarded-video completion: an earned reward makes the final reward base x 10 and credits
    /// what that adds.
    void AdCall(bool canGet);
    /// Adds to the coin balance what the final reward holds beyond what this win has credited.
    void CreditFinalReward();
    /// Shows or hides the panel.
    void visible(bool visible);
    /// Counts the coin line (and the coin total with it) up from what it shows to what the win is
    /// worth now.
    void CountUp();
    /// Coins the win is worth: the base reward, or ten times it after an earned video.
    int GameFinalReward() const { return gameFinalReward_; }
    void GameFinalReward(int value) { gameFinalReward_ = value; }

    /// The panel.
    engine::Handle<engine::GameObject> thisObj;
    /// Coins earned by the level.
    int gameBaseReward = 0;
    /// Coins of this win already added to the balance.
    int creditedReward = 0;
    /// "+" and the base reward.
    engine::Handle<engine::Text> resultBaseRewardShow;
    /// The bonus amount.
    engine::Handle<engine::Text> adMoreRewardShow;
    /// The player's coins.
    engine::Handle<engine::Text> coinTotalShow;
    /// Coins the coin line shows at the moment.
    int shownReward = 0;

    /// Seconds a count-up takes.
    static constexpr float TIME_COUNT_UP = 0.6f;

  private:
    void ShowReward(int reward);

    int gameFinalReward_ = 0;
    // A later count-up takes over from one still running.
    int countUpRun_ = 0;
};

/// The lose panel; it is never shown.
class UIGameResultLose {
  public:
    /// Stores the panel.
    void Init(engine::GameObject* panel);
    /// Nothing to show.
    void Show() {}
    /// Shows or hides the panel.
    void visible(bool visible);

    /// The panel.
    engine::Handle<engine::GameObject> thisObj;
};

/// The result screen: emoji, encouragement word, result line and tip sliding in one after
/// another, then a tap anywhere continues.
class UIGameResult {
  public:
    static constexpr int WIN_WORDS_LENGTH = 9;
    static constexpr int LOSE_WORDS_LENGTH = 3;
    /// Local units below the resting place where a text starts its slide.
    static constexpr int UP_POS_Y = 90;
    /// Seconds of every slide and of the emoji fade.
    static constexpr float TIME_TWEENER = 0.5f;
    /// Win encouragement terms.
    static const std::array<std::string, WIN_WORDS_LENGTH> WIN_Words;
    /// Lose encouragement terms.
    static const std::array<std::string, LOSE_WORDS_LENGTH> LOSE_Words;

    /// The controller, created on first use.
    static UIGameResult& Instance();
    static void ResetForTests();

    /// Wires the screen and hides it.
    void Init(engine::GameObject* root);
    /// Opens the screen for a result with "Bg" disabled until the entry sequence ends.
    void Show(bool isWin);
    /// Hides the panels, the emoji and the three texts (not the root).
    void Hide();
    /// Shows or hides the screen's root.
    void Visible(bool visible);

    /// Sets a random win or lose word.
    void SetEncourageWord();
    /// The win entry sequence.
    void WinShow();
    /// The lose entry sequence.
    void LoseShow();
    /// Fades the emoji in from transparent white over TIME_TWEENER.
    void ExpressionEmojisTween(engine::Action complete);
    /// Restarts a text's animation, shows it, and makes `complete` its only completion listener.
    void TweenAnimationPlay(engine::GameObject* tweenObj, engine::TweenAnimation* tween,
                            engine::Action complete);
    /// Puts `target` at `start` and tweens its local position to `end` over `time` seconds.
    void UpperMoveTween(engine::Transform* target, glm::vec2 start, glm::vec2 end, float time);
    /// Lets "Bg" take taps.
    void SelfBtnEnable();
    /// "Bg": maybe an interstitial after a win, then the next or the same level.
    void ClickStart();
    /// Leaves the screen and starts a level.
    void GoGame(bool nextLevel);

    /// The result being shown.
    bool isWin = false;
    /// The screen's root.
    engine::Handle<engine::GameObject> thisObj;
    /// The "Bg" button.
    engine::Handle<engine::Button> thisBtn;
    /// Start colour of the emoji fade.
    glm::vec4 whiteTransparent{1.0f, 1.0f, 1.0f, 1.0f};

    engine::Handle<engine::GameObject> expressionEmojisGo;
    engine::Handle<engine::Image> expressionEmojisImg;

    engine::Handle<engine::GameObject> encourageWordGo;
    engine::Transform* encourageWordTrans = nullptr;
    engine::Handle<engine::Text> encourageWordShow;
    engine::Handle<engine::TweenAnimation> encourageWordTweener;
    glm::vec2 encourageWordPosStart{0.0f};
    glm::vec2 encourageWordPosEnd{0.0f};

    engine::Handle<engine::GameObject> resultStateGo;
    engine::Transform* resultStateTrans = nullptr;
    engine::Handle<engine::Text> resultStateShow;
    engine::Handle<engine::TweenAnimation> resultStateTweener;
    glm::vec2 resultStatePosStart{0.0f};
    glm::vec2 resultStatePosEnd{0.0f};

    engine::Handle<engine::GameObject> pageTipShowGo;
    engine::Transform* pageTipShowTrans = nullptr;
    engine::Handle<engine::Text> pageTipShow;
    engine::Handle<engine::TweenAnimation> pageTipTweener;
    glm::vec2 pageTipShowPosStart{0.0f};
    glm::vec2 pageTipShowPosEnd{0.0f};

    /// Win panel controller.
    UIGameResultWin uiWin;
    /// Lose panel controller.
    UIGameResultLose uiLose;
};
