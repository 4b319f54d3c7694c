#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "engine/services/backend_service.h"
#include "engine/services/deferred_calls.h"

namespace engine::services {

class Database;

/// How the local backend service behaves.
struct LocalBackendSettings {
    std::string titleId;  ///< the title configured in the service's own settings; may be empty
    std::filesystem::path
        titleDataFile;  ///< `{"data": {..}, "overrides": {label: {..}}}`; empty: no title data
    double responseDelaySeconds = 0.1;  ///< from a request to its answer, game seconds (at least one frame)
    bool failEveryCall = false;         ///< every request fails with "ServiceUnavailable"
    int passwordIterations = 600000;    ///< PBKDF2-HMAC-SHA256 rounds of new password hashes
};

/// A backend service on this machine, kept in SQLite at `dataDir`/backend.sqlite. Passwords are
/// kept only as salted slow hashes; no credential is ever logged. Statistics are kept per version;
/// leaderboards rank the players of the store, equal values in the order they were reached.
class LocalBackendService final : public BackendService {
  public:
    /// Name of the database in the data folder.
    static constexpr const char* kFileName = "backend.sqlite";

    /// Opens or creates the store in `dataDir`; without one every request fails.
    LocalBackendService(const std::filesystem::path& dataDir, LocalBackendSettings settings = {});
    ~LocalBackendService() override;

    std::string TitleId() override;
    void SetTitleId(const std::string& titleId) override;
    void LoginWithAndroidDeviceId(const std::string& deviceId, bool createAccount,
                                  OnSuccess<BackendLogin> onSuccess, OnFailure onFailure) override;
    void LoginWithEmailAddress(const std::string& email, const std::string& password,
                               OnSuccess<BackendLogin> onSuccess, OnFailure onFailure) override;
    void RegisterUser(const std::string& email, const std::string& password, const std::string& username,
                      OnSuccess<BackendLogin> onSuccess, OnFailure onFailure) override;
    void AddUsernamePassword(const std::string& username, const std::string& email,
                             const std::string& password, OnSuccess<Done> onSuccess,
                             OnFailure onFailure) override;
    void WritePlayerEvent(const PlayerEvent& event, OnSuccess<Done> onSuccess, OnFailure onFailure) override;
    void GetLeaderboard(const LeaderboardQuery& query, OnSuccess<Leaderboard> onSuccess,
                        OnFailure onFailure) override;
    void GetLeaderboardAroundPlayer(const std::string& statisticName, const std::string& playerId,
                                    int maxResultsCount, std::optional<std::uint32_t> version,
                                    OnSuccess<Leaderboard> onSuccess, OnFailure onFailure) override;
    void UpdatePlayerStatistics(const std::vector<StatisticUpdate>& statistics, OnSuccess<Done> onSuccess,
                                OnFailure onFailure) override;
    void GetPlayerStatistics(OnSuccess<std::vector<StatisticValue>> onSuccess, OnFailure onFailure) override;
    void GetTitleData(const std::string& overrideLabel,
                      OnSuccess<std::map<std::string, std::string>> onSuccess, OnFailure onFailure) override;
    void UpdateUserData(const std::map<std::string, std::string>& data, UserDataPermission permission,
                        OnSuccess<Done> onSuccess, OnFailure onFailure) override;
    void GetUserData(const std::string& playerId, OnSuccess<std::map<std::string, UserDataRecord>> onSuccess,
                     OnFailure onFailure) override;
    void GetAccountInfo(const std::string& playerId, OnSuccess<AccountInfo> onSuccess,
                        OnFailure onFailure) override;
    void UpdateDisplayName(const std::string& displayName, OnSuccess<Done> onSuccess,
                           OnFailure onFailure) override;
    void UpdateAvatarUrl(const std::string& url, OnSuccess<Done> onSuccess, OnFailure onFailure) override;
    void AddOrUpdateContactEmail(const std::string& email, OnSuccess<Done> onSuccess,
                                 OnFailure onFailure) override;
    void SetProfileLanguage(const std::string& language, OnSuccess<Done> onSuccess,
                            OnFailure onFailure) override;
    void AddVirtualCurrency(const std::string& currency, std::int32_t amount,
                            OnSuccess<CurrencyBalance> onSuccess, OnFailure onFailure) override;
    void SubtractVirtualCurrency(const std::string& currency, std::int32_t amount,
                                 OnSuccess<CurrencyBalance> onSuccess, OnFailure onFailure) override;

    /// Starts a new version of a statistic (the title's reset); writes and reads go to it from now on.
    void IncrementStatisticVersion(const std::string& statisticName, OnSuccess<std::uint32_t> onSuccess,
                                   OnFailure onFailure);
    LocalBackendSettings& settings() { return settings_; }

  private:
    template <class T, class Work>
    void Answer(OnSuccess<T> onSuccess, OnFailure onFailure, bool needsLogin, Work&& work);

    Result<BackendLogin> SignIn(const std::string& playerId, bool created);
    Result<std::string> CreatePlayer();
    std::uint32_t CurrentVersion(const std::string& statisticName);
    Result<Leaderboard> ReadLeaderboard(const std::string& statisticName, std::uint32_t version, int start,
                                        int count);
    Result<Done> SetProfileField(const char* column, const std::string& value);
    Result<CurrencyBalance> ChangeCurrency(const std::string& currency, std::int64_t change);
    bool PlayerExists(const std::string& playerId);

    LocalBackendSettings settings_;
    std::unique_ptr<Database> db_;
    std::string signedIn_;
    DeferredCalls calls_;
};

}  // namespace engine::services
