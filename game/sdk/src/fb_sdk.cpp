/*
 * Sends app events to the social service and handles its login. Events raised before the service
 * is initialized wait in two parallel lists, which the initialization callback sends on once the
 * service reports itself ready. A second class sends events with fixed names and parameters,
 * giving FirebaseSDK a copy first; it drops them while the social service is not initialized
 * instead of queuing them.
 */
#include "game/sdk/fb_sdk.h"

#include <string>
#include <variant>

#include "engine/core/reset.h"
#include "engine/services/services.h"
#include "game/sdk/firebase_sdk.h"

namespace OverSeasSDK {

using engine::services::Services;

std::unique_ptr<FBSDK> FBSDK::instance;
std::unique_ptr<FBOfficialEvent> FBOfficialEvent::instance;

namespace {

constexpr const char* kDescription = "fb_description";
// Room for an event description without growing it in play.
constexpr std::size_t kDescriptionBytes = 64;

}  // namespace

// Creates the description entry up front because LogAppEvent looks it up with at(), which throws
// on a missing key, and then overwrites its text on every send.
FBSDK::FBSDK() {
    std::string description;
    description.reserve(kDescriptionBytes);
    appEventParameters_.emplace(kDescription, std::move(description));
}

FBSDK& FBSDK::GetInstance() {
    if (!instance)
        instance.reset(new FBSDK());
    return *instance;
}

// References taken from GetInstance earlier dangle after this; the next call builds a new object.
void FBSDK::ResetForTests() {
    instance.reset();
}
const engine::ResetHook kResetFBSDK{engine::ResetStage::Game, &FBSDK::ResetForTests};

void FBSDK::Init() {
    // The callback holds a bare this, so the instance must still exist when initialization
    // completes.
    Services::Social().Init([this] { OnFBInitComplete(); }, [](bool) {});
}

void FBSDK::LogAppEvent(const std::string& eventType, const std::string& content) {
    if (Services::Social().IsInitialized()) {
        std::get<std::string>(appEventParameters_.at(kDescription)) = content;
        Services::Social().LogAppEvent(eventType, std::nullopt, appEventParameters_);
        return;
    }
    // Both lists grow together, so index i names one event and its content.
    EventContentID.push_back(eventType);
    EventDescription.push_back(content);
}

void FBSDK::OnFBInitComplete() {
    // Completion alone does not prove success; if the service is still not initialized, the queue
    // is left untouched.
    if (!Services::Social().IsInitialized())
        return;
    Services::Social().ActivateApp();
    // Runs before the queue is sent, so events logged by this hook go out ahead of the older
    // queued ones.
    FBInitSuccess();
    // The length is taken once; every queued event now goes straight out, in the order raised.
    const std::size_t count = EventContentID.size();
    for (std::size_t i = 0; i < count; ++i)
        LogAppEvent(EventContentID[i], EventDescription[i]);
    EventContentID.clear();
    EventDescription.clear();
}

void FBSDK::FBLogin() {
    if (!Services::Social().IsInitialized() || HasLogin)
        return;
    Services::Social().LogInWithReadPermissions(
        {"public_profile", "email", "user_friends"},
        [this](const engine::services::SocialLoginResult& result) { LoginCalllBack(result); });
}

// Ignores the result passed in and asks the service whether a user is logged in. A missing access
// token reaches the success hook as an empty string, and HasLogin turns true only after that hook
// returns.
void FBSDK::LoginCalllBack(const engine::services::SocialLoginResult&) {
    if (Services::Social().IsLoggedIn()) {
        FBLoginSuccess(Services::Social().AccessToken().value_or(""));
        HasLogin = true;
    } else {
        FBLoginFailed();
    }
}

void FBSDK::FBLogOut() {
    Services::Social().LogOut();
}

FBOfficialEvent& FBOfficialEvent::GetInstance() {
    if (!instance)
        instance.reset(new FBOfficialEvent());
    return *instance;
}

void FBOfficialEvent::ResetForTests() {
    instance.reset();
}
const engine::ResetHook kResetFBOfficialEvent{engine::ResetStage::Game, &FBOfficialEvent::ResetForTests};

// Gate for the events below: when it is false, the FirebaseSDK copy is skipped too, although that
// class has a queue of its own.
bool FBOfficialEvent::Active() {
    return Services::Social().IsInitialized();
}

void FBOfficialEvent::LogCompletedRegistrationEvent() {
    if (!Active())
        return;
    FirebaseSDK::GetInstance().LogEvent("fb_mobile_complete_registration", "Complete");
    Services::Social().LogAppEvent("fb_mobile_complete_registration", std::nullopt, {});
}

void FBOfficialEvent::LogSpentCreditsEvent(const std::string& contentId, const std::string& contentType,
                                           double totalValue) {
    if (!Active())
        return;
    // The analytics copy carries only the content id; type and total go to the social service
    // alone.
    FirebaseSDK::GetInstance().LogEvent("fb_mobile_spent_credits", contentId);
    // Narrowing to float keeps about seven significant digits: 16777217.0 is sent as 16777216.
    Services::Social().LogAppEvent("fb_mobile_spent_credits", static_cast<float>(totalValue),
                                   {{"fb_content_id", contentId}, {"fb_content_type", contentType}});
}

void FBOfficialEvent::LogAchievedLevelEvent(const std::string& contentId, const std::string& contentType,
                                            float totalValue) {
    if (!Active())
        return;
    FirebaseSDK::GetInstance().LogEvent("fb_mobile_level_achieved", contentId);
    Services::Social().LogAppEvent("fb_mobile_level_achieved", totalValue,
                                   {{"fb_content_id", contentId}, {"fb_content_type", contentType}});
}

void FBOfficialEvent::LogUnlockedAchievementEvent(const std::string& description) {
    if (!Active())
        return;
    FirebaseSDK::GetInstance().LogEvent("fb_mobile_achievement_unlocked", description);
    Services::Social().LogAppEvent("fb_mobile_achievement_unlocked", std::nullopt,
                                   {{"fb_description", description}});
}

void FBOfficialEvent::LogCompletedTutorialEvent() {
    if (!Active())
        return;
    FirebaseSDK::GetInstance().LogEvent("fb_mobile_tutorial_completion", "success");
    // The success flag is passed as the integer 1, unlike the text parameters around it.
    Services::Social().LogAppEvent("fb_mobile_tutorial_completion", std::nullopt,
                                   {{"fb_content_id", "user"}, {"fb_success", 1}});
}

}  // namespace OverSeasSDK
