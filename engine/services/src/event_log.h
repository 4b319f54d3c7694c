#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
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
    /// Appends one record already written as a JSON object, without its line end; for records
    /// sent during play, as it takes no memory from the heap.
    bool AppendLine(std::string_view json) const;
    /// Starts a record written by hand in the log's kept buffer, as Append would write it: the
    /// caller adds its `,"key":value` members with engine::json, then AppendRecord writes it.
    /// Events raised in play go this way, as it takes no memory from the heap.
    std::string& BeginRecord(std::string_view sdk, std::string_view kind);
    /// Closes the record begun and appends it; false when not written.
    bool AppendRecord();
    /// The wall-clock time a record made now carries, milliseconds.
    static long long NowMillis();

  private:
    std::filesystem::path path_;
    std::string record_;
};

}  // namespace engine::services
