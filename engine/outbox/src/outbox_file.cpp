/*
 * Stores requests as rows of one SQLite table and reads them back when the file is opened. Open
 * goes from checks that leave a foreign file's contents alone to steps that write: integrity,
 * table, statements, rows, then journal mode and the removal of unreadable rows. It tells damage
 * from other failures so that the caller knows whether to move the file aside. Insert and Delete
 * bind values to statements prepared once and share Step, which runs them and returns an error
 * text or nothing.
 */
#include "outbox_file.h"

#include <chrono>
#include <string_view>
#include <utility>

namespace engine {
namespace {

using sqlite::IsDamage;
using sqlite::QueryRow;

// Longest time limit and largest id read back from a row; beyond them it is not one this program wrote.
constexpr std::int64_t kLongestLimitMs = 3'600'000;
// Half the range of a signed 64-bit number, so one more than the largest id read back cannot
// overflow.
constexpr std::int64_t kLargestId = std::int64_t{1} << 62;

std::string ColumnBytes(sqlite3_stmt* statement, int column) {
    // SQLite returns null for an empty blob as well as for NULL; both become an empty string. The
    // length comes from SQLite, so NUL bytes inside the data survive.
    const void* data = sqlite3_column_blob(statement, column);
    return data != nullptr ? std::string(static_cast<const char*>(data),
                                         static_cast<std::size_t>(sqlite3_column_bytes(statement, column)))
                           : std::string();
}

// Headers as "name\0value\0" pairs: neither part of a header can hold a NUL.
std::string EncodeHeaders(const std::vector<std::pair<std::string, std::string>>& headers) {
    // A header "A: b" becomes the four bytes A, NUL, b, NUL. An empty value still gets its NUL,
    // which keeps the pairs aligned.
    std::string out;
    for (const auto& [name, value] : headers) {
        out += name;
        out += '\0';
        out += value;
        out += '\0';
    }
    return out;
}

std::optional<std::vector<std::pair<std::string, std::string>>> DecodeHeaders(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> headers;
    while (!text.empty()) {
        // For A, NUL, b, NUL the name ends at 1 and the value at 3, and four bytes are removed. A
        // missing NUL rejects the whole text, while empty text is a valid empty list.
        const auto nameEnd = text.find('\0');
        const auto valueEnd = nameEnd == std::string_view::npos ? nameEnd : text.find('\0', nameEnd + 1);
        if (valueEnd == std::string_view::npos)
            return std::nullopt;
        headers.emplace_back(std::string(text.substr(0, nameEnd)),
                             std::string(text.substr(nameEnd + 1, valueEnd - nameEnd - 1)));
        text.remove_prefix(valueEnd + 1);
    }
    return headers;
}

std::optional<std::chrono::milliseconds> Limit(sqlite3_stmt* statement, int column) {
    // SQLite can hold other types in an INTEGER column and would quietly convert them, so the
    // stored type is checked first. Zero is accepted.
    if (sqlite3_column_type(statement, column) != SQLITE_INTEGER)
        return std::nullopt;
    const std::int64_t ms = sqlite3_column_int64(statement, column);
    if (ms < 0 || ms > kLongestLimitMs)
        return std::nullopt;
    return std::chrono::milliseconds(ms);
}

// A row as this program writes it, or nothing: a row it did not write is not sent anywhere.
std::optional<net::Request> ReadRequest(sqlite3_stmt* s) {
    net::Request request;
    // Column numbers follow the SELECT in Open, where 0 is the id; the two must change together.
    request.method = ColumnBytes(s, 1);
    request.url = ColumnBytes(s, 2);
    auto headers = DecodeHeaders(ColumnBytes(s, 3));
    request.body = ColumnBytes(s, 4);
    const auto timeout = Limit(s, 5);
    const auto connectTimeout = Limit(s, 6);
    request.extraCaFile = ColumnBytes(s, 7);
    const std::int64_t maxAnswerBytes = sqlite3_column_int64(s, 8);
    // The sign of maxAnswerBytes is tested before the cast to unsigned, where a negative number
    // would turn into a huge one.
    if (request.method.empty() || !request.url.starts_with("https://") || !headers || !timeout ||
        !connectTimeout || maxAnswerBytes <= 0 ||
        static_cast<std::uint64_t>(maxAnswerBytes) > net::kDefaultMaxAnswerBytes) {
        return std::nullopt;
    }
    request.maxAnswerBytes = static_cast<std::size_t>(maxAnswerBytes);
    request.headers = std::move(*headers);
    request.timeout = *timeout;
    request.connectTimeout = *connectTimeout;
    return request;
}

void BindBytes(sqlite3_stmt* statement, int index, const std::string& bytes) {
    // SQLITE_STATIC makes no copy, so the string must live until Step has run. An empty string
    // still has a non-null data pointer and is bound as an empty blob, not as NULL, which the NOT
    // NULL columns would refuse.
    sqlite3_bind_blob64(statement, index, bytes.data(), bytes.size(), SQLITE_STATIC);
}

}  // namespace

OutboxFile::Opened OutboxFile::Open(const std::filesystem::path& file) {
    Opened result;
    // Leaves it to IsDamage whether the error condemns the file. With other errors damaged stays
    // false, and the file is left where it is.
    const auto failed = [&result](int rc, std::string reason) {
        result.damaged = IsDamage(rc);
        result.reason = std::move(reason);
        return std::move(result);
    };
    const auto notAnOutbox = [&result](std::string reason) {
        result.damaged = true;
        result.reason = std::move(reason);
        return std::move(result);
    };

    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Owned before rc is looked at, because SQLite usually gives a handle even when opening fails,
    // and it must be closed. With no handle the text comes from the code alone.
    Connection db(raw);
    if (rc != SQLITE_OK)
        return failed(rc, db ? sqlite3_errmsg(db.get()) : sqlite3_errstr(rc));
    sqlite3* const c = db.get();
    // Closing would otherwise fold a journal left beside a bad file into it before it is moved aside.
    sqlite3_db_config(c, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    std::string integrity;
    rc = QueryRow(c, "PRAGMA integrity_check", [&](sqlite3_stmt* s) { integrity = ColumnBytes(s, 0); });
    if (rc != SQLITE_OK)
        return failed(rc, sqlite3_errmsg(c));
    // A sound database answers with the single row "ok", and so does a new, empty one. Anything
    // else describes the damage and becomes the reason.
    if (integrity != "ok")
        return notAnOutbox("integrity check failed: " + integrity);

    bool hasTables = false;
    bool hasRequests = false;
    rc = QueryRow(c,
                  "SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'table'),"
                  " EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'requests')",
                  [&](sqlite3_stmt* s) {
                      hasTables = sqlite3_column_int(s, 0) != 0;
                      hasRequests = sqlite3_column_int(s, 1) != 0;
                  });
    if (rc != SQLITE_OK)
        return failed(rc, sqlite3_errmsg(c));
    // A new file has no tables at all and passes. Tables without this one mean another program's
    // database, which is caught before anything is created in it.
    if (hasTables && !hasRequests)
        return notAnOutbox("it holds no requests table");

    // Leaves an existing table as it is, whatever its columns; a mismatch shows when the
    // statements below are prepared.
    rc = sqlite3_exec(c,
                      "CREATE TABLE IF NOT EXISTS requests (id INTEGER PRIMARY KEY NOT NULL,"
                      " method BLOB NOT NULL, url BLOB NOT NULL, headers BLOB NOT NULL, body BLOB NOT NULL,"
                      " timeout_ms INTEGER NOT NULL, connect_timeout_ms INTEGER NOT NULL,"
                      " ca_file BLOB NOT NULL, max_answer_bytes INTEGER NOT NULL)",
                      nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return failed(rc, sqlite3_errmsg(c));

    std::unique_ptr<OutboxFile> outbox(new OutboxFile(file, std::move(db)));
    // Declared after outbox, so on an early return it is finalised before the connection is
    // closed. The raw pointer c stays valid, because moving db only changes its owner.
    Statement load;
    for (auto [sql, statement] : {
             std::pair{"INSERT INTO requests (id, method, url, headers, body, timeout_ms, connect_timeout_ms,"
                       " ca_file, max_answer_bytes) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)",
                       &outbox->insert_},
             std::pair{"DELETE FROM requests WHERE id = ?1", &outbox->delete_},
             std::pair{"SELECT id, method, url, headers, body, timeout_ms, connect_timeout_ms, ca_file,"
                       " max_answer_bytes FROM requests ORDER BY id",
                       &load},
         }) {
        sqlite3_stmt* prepared = nullptr;
        rc = sqlite3_prepare_v3(c, sql, -1, SQLITE_PREPARE_PERSISTENT, &prepared, nullptr);
        statement->reset(prepared);
        // Preparing only fails on a well-formed file when its table is not ours.
        if (rc == SQLITE_ERROR)
            return notAnOutbox("its requests table has other columns");
        if (rc != SQLITE_OK)
            return failed(rc, sqlite3_errmsg(c));
    }

    // Collected now and deleted after the loop, so the table does not change while it is being
    // read.
    std::vector<std::int64_t> unreadable;
    while ((rc = sqlite3_step(load.get())) == SQLITE_ROW) {
        const std::int64_t id = sqlite3_column_int64(load.get(), 0);
        auto request = ReadRequest(load.get());
        // Ids start at 1 because the outbox uses 0 for "nothing is being sent".
        if (request && id > 0 && id < kLargestId) {
            result.rows.push_back({id, std::move(*request)});
        } else {
            unreadable.push_back(id);
        }
    }
    if (rc != SQLITE_DONE)
        return failed(rc, sqlite3_errmsg(c));
    load.reset();

    // Set only once the file is known to be ours: switching to WAL rewrites the file header.
    rc = sqlite3_exec(c, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        return failed(rc, sqlite3_errmsg(c));
    // The file has passed every check, so closing may again fold the journal into it.
    sqlite3_db_config(c, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

    for (const std::int64_t id : unreadable) {
        // A file that cannot be changed skips them again next time.
        if (outbox->Delete(id).has_value())
            break;
    }
    result.unreadableRows = unreadable.size();
    result.file = std::move(outbox);
    return result;
}

std::optional<std::string> OutboxFile::Insert(std::int64_t id, const net::Request& request) {
    sqlite3_stmt* s = insert_.get();
    // Kept in locals because the bindings point into them until Step returns.
    const std::string caFile = request.extraCaFile.string();
    const std::string headers = EncodeHeaders(request.headers);
    sqlite3_bind_int64(s, 1, id);
    BindBytes(s, 2, request.method);
    BindBytes(s, 3, request.url);
    BindBytes(s, 4, headers);
    BindBytes(s, 5, request.body);
    sqlite3_bind_int64(s, 6, request.timeout.count());
    sqlite3_bind_int64(s, 7, request.connectTimeout.count());
    BindBytes(s, 8, caFile);
    sqlite3_bind_int64(s, 9, static_cast<std::int64_t>(request.maxAnswerBytes));
    // An id already in the table breaks the primary key and comes back as an error text.
    return Step(s);
}

std::optional<std::string> OutboxFile::Delete(std::int64_t id) {
    sqlite3_bind_int64(delete_.get(), 1, id);
    // An id with no row is not an error, so a repeated delete does no harm.
    return Step(delete_.get());
}

std::optional<std::string> OutboxFile::Step(sqlite3_stmt* statement) {
    const int rc = sqlite3_step(statement);
    std::optional<std::string> error;
    // The text is copied before the calls below can replace it. The reset is needed after a
    // failure too, or the statement could not be bound again.
    if (rc != SQLITE_DONE)
        error = sqlite3_errmsg(db_.get());
    sqlite3_reset(statement);
    // The bindings point into the caller's strings.
    sqlite3_clear_bindings(statement);
    return error;
}

}  // namespace engine
