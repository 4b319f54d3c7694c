/*
 * Gives each key a random identifier that stays the same between runs, kept in one JSON table in
 * the data folder. InstallId reads the table through ReadIds, which lets through entries shaped
 * like the output of NewId, and rewrites the whole table when it has to add or rescue one. When
 * the table cannot be written, the identifier goes into a mutex-guarded map in memory, and later
 * calls look there before making another.
 */
#include "install_ids.h"

#include <openssl/rand.h>

#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/core/files.h"
#include "engine/core/log.h"
#include "engine/core/reset.h"

namespace engine::services {
namespace {

// Accepts 36 characters, lowercase hex with dashes at 8, 13, 18 and 23, so groups of 8-4-4-4-12;
// uppercase digits are refused.
bool IsIdForm(const nlohmann::json& value) {
    if (!value.is_string())
        return false;
    const std::string& id = value.get_ref<const std::string&>();
    if (id.size() != 36)
        return false;
    for (std::size_t i = 0; i < id.size(); ++i) {
        const char c = id[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

// 16 bytes give 32 hex digits, and the four dashes bring the text to the 36 characters IsIdForm
// demands.
std::string NewId() {
    const std::string hex = RandomHex(16);
    return hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) +
           "-" + hex.substr(20);
}

// The identifiers kept in `file`: every entry when it is a whole table of them, otherwise the
// well-formed entries, with `damaged` set.
nlohmann::json ReadIds(const std::filesystem::path& file, bool& damaged) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    // With exceptions off, bad JSON gives a discarded value, which fails the is_object test below.
    const auto parsed = nlohmann::json::parse(text.str(), nullptr, false);
    nlohmann::json ids = nlohmann::json::object();
    damaged = !in || !parsed.is_object();
    if (!parsed.is_object())
        return ids;
    for (const auto& [key, value] : parsed.items()) {
        if (IsIdForm(value)) {
            ids[key] = value;
        } else {
            damaged = true;
        }
    }
    return ids;
}

// Ids the folder did not keep, so that it still gives one id per launch.
struct UnkeptIds {
    std::mutex mutex;
    std::map<std::pair<std::filesystem::path, std::string>, std::string> ids;
};

UnkeptIds& Unkept() {
    static UnkeptIds unkept;
    return unkept;
}

// After this reset, a key whose identifier was never written gets a new one.
const ResetHook kResetUnkeptIds{ResetStage::Services, [] {
                                    UnkeptIds& unkept = Unkept();
                                    const std::lock_guard<std::mutex> lock(unkept.mutex);
                                    unkept.ids.clear();
                                }};

}  // namespace

// Two digits per byte, high half first: 0xa7 becomes "a7". `bytes` must not be negative, as it
// sizes the buffer.
std::string RandomHex(int bytes) {
    std::vector<unsigned char> raw(static_cast<std::size_t>(bytes));
    TX_ASSERT(RAND_bytes(raw.data(), bytes) == 1, "the system's random generator failed");
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char b : raw) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

// The lock is held from the read to the write, so threads asking for the same new key get one
// identifier and no entry is lost between them.
std::string InstallId(const std::filesystem::path& dataDir, const std::string& key) {
    const auto file = dataDir / "install_ids.json";
    UnkeptIds& held = Unkept();
    const std::lock_guard<std::mutex> lock(held.mutex);
    auto& unkept = held.ids;

    nlohmann::json ids = nlohmann::json::object();
    std::error_code ec;
    bool writable = true;
    if (std::filesystem::exists(file, ec)) {
        bool damaged = false;
        ids = ReadIds(file, damaged);
        // A damaged table does not return here even when the key was readable, so that the rescued
        // entries get written back.
        if (auto it = ids.find(key); !damaged && it != ids.end())
            return it->get<std::string>();
        // Never replaced unseen: what it held may still be wanted.
        if (damaged) {
            if (const auto aside = SetAside(file)) {
                log::Warn("the install identifiers in " + file.string() + " were damaged; moved them to " +
                          aside->string() + " and kept those still readable");
            } else {
                log::Warn("the install identifiers in " + file.string() +
                          " are damaged and cannot be moved aside; new ones are kept for this run only");
                writable = false;
            }
        }
    }
    const auto made = unkept.find({file, key});
    std::string id;
    // An entry rescued from the file wins over one held in memory, and a new one is the last
    // resort.
    if (auto it = ids.find(key); it != ids.end()) {
        id = it->get<std::string>();
    } else {
        id = made != unkept.end() ? made->second : NewId();
    }
    ids[key] = id;
    std::error_code error;
    if (writable) {
        std::filesystem::create_directories(dataDir, ec);
        error = WriteFileWhole(file, ids.dump(2) + "\n");
        if (error)
            log::Warn("cannot keep the install identifiers in " + file.string() + " (" + error.message() +
                      ")");
    }
    if (!writable || error) {
        unkept[{file, key}] = id;
    } else if (made != unkept.end()) {
        // The file now holds the identifier, so the copy in memory is dropped.
        unkept.erase(made);
    }
    return id;
}

}  // namespace engine::services
