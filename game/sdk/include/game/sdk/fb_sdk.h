#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/action.h"
#include "engine/services/social.h"

namespace OverSeasSDK {

/// The game's side of the social SDK: start, app events queued until it is initialised, login.
class FBSDK {
  public:
    /// The instance, made on first use.
    static FBSDK& GetInstance();
    /// Drops the instance; for test fixtures only.
    /// Drops the instance; for test fixtures only.
    static void ResetForTests();

    /// Starts the social SDK with OnFBInitComplete as its init-complete callback.
    void Init();
    /// App event with "fb_description" = content; queued while the SDK is not initialised.
    void LogAppEvent(const std::string& eventType, const std::string& content);
    /// Init completion: activates the app, runs FBInitSuccess and sends the queued events.
    void OnFBInitComplete();
    /// Asks for a login with the read permissions, unless not initialised or logged in already.
    void FBLogin();
    /// Login completion: FBLoginSuccess with the access token, or FBLoginFailed.
    void LoginCalllBack(const engine::services::SocialLoginResult& result);
    /// Logs out of the social SDK; HasLogin keeps its value.
    void FBLogOut();

    /// Names of the app events queued while the SDK is not initialised.
    std::vector<std::string> EventContentID;
    /// Their descriptions, in step with EventContentID.
    std::vector<std::string> EventDescription;
    /// Hook run when the start succeeded.
    engine::Action FBInitSuccess;
    /// Hook run with the access token after a login.
    engine::BasicAction<std::string> FBLoginSuccess;
    /// Hook run after a login that did not log in.
    engine::Action FBLoginFailed;
    /// A login succeeded in this process.
    bool HasLogin = false;

  private:
    FBSDK();
    static std::unique_ptr<FBSDK> instance;
    // The parameters of an app event, kept with their capacity from one event to the next.
    std::map<std::string, engine::services::AppEventValue> appEventParameters_;
};

/// The social SDK's standard app events, each mirrored to the analytics SDK; nothing at all is
/// sent while the social SDK is not initialised.
class FBOfficialEvent {
  public:
    /// The instance, made on first use.
    static FBOfficialEvent& GetInstance();
    static void ResetForTests();

    /// True when the social SDK is initialised.
    bool Active();
    /// "fb_mobile_complete_registration".
    void LogCompletedRegistrationEvent();
    /// "fb_mobile_spent_credits" with the value summed in single precision.
    void LogSpentCreditsEvent(const std::string& contentId, const std::string& contentType,
                              double totalValue);
    /// "fb_mobile_level_achieved" with the value summed.
    void LogAchievedLevelEvent(const std::string& contentId, const std::string& contentType,
                               float totalValue);
    /// "fb_mobile_achievement_unlocked".
    void LogUnlockedAchievementEvent(const std::string& description);
    /// "fb_mobile_tutorial_completion".
    void LogCompletedTutorialEvent();

  private:
    FBOfficialEvent() = default;
    static std::unique_ptr<FBOfficialEvent> instance;
};

}  // namespace OverSeasSDK
