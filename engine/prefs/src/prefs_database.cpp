#include "prefs_database.h"

#include <limits>
#include <utility>

namespace engine {
namespace {

using sqlite::IsDamage;
using sqlite::QueryRow;

// Values of the kind column; they are part of the file format.
constexpr int kKindInt = 0;
constexpr int kKindFloat = 1;
constexpr int kKindText = 2;

void BindText(sqlite3_stmt* statement, int index, std::string_view text) {
    // A null pointer would bind SQL NULL instead of an empty text.
    const char* data = text.data() != nullptr ? text.data() : "";
    sqlite3_bind_text64(statement, index, data, text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    return text != nullptr
               ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
               : std::string();
}

// Whether the database holds any table, and whether one of them is the preferences table.
int FindTables(sqlite3* db, bool& hasTables, bool& hasPrefs) {
    return QueryRow(db,
                    "SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'table'),"
                    " EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'prefs')",
                    [&](sqlite3_stmt* s) {
                        hasTables = sqlite3_column_int(s, 0) != 0;
                        hasPrefs = sqlite3_column_int(s, 1) != 0;
                    });
}

// Reads every row of the preferences table into `values`; rows of an unknown kind are skipped.
int LoadValues(sqlite3_stmt* load, PrefsValues& values) {
    int rc;
    while ((rc = sqlite3_step(load)) == SQLITE_ROW) {
        std::string key = ColumnText(load, 0);
        switch (sqlite3_column_int(load, 1)) {
            case kKindInt:
                values.insert_or_assign(std::move(key), sqlite3_column_int(load, 2));
                break;
            case kKindFloat:
                // SQLite keeps a NaN as NULL.
                values.insert_or_assign(std::move(key),
                                        sqlite3_column_type(load, 2) == SQLITE_NULL
                                            ? std::numeric_limits<float>::quiet_NaN()
                                            : static_cast<float>(sqlite3_column_double(load, 2)));
                break;
            case kKindText:
                values.insert_or_assign(std::move(key), ColumnText(load, 2));
                break;
            default:
                break;
        }
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// A read-only URI for `file`; `immutable` also promises SQLite that nothing changes it, so that it
// needs no shared-memory file beside it.
std::string ReadOnlyUri(const std::filesystem::path& file, bool immutable) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (const unsigned char c : file.string()) {
        if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7f) {
            uri += '%';
            uri += kDigits[c >> 4];
            uri += kDigits[c & 15];
        } else {
            uri += static_cast<char>(c);
        }
    }
    return uri + (immutable ? "?mode=ro&immutable=1" : "?mode=ro");
}

}  // namespace

void PrefsChanges::Merge(PrefsChanges later) {
    if (later.clearAll) {
        clearAll = true;
        values = std::move(later.values);
        return;
    }
    for (auto& [key, value] : later.values)
        values.insert_or_assign(key, std::move(value));
}

std::string PrefsChanges::Describe() const {
    std::string keys;
    for (const auto& [key, value] : values)
        keys += (keys.empty() ? "\"" : ", \"") + key + "\"";
    if (!clearAll)
        return "save " + keys;
    return keys.empty() ? std::string("clear the store") : "clear the store and save " + keys;
}

int PrefsDatabase::Prepare(const char* sql, Statement& out) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v3(db_.get(), sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    out.reset(raw);
    return rc;
}

PrefsDatabase::Opened PrefsDatabase::Open(const std::filesystem::path& file) {
    Opened result;
    const auto failed = [&result](int rc, std::string reason) {
        result.status = IsDamage(rc) ? Status::NotAStore : Status::Failed;
        result.reason = std::move(reason);
        return std::move(result);
    };
    const auto notAStore = [&result](std::string reason) {
        result.status = Status::NotAStore;
        result.reason = std::move(reason);
        return std::move(result);
    };

    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Connection db(raw);
    if (rc != SQLITE_OK)
        return failed(rc, db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc));
    sqlite3* const c = db.get();
    // SQLite quietly opens a write-protected file for reading only; nothing would ever be saved, and
    // its first read would leave journal files beside it that a writer later cannot use.
    if (sqlite3_db_readonly(c, "main") == 1)
        return failed(SQLITE_READONLY, "the file is write-protected");
    // Closing would otherwise fold a journal left beside a bad file into it before it is moved aside.
    sqlite3_db_config(c, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    std::string integrity;
    rc = QueryRow(c, "PRAGMA integrity_check", [&](sqlite3_stmt* s) { integrity = ColumnText(s, 0); });
    if (rc != SQLITE_OK)
        return failed(rc, sqlite3_errmsg(c));
    if (integrity != "ok")
        return notAStore("integrity check failed: " + integrity);

    // A database without any table holds nothing to lose; one with other tables belongs to someone else.
    bool hasTables = false;
    bool hasPrefs = false;
    rc = FindTables(c, hasTables, hasPrefs);
    if (rc != SQLITE_OK)
        return failed(rc, sqlite3_errmsg(c));
    if (hasTables && !hasPrefs)
        return notAStore("it holds no preferences table");

    rc = sqlite3_exec(
        c, "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value)",
        nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return failed(rc, sqlite3_errmsg(c));

    std::unique_ptr<PrefsDatabase> database(new PrefsDatabase(std::move(db)));
    Statement load;
    for (auto [sql, statement] : {
             std::pair{"INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)",
                       &database->write_},
             std::pair{"DELETE FROM prefs WHERE key = ?1", &database->delete_},
             std::pair{"DELETE FROM prefs", &database->deleteAll_},
             std::pair{"SELECT key, kind, value FROM prefs", &load},
         }) {
        rc = database->Prepare(sql, *statement);
        // Preparing only fails on a well-formed file when its prefs table is not ours.
        if (rc == SQLITE_ERROR)
            return notAStore("its preferences table has other columns");
        if (rc != SQLITE_OK)
            return failed(rc, sqlite3_errmsg(c));
    }

    rc = LoadValues(load.get(), result.values);
    if (rc != SQLITE_OK)
        return failed(rc, sqlite3_errmsg(c));
    load.reset();

    // Set only once the file is known to be ours: switching to WAL rewrites the file header.
    rc = sqlite3_exec(c, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return failed(rc, sqlite3_errmsg(c));

    sqlite3_db_config(c, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    result.status = Status::Ok;
    result.database = std::move(database);
    return result;
}

void PrefsDatabase::BindWrite(std::string_view key, const PrefsValue& value) {
    sqlite3_stmt* s = write_.get();
    BindText(s, 1, key);
    if (const int* i = std::get_if<int>(&value)) {
        sqlite3_bind_int(s, 2, kKindInt);
        sqlite3_bind_int(s, 3, *i);
    } else if (const float* f = std::get_if<float>(&value)) {
        sqlite3_bind_int(s, 2, kKindFloat);
        sqlite3_bind_double(s, 3, static_cast<double>(*f));
    } else {
        sqlite3_bind_int(s, 2, kKindText);
        BindText(s, 3, std::get<std::string>(value));
    }
}

void PrefsDatabase::BindDelete(std::string_view key) {
    BindText(delete_.get(), 1, key);
}

std::optional<PrefsValues> PrefsDatabase::ReadOnly(const std::filesystem::path& file, std::string& reason) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        if (!ec)
            return PrefsValues{};
        reason = ec.message();
        return std::nullopt;
    }
    // Without a journal beside it the file alone is the whole store: read as unchanging, it needs
    // nothing beside it, not even the shared-memory file. With one, SQLite must read both.
    const bool journal = std::filesystem::exists(file.string() + "-wal", ec);
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(ReadOnlyUri(file, !journal).c_str(), &raw,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    Connection db(raw);
    bool hasTables = false;
    bool hasPrefs = false;
    if (rc == SQLITE_OK)
        rc = FindTables(db.get(), hasTables, hasPrefs);
    if (rc == SQLITE_OK && hasTables && !hasPrefs) {
        reason = "it holds no preferences table";
        return std::nullopt;
    }
    PrefsValues values;
    if (rc == SQLITE_OK && hasPrefs) {
        sqlite3_stmt* load = nullptr;
        rc = sqlite3_prepare_v2(db.get(), "SELECT key, kind, value FROM prefs", -1, &load, nullptr);
        if (rc == SQLITE_OK)
            rc = LoadValues(load, values);
        sqlite3_finalize(load);
    }
    if (rc == SQLITE_OK)
        return values;
    reason = db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc);
    return std::nullopt;
}

std::optional<std::string> PrefsDatabase::Commit(const PrefsChanges& changes) {
    // Immediate: a lock held elsewhere fails here, before anything is half written.
    if (sqlite3_exec(db_.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return Undo(sqlite3_errmsg(db_.get()));
    if (changes.clearAll) {
        if (auto error = Step(deleteAll_.get()))
            return Undo(*error);
    }
    for (const auto& [key, value] : changes.values) {
        sqlite3_stmt* statement = value ? write_.get() : delete_.get();
        if (value) {
            BindWrite(key, *value);
        } else {
            BindDelete(key);
        }
        if (auto error = Step(statement))
            return Undo(*error);
    }
    if (sqlite3_exec(db_.get(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        return Undo(sqlite3_errmsg(db_.get()));
    return std::nullopt;
}

std::optional<std::string> PrefsDatabase::Step(sqlite3_stmt* statement) {
    const int rc = sqlite3_step(statement);
    std::optional<std::string> error;
    if (rc != SQLITE_DONE)
        error = sqlite3_errmsg(db_.get());
    sqlite3_reset(statement);
    // The bindings point into the caller's strings.
    sqlite3_clear_bindings(statement);
    return error;
}

std::optional<std::string> PrefsDatabase::Undo(std::string error) {
    if (sqlite3_get_autocommit(db_.get()) == 0)
        sqlite3_exec(db_.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    return error;
}

}  // namespace engine
