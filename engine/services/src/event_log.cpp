#include "event_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

#include "engine/core/engine.h"
#include "engine/core/json_text.h"
#include "engine/core/log.h"
#include "engine/services/local_stand_ins.h"

namespace engine::services {

namespace {

// Room for a record with a long event name and its parameters.
constexpr std::size_t kRecordBytes = 1024;

}  // namespace

EventLog::EventLog(const std::filesystem::path& dataDir) : path_(dataDir / kEventLogFileName) {
    record_.reserve(kRecordBytes);
}

bool EventLog::Append(std::string_view sdk, std::string_view kind,
                      const nlohmann::ordered_json& fields) const {
    nlohmann::ordered_json line;
    line["ts"] = NowMillis();
    line["sdk"] = sdk;
    line["kind"] = kind;
    for (const auto& [key, value] : fields.items())
        line[key] = value;
    return AppendLine(line.dump());
}

std::string& EventLog::BeginRecord(std::string_view sdk, std::string_view kind) {
    record_.clear();
    record_ += '{';
    json::AppendKey(record_, "ts");
    json::AppendInt(record_, NowMillis());
    record_ += ',';
    json::AppendKey(record_, "sdk");
    json::AppendString(record_, sdk);
    record_ += ',';
    json::AppendKey(record_, "kind");
    json::AppendString(record_, kind);
    return record_;
}

bool EventLog::AppendRecord() {
    record_ += '}';
    return AppendLine(record_);
}

long long EventLog::NowMillis() {
    const auto now = engine().clock().Now();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
}

bool EventLog::AppendLine(std::string_view json) const {
    // One write of the whole line to a file opened for appending: stand-ins sharing the log
    // never interleave inside a record.
    int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 && errno == ENOENT) {
        std::error_code ec;
        std::filesystem::create_directories(path_.parent_path(), ec);
        fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    }
    if (fd < 0) {
        log::Warn("cannot append to the SDK event log " + path_.string());
        return false;
    }
    // Short records go out from the stack; a long one gets its line end in a write of its own.
    std::array<char, 512> line;
    bool written;
    if (json.size() < line.size()) {
        std::memcpy(line.data(), json.data(), json.size());
        line[json.size()] = '\n';
        const std::size_t length = json.size() + 1;
        written = ::write(fd, line.data(), length) == static_cast<ssize_t>(length);
    } else {
        written = ::write(fd, json.data(), json.size()) == static_cast<ssize_t>(json.size()) &&
                  ::write(fd, "\n", 1) == 1;
    }
    ::close(fd);
    return written;
}

}  // namespace engine::services
