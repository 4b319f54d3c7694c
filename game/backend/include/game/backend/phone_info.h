#pragma once

#include <string>

/// Device and app facts for the records sent to the maker's servers. Nothing is cached: each
/// call asks the platform afresh.
class PhoneInfo {
  public:
    /// This device's identifier for the app, the same across launches (the backend login uses it too).
    static std::string GetDeviceId();
    /// The Android secure setting "android_id", or "none" when it is empty or cannot be read.
    static std::string GetAndroidId();
    /// Maker and model of the device.
    static std::string GetPhone();
    /// Name, version and build of the operating system.
    static std::string GetSystem();
    /// Always "android".
    static std::string GetPlatform();
    /// English name of the system language, or "Unknown".
    static std::string GetLanguage();
    /// Two-letter region code of the current locale.
    static std::string GetCountry();
    /// "4g", "wifi" or "none".
    static std::string GetAccessType();
    /// The app's version text.
    static std::string GetAppVersion();
    /// The app's package identifier.
    static std::string GetAppPackageId();
};
