#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/result.h"

namespace engine::services {

/// The player a login or a registration signed in.
struct BackendLogin {
    std::string playerId;       ///< the service's player identifier
    bool newlyCreated = false;  ///< the account was made by this request
};

/// One statistic to write; without a version the statistic's current one is meant.
struct StatisticUpdate {
    std::string statisticName;             ///< the statistic
    std::int32_t value = 0;                ///< its new value
    std::optional<std::uint32_t> version;  ///< the version written
};

/// One statistic of a player.
struct StatisticValue {
    std::string statisticName;  ///< the statistic
    std::int32_t value = 0;     ///< its value
    std::uint32_t version = 0;  ///< the version it belongs to
};

/// A leaderboard request; without a version the statistic's current one is read.
struct LeaderboardQuery {
    std::string statisticName;             ///< the statistic ranked
    int startPosition = 0;                 ///< 0 is the top
    int maxResultsCount = 10;              ///< 1 to 100
    std::optional<std::uint32_t> version;  ///< the version read
};

/// One row of a leaderboard.
struct LeaderboardEntry {
    int position = 0;            ///< 0 is the top
    std::string playerId;        ///< the player
    std::string displayName;     ///< their display name, empty when none
    std::int32_t statValue = 0;  ///< their value of the statistic
};

/// A leaderboard, best first.
struct Leaderboard {
    std::vector<LeaderboardEntry> entries;  ///< best first
    std::uint32_t version = 0;              ///< the version read
};

/// Who may read a user-data entry besides its player.
enum class UserDataPermission { Private, Public };

/// One user-data entry.
struct UserDataRecord {
    std::string value;                                            ///< the text kept
    UserDataPermission permission = UserDataPermission::Private;  ///< who may read it
};

/// A player's account.
struct AccountInfo {
    std::string playerId;        ///< the player
    std::string username;        ///< user name, empty when none
    std::string email;           ///< login e-mail, empty when none or not the caller's
    std::string displayName;     ///< display name, empty when none
    std::int64_t createdMs = 0;  ///< account creation, ms since 1970-01-01 UTC
};

/// A currency balance after a change.
struct CurrencyBalance {
    std::string currency;      ///< the currency code
    std::int32_t balance = 0;  ///< the balance after the change
    std::int32_t change = 0;   ///< the change made
};

/// A player event: a name and a body of named texts.
struct PlayerEvent {
    std::string eventName;                    ///< the event's name
    std::map<std::string, std::string> body;  ///< its named texts
};

/// The answer of a request that returns nothing.
struct Done {};

template <class T>
using OnSuccess = std::function<void(const T&)>;
/// Called with a failed request: the Error's code is the service's error name ("NotAuthenticated",
/// "InvalidEmailOrPassword", "InsufficientFunds", ...) and its text is for people.
using OnFailure = std::function<void(const Error&)>;

/// A hosted player-account service known by a title identifier. Every request returns at once;
/// exactly one of its two handlers runs later, on the main thread (an empty one is skipped).
/// Requests are copied when made. Data requests act for the player signed in by the last login.
class BackendService {
  public:
    virtual ~BackendService() = default;

    /// The title the service acts for; empty when none is configured.
    virtual std::string TitleId() = 0;
    /// Sets the title.
    virtual void SetTitleId(const std::string& titleId) = 0;

    /// Logs in by device identifier, creating the account first when `createAccount` is set.
    virtual void LoginWithAndroidDeviceId(const std::string& deviceId, bool createAccount,
                                          OnSuccess<BackendLogin> onSuccess, OnFailure onFailure) = 0;
    /// Logs in by e-mail address and password.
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

    /// Writes a player event.
    virtual void WritePlayerEvent(const PlayerEvent& event, OnSuccess<Done> onSuccess,
                                  OnFailure onFailure) = 0;
    /// Rows of a leaderboard from a position.
    virtual void GetLeaderboard(const LeaderboardQuery& query, OnSuccess<Leaderboard> onSuccess,
                                OnFailure onFailure) = 0;
    /// The rows around `playerId` (the player near the middle), at most `maxResultsCount`.
    virtual void GetLeaderboardAroundPlayer(const std::string& statisticName, const std::string& playerId,
                                            int maxResultsCount, std::optional<std::uint32_t> version,
                                            OnSuccess<Leaderboard> onSuccess, OnFailure onFailure) = 0;
    /// Writes statistics of the signed-in player.
    virtual void UpdatePlayerStatistics(const std::vector<StatisticUpdate>& statistics,
                                        OnSuccess<Done> onSuccess, OnFailure onFailure) = 0;
    /// The current statistics of the signed-in player.
    virtual void GetPlayerStatistics(OnSuccess<std::vector<StatisticValue>> onSuccess,
                                     OnFailure onFailure) = 0;
    /// Title data, with the values of the override label in place of the base ones.
    virtual void GetTitleData(const std::string& overrideLabel,
                              OnSuccess<std::map<std::string, std::string>> onSuccess,
                              OnFailure onFailure) = 0;
    /// Writes user-data entries of the signed-in player with one permission.
    virtual void UpdateUserData(const std::map<std::string, std::string>& data, UserDataPermission permission,
                                OnSuccess<Done> onSuccess, OnFailure onFailure) = 0;
    /// A player's user data; another player's private entries are left out.
    virtual void GetUserData(const std::string& playerId,
                             OnSuccess<std::map<std::string, UserDataRecord>> onSuccess,
                             OnFailure onFailure) = 0;
    /// A player's account information.
    virtual void GetAccountInfo(const std::string& playerId, OnSuccess<AccountInfo> onSuccess,
                                OnFailure onFailure) = 0;
    /// Sets the signed-in player's display name (3 to 25 characters).
    virtual void UpdateDisplayName(const std::string& displayName, OnSuccess<Done> onSuccess,
                                   OnFailure onFailure) = 0;
    /// Sets the signed-in player's avatar address.
    virtual void UpdateAvatarUrl(const std::string& url, OnSuccess<Done> onSuccess, OnFailure onFailure) = 0;
    /// Sets the signed-in player's contact e-mail.
    virtual void AddOrUpdateContactEmail(const std::string& email, OnSuccess<Done> onSuccess,
                                         OnFailure onFailure) = 0;
    /// Sets the language of the signed-in player's profile.
    virtual void SetProfileLanguage(const std::string& language, OnSuccess<Done> onSuccess,
                                    OnFailure onFailure) = 0;
    /// Adds units of a currency (amount 0 or more).
    virtual void AddVirtualCurrency(const std::string& currency, std::int32_t amount,
                                    OnSuccess<CurrencyBalance> onSuccess, OnFailure onFailure) = 0;
    /// Fails, changing nothing, when the balance would go below zero.
    virtual void SubtractVirtualCurrency(const std::string& currency, std::int32_t amount,
                                         OnSuccess<CurrencyBalance> onSuccess, OnFailure onFailure) = 0;
};

}  // namespace engine::services
