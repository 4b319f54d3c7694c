#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/action.h"
#include "engine/services/social.h"

namespace OverSeasSDK {

/// The game's side of the social SDK: start, app events queued until it is initialised, login.
class FBSDK {
  public:
    static FBSDK& GetInstance();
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
    engine::Action FBInitSuccess;
    engine::BasicAction<std::string> FBLoginSuccess;
    engine::Action FBLoginFailed;
    /// A login succeeded in this process.
    bool HasLogin = false;

  private:
    FBSDK() = default;
    static std::unique_ptr<FBSDK> instance;
};

/// The social SDK's standard app events, each mirrored to the analytics SDK; nothing at all is
/// sent while the social SDK is not initialised.
class FBOfficialEvent {
  public:
    static FBOfficialEvent& GetInstance();
    static void ResetForTests();

    /// True when the social SDK is initialised.
    bool Active();
    void LogCompletedRegistrationEvent();
    void LogSpentCreditsEvent(const std::string& contentId, const std::string& contentType,
                              double totalValue);
    void LogAchievedLevelEvent(const std::string& contentId, const std::string& contentType,
                               float totalValue);
    void LogUnlockedAchievementEvent(const std::string& description);
    void LogCompletedTutorialEvent();

  private:
    FBOfficialEvent() = default;
    static std::unique_ptr<FBOfficialEvent> instance;
};

}  // namespace OverSeasSDK
