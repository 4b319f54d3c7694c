#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/prefs/prefs_store.h"
#include "engine/prefs/sqlite_support.h"

namespace engine {

/// Every value of a store by key.
using PrefsValues = std::map<std::string, PrefsValue, std::less<>>;

/// Changes held back for one commit: a clear of every key first, then each key's new value
/// (nullopt: removed).
struct PrefsChanges {
    bool clearAll = false;
    std::map<std::string, std::optional<PrefsValue>, std::less<>> values;

    bool empty() const { return !clearAll && values.empty(); }
    /// Adds `later` on top: its clear drops every change before it, its values replace earlier ones.
    void Merge(PrefsChanges later);
    /// What committing these does, for a log line: save "coin", "level" / clear the store.
    std::string Describe() const;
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
        PrefsValues values;
    };

    /// Opens or creates the store in `file` and reads every value in it.
    static Opened Open(const std::filesystem::path& file);
    /// Every value in the store in `file`, read without writing to it (a write-protected file or
    /// folder); none for an absent file; nullopt, with `reason` set, when it cannot be read.
    static std::optional<PrefsValues> ReadOnly(const std::filesystem::path& file, std::string& reason);

    /// Commits every change in one transaction: the file keeps all of them or none; then the
    /// reason why.
    std::optional<std::string> Commit(const PrefsChanges& changes);

  private:
    using Connection = sqlite::Connection;
    using Statement = sqlite::Statement;

    explicit PrefsDatabase(Connection db) : db_(std::move(db)) {}
    int Prepare(const char* sql, Statement& out);
    void BindWrite(std::string_view key, const PrefsValue& value);
    void BindDelete(std::string_view key);
    // Steps a bound statement and resets it; the error text when it failed.
    std::optional<std::string> Step(sqlite3_stmt* statement);
    // Undoes the open transaction, if any, and hands back `error`.
    std::optional<std::string> Undo(std::string error);

    Connection db_;  // declared before the statements so it is closed after them
    Statement write_;
    Statement delete_;
    Statement deleteAll_;
};

}  // namespace engine
