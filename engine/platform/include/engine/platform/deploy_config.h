#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine::platform {

/// The deployment settings: where the maker's servers are and the values shared with them.
/// An empty text means "not configured".
struct DeployConfig {
    std::string packageId;           ///< [app] package_id
    std::string eventHost;           ///< [maker] event_host, host[:port]
    std::string loginHost;           ///< [maker] login_host, host[:port]
    std::string aesKey;              ///< [maker] aes_key, 16 ASCII letters and digits
    std::string aesIv;               ///< [maker] aes_iv, 16 lower-case letters
    std::filesystem::path caFile;    ///< [maker] ca_file, absolute once loaded
    std::string titleId;             ///< [backend] title_id, 5 upper-case hexadecimal digits
    std::string adsAppKey;           ///< [ads] app_key, 9 digits and lower-case a-f
    std::string attributionAppGuid;  ///< [attribution] app_guid, "ko" then lower-case letters, digits, '-'
    /// The built-in development settings are in force: the local stand-ins get development
    /// identifiers and nothing is posted to the maker's servers.
    bool development = false;
};

/// Settings read from a file, with one line per problem found (the values themselves are never quoted).
struct DeployConfigLoad {
    DeployConfig config;
    std::vector<std::string> errors;
    bool ok() const { return errors.empty(); }
};

/// Reads and checks a TOML settings file; a relative ca_file is taken from the file's folder.
DeployConfigLoad LoadDeployConfig(const std::filesystem::path& file);

/// Parses and checks TOML text; `source` names it in messages, `baseDir` resolves a relative ca_file.
DeployConfigLoad ParseDeployConfig(std::string_view text, std::string_view source,
                                   const std::filesystem::path& baseDir);

/// Problems with the forms of the settings (empty settings are not problems).
std::vector<std::string> CheckDeployConfig(const DeployConfig& config, std::string_view source);

/// The settings of a run without a settings file: development identifiers for the local stand-ins
/// and a default package identifier; no maker server, key or IV.
DeployConfig DevelopmentDeployConfig();

/// The settings in force for this process.
class Deployment {
  public:
    /// The current settings; all empty until Set.
    static const DeployConfig& Current();
    static void Set(DeployConfig config);
    /// The program's start: reads `configFile` (--config) or else deploy.toml in the data folder when it
    /// exists, and puts the settings in force only when they check out. With neither, the development
    /// settings are put in force and one line of information says so.
    static DeployConfigLoad LoadAtStart(const std::filesystem::path& configFile = {});
    /// Back to empty settings; for test fixtures only.
    static void ResetForTests();
};

}  // namespace engine::platform
