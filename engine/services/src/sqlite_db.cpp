/*
 * Wraps a SQLite connection and its prepared statements, reporting failures through flags and
 * return values. A statement is prepared, bound, stepped and read in that order; an error in
 * binding or stepping sticks, so binds can be chained and the outcome read once from Run.
 * Statements must be destroyed before their database, because sqlite3_close refuses while one is
 * open.
 */
#include "sqlite_db.h"

#include "engine/core/log.h"

namespace engine::services {

Statement::Statement(sqlite3* db, std::string_view sql) {
    if (!db)
        return;
    if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) != SQLITE_OK) {
        log::Error(std::string("local backend: bad statement: ") + sqlite3_errmsg(db));
        stmt_ = nullptr;
    }
}

Statement::~Statement() {
    sqlite3_finalize(stmt_);
}

Statement& Statement::Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so the view may end after this call. Parameters
    // count from 1.
    if (stmt_ && sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()),
                                   SQLITE_TRANSIENT) != SQLITE_OK) {
        failed_ = true;
    }
    return *this;
}

Statement& Statement::Bind(int index, std::int64_t value) {
    if (stmt_ && sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK)
        failed_ = true;
    return *this;
}

Statement& Statement::BindNull(int index) {
    if (stmt_ && sqlite3_bind_null(stmt_, index) != SQLITE_OK)
        failed_ = true;
    return *this;
}

bool Statement::Step() {
    // After a failed bind the statement must not run: SQLite would treat the unbound parameter as
    // NULL.
    if (!stmt_ || failed_)
        return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        failed_ = true;
    return false;
}

bool Statement::Run() {
    while (Step()) {
    }
    return stmt_ && !failed_;
}

std::string Statement::Text(int column) const {
    // Columns count from 0. NULL becomes an empty string; IsNull tells the two apart.
    const auto* text = sqlite3_column_text(stmt_, column);
    return text ? std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(stmt_, column)) : "";
}

std::int64_t Statement::Int(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

bool Statement::IsNull(int column) const {
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

Database::Database(const std::filesystem::path& file) {
    if (sqlite3_open(file.string().c_str(), &db_) != SQLITE_OK) {
        log::Error("local backend: cannot open " + file.string());
        // A failed open can still leave a handle that needs closing.
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }
    sqlite3_busy_timeout(db_, 1000);
}

Database::~Database() {
    sqlite3_close(db_);
}

bool Database::Exec(std::string_view sql) {
    if (!db_)
        return false;
    char* error = nullptr;
    // sqlite3_exec needs a terminated string, which a view does not promise.
    const std::string text(sql);
    if (sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        log::Error(std::string("local backend: ") + (error ? error : "statement failed"));
        sqlite3_free(error);
        return false;
    }
    return true;
}

}  // namespace engine::services
