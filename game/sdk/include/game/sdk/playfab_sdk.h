#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/action.h"
#include "engine/services/backend_service.h"

namespace OverSeasSDK {

/// The game's wrapper around the backend-service SDK: title, logins, registration, and the
/// player-data operations, which run only after a login.
class PlayFabSDK {
  public:
    /// Operation groups, as the login guard names them: player events.
    static constexpr const char* API_LogEvent = "api-logevent";
    /// Leaderboards.
    static constexpr const char* API_Leaderboards = "api-leaderboards";
    /// E-mail login.
    static constexpr const char* API_EmailLogin = "api-email login";
    /// Statistics.
    static constexpr const char* API_PlayerStatistics = "api-player statistics";
    /// Push tokens.
    static constexpr const char* API_MobilePush = "api-mobile push";
    /// Title data.
    static constexpr const char* API_TitleData = "api-title data";
    /// User data.
    static constexpr const char* API_UserDatas = "api-user datas";
    /// Account and profile.
    static constexpr const char* API_UserInfo = "api- user info";
    /// Virtual currency.
    static constexpr const char* API_VirtualCurrency = "api- virtual currency";

    /// A read's completion: success and the result, or false and none.
    template <class T>
    using Completion = engine::BasicAction<bool, const T*>;
    /// The player's statistics.
    using Statistics = std::vector<engine::services::StatisticValue>;
    /// Title data keys and values.
    using TitleData = std::map<std::string, std::string>;
    /// User-data entries by key.
    using UserData = std::map<std::string, engine::services::UserDataRecord>;

    /// The instance, made on first use.
    static PlayFabSDK& GetInstance();
    /// Drops the instance; for test fixtures only.
    static void ResetForTests();

    /// Installs the configured title identifier unless the SDK has one of its own.
    void Init();
    /// Logs in with the device identifier, creating the account on first use; nothing while logged in.
    void LoginWithMobile(engine::Action onSuccess, engine::Action onFailure);
    /// Logs in with userEmailAddress and userEmailPassword.
    void LoginWithEmail(engine::Action onSuccess, engine::Action onFailure);
    /// Creates an account with userEmailAddress, userEmailPassword and userName.
    void RegisterPlayFabUser();
    /// Adds userName, userEmailAddress and userEmailPassword to the account logged in.
    void AddUserNamePasswordLogin(engine::Action addSuccess, engine::Action addFailure);
    /// Stores the e-mail address and password.
    void SetUserEmailAccount(const std::string& emailAddressInput, const std::string& emaiPasswordInput);
    /// Stores the e-mail address, password and user name.
    void SetPlayFabUserInfo(const std::string& emailAddressInput, const std::string& emaiPasswordInput,
                            const std::string& userNameInput);
    /// The platform's unique device identifier.
    std::string GetDeviceId();
    /// The player identifier of the last successful device login; empty before.
    const std::string& PlayFabId() const { return playFabId_; }
    void PlayFabId(const std::string& value) { playFabId_ = value; }
    /// The login guard: isLogined; the name is not used.
    bool IsLoginIn(const std::string& funName);
    /// The common failure handler: nothing visible outside the wrapper.
    void AnalysisError(const engine::Error& error);
    /// A push token remembered while not logged in.
    const std::string& fbToken() const { return fbToken_; }
    void fbToken(const std::string& value) { fbToken_ = value; }
    /// True when fbToken and PlayFabId are both non-empty.
    bool PushTokenCanPost() const;
    /// Stores the token while not logged in; does nothing once logged in.
    void RegisterPushToken(const std::string& firebaseToken);

    /// Player event with one text entry in its body.
    void LogEvent(const std::string& eventName, const std::string& bodyType, const std::string& bodyValue);
    /// The same with the value written as decimal text.
    void LogEvent(const std::string& eventName, const std::string& bodyType, int bodyValue);
    /// Writes the event as given; no login check.
    void LogEvent(const engine::services::PlayerEvent& eventRequest);
    /// Leaderboard of statistic `leaderboardType`; version -1 asks for the current one.
    void GetLeaderboards(const std::string& leaderboardType, int version, int startPos, int maxCount);
    /// Success handler of GetLeaderboards; does nothing.
    void GetLeaderboardSuccess(const engine::services::Leaderboard& result);
    /// At most maxCount rows around a player; version -1 asks for the current one.
    void GetLeaderboardsAroundPlayer(const std::string& leaderboardType, const std::string& playfabId,
                                     int maxCount, int version);
    /// Success handler of GetLeaderboardsAroundPlayer; does nothing.
    void GetLeaderboardsAroundPlayerSuccess(const engine::services::Leaderboard& result);
    /// Sends the statistics of `keyValues` through recycled records; nothing when missing or not logged in.
    void UpdateToServerPlayerStatistics(const std::optional<std::map<std::string, std::int32_t>>& keyValues);
    /// All of the player's statistics; complete(false, none) at once when not logged in.
    void GetPlayerStatisticsFromServer(Completion<Statistics> complete);
    /// All title data, with the override label "title_data_override".
    void GetTitleData(Completion<TitleData> completeCall);
    /// Writes the entries with the permission; nothing for no entries or when not logged in.
    void UpdataUserData(const std::optional<std::map<std::string, std::string>>& userData,
                        engine::services::UserDataPermission permission);
    /// GetOtherUserData for the player logged in.
    void GetUserData(Completion<UserData> complete);
    /// All user data of a player; complete(false, none) at once when not logged in.
    void GetOtherUserData(const std::string& playfabId, Completion<UserData> complete);
    /// GetOtherUserAccountInfo for the player logged in.
    void GetUserAccountInfo();
    /// Asks for a player's account information; the result is dropped.
    void GetOtherUserAccountInfo(const std::string& otherUserId);
    /// Sets the display name.
    void UpdateUserDisplayName(const std::string& disName);
    /// Sets the avatar address.
    void UpdateUserAvatarUrl(const std::string& avatarUrl);
    /// Sets the contact e-mail.
    void AddOrUpdateUserContactEmail(const std::string& contactEmail);
    /// Sets the profile language.
    void UpdateUserLanguage(const std::string& userLanguage);
    /// Adds units of a currency; nothing for a negative amount.
    void AddUserVirtualCurrency(const std::string& vcurrencyType, int changeValue);
    /// Subtracts units of a currency; nothing for less than 1.
    void ReduceUserVirtualCurrency(const std::string& vcurrencyType, int changeValue);
    /// Moves the records of statisticUpdate to the end of statisticsPool.
    void ClearStatisticUpdate();
    /// A record for one statistic, from the front of the pool when it has one.
    std::unique_ptr<engine::services::StatisticUpdate> GetStatisticUpdata(const std::string& key,
                                                                          std::int32_t value);

    /// True from the first successful login or registration on.
    bool isLogined = false;
    /// Callbacks of the device login under way.
    engine::Action OnMobileLoginSuccessCall, OnMobileLoginFailureCall;
    /// Callbacks of the e-mail login under way.
    engine::Action OnEmailLoginSuccessCall, OnEmailLoginFailureCall;
    /// Callbacks of adding a user name and password.
    engine::Action AddUserNamePasswordSuccessCall, AddUserNamePasswordFailureCall;
    /// Credentials; in memory only, never stored or logged.
    std::string userEmailAddress, userEmailPassword, userName;
    /// The records of the last statistics update.
    std::vector<std::unique_ptr<engine::services::StatisticUpdate>> statisticUpdate;
    /// Records no longer in use, taken from the front.
    std::deque<std::unique_ptr<engine::services::StatisticUpdate>> statisticsPool;

  private:
    PlayFabSDK() = default;
    engine::services::OnFailure Failure();
    template <class T>
    void Read(Completion<T> complete, auto request);
    static std::optional<std::uint32_t> Version(int version);
    static std::unique_ptr<PlayFabSDK> _instance;
    std::string playFabId_;
    std::string fbToken_;
};

}  // namespace OverSeasSDK
