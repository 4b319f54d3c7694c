#include "event_log.h"

#include <chrono>
#include <fstream>
#include <system_error>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/services/local_stand_ins.h"

namespace engine::services {

EventLog::EventLog(const std::filesystem::path& dataDir) : path_(dataDir / kEventLogFileName) {}

bool EventLog::Append(std::string_view sdk, std::string_view kind,
                      const nlohmann::ordered_json& fields) const {
    nlohmann::ordered_json line;
    const auto now = engine().clock().Now();
    line["ts"] = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    line["sdk"] = sdk;
    line["kind"] = kind;
    for (const auto& [key, value] : fields.items())
        line[key] = value;
    std::error_code ec;
    std::filesystem::create_directories(path_.parent_path(), ec);
    std::ofstream out(path_, std::ios::app | std::ios::binary);
    if (!out) {
        log::Warn("cannot append to the SDK event log " + path_.string());
        return false;
    }
    out << line.dump() << '\n';
    return static_cast<bool>(out.flush());
}

}  // namespace engine::services
