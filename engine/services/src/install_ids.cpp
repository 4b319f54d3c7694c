#include "install_ids.h"

#include <openssl/rand.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>
#include <vector>

#include "engine/core/log.h"

namespace engine::services {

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

std::string InstallId(const std::filesystem::path& dataDir, const std::string& key) {
    const auto file = dataDir / "install_ids.json";
    nlohmann::json ids = nlohmann::json::object();
    if (std::ifstream in(file); in) {
        std::stringstream text;
        text << in.rdbuf();
        auto parsed = nlohmann::json::parse(text.str(), nullptr, false);
        if (parsed.is_object())
            ids = std::move(parsed);
    }
    if (auto it = ids.find(key); it != ids.end() && it->is_string())
        return it->get<std::string>();
    std::string hex = RandomHex(16);
    std::string id = hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" +
                     hex.substr(16, 4) + "-" + hex.substr(20);
    ids[key] = id;
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    std::ofstream out(file, std::ios::trunc);
    out << ids.dump(2) << '\n';
    if (!out)
        log::Warn("cannot keep the install identifiers in " + file.string());
    return id;
}

}  // namespace engine::services
