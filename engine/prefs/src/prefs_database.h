#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/prefs/prefs_store.h"

namespace engine {

/// Changes held back for one commit: a clear of every key first, then each key's new value
/// (nullopt: removed).
struct PrefsChanges {
    bool clearAll = false;
    std::map<std::string, std::optional<PrefsValue>, std::less<>> values;

    bool empty() const { return !clearAll && values.empty(); }
};

/// The SQLite file behind a PrefsStore: one table, statements prepared once.
class PrefsDatabase {
  public:
    enum class Status {
        Ok,
        NotAStore,  // garbage, damaged, or some other program's database
        Failed,     // could not be opened at all (permissions, locks, a folder in the way)
    };
    struct Opened {
        Status status = Status::Failed;
        std::string reason;  // why, when not Ok
        std::unique_ptr<PrefsDatabase> database;
        std::map<std::string, PrefsValue, std::less<>> values;
    };

    /// Opens or creates the store in `file` and reads every value in it.
    static Opened Open(const std::filesystem::path& file);

    /// Each of these logs one error line and returns false when the file could not be changed.
    bool Write(std::string_view key, const PrefsValue& value);
    bool Delete(std::string_view key);
    bool DeleteAll();
    /// Commits every change in one transaction: the file keeps all of them or, after one error
    /// line and a false return, none.
    bool Commit(const PrefsChanges& changes);

  private:
    struct ConnectionCloser {
        void operator()(sqlite3* db) const { sqlite3_close(db); }
    };
    struct StatementFinalizer {
        void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
    };
    using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;
    using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

    PrefsDatabase(std::filesystem::path file, Connection db) : file_(std::move(file)), db_(std::move(db)) {}
    int Prepare(const char* sql, Statement& out);
    void BindWrite(std::string_view key, const PrefsValue& value);
    void BindDelete(std::string_view key);
    // Steps a bound statement and resets it; the error text when it failed.
    std::optional<std::string> Step(sqlite3_stmt* statement);
    // Steps a write; on failure logs "could not <action>" with the reason.
    bool Run(sqlite3_stmt* statement, const std::function<std::string()>& action);
    // Undoes an open transaction and logs "could not <action>" with the reason and what is `kept`.
    bool Fail(const std::string& action, const std::string& error, std::string_view kept);

    std::filesystem::path file_;
    Connection db_;  // declared before the statements so it is closed after them
    Statement write_;
    Statement delete_;
    Statement deleteAll_;
};

}  // namespace engine
