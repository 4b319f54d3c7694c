/*
 * Talks to the player backend: login, events, leaderboards, statistics, user data, account details
 * and virtual currency. A successful login or registration sets isLogined, which the calls that
 * need a player check through IsLoginIn; without it they return quietly, or report false if they
 * take a completion callback. Answers arrive later through callbacks. Logins and the username call
 * keep theirs in one-shot slots run by CallOnce, while the reads with a completion go through
 * Read.
 */
#include "game/sdk/playfab_sdk.h"

#include <utility>

#include "engine/core/reset.h"
#include "engine/services/services.h"
#include "game/backend/nimbo_game_login.h"
#include "game/backend/phone_info.h"
#include "game/runtime/debuger.h"
#include "game/sdk/sdk_config.h"

namespace OverSeasSDK {

using namespace engine::services;

std::unique_ptr<PlayFabSDK> PlayFabSDK::_instance;

PlayFabSDK& PlayFabSDK::GetInstance() {
    if (!_instance)
        _instance.reset(new PlayFabSDK());
    return *_instance;
}

void PlayFabSDK::ResetForTests() {
    _instance.reset();
}
const engine::ResetHook kResetPlayFabSDK{engine::ResetStage::Game, &PlayFabSDK::ResetForTests};

void PlayFabSDK::Init() {
    // A title id that is already configured is left alone; the one from SDKConfig only fills a
    // gap.
    if (Services::Backend().TitleId().empty())
        Services::Backend().SetTitleId(SDKConfig::PLAYFAB_TITLEID());
}

// Default error handler for requests whose caller is not told about failure: it logs the error and
// does nothing more.
OnFailure PlayFabSDK::Failure() {
    return [this](const engine::Error& error) { AnalysisError(error); };
}

void PlayFabSDK::AnalysisError(const engine::Error& error) {
    Debuger::Error({"backend service: ", error.code, " ", error.what});
}

std::string PlayFabSDK::GetDeviceId() {
    return PhoneInfo::GetDeviceId();
}

// The argument is ignored: one flag covers all the API names that callers pass.
bool PlayFabSDK::IsLoginIn(const std::string&) {
    return isLogined;
}

// Needs both halves: the token from RegisterPushToken and the player id that a successful
// LoginWithMobile stores.
bool PlayFabSDK::PushTokenCanPost() const {
    return !fbToken_.empty() && !playFabId_.empty();
}

void PlayFabSDK::RegisterPushToken(const std::string& firebaseToken) {
    if (!isLogined)
        fbToken_ = firebaseToken;
}

// Calls and clears a stored one-shot callback; clearing first lets the callback store a new one.
static void CallOnce(engine::Action& slot) {
    engine::Action call = std::exchange(slot, {});
    call();
}

void PlayFabSDK::LoginWithMobile(engine::Action onSuccess, engine::Action onFailure) {
    if (isLogined)
        return;
    // An empty argument keeps a callback that an earlier call stored and that has not run yet.
    if (onSuccess)
        OnMobileLoginSuccessCall = std::move(onSuccess);
    if (onFailure)
        OnMobileLoginFailureCall = std::move(onFailure);
    Services::Backend().LoginWithAndroidDeviceId(
        GetDeviceId(), true,
        [this](const BackendLogin& result) {
            // The flag and id are set before the callback, so it can already make calls that need
            // a login. NimboGameLogin gets the id only after the callback returns, so the callback
            // must not count on finding it there.
            isLogined = true;
            playFabId_ = result.playerId;
            CallOnce(OnMobileLoginSuccessCall);
            NimboGameLogin::GetInstance().SetPlayFabId(playFabId_);
        },
        [this](const engine::Error& error) {
            AnalysisError(error);
            CallOnce(OnMobileLoginFailureCall);
        });
}

void PlayFabSDK::LoginWithEmail(engine::Action onSuccess, engine::Action onFailure) {
    // Unlike LoginWithMobile, this overwrites both slots even with empty callbacks. It also has no
    // isLogined check, so it sends a request even after a login.
    OnEmailLoginSuccessCall = std::move(onSuccess);
    OnEmailLoginFailureCall = std::move(onFailure);
    Services::Backend().LoginWithEmailAddress(
        userEmailAddress, userEmailPassword,
        [this](const BackendLogin&) {
            isLogined = true;
            CallOnce(OnEmailLoginSuccessCall);
        },
        [this](const engine::Error& error) {
            AnalysisError(error);
            CallOnce(OnEmailLoginFailureCall);
        });
}

void PlayFabSDK::RegisterPlayFabUser() {
    // Uses the stored address, password and name, so SetPlayFabUserInfo must be called first.
    // Success counts as a login.
    Services::Backend().RegisterUser(
        userEmailAddress, userEmailPassword, userName, [this](const BackendLogin&) { isLogined = true; },
        Failure());
}

void PlayFabSDK::AddUserNamePasswordLogin(engine::Action addSuccess, engine::Action addFailure) {
    // There is one slot per outcome, so a second call made before the first is answered replaces
    // the first call's callbacks.
    AddUserNamePasswordSuccessCall = std::move(addSuccess);
    AddUserNamePasswordFailureCall = std::move(addFailure);
    Services::Backend().AddUsernamePassword(
        userName, userEmailAddress, userEmailPassword,
        [this](const Done&) { CallOnce(AddUserNamePasswordSuccessCall); },
        [this](const engine::Error& error) {
            AnalysisError(error);
            CallOnce(AddUserNamePasswordFailureCall);
        });
}

void PlayFabSDK::SetUserEmailAccount(const std::string& emailAddressInput,
                                     const std::string& emaiPasswordInput) {
    userEmailAddress = emailAddressInput;
    userEmailPassword = emaiPasswordInput;
}

void PlayFabSDK::SetPlayFabUserInfo(const std::string& emailAddressInput,
                                    const std::string& emaiPasswordInput, const std::string& userNameInput) {
    SetUserEmailAccount(emailAddressInput, emaiPasswordInput);
    userName = userNameInput;
}

std::optional<std::uint32_t> PlayFabSDK::Version(int version) {
    // -1 asks for no particular version. It has to be caught before the cast, which would turn it
    // into 4294967295.
    if (version == -1)
        return std::nullopt;
    return static_cast<std::uint32_t>(version);
}

void PlayFabSDK::LogEvent(const std::string& eventName, const std::string& bodyType,
                          const std::string& bodyValue) {
    if (!IsLoginIn(API_LogEvent))
        return;
    LogEvent(PlayerEvent{eventName, {{bodyType, bodyValue}}});
}

void PlayFabSDK::LogEvent(const std::string& eventName, const std::string& bodyType, int bodyValue) {
    LogEvent(eventName, bodyType, std::to_string(bodyValue));
}

// Sends without a login check. The overloads that take a name and a value do that check before
// they get here, so a direct caller must do it itself.
void PlayFabSDK::LogEvent(const PlayerEvent& eventRequest) {
    Services::Backend().WritePlayerEvent(eventRequest, {}, Failure());
}

// The order of the int arguments differs from GetLeaderboardsAroundPlayer: version comes first
// here and last there. Swapped values still compile, so check the order at each call.
void PlayFabSDK::GetLeaderboards(const std::string& leaderboardType, int version, int startPos,
                                 int maxCount) {
    if (!IsLoginIn(API_Leaderboards))
        return;
    Services::Backend().GetLeaderboard(
        {leaderboardType, startPos, maxCount, Version(version)},
        [this](const Leaderboard& result) { GetLeaderboardSuccess(result); }, Failure());
}

void PlayFabSDK::GetLeaderboardSuccess(const Leaderboard&) {}

void PlayFabSDK::GetLeaderboardsAroundPlayer(const std::string& leaderboardType, const std::string& playfabId,
                                             int maxCount, int version) {
    if (!IsLoginIn(API_Leaderboards))
        return;
    Services::Backend().GetLeaderboardAroundPlayer(
        leaderboardType, playfabId, maxCount, Version(version),
        [this](const Leaderboard& result) { GetLeaderboardsAroundPlayerSuccess(result); }, Failure());
}

void PlayFabSDK::GetLeaderboardsAroundPlayerSuccess(const Leaderboard&) {}

void PlayFabSDK::ClearStatisticUpdate() {
    // Moves the records used by the last update into the pool. The moved-from pointers left behind
    // are null, so the list must be cleared before it is used again.
    for (auto& record : statisticUpdate)
        statisticsPool.push_back(std::move(record));
    statisticUpdate.clear();
}

std::unique_ptr<StatisticUpdate> PlayFabSDK::GetStatisticUpdata(const std::string& key, std::int32_t value) {
    std::unique_ptr<StatisticUpdate> record;
    if (statisticsPool.empty()) {
        record = std::make_unique<StatisticUpdate>();
    } else {
        record = std::move(statisticsPool.front());
        statisticsPool.pop_front();
    }
    // A pooled record still holds its old name and value, so both must be overwritten. A field
    // added to StatisticUpdate would need the same treatment here.
    record->statisticName = key;
    record->value = value;
    return record;
}

void PlayFabSDK::UpdateToServerPlayerStatistics(
    const std::optional<std::map<std::string, std::int32_t>>& keyValues) {
    // No map means nothing to do, but an empty map still recycles the records and sends an empty
    // request.
    if (!keyValues || !IsLoginIn(API_PlayerStatistics))
        return;
    // Recycling first lets this update reuse the records of the last one. After an update with
    // three keys, one with two keys takes two records from the pool and leaves one there.
    ClearStatisticUpdate();
    for (const auto& [key, value] : *keyValues)
        statisticUpdate.push_back(GetStatisticUpdata(key, value));
    // The request takes its own copy: the next update recycles these records.
    std::vector<StatisticUpdate> request;
    request.reserve(statisticUpdate.size());
    for (const auto& record : statisticUpdate)
        request.push_back(*record);
    Services::Backend().UpdatePlayerStatistics(request, {}, Failure());
}

template <class T>
void PlayFabSDK::Read(Completion<T> complete, auto request) {
    // Wraps one completion into a success and a failure handler. On success it gets a pointer to
    // the backend's result, which it should copy if it needs the data later. On failure it gets
    // false and null, and the error is logged after it returns.
    request([complete](const T& result) { complete(true, &result); },
            [this, complete](const engine::Error& error) {
                complete(false, nullptr);
                AnalysisError(error);
            });
}

void PlayFabSDK::GetPlayerStatisticsFromServer(Completion<Statistics> complete) {
    if (!IsLoginIn(API_PlayerStatistics)) {
        // Completes at once, inside this call, so the caller's callback must be ready to run
        // before the function returns.
        complete(false, nullptr);
        return;
    }
    Read<Statistics>(complete, [](auto ok, auto fail) { Services::Backend().GetPlayerStatistics(ok, fail); });
}

void PlayFabSDK::GetTitleData(Completion<TitleData> completeCall) {
    if (!IsLoginIn(API_TitleData)) {
        completeCall(false, nullptr);
        return;
    }
    Read<TitleData>(completeCall, [](auto ok, auto fail) {
        Services::Backend().GetTitleData("title_data_override", ok, fail);
    });
}

void PlayFabSDK::UpdataUserData(const std::optional<std::map<std::string, std::string>>& userData,
                                UserDataPermission permission) {
    if (!userData || userData->empty() || !IsLoginIn(API_UserDatas))
        return;
    // Both callbacks are empty, so the outcome of this write is not passed on.
    Services::Backend().UpdateUserData(*userData, permission, {}, {});
}

void PlayFabSDK::GetUserData(Completion<UserData> complete) {
    // No login check is needed here: GetOtherUserData makes it before the id is used, and
    // completes with false if it fails.
    GetOtherUserData(playFabId_, std::move(complete));
}

void PlayFabSDK::GetOtherUserData(const std::string& playfabId, Completion<UserData> complete) {
    if (!IsLoginIn(API_UserDatas)) {
        complete(false, nullptr);
        return;
    }
    // Capturing playfabId by reference works because Read runs the request before it returns. If
    // the request were ever deferred, the id would have to be copied.
    Read<UserData>(
        complete, [&playfabId](auto ok, auto fail) { Services::Backend().GetUserData(playfabId, ok, fail); });
}

void PlayFabSDK::GetUserAccountInfo() {
    if (!IsLoginIn(API_UserInfo))
        return;
    GetOtherUserAccountInfo(playFabId_);
}

void PlayFabSDK::GetOtherUserAccountInfo(const std::string& otherUserId) {
    if (!IsLoginIn(API_UserInfo))
        return;
    Services::Backend().GetAccountInfo(otherUserId, {}, Failure());
}

void PlayFabSDK::UpdateUserDisplayName(const std::string& disName) {
    if (!IsLoginIn(API_UserInfo))
        return;
    Services::Backend().UpdateDisplayName(disName, {}, Failure());
}

void PlayFabSDK::UpdateUserAvatarUrl(const std::string& avatarUrl) {
    if (!IsLoginIn(API_UserInfo))
        return;
    Services::Backend().UpdateAvatarUrl(avatarUrl, {}, Failure());
}

void PlayFabSDK::AddOrUpdateUserContactEmail(const std::string& contactEmail) {
    if (!IsLoginIn(API_UserInfo))
        return;
    Services::Backend().AddOrUpdateContactEmail(contactEmail, {}, Failure());
}

void PlayFabSDK::UpdateUserLanguage(const std::string& userLanguage) {
    if (!IsLoginIn(API_UserInfo))
        return;
    Services::Backend().SetProfileLanguage(userLanguage, {}, Failure());
}

void PlayFabSDK::AddUserVirtualCurrency(const std::string& vcurrencyType, int changeValue) {
    // Negative amounts are dropped before any request, so this call cannot be used to take
    // currency away. Zero is let through.
    if (changeValue < 0 || !IsLoginIn(API_VirtualCurrency))
        return;
    Services::Backend().AddVirtualCurrency(vcurrencyType, changeValue, {}, Failure());
}

void PlayFabSDK::ReduceUserVirtualCurrency(const std::string& vcurrencyType, int changeValue) {
    // The amount to take is given as a positive number: 5 removes 5, while 0 and negative values
    // are dropped.
    if (changeValue < 1 || !IsLoginIn(API_VirtualCurrency))
        return;
    Services::Backend().SubtractVirtualCurrency(vcurrencyType, changeValue, {}, Failure());
}

}  // namespace OverSeasSDK
