/*
 * Drives the result screen from opening to the next level and checks its entry sequence, coin
 * counting, video bonus and interstitial. The fixture builds the object trees of the home, gaming
 * and result screens by hand, with a fake ad service in place of a real one. Tests open the
 * screen, advance it frame by frame and read texts and active flags from the tree. A win is
 * credited as the screen opens, while the visible count catches up over later frames, so tests
 * keep the account and the shown numbers apart.
 */
#include <algorithm>
#include <string>
#include <vector>

#include "../sdk/fakes.h"
#include "engine/tween/tween_animation.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/pointer.h"
#include "engine/ui/text.h"
#include "game/backend/http_client.h"
#include "game/backend/nimbo_event_call.h"
#include "game/screens/my_button.h"
#include "game/sdk/fb_sdk.h"
#include "game/sdk/firebase_sdk.h"
#include "game/sdk/iron_source_sdk.h"
#include "screens_fixture.h"

namespace {

using screens_test::ScreensTest;

// The three screens are initialised only after their trees exist. The names given to the parts are
// the paths that the tests look up later.
class ResultScreenTest : public ScreensTest {
  protected:
    void SetUp() override {
        ScreensTest::SetUp();
        ads = std::make_shared<fakes::FakeAds>();
        engine::services::Services::SetAds(ads);
        SoundManager::GetInstance().Register(&stage->transform());
        // One sprite in each pool leaves the random choice a single outcome, so tests can compare
        // the sprite name.
        GameZone::happyEmojisPool = {"Sprite/Emoji/happy0"};
        GameZone::cryEmojisPool = {"Sprite/Emoji/sad0"};
        home = Child(nullptr, "UIHome", false);
        for (const char* part : {"TopLeft/settingsbtn", "TopRight/appstarsbtn"}) {
            // Each path has exactly one slash: the part before it becomes the parent, the rest its
            // child.
            const std::string path(part);
            Child(Child(home, path.substr(0, path.find('/'))), path.substr(path.find('/') + 1));
        }
        Child(home, "starttext");
        gaming = Child(nullptr, "UIGaming", false);
        ChildWith<engine::Text>(gaming, "levelshow");
        UIHome::Instance().Init(home);
        UIGaming::Instance().Init(gaming);
        root = BuildResult();
        UIGameResult::Instance().Init(root);
    }

    // Adds a text with a fade from 0 to 1 over 0.2 seconds. The position given is the resting
    // place, which the win test expects to find again after the slide.
    engine::GameObject* AnimatedText(engine::GameObject* parent, const std::string& name, glm::vec2 at) {
        engine::GameObject* go = Child(parent, name);
        go->AddComponent<engine::Text>();
        auto* fade = go->AddComponent<engine::TweenAnimation>();
        fade->SetProperty(engine::TweenAnimation::Property::Fade);
        fade->SetFrom(glm::vec4(0.0f));
        fade->SetTo(glm::vec4(1.0f));
        fade->SetDuration(0.2f);
        go->transform().SetLocalPosition(glm::vec3(at, 0.0f));
        return go;
    }

    engine::GameObject* BuildResult() {
        engine::GameObject* r = Child(nullptr, "UIGameResult");
        ChildWith<engine::Button>(r, "Bg");
        ChildWith<engine::Image>(Child(r, "expression"), "emojis");
        AnimatedText(r, "encourageword", {0.0f, 180.0f});
        AnimatedText(r, "resultstate", {0.0f, 20.0f});
        AnimatedText(r, "pagetip", {0.0f, -760.0f});
        engine::GameObject* win = Child(r, "Win");
        ChildWith<engine::Text>(win, "reward");
        engine::GameObject* ad = Child(win, "adbtn");
        ad->AddComponent<MyButton>();
        ChildWith<engine::Text>(ad, "adrate");
        ChildWith<engine::Text>(ad, "adreward");
        Child(r, "Lose");
        ChildWith<engine::Text>(Child(r, "coins"), "cointotal");
        return r;
    }

    /// The coin line and the coin total, frame by frame, until the line has stood still for a second.
    std::vector<std::pair<std::string, std::string>> CountUpFrames() {
        std::vector<std::pair<std::string, std::string>> seen;
        for (int frame = 0, still = 0; frame < 600 && still < 60; ++frame) {
            const std::pair<std::string, std::string> now{TextOf("Win/reward"), TextOf("coins/cointotal")};
            still = !seen.empty() && seen.back() == now ? still + 1 : 0;
            if (still == 0)
                seen.push_back(now);
            Frames(1);
        }
        return seen;
    }

    // The path must exist below the result screen, because the result of Find is used without a
    // check.
    engine::GameObject* Part(std::string_view path) const {
        return &root->transform().Find(path)->gameObject();
    }
    std::string TextOf(std::string_view path) const {
        return Part(path)->GetComponent<engine::Text>()->text();
    }
    // Reads the object's own flag, so a part can count as shown while the screen above it is
    // hidden.
    bool Shown(std::string_view path) const { return Part(path)->activeSelf(); }
    bool TakesTaps() const { return Part("Bg")->GetComponent<engine::Button>()->interactable(); }

    // Sends the full press, release and click straight to the button, even when it is not
    // interactable. Ignoring the tap is thus left to the button and the screen, which is what the
    // tests rely on.
    void TapBg() {
        engine::PointerEventData data;
        auto* bg = Part("Bg")->GetComponent<engine::Button>();
        bg->OnPointerDown(data);
        bg->OnPointerUp(data);
        bg->OnPointerClick(data);
    }

    /// The frames at which each element first showed, and the background first took taps.
    struct Appearance {
        std::map<std::string, int> shownAt;
        int tapsAt = -1;
    };

    // Call it right after Show: frame 0 is sampled before any frame has run. Parts are read before
    // the tap check, so one that appears in the frame where taps begin is still recorded. It ends
    // at that frame, or after 300 frames without it.
    Appearance PlaySequence() {
        static const std::vector<std::string> parts = {"expression/emojis", "encourageword", "resultstate",
                                                       "pagetip",           "Win",           "Lose"};
        Appearance seen;
        for (int frame = 0; frame < 300 && seen.tapsAt < 0; ++frame) {
            for (const std::string& p : parts) {
                if (Shown(p) && !seen.shownAt.count(p))
                    seen.shownAt[p] = frame;
            }
            if (TakesTaps())
                seen.tapsAt = frame;
            Frames(1);
        }
        return seen;
    }

    std::shared_ptr<fakes::FakeAds> ads;
    engine::GameObject* root = nullptr;
    engine::GameObject* home = nullptr;
    engine::GameObject* gaming = nullptr;
};

TEST_F(ResultScreenTest, InitHidesTheScreenAndWritesTheBonusFactor) {
    EXPECT_FALSE(root->activeSelf());
    EXPECT_EQ(TextOf("Win/adbtn/adrate"), "X10");
}

TEST_F(ResultScreenTest, WinSequenceRunsStepByStepBehindADisabledBackground) {
    UIGameResult::Instance().Show(true);
    EXPECT_TRUE(root->activeSelf());
    EXPECT_FALSE(TakesTaps());
    for (const char* p : {"expression/emojis", "encourageword", "resultstate", "pagetip", "Win", "Lose"}) {
        EXPECT_FALSE(Shown(p)) << p << " hidden when the screen opens";
    }
    // Read after Show because opening a win already adds the base reward; only a change caused by
    // the tap may count here.
    const int coinsBefore = UserInfo::GetInstance().Coin();
    TapBg();
    EXPECT_EQ(UserInfo::GetInstance().Coin(), coinsBefore) << "taps during the entry sequence are ignored";
    EXPECT_TRUE(root->activeSelf());

    const Appearance seen = PlaySequence();
    ASSERT_GE(seen.tapsAt, 0) << "the sequence never finished";
    Frames(30);  // the fade and the slides need not end before the animations they run beside
    const auto& at = seen.shownAt;
    EXPECT_EQ(at.count("Lose"), 0u) << "the lose panel never shows";
    // A win shows the result first, then emoji and encouraging word together, then the win panel
    // with the page tip. Taps are accepted last. If a part did not show, at() throws and the test
    // fails.
    EXPECT_LT(at.at("resultstate"), at.at("encourageword"));
    EXPECT_EQ(at.at("expression/emojis"), at.at("encourageword"));
    EXPECT_LT(at.at("encourageword"), at.at("Win"));
    EXPECT_EQ(at.at("Win"), at.at("pagetip"));
    EXPECT_LT(at.at("pagetip"), seen.tapsAt);
    EXPECT_EQ(Part("expression/emojis")->GetComponent<engine::Image>()->sprite(), "Sprite/Emoji/happy0");
    EXPECT_FLOAT_EQ(Part("expression/emojis")->GetComponent<engine::Image>()->color().a, 1.0f);
    EXPECT_FLOAT_EQ(Part("encourageword")->transform().localPosition().y, 180.0f) << "slid back to rest";
}

TEST_F(ResultScreenTest, LoseSequenceStartsWithTheEmojiAndEndsTakingTaps) {
    UIGameResult::Instance().Show(false);
    const Appearance seen = PlaySequence();
    ASSERT_GE(seen.tapsAt, 0);
    const auto& at = seen.shownAt;
    EXPECT_EQ(at.count("Win"), 0u);
    EXPECT_EQ(at.count("Lose"), 0u);
    // A loss starts with the emoji instead, and brings the encouraging word and the result in
    // together.
    EXPECT_LT(at.at("expression/emojis"), at.at("encourageword"));
    EXPECT_EQ(at.at("encourageword"), at.at("resultstate"));
    EXPECT_LT(at.at("resultstate"), at.at("pagetip"));
    EXPECT_LT(at.at("pagetip"), seen.tapsAt);
    EXPECT_EQ(Part("expression/emojis")->GetComponent<engine::Image>()->sprite(), "Sprite/Emoji/sad0");
}

TEST_F(ResultScreenTest, BaseRewardIsDrawnFromTenToTwentyAndShown) {
    // The reward is random, so forty openings sample the range, both ends included. The sequence
    // and the count are played out each time before the screen opens again.
    for (int i = 0; i < 40; ++i) {
        UIGameResult::Instance().Show(true);
        const int base = UIGameResult::Instance().uiWin.gameBaseReward;
        EXPECT_GE(base, 10);
        EXPECT_LE(base, 20);
        EXPECT_EQ(TextOf("Win/adbtn/adreward"), std::to_string(base * 10));
        PlaySequence();
        CountUpFrames();
        EXPECT_EQ(TextOf("Win/reward"), "+" + std::to_string(base));
    }
}

// Numbers of a "+N" line or a plain total, in the order they were shown.
std::vector<int> Numbers(const std::vector<std::pair<std::string, std::string>>& frames, bool line) {
    std::vector<int> numbers;
    for (const auto& [reward, total] : frames)
        numbers.push_back(std::stoi(line ? reward.substr(1) : total));
    return numbers;
}

TEST_F(ResultScreenTest, TheCoinLineCountsUpToTheWinAndAfterAnEarnedVideoToTheMultipliedAmount) {
    UserInfo::GetInstance().Coin(100);
    UIGameResult::Instance().Show(true);
    const int base = UIGameResult::Instance().uiWin.gameBaseReward;
    // The account already holds 100 plus the reward at this point, but the texts still start at +0
    // and 100. With a reward of 12 they run to +12 and 112.
    EXPECT_EQ(TextOf("Win/reward"), "+0");
    EXPECT_EQ(TextOf("coins/cointotal"), "100") << "the total counts along from what it was";
    auto counted = CountUpFrames();
    std::vector<int> line = Numbers(counted, true);
    std::vector<int> total = Numbers(counted, false);
    EXPECT_TRUE(std::is_sorted(line.begin(), line.end()));
    // Entries are distinct readings, so four of them need at least two steps between the first
    // value and the last.
    EXPECT_GE(line.size(), 4u) << "a count, not a jump";
    EXPECT_EQ(line.back(), base);
    EXPECT_EQ(total.back(), 100 + base);
    for (std::size_t i = 0; i < line.size(); ++i)
        EXPECT_EQ(total[i] - line[i], 100) << "the total moves with the line";

    // An earned video raises the same win to ten times the base. With 12, the line goes on from 12
    // to 120 and the total ends at 220, not 232, because the first 12 are part of the 120.
    UIGameResult::Instance().uiWin.AdCall(true);
    counted = CountUpFrames();
    line = Numbers(counted, true);
    EXPECT_EQ(line.front(), base) << "counts on from where it stood";
    EXPECT_TRUE(std::is_sorted(line.begin(), line.end()));
    EXPECT_GE(line.size(), 4u);
    EXPECT_EQ(TextOf("Win/reward"), "+" + std::to_string(base * 10));
    EXPECT_EQ(TextOf("coins/cointotal"), std::to_string(100 + base * 10));
}

struct RewardCase {
    const char* name;
    std::vector<bool> videos;  // each completed video's reward flag, in order
    int factor;                // of the base reward, credited in all
};

// An earned video adds nine times the base, once per opening. With a base of 12 the account goes
// from 100 to 112 on opening and to 220 after the first earned video; a second one or one closed
// early adds nothing.
TEST_F(ResultScreenTest, TheWinIsCreditedAsTheScreenOpensAndAnEarnedVideoAddsTheRestOnce) {
    const RewardCase cases[] = {
        {"no video", {}, 1},
        {"completed video", {true}, 10},
        {"closed early", {false}, 1},
        {"closed early after a completed one", {true, false}, 10},
        {"watched twice", {true, true}, 10},
        {"closed early, then completed", {false, true}, 10},
    };
    for (const RewardCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before Show, which credits the win on top of it. Each opening also starts the bonus
        // afresh, so the cases do not affect each other.
        UserInfo::GetInstance().Coin(100);
        UIGameResult::Instance().Show(true);
        const int base = UIGameResult::Instance().uiWin.gameBaseReward;
        EXPECT_EQ(UserInfo::GetInstance().Coin(), 100 + base) << "credited before any tap";
        EXPECT_EQ(TextOf("Win/adbtn/adrate"), "X10");
        EXPECT_EQ(TextOf("Win/adbtn/adreward"), std::to_string(base * 10));
        for (bool earned : c.videos)
            UIGameResult::Instance().uiWin.AdCall(earned);
        EXPECT_EQ(UserInfo::GetInstance().Coin(), 100 + base * c.factor)
            << "credited when the video is earned";
        // The background ignores taps until the sequence has ended, so the taps below would prove
        // nothing without this wait.
        ASSERT_GE(PlaySequence().tapsAt, 0);
        CountUpFrames();
        EXPECT_EQ(TextOf("Win/reward"), "+" + std::to_string(base * c.factor))
            << "the line shows what is credited";
        // The first tap leaves the screen, and the second checks that a repeated tap does not
        // credit the win again.
        TapBg();
        TapBg();
        EXPECT_EQ(UserInfo::GetInstance().Coin(), 100 + base * c.factor) << "continuing credits nothing more";
        EXPECT_EQ(TextOf("Win/adbtn/adreward"), std::to_string(base * 10))
            << "the shown numbers never change";
        EXPECT_FALSE(root->activeSelf());
    }
}

TEST_F(ResultScreenTest, VideoButtonGoesThroughTheFacadeOnlyWhenAVideoIsReady) {
    UIGameResult::Instance().Show(true);
    // Replaces the random reward with 12. The coins are read afterwards, so later differences come
    // from the video alone.
    UIGameResult::Instance().uiWin.Show(12);
    const int coins = UserInfo::GetInstance().Coin();
    UIGameResult::Instance().uiWin.ClickAd();
    EXPECT_EQ(ads->rewardedShows, 0) << "no video ready, nothing happens";
    ads->rewardedReady = true;
    UIGameResult::Instance().uiWin.ClickAd();
    ASSERT_EQ(ads->rewardedShows, 1);
    OverSeasSDK::IronSourceSDK& is = OverSeasSDK::IronSourceSDK::GetInstance();
    is.RewardedVideoAdRewardedEvent({});
    // The reward event only marks the video as earned; the close event pays it out. The final
    // reward is 12 * 10 = 120, of which 12 count as already credited, so 108 are added.
    EXPECT_EQ(UserInfo::GetInstance().Coin(), coins) << "the bonus waits for the video to close";
    is.RewardedVideoAdClosedEvent();
    EXPECT_EQ(UIGameResult::Instance().uiWin.GameFinalReward(), 120);
    EXPECT_EQ(UserInfo::GetInstance().Coin(), coins + 108);
}

TEST_F(ResultScreenTest, LossReplaysTheLevelWithoutCoinsAndAWinPanelNeverLeaksIntoIt) {
    UIGameResult::Instance().Show(true);
    ASSERT_GE(PlaySequence().tapsAt, 0);
    EXPECT_TRUE(Shown("Win"));
    // Set after the win was credited, so any later change would have to come from the loss.
    UserInfo::GetInstance().Coin(50);
    UIGameResult::Instance().Show(false);
    EXPECT_FALSE(Shown("Win")) << "everything hidden again on the next opening";
    const Appearance seen = PlaySequence();
    EXPECT_EQ(seen.shownAt.count("Win"), 0u);
    // Hidden first so that the check below proves the tap brought the gaming screen back.
    UIGaming::Instance().Visible(false);
    TapBg();
    EXPECT_EQ(UserInfo::GetInstance().Coin(), 50);
    EXPECT_FALSE(root->activeSelf());
    EXPECT_TRUE(gaming->activeSelf());
    EXPECT_FALSE(home->activeSelf());
    EXPECT_FALSE(GameManager::RayPinsPause);
}

TEST_F(ResultScreenTest, ReadyInterstitialHoldsTheNextLevelUntilItsCompletion) {
    UserInfo::GetInstance().Level(4);
    UIGameResult::Instance().Show(true);
    // Fixes the reward, and the coins are read later, so the tap can be shown to credit nothing.
    UIGameResult::Instance().uiWin.Show(10);
    ASSERT_GE(PlaySequence().tapsAt, 0);
    ads->interstitialReady = true;
    // Set to true so that the tap visibly clears it, even while the level is still waiting for the
    // ad.
    GameManager::RayPinsPause = true;
    const int coins = UserInfo::GetInstance().Coin();
    TapBg();
    EXPECT_FALSE(GameManager::RayPinsPause);
    EXPECT_EQ(ads->interstitialShows, 1);
    EXPECT_TRUE(root->activeSelf()) << "the level waits for the interstitial";
    // The screen is still open and the ad is still marked ready, so only a guard against a pending
    // request keeps this tap from showing a second one.
    TapBg();
    EXPECT_EQ(ads->interstitialShows, 1) << "a second tap before the ad answers does nothing";
    EXPECT_EQ(UserInfo::GetInstance().Coin(), coins);
    // The level starts from this ad event rather than from the tap: the result screen closes and
    // the gaming screen shows the level number set at the top of the test.
    OverSeasSDK::IronSourceSDK::GetInstance().InterstitialAdShowSucceededEvent();
    EXPECT_FALSE(root->activeSelf());
    EXPECT_TRUE(gaming->activeSelf());
    EXPECT_EQ(gaming->transform().Find("levelshow")->gameObject().GetComponent<engine::Text>()->text(),
              "levelshow 4");
}

}  // namespace
