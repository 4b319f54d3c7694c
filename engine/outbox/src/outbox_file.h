#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/net/http.h"
#include "engine/prefs/sqlite_support.h"

namespace engine {

/// The SQLite file behind an outbox: one row per request kept, in the order of their ids. A row
/// holds every field of the request but its onSending call; a field added to net::Request needs a
/// column here, or requests read back after a restart go without it.
class OutboxFile {
  public:
    struct Row {
        std::int64_t id = 0;
        net::Request request;
    };
    struct Opened {
        std::unique_ptr<OutboxFile> file;  // null when it could not be opened
        bool damaged = false;              // not an outbox: garbage, damaged, or another program's
        std::string reason;                // why, when there is no file
        std::vector<Row> rows;             // oldest first
        std::size_t unreadableRows = 0;    // rows that could not be read back, deleted
    };

    /// Opens or creates the outbox in `file` and reads every request in it.
    static Opened Open(const std::filesystem::path& file);

    /// Each of these commits at once; the error text when the file could not be changed.
    std::optional<std::string> Insert(std::int64_t id, const net::Request& request);
    std::optional<std::string> Delete(std::int64_t id);

    const std::filesystem::path& path() const { return path_; }

  private:
    using Connection = sqlite::Connection;
    using Statement = sqlite::Statement;

    OutboxFile(std::filesystem::path path, Connection db) : path_(std::move(path)), db_(std::move(db)) {}
    // Steps a bound statement, then resets it and clears its bindings.
    std::optional<std::string> Step(sqlite3_stmt* statement);

    std::filesystem::path path_;
    Connection db_;  // declared before the statements so it is closed after them
    Statement insert_;
    Statement delete_;
};

}  // namespace engine
