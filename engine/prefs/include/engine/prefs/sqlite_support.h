#pragma once

#include <sqlite3.h>

#include <memory>

// What the engine's SQLite files (the preferences store, the outbox) share.
namespace engine::sqlite {

struct ConnectionCloser {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
/// A connection closed with its owner.
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;
/// A prepared statement finalized with its owner.
using Statement = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

/// Whether `rc` says the file is not a database or is corrupt.
inline bool IsDamage(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

/// Runs a statement that yields one row and hands that row to `read`.
template <typename Read>
int QueryRow(sqlite3* db, const char* sql, Read read) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    if (rc != SQLITE_OK)
        return rc;
    rc = sqlite3_step(raw);
    if (rc == SQLITE_ROW) {
        read(raw);
        rc = SQLITE_OK;
    }
    // The step's error stays readable through sqlite3_errmsg after finalizing.
    sqlite3_finalize(raw);
    return rc;
}

}  // namespace engine::sqlite
