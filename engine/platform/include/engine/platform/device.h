#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace engine::platform {

/// The parts of a locale name such as "zh_TW.UTF-8", "sr_RS@latin" or "zh-Hant-HK".
struct LocaleParts {
    std::string language;  ///< lower case, "" when absent
    std::string script;    ///< title case ("Hant"), "" when absent
    std::string region;    ///< upper-case two letters, "" when absent
};

/// Reads an environment variable; empty optional when unset.
using EnvLookup = std::function<std::optional<std::string>(std::string_view name)>;

/// The process environment.
EnvLookup ProcessEnvironment();

/// Splits a POSIX or BCP 47 locale name; "C" and "POSIX" give empty parts.
LocaleParts ParseLocale(std::string_view name);

/// The user's preferred locale: the first entry of LANGUAGE (unless the locale is C or POSIX),
/// then LC_ALL, LC_MESSAGES, LANG; a region missing from the first comes from the next that has one.
LocaleParts PreferredLocale(const EnvLookup& env);

/// The English name of the locale's language, one of the 43 names the records use; "Unknown" otherwise.
std::string LanguageName(const LocaleParts& locale);

/// The two-letter region of the locale, "ZZ" (unknown region) when it has none.
std::string RegionCode(const LocaleParts& locale);

/// "wifi" when a default route leaves through a LAN or Wi-Fi interface, "4g" when the only ones use
/// mobile-data interfaces, "none" without a default route. `root` is "/" except in tests.
std::string AccessType(const std::filesystem::path& root = "/");

/// Maker and model of the machine. `root` is "/" except in tests.
std::string DeviceModel(const std::filesystem::path& root = "/");

/// Name and version of the operating system, then the kernel's release, build and machine.
std::string SystemDescription(const std::filesystem::path& root = "/");

/// An identifier of this device for this app, stable across launches: kept in the data folder as
/// "device_id", first made from the machine id through HMAC-SHA-256 (never the raw id) or at random.
std::string DeviceId(const std::filesystem::path& root = "/");

}  // namespace engine::platform
