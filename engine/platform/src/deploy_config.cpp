/*
 * Turns a TOML settings file into the deployment settings of the process. Loading reads the text,
 * parsing reports unknown or wrongly typed entries and copies the known ones, and the form checks
 * then run on the copied values. Problems are gathered as lines of text rather than stopping at
 * the first, except for a file that cannot be read or is not valid TOML. At program start the
 * result is put in force only if no problem was found, and without a file the development settings
 * are used instead.
 */
#include "engine/platform/deploy_config.h"

#include <toml++/toml.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "engine/platform/application.h"

namespace engine::platform {
namespace {

struct Setting {
    const char* table;
    const char* key;
    std::string DeployConfig::*text;  // nullptr for ca_file, which is a path
};

// This table drives both the search for unknown names and the copying of values. A new setting
// needs a row here, and its form check is added separately in CheckDeployConfig.
constexpr Setting kSettings[] = {
    {"app", "package_id", &DeployConfig::packageId},
    {"maker", "event_host", &DeployConfig::eventHost},
    {"maker", "login_host", &DeployConfig::loginHost},
    {"maker", "aes_key", &DeployConfig::aesKey},
    {"maker", "aes_iv", &DeployConfig::aesIv},
    {"maker", "ca_file", nullptr},
    {"backend", "title_id", &DeployConfig::titleId},
    {"ads", "app_key", &DeployConfig::adsAppKey},
    {"attribution", "app_guid", &DeployConfig::attributionAppGuid},
};

// Gives "deploy.toml: maker.aes_key", or "deploy.toml: maker" when the key is empty and the table
// itself is meant.
std::string Where(std::string_view source, std::string_view table, std::string_view key) {
    std::string out(source);
    out += ": ";
    out += table;
    if (!key.empty()) {
        out += '.';
        out += key;
    }
    return out;
}

bool AllOf(std::string_view text, bool (*accept)(char)) {
    return std::all_of(text.begin(), text.end(), accept);
}
bool IsAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}
bool IsLowerLetter(char c) {
    return c >= 'a' && c <= 'z';
}
bool IsUpperHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}
bool IsLowerHex(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}
bool IsGuidChar(char c) {
    return IsLowerLetter(c) || (c >= '0' && c <= '9') || c == '-';
}
bool IsHostChar(char c) {
    return IsAsciiAlnum(c) || c == '.' || c == '-';
}

// host[:port] with no scheme, path, user or spaces; an IPv6 address goes in brackets.
bool IsHostAndPort(std::string_view text) {
    std::string_view host = text;
    std::string_view port;
    if (text.starts_with('[')) {
        const auto close = text.find(']');
        if (close == std::string_view::npos)
            return false;
        // For "[::1]:443" the bracket closes at index 4, so host is "::1", rest is ":443" and port
        // becomes "443".
        host = text.substr(1, close - 1);
        const std::string_view rest = text.substr(close + 1);
        // After the bracket only nothing, or a colon with at least one character behind it, is
        // accepted.
        if (!rest.empty() && (!rest.starts_with(':') || rest.size() == 1))
            return false;
        if (!rest.empty())
            port = rest.substr(1);
        if (host.empty() || !AllOf(host, [](char c) { return IsLowerHex(c) || IsUpperHex(c) || c == ':'; })) {
            return false;
        }
    } else {
        // Splits at the last colon. An IPv6 address without brackets leaves colons in host, which
        // IsHostChar then rejects.
        if (const auto colon = text.rfind(':'); colon != std::string_view::npos) {
            host = text.substr(0, colon);
            port = text.substr(colon + 1);
            if (port.empty())
                return false;
        }
        if (host.empty() || !AllOf(host, IsHostChar))
            return false;
    }
    if (port.empty())
        return true;
    int value = 0;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // The whole port must be consumed: "80x" stops at the x and fails, "65536" parses but is out
    // of range, and a number too large for int sets ec.
    return ec == std::errc() && end == port.data() + port.size() && value >= 1 && value <= 65535;
}

void CheckForm(std::vector<std::string>& errors, std::string_view source, std::string_view table,
               std::string_view key, std::string_view value, bool ok, std::string_view form) {
    // An empty value means "not configured" and passes, so callers may compute ok without treating
    // emptiness specially.
    if (value.empty() || ok)
        return;
    // The length helps find the mistake without showing a value that may be secret.
    errors.push_back(Where(source, table, key) + " must be " + std::string(form) + " (the value given has " +
                     std::to_string(value.size()) + " characters)");
}

}  // namespace

std::vector<std::string> CheckDeployConfig(const DeployConfig& c, std::string_view source) {
    std::vector<std::string> errors;
    auto isPackage = [](std::string_view v) {
        return AllOf(v, [](char ch) { return IsAsciiAlnum(ch) || ch == '.' || ch == '_'; }) &&
               !v.starts_with('.') && !v.ends_with('.');
    };
    CheckForm(errors, source, "app", "package_id", c.packageId, isPackage(c.packageId),
              "a package identifier such as com.example.game");
    CheckForm(errors, source, "maker", "event_host", c.eventHost, IsHostAndPort(c.eventHost),
              "host[:port] without scheme or path");
    CheckForm(errors, source, "maker", "login_host", c.loginHost, IsHostAndPort(c.loginHost),
              "host[:port] without scheme or path");
    CheckForm(errors, source, "maker", "aes_key", c.aesKey,
              c.aesKey.size() == 16 && AllOf(c.aesKey, IsAsciiAlnum), "16 ASCII letters and digits");
    CheckForm(errors, source, "maker", "aes_iv", c.aesIv,
              c.aesIv.size() == 16 && AllOf(c.aesIv, IsLowerLetter), "16 lower-case ASCII letters");
    CheckForm(errors, source, "backend", "title_id", c.titleId,
              c.titleId.size() == 5 && AllOf(c.titleId, IsUpperHex), "5 upper-case hexadecimal digits");
    CheckForm(errors, source, "ads", "app_key", c.adsAppKey,
              c.adsAppKey.size() == 9 && AllOf(c.adsAppKey, IsLowerHex),
              "9 digits and lower-case letters a-f");
    // The minimum of 3 asks for at least one character after "ko".
    CheckForm(errors, source, "attribution", "app_guid", c.attributionAppGuid,
              c.attributionAppGuid.size() >= 3 && c.attributionAppGuid.size() <= 64 &&
                  c.attributionAppGuid.starts_with("ko") && AllOf(c.attributionAppGuid, IsGuidChar),
              "\"ko\" followed by lower-case letters, digits and hyphens, at most 64 characters");
    // Either both are empty or both are given; one alone is reported even when its own form is
    // right.
    if (c.aesKey.empty() != c.aesIv.empty()) {
        errors.push_back(std::string(source) + ": maker.aes_key and maker.aes_iv must be given together");
    }
    if (!c.caFile.empty()) {
        // With the error_code overload, a path that cannot be examined is reported like a missing
        // file instead of throwing.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(c.caFile, ec)) {
            errors.push_back(Where(source, "maker", "ca_file") + ": no such file: " + c.caFile.string());
        }
    }
    return errors;
}

// The returned config is filled in even when errors were found, so callers must look at ok()
// before using it. Only a syntax error returns early, with the config still empty.
DeployConfigLoad ParseDeployConfig(std::string_view text, std::string_view source,
                                   const std::filesystem::path& baseDir) {
    DeployConfigLoad load;
    toml::table root;
    try {
        root = toml::parse(text, source);
    } catch (const toml::parse_error& e) {
        std::ostringstream message;
        message << source << ':' << e.source().begin.line << ':' << e.source().begin.column << ": "
                << e.description();
        load.errors.push_back(message.str());
        return load;
    }
    // Groups the known keys by table, so maker maps to its five keys. The transparent comparison
    // lets find take a string view.
    std::map<std::string, std::vector<std::string>, std::less<>> known;
    for (const Setting& s : kSettings)
        known[s.table].push_back(s.key);
    // This pass walks what the file contains, so misspelt tables and keys are reported instead of
    // being silently ignored.
    for (const auto& [tableName, node] : root) {
        const auto keys = known.find(tableName.str());
        const toml::table* table = node.as_table();
        if (keys == known.end() || !table) {
            load.errors.push_back(Where(source, tableName.str(), "") + " is not a settings table");
            continue;
        }
        for (const auto& [key, value] : *table) {
            if (std::find(keys->second.begin(), keys->second.end(), key.str()) == keys->second.end()) {
                load.errors.push_back(Where(source, tableName.str(), key.str()) + " is not a known setting");
            } else if (!value.is_string()) {
                load.errors.push_back(Where(source, tableName.str(), key.str()) + " must be a quoted text");
            }
        }
    }
    for (const Setting& s : kSettings) {
        // A missing table, a missing key or a value of another type yields an empty text here. The
        // wrong type has already been reported above, so the load still fails.
        const std::string value = root[s.table][s.key].value_or(std::string());
        if (s.text) {
            load.config.*s.text = value;
        } else if (!value.empty()) {
            const std::filesystem::path path(value);
            // Resolved before CheckDeployConfig runs, because that check looks for the file on
            // disk.
            load.config.caFile = path.is_absolute() ? path : baseDir / path;
        }
    }
    for (std::string& e : CheckDeployConfig(load.config, source))
        load.errors.push_back(std::move(e));
    return load;
}

DeployConfigLoad LoadDeployConfig(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        DeployConfigLoad load;
        load.errors.push_back(file.string() + ": cannot be read");
        return load;
    }
    std::ostringstream text;
    text << in.rdbuf();
    std::error_code ec;
    // Made absolute first, since the parent of a bare "deploy.toml" would be empty. With the
    // working directory /srv, "conf/deploy.toml" gives /srv/conf, and a ca_file of "ca.pem"
    // becomes /srv/conf/ca.pem.
    std::filesystem::path base = std::filesystem::absolute(file, ec).parent_path();
    return ParseDeployConfig(text.str(), file.string(), base);
}

// Hosts, key, IV and ca_file stay empty, which means "not configured". The identifiers set here
// satisfy the forms that CheckDeployConfig asks for.
DeployConfig DevelopmentDeployConfig() {
    DeployConfig c;
    c.packageId = "com.example.tumbrix";
    // Only the local stand-ins take these; they name no account at any vendor.
    c.titleId = "00000";
    c.adsAppKey = "000000000";
    c.attributionAppGuid = "kotumbrix-development";
    c.development = true;
    return c;
}

namespace {
// Built on first use, so it is ready even for code that runs during static initialisation. The
// reference from Current() refers to this one object, and a later Set changes what it shows.
DeployConfig& Holder() {
    static DeployConfig config;
    return config;
}
}  // namespace

const DeployConfig& Deployment::Current() {
    return Holder();
}

// Stores the settings unchecked; LoadAtStart is what tests ok() before calling this.
void Deployment::Set(DeployConfig config) {
    Holder() = std::move(config);
}

// The data folder must be chosen before this call, because the search for deploy.toml uses it and
// thereby fixes the default. An explicit configFile skips that search, and if it is missing the
// result is an error, not the development settings.
DeployConfigLoad Deployment::LoadAtStart(const std::filesystem::path& configFile) {
    std::filesystem::path file = configFile;
    if (file.empty()) {
        std::error_code ec;
        const auto inDataFolder = Application::persistentDataPath() / "deploy.toml";
        // A failed lookup also counts as "no file" and leads to the development settings. Their
        // result has no errors, so ok() is true.
        if (!std::filesystem::exists(inDataFolder, ec)) {
            DeployConfigLoad development;
            development.config = DevelopmentDeployConfig();
            Set(development.config);
            log::Info("no deployment settings (--config FILE, or " + inDataFolder.string() +
                      "): the local stand-ins use development identifiers and nothing is posted to the "
                      "maker's servers");
            return development;
        }
        file = inDataFolder;
    }
    DeployConfigLoad load = LoadDeployConfig(file);
    // On errors the settings already in force stay untouched, and the caller gets the problems in
    // the returned load.
    if (load.ok())
        Set(load.config);
    return load;
}

void Deployment::ResetForTests() {
    Holder() = {};
}
const ResetHook kResetDeployment{ResetStage::Services, &Deployment::ResetForTests};

}  // namespace engine::platform
