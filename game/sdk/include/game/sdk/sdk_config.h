#pragma once

#include <string>

namespace OverSeasSDK {

/// The identifiers the services are started with. The keys are deployment settings; a value
/// that does not have its form counts as not configured.
class SDKConfig {
  public:
    /// The app's name as the maker's servers know it.
    static constexpr const char* APP_NAME = "tumbrix";
    /// The backend service's title identifier: 5 upper-case hexadecimal digits, or empty.
    static std::string PLAYFAB_TITLEID();
    /// The ad-mediation app key: 9 decimal digits and lower-case letters a-f, or empty.
    static std::string IRONSOURCE();
    /// The attribution SDK's app GUID: "ko" then lower-case letters, digits and hyphens, or empty.
    static std::string KOCHAVA_APP_GUID();

    /// Whether `text` has the form of a title identifier.
    static bool IsTitleIdForm(const std::string& text);
    /// Whether `text` has the form of an ad-mediation app key.
    static bool IsAdAppKeyForm(const std::string& text);
    /// Whether `text` has the form of an attribution app GUID.
    static bool IsAppGuidForm(const std::string& text);
};

/// Names of game events for the event sinks; no flow of the game raises them.
class EventType {
  public:
    /// A level started.
    static constexpr const char* Game_LevelStart = "LevelStart";
    /// A level was lost.
    static constexpr const char* Game_LevelFailed = "LevelFailed";
    /// A level was restarted.
    static constexpr const char* Game_ResetLevel = "ResetLevel";
};

}  // namespace OverSeasSDK
