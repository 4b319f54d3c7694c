#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "engine/services/deferred_calls.h"
#include "engine/services/social.h"

namespace engine::services {

class EventLog;

/// How a login on the local social SDK ends.
enum class LocalLoginOutcome { Succeed, Cancel, Fail };

/// How the local social SDK behaves.
struct LocalSocialSettings {
    bool initializes = true;  ///< false: the start ends without the SDK being initialised
    LocalLoginOutcome loginOutcome = LocalLoginOutcome::Succeed;  ///< how every login ends
};

/// A social SDK on this machine: starts after a frame, writes app events to the data
/// folder's JSON-lines log, and logs in or not as its settings say.
class LocalSocial final : public SocialSdk {
  public:
    /// `dataDir` holds the JSON-lines log.
    LocalSocial(const std::filesystem::path& dataDir, LocalSocialSettings settings = {});
    ~LocalSocial() override;

    void Init(std::function<void()> onInitComplete, std::function<void(bool)> onHideGame) override;
    bool IsInitialized() override;
    void ActivateApp() override;
    void LogAppEvent(const std::string& name, std::optional<float> valueToSum,
                     const std::map<std::string, AppEventValue>& parameters) override;
    void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                  std::function<void(const SocialLoginResult&)> done) override;
    bool IsLoggedIn() override;
    std::optional<std::string> AccessToken() override;
    void LogOut() override;

    /// The settings in force.
    LocalSocialSettings& settings() { return settings_; }

  private:
    // Writes an app event without a value to sum; false, writing nothing, for a text not UTF-8.
    bool LogAppEventByHand(const std::string& name, const std::map<std::string, AppEventValue>& parameters);

    LocalSocialSettings settings_;
    std::unique_ptr<EventLog> log_;
    bool initialized_ = false;
    std::optional<std::string> token_;
    DeferredCalls calls_;
};

}  // namespace engine::services
