#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string_view>

namespace engine::services {

/// The JSON-lines log that the local SDK stand-ins append their events to, one object a line.
class EventLog {
  public:
    /// A log at `dataDir`/sdk_events.jsonl; the folder is made on the first append.
    explicit EventLog(const std::filesystem::path& dataDir);

    /// Appends `{"ts": <wall-clock ms>, "sdk": sdk, "kind": kind, ...fields}`; false when not written.
    bool Append(std::string_view sdk, std::string_view kind,
                const nlohmann::ordered_json& fields = nlohmann::ordered_json::object()) const;

  private:
    std::filesystem::path path_;
};

}  // namespace engine::services
