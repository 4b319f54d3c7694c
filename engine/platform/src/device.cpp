/*
 * Describes the machine from environment variables, small system files and uname. Functions that
 * read system files append relative paths to a root folder, so another tree can stand in for the
 * real one; uname ignores that root. Locale data runs from an EnvLookup through PreferredLocale
 * and ParseLocale into LocaleParts, which LanguageName and RegionCode turn into text. A missing
 * source falls through to the next and ends in a fixed answer such as "Unknown", "none" or "ZZ".
 * DeviceId alone writes anything: a file in the persistent data folder, backed by a map for the
 * process.
 */
#include "engine/platform/device.h"

#include <sys/utsname.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "engine/crypto/hmac.h"
#include "engine/crypto/random.h"
#include "engine/platform/application.h"

namespace engine::platform {
namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    // The cast matters: std::tolower is undefined for a negative char, which bytes above 0x7F are
    // where char is signed.
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// False for empty text, so an empty locale piece never passes as a language, script or region.
bool IsAlpha(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalpha(static_cast<unsigned char>(c)) != 0;
    });
}

std::string Trim(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// The first line of a small system file, trimmed; empty when it cannot be read.
std::string FirstLine(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::string line;
    if (!in || !std::getline(in, line))
        return {};
    return Trim(line);
}

// An unreadable file gives no lines, so callers loop zero times instead of handling an error.
std::vector<std::string> Lines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> Fields(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> out;
    for (std::string field; in >> field;)
        out.push_back(field);
    return out;
}

// Drops the codeset and modifier first: "C.UTF-8" becomes "C" and counts as the C locale. An empty
// name counts too.
bool IsCLocale(std::string_view name) {
    const auto base = name.substr(0, name.find_first_of(".@"));
    return base.empty() || base == "C" || base == "POSIX";
}

// Locale language codes to the names the records use. Chinese is split by script or region elsewhere.
const std::map<std::string, std::string, std::less<>>& LanguageTable() {
    // Several codes may share a name, such as "iw" and "he" for Hebrew. The transparent comparator
    // allows lookups by string_view without building a string.
    static const std::map<std::string, std::string, std::less<>> table = {
        {"af", "Afrikaans"},     {"ar", "Arabic"},        {"eu", "Basque"},        {"be", "Belarusian"},
        {"bg", "Bulgarian"},     {"ca", "Catalan"},       {"cs", "Czech"},         {"da", "Danish"},
        {"nl", "Dutch"},         {"en", "English"},       {"et", "Estonian"},      {"fo", "Faroese"},
        {"fi", "Finnish"},       {"fr", "French"},        {"de", "German"},        {"el", "Greek"},
        {"he", "Hebrew"},        {"iw", "Hebrew"},        {"hu", "Hungarian"},     {"is", "Icelandic"},
        {"id", "Indonesian"},    {"in", "Indonesian"},    {"it", "Italian"},       {"ja", "Japanese"},
        {"ko", "Korean"},        {"lv", "Latvian"},       {"lt", "Lithuanian"},    {"no", "Norwegian"},
        {"nb", "Norwegian"},     {"nn", "Norwegian"},     {"pl", "Polish"},        {"pt", "Portuguese"},
        {"ro", "Romanian"},      {"mo", "Romanian"},      {"ru", "Russian"},       {"sh", "SerboCroatian"},
        {"sr", "SerboCroatian"}, {"hr", "SerboCroatian"}, {"bs", "SerboCroatian"}, {"sk", "Slovak"},
        {"sl", "Slovenian"},     {"es", "Spanish"},       {"sv", "Swedish"},       {"th", "Thai"},
        {"tr", "Turkish"},       {"uk", "Ukrainian"},     {"vi", "Vietnamese"},
    };
    return table;
}

bool IsMobileDataInterface(const std::filesystem::path& root, const std::string& name) {
    // "ww" is the predictable-name prefix of WWAN devices (wwan0, wwp0s20f0u6); the others are phone modems.
    for (const char* prefix : {"ww", "rmnet", "ccmni"}) {
        if (name.starts_with(prefix))
            return true;
    }
    // An interface renamed to something else is still recognised by the device type the kernel
    // reports in its uevent file.
    for (const std::string& line : Lines(root / "sys/class/net" / name / "uevent")) {
        if (Trim(line) == "DEVTYPE=wwan")
            return true;
    }
    return false;
}

// Interfaces carrying a usable IPv4 or IPv6 default route.
std::vector<std::string> DefaultRouteInterfaces(const std::filesystem::path& root) {
    constexpr unsigned long kRouteUp = 0x0001;
    constexpr unsigned long kRouteReject = 0x0200;
    std::vector<std::string> out;
    const auto v4 = Lines(root / "proc/net/route");
    for (std::size_t i = 1; i < v4.size(); ++i) {  // the first line names the columns
        // Columns used here: 0 interface, 1 destination, 3 flags in hexadecimal, 7 mask.
        const auto f = Fields(v4[i]);
        if (f.size() < 8)
            continue;
        const unsigned long flags = std::strtoul(f[3].c_str(), nullptr, 16);
        if (f[1] == "00000000" && f[7] == "00000000" && (flags & kRouteUp) && !(flags & kRouteReject)) {
            out.push_back(f[0]);
        }
    }
    for (const std::string& line : Lines(root / "proc/net/ipv6_route")) {
        // This table has no heading line. Columns used here: 0 destination, 1 prefix length, 8
        // flags, 9 interface.
        const auto f = Fields(line);
        if (f.size() < 10)
            continue;
        const unsigned long flags = std::strtoul(f[8].c_str(), nullptr, 16);
        // The default route is the all-zero address, written as 32 hex digits, with prefix length
        // 00. Entries on the loopback interface carry no outside traffic.
        if (f[0] == std::string(32, '0') && f[1] == "00" && f[9] != "lo" && (flags & kRouteUp) &&
            !(flags & kRouteReject)) {
            out.push_back(f[9]);
        }
    }
    return out;
}

// A file without a non-empty PRETTY_NAME sends the search on to the second path, and "Linux" is
// the last resort.
std::string OsReleaseName(const std::filesystem::path& root) {
    for (const char* file : {"etc/os-release", "usr/lib/os-release"}) {
        for (const std::string& line : Lines(root / file)) {
            if (!line.starts_with("PRETTY_NAME="))
                continue;
            // 12 is the length of "PRETTY_NAME=".
            std::string value = Trim(std::string_view(line).substr(12));
            // Quotes go only as a matching pair; the size check keeps a lone quote character from
            // being taken as both ends.
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                value.back() == value.front()) {
                value = value.substr(1, value.size() - 2);
            }
            if (!value.empty())
                return value;
        }
    }
    return "Linux";
}

// Only 32 hex digits count as an id. A file holding other text, such as a placeholder word, is
// passed over for the next path.
std::string MachineId(const std::filesystem::path& root) {
    for (const char* file : {"etc/machine-id", "var/lib/dbus/machine-id"}) {
        std::string id = FirstLine(root / file);
        if (id.size() == 32 &&
            std::all_of(id.begin(), id.end(), [](char c) { return std::isxdigit(c) != 0; })) {
            return id;
        }
    }
    return {};
}

// Stricter than the machine id check: upper-case digits are refused. DeviceId uses it to decide
// whether the kept file can be reused.
bool IsDeviceIdForm(std::string_view id) {
    return id.size() == 32 && std::all_of(id.begin(), id.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

std::string MakeDeviceId(const std::filesystem::path& root) {
    // Keyed by the machine id, as systemd derives app-specific ids, so the raw id never leaves the machine.
    if (const std::string machine = MachineId(root); !machine.empty()) {
        // The result depends only on the machine id, so a lost device_id file is replaced by the
        // same id. The 32-byte MAC gives 64 hex digits, of which the first 32 are kept.
        if (auto mac = crypto::HmacSha256(machine, "tumbrix device id"))
            return crypto::ToHex(mac.value()).substr(0, 32);
    }
    // Without a machine id, 16 random bytes give the same length of 32 hex digits, but a different
    // id each time one is made.
    if (auto random = crypto::RandomBytes(16))
        return crypto::ToHex(random.value());
    return std::string(32, '0');
}

// Keyed by the id file's path, so a change of data folder within one process does not carry over
// the id of the former folder.
std::map<std::filesystem::path, std::string>& MadeDeviceIds() {
    static std::map<std::filesystem::path, std::string> made;
    return made;
}

// After a reset, DeviceId reads the file or makes an id again.
const ResetHook kResetDeviceIds{ResetStage::Services, [] { MadeDeviceIds().clear(); }};

}  // namespace

EnvLookup ProcessEnvironment() {
    return [](std::string_view name) -> std::optional<std::string> {
        // getenv needs a NUL-terminated name, which a string_view does not promise. The value is
        // copied out because a later change of the environment may invalidate the pointer. A
        // variable set to nothing gives an empty string, not nullopt.
        const char* value = std::getenv(std::string(name).c_str());
        if (!value)
            return std::nullopt;
        return std::string(value);
    };
}

// Splits a name such as "zh_Hant_TW.UTF-8" into language "zh", script "Hant" and region "TW". All
// parts stay empty for the C locale or when the first piece is not purely letters.
LocaleParts ParseLocale(std::string_view name) {
    LocaleParts parts;
    if (IsCLocale(name))
        return parts;
    std::string_view base = name.substr(0, name.find_first_of(".@"));
    std::vector<std::string_view> pieces;
    while (!base.empty()) {
        // Both separators are accepted, so "pt_BR" and "pt-BR" parse alike. Without a separator
        // the cut is npos and substr takes the whole rest.
        const auto cut = base.find_first_of("_-");
        pieces.push_back(base.substr(0, cut));
        if (cut == std::string_view::npos)
            break;
        base.remove_prefix(cut + 1);
    }
    if (pieces.empty() || !IsAlpha(pieces[0]))
        return parts;
    parts.language = Lower(pieces[0]);
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        // Length tells the pieces apart: four letters are a script, two a region. A script counts
        // only before the region, and the first match of each wins; other pieces are ignored.
        if (pieces[i].size() == 4 && IsAlpha(pieces[i]) && parts.script.empty() && parts.region.empty()) {
            parts.script = Upper(pieces[i].substr(0, 1)) + Lower(pieces[i].substr(1));
        } else if (pieces[i].size() == 2 && IsAlpha(pieces[i]) && parts.region.empty()) {
            parts.region = Upper(pieces[i]);
        }
    }
    return parts;
}

// Takes the language from the first candidate that names one, then fills a missing region from
// later candidates of the same language. With LANGUAGE="de:en" and LANG="de_AT.UTF-8" the result
// is "de" with region "AT"; with LANGUAGE="fr" instead, the region stays empty.
LocaleParts PreferredLocale(const EnvLookup& env) {
    std::vector<std::string> candidates;
    std::string locale;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (auto value = env(name); value && !value->empty()) {
            if (locale.empty())
                locale = *value;
            candidates.push_back(*value);
        }
    }
    // glibc ignores LANGUAGE under the C locale; so do we.
    if (auto language = env("LANGUAGE");
        language && !language->empty() && !locale.empty() && !IsCLocale(locale)) {
        // LANGUAGE is a colon-separated list; only its first entry is used, placed ahead of the
        // other variables.
        candidates.insert(candidates.begin(), language->substr(0, language->find(':')));
    }
    LocaleParts chosen;
    for (const std::string& candidate : candidates) {
        LocaleParts parts = ParseLocale(candidate);
        if (chosen.language.empty()) {
            chosen = parts;
        } else if (chosen.region.empty() && parts.language == chosen.language) {
            chosen.region = parts.region;
        }
        if (!chosen.language.empty() && !chosen.region.empty())
            break;
    }
    return chosen;
}

// For Chinese an explicit script outranks the region, so "zh_Hant_CN" is ChineseTraditional. With
// neither script nor a listed region the answer is plain "Chinese".
std::string LanguageName(const LocaleParts& locale) {
    if (locale.language == "zh") {
        if (locale.script == "Hans")
            return "ChineseSimplified";
        if (locale.script == "Hant")
            return "ChineseTraditional";
        for (const char* r : {"CN", "SG", "MY"}) {
            if (locale.region == r)
                return "ChineseSimplified";
        }
        for (const char* r : {"TW", "HK", "MO"}) {
            if (locale.region == r)
                return "ChineseTraditional";
        }
        return "Chinese";
    }
    const auto& table = LanguageTable();
    const auto it = table.find(locale.language);
    return it == table.end() ? "Unknown" : it->second;
}

std::string RegionCode(const LocaleParts& locale) {
    return locale.region.empty() ? "ZZ" : locale.region;
}

// One default route over an interface not recognised as mobile is enough for "wifi", wired ones
// included. "4g" needs every default route to be mobile, and "none" means there is no default
// route.
std::string AccessType(const std::filesystem::path& root) {
    bool mobile = false;
    for (const std::string& name : DefaultRouteInterfaces(root)) {
        if (!IsMobileDataInterface(root, name))
            return "wifi";
        mobile = true;
    }
    return mobile ? "4g" : "none";
}

std::string DeviceModel(const std::filesystem::path& root) {
    const std::string vendor = FirstLine(root / "sys/class/dmi/id/sys_vendor");
    const std::string product = FirstLine(root / "sys/class/dmi/id/product_name");
    // The vendor is put in front unless the product already starts with it: "Acme" and "Book 5"
    // give "Acme Book 5", while "Acme Book 5" stays as it is.
    if (!product.empty())
        return vendor.empty() || product.starts_with(vendor) ? product : vendor + " " + product;
    if (!vendor.empty())
        return vendor;
    // Device-tree machines (most ARM boards) name themselves here, NUL-terminated.
    std::string model = FirstLine(root / "sys/firmware/devicetree/base/model");
    // Trim does not remove NUL, so the text is cut at the first one.
    model.erase(std::find(model.begin(), model.end(), '\0'), model.end());
    if (!model.empty())
        return model;
    utsname name{};
    return uname(&name) == 0 ? std::string(name.machine) : "Unknown";
}

// Gives text of the form "name / sysname release version machine", or the name alone when uname
// fails.
std::string SystemDescription(const std::filesystem::path& root) {
    std::string text = OsReleaseName(root);
    utsname name{};
    if (uname(&name) == 0) {
        text += " / ";
        text += name.sysname;
        text += ' ';
        text += name.release;
        text += ' ';
        text += name.version;
        text += ' ';
        text += name.machine;
    }
    return text;
}

// Looks in the kept file first, then in the ids made by this process, and only then makes one. A
// valid file therefore wins even when the machine id has changed since.
std::string DeviceId(const std::filesystem::path& root) {
    const std::filesystem::path file = Application::persistentDataPath() / "device_id";
    if (std::string kept = FirstLine(file); IsDeviceIdForm(kept))
        return kept;
    // Remembered for the process too, so an unwritable folder still gives one id per launch.
    std::map<std::filesystem::path, std::string>& made = MadeDeviceIds();
    if (auto it = made.find(file); it != made.end())
        return it->second;
    std::string id = MakeDeviceId(root);
    made[file] = id;
    std::error_code ec;
    // The error code overload keeps a failure from throwing.
    std::filesystem::create_directories(file.parent_path(), ec);
    if (WriteFileWhole(file, id + "\n"))
        log::Warn("cannot keep the device identifier in " + file.string() + "; it may change next launch");
    return id;
}

}  // namespace engine::platform
