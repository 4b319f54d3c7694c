#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/result.h"

namespace engine::services {

/// A parameter value of an app event: a text or an integer.
using AppEventValue = std::variant<std::string, int>;

/// How a login request ended, as the social SDK reports it.
struct SocialLoginResult {
    bool cancelled = false;      ///< the player cancelled
    std::optional<Error> error;  ///< why the login failed; none unless it did
};

/// A social SDK: start, app events, login with read permissions. Main thread only;
/// answers come later, through the callbacks given.
class SocialSdk {
  public:
    virtual ~SocialSdk() = default;

    /// Starts the SDK; `onInitComplete` runs when it has finished starting, successfully or not.
    /// `onHideGame` is told when the SDK covers the game (true) and uncovers it (false).
    virtual void Init(std::function<void()> onInitComplete, std::function<void(bool shown)> onHideGame) = 0;
    /// Whether the start ended with the SDK initialised.
    virtual bool IsInitialized() = 0;
    /// Tells the SDK that the app was activated.
    virtual void ActivateApp() = 0;
    /// One app event with an optional value to sum and named parameters.
    virtual void LogAppEvent(const std::string& name, std::optional<float> valueToSum,
                             const std::map<std::string, AppEventValue>& parameters) = 0;
    /// Asks the player to log in granting `permissions`; `done` gets the outcome.
    virtual void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                          std::function<void(const SocialLoginResult&)> done) = 0;
    /// Whether a user is logged in.
    virtual bool IsLoggedIn() = 0;
    /// The current access token's text, if a user is logged in.
    virtual std::optional<std::string> AccessToken() = 0;
    /// Logs the user out.
    virtual void LogOut() = 0;
};

}  // namespace engine::services
