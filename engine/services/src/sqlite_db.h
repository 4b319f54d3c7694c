#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine::services {

/// One prepared statement; values are always bound, never spliced into the text.
class Statement {
  public:
    Statement(sqlite3* db, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    Statement& Bind(int index, std::string_view text);
    Statement& Bind(int index, std::int64_t value);
    Statement& BindNull(int index);
    /// Steps once: true while a row is there.
    bool Step();
    /// Steps to the end; true when the statement finished without an error.
    bool Run();
    std::string Text(int column) const;
    std::int64_t Int(int column) const;
    bool IsNull(int column) const;

  private:
    sqlite3_stmt* stmt_ = nullptr;
    bool failed_ = false;
};

/// A SQLite database file.
class Database {
  public:
    /// Opens or creates the file; `ok()` tells whether that worked.
    explicit Database(const std::filesystem::path& file);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool ok() const { return db_ != nullptr; }
    /// Runs statements without parameters (schema, transactions).
    bool Exec(std::string_view sql);
    Statement Prepare(std::string_view sql) { return Statement(db_, sql); }
    sqlite3* handle() const { return db_; }

  private:
    sqlite3* db_ = nullptr;
};

/// BEGIN IMMEDIATE on creation, ROLLBACK on destruction unless committed.
class Transaction {
  public:
    explicit Transaction(Database& db) : db_(db), open_(db.Exec("BEGIN IMMEDIATE")) {}
    ~Transaction() {
        if (open_)
            db_.Exec("ROLLBACK");
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    bool ok() const { return open_; }
    bool Commit() {
        open_ = false;
        return db_.Exec("COMMIT");
    }

  private:
    Database& db_;
    bool open_;
};

}  // namespace engine::services
