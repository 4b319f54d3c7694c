#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace engine::services {

/// A failed request: the service's error name and a text for people.
struct BackendError {
    std::string error;  ///< "NotAuthenticated", "InvalidEmailOrPassword", "InsufficientFunds", ...
    std::string message;
};

/// The player a login or a registration signed in.
struct BackendLogin {
    std::string playerId;
    bool newlyCreated = false;
};

/// One statistic to write; without a version the statistic's current one is meant.
struct StatisticUpdate {
    std::string statisticName;
    std::int32_t value = 0;
    std::optional<std::uint32_t> version;
};

/// One statistic of a player.
struct StatisticValue {
    std::string statisticName;
    std::int32_t value = 0;
    std::uint32_t version = 0;
};

/// A leaderboard request; without a version the statistic's current one is read.
struct LeaderboardQuery {
    std::string statisticName;
    int startPosition = 0;  ///< 0 is the top
    int maxResultsCount = 10;
    std::optional<std::uint32_t> version;
};

/// One row of a leaderboard.
struct LeaderboardEntry {
    int position = 0;  ///< 0 is the top
    std::string playerId;
    std::string displayName;
    std::int32_t statValue = 0;
};

/// A leaderboard, best first.
struct Leaderboard {
    std::vector<LeaderboardEntry> entries;
    std::uint32_t version = 0;
};

/// Who may read a user-data entry besides its player.
enum class UserDataPermission { Private, Public };

/// One user-data entry.
struct UserDataRecord {
    std::string value;
    UserDataPermission permission = UserDataPermission::Private;
};

/// A player's account.
struct AccountInfo {
    std::string playerId;
    std::string username;
    std::string email;
    std::string displayName;
    std::int64_t createdMs = 0;  ///< account creation, ms since 1970-01-01 UTC
};

/// A currency balance after a change.
struct CurrencyBalance {
    std::string currency;
    std::int32_t balance = 0;
    std::int32_t change = 0;
};

/// A player event: a name and a body of named texts.
struct PlayerEvent {
    std::string eventName;
    std::map<std::string, std::string> body;
};

/// The answer of a request that returns nothing.
struct Done {};

template <class T>
using OnSuccess = std::function<void(const T&)>;
using OnFailure = std::function<void(const BackendError&)>;

/// A hosted player-account service known by a title identifier. Every request returns at once;
/// exactly one of its two handlers runs later, on the main thread (an empty one is skipped).
/// Requests are copied when made. Data requests act for the player signed in by the last login.
class BackendService {
  public:
    virtual ~BackendService() = default;

    virtual std::string TitleId() = 0;
    virtual void SetTitleId(const std::string& titleId) = 0;

    /// Logs in by device identifier, creating the account first when `createAccount` is set.
    virtual void LoginWithAndroidDeviceId(const std::string& deviceId, bool createAccount,
                                          OnSuccess<BackendLogin> onSuccess, OnFailure onFailure) = 0;
    virtual void LoginWithEmailAddress(const std::string& email, const std::string& password,
                                       OnSuccess<BackendLogin> onSuccess, OnFailure onFailure) = 0;
    /// Creates an account and signs it in.
    virtual void RegisterUser(const std::string& email, const std::string& password,
                              const std::string& username, OnSuccess<BackendLogin> onSuccess,
                              OnFailure onFailure) = 0;
    /// Adds a user name, e-mail and password to the account signed in.
    virtual void AddUsernamePassword(const std::string& username, const std::string& email,
                                     const std::string& password, OnSuccess<Done> onSuccess,
                                     OnFailure onFailure) = 0;

    virtual void WritePlayerEvent(const PlayerEvent& event, OnSuccess<Done> onSuccess,
                                  OnFailure onFailure) = 0;
    virtual void GetLeaderboard(const LeaderboardQuery& query, OnSuccess<Leaderboard> onSuccess,
                                OnFailure onFailure) = 0;
    /// The rows around `playerId` (the player near the middle), at most `maxResultsCount`.
    virtual void GetLeaderboardAroundPlayer(const std::string& statisticName, const std::string& playerId,
                                            int maxResultsCount, std::optional<std::uint32_t> version,
                                            OnSuccess<Leaderboard> onSuccess, OnFailure onFailure) = 0;
    virtual void UpdatePlayerStatistics(const std::vector<StatisticUpdate>& statistics,
                                        OnSuccess<Done> onSuccess, OnFailure onFailure) = 0;
    virtual void GetPlayerStatistics(OnSuccess<std::vector<StatisticValue>> onSuccess,
                                     OnFailure onFailure) = 0;
    /// Title data, with the values of the override label in place of the base ones.
    virtual void GetTitleData(const std::string& overrideLabel,
                              OnSuccess<std::map<std::string, std::string>> onSuccess,
                              OnFailure onFailure) = 0;
    virtual void UpdateUserData(const std::map<std::string, std::string>& data, UserDataPermission permission,
                                OnSuccess<Done> onSuccess, OnFailure onFailure) = 0;
    /// A player's user data; another player's private entries are left out.
    virtual void GetUserData(const std::string& playerId,
                             OnSuccess<std::map<std::string, UserDataRecord>> onSuccess,
                             OnFailure onFailure) = 0;
    virtual void GetAccountInfo(const std::string& playerId, OnSuccess<AccountInfo> onSuccess,
                                OnFailure onFailure) = 0;
    virtual void UpdateDisplayName(const std::string& displayName, OnSuccess<Done> onSuccess,
                                   OnFailure onFailure) = 0;
    virtual void UpdateAvatarUrl(const std::string& url, OnSuccess<Done> onSuccess, OnFailure onFailure) = 0;
    virtual void AddOrUpdateContactEmail(const std::string& email, OnSuccess<Done> onSuccess,
                                         OnFailure onFailure) = 0;
    virtual void SetProfileLanguage(const std::string& language, OnSuccess<Done> onSuccess,
                                    OnFailure onFailure) = 0;
    virtual void AddVirtualCurrency(const std::string& currency, std::int32_t amount,
                                    OnSuccess<CurrencyBalance> onSuccess, OnFailure onFailure) = 0;
    /// Fails, changing nothing, when the balance would go below zero.
    virtual void SubtractVirtualCurrency(const std::string& currency, std::int32_t amount,
                                         OnSuccess<CurrencyBalance> onSuccess, OnFailure onFailure) = 0;
};

}  // namespace engine::services
