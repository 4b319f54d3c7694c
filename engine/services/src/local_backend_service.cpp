/*
 * Serves player accounts, statistics, leaderboards, user data and currencies from an SQLite
 * database in the data folder, in the manner of an online game backend. Public requests pass their
 * work to Answer, which checks the preconditions, runs the work at once and delivers the result to
 * one of two callbacks after a delay. A login goes through SignIn, which sets signedIn_; most
 * other requests need it and act for that player. Changes of several rows run in a Transaction and
 * count only after Commit. Expected failures travel as an Error inside Result.
 */
#include "engine/services/local_backend_service.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <system_error>
#include <utility>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "install_ids.h"
#include "password_hash.h"
#include "sqlite_db.h"

namespace engine::services {

namespace {

// Each statement uses IF NOT EXISTS, so the schema can run at every start and keeps existing data.
// UNIQUE allows many NULLs, so players known only by a device can share an empty username and
// email. NOCASE makes both columns compare without regard to ASCII case: "Ann" and "ann" are the
// same name. The statistics_rank index follows the leaderboard's sort order, value first and then
// seq.
constexpr const char* kSchema = R"sql(
CREATE TABLE IF NOT EXISTS players(
  id TEXT PRIMARY KEY,
  created_ms INTEGER NOT NULL,
  username TEXT UNIQUE COLLATE NOCASE,
  email TEXT UNIQUE COLLATE NOCASE,
  password_hash TEXT,
  display_name TEXT NOT NULL DEFAULT '',
  avatar_url TEXT NOT NULL DEFAULT '',
  contact_email TEXT NOT NULL DEFAULT '',
  language TEXT NOT NULL DEFAULT '');
CREATE TABLE IF NOT EXISTS devices(
  device_id TEXT PRIMARY KEY,
  player_id TEXT NOT NULL REFERENCES players(id));
CREATE TABLE IF NOT EXISTS statistic_versions(
  name TEXT PRIMARY KEY,
  version INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS statistics(
  player_id TEXT NOT NULL REFERENCES players(id),
  name TEXT NOT NULL,
  version INTEGER NOT NULL,
  value INTEGER NOT NULL,
  seq INTEGER NOT NULL,
  PRIMARY KEY(player_id, name, version));
CREATE INDEX IF NOT EXISTS statistics_rank ON statistics(name, version, value DESC, seq);
CREATE TABLE IF NOT EXISTS user_data(
  player_id TEXT NOT NULL REFERENCES players(id),
  key TEXT NOT NULL,
  value TEXT NOT NULL,
  public INTEGER NOT NULL,
  PRIMARY KEY(player_id, key));
CREATE TABLE IF NOT EXISTS currencies(
  player_id TEXT NOT NULL REFERENCES players(id),
  code TEXT NOT NULL,
  balance INTEGER NOT NULL CHECK(balance >= 0),
  PRIMARY KEY(player_id, code));
CREATE TABLE IF NOT EXISTS player_events(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  player_id TEXT NOT NULL REFERENCES players(id),
  name TEXT NOT NULL,
  body TEXT NOT NULL,
  ts_ms INTEGER NOT NULL);
)sql";

// The messages in both leaderboard requests name this limit as text, so change them together with
// it.
constexpr int kMaxLeaderboardRows = 100;

// The second field of Error is left empty by every failure made here.
Error Fail(std::string error, std::string message) {
    return {std::move(error), "", std::move(message)};
}

Error StoreFailure() {
    return Fail("InternalServerError", "the service's store failed");
}

// Uses the engine's clock, so stored times follow that clock and not a direct reading of the
// system's.
std::int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(engine().clock().Now().time_since_epoch())
        .count();
}

// Checks the rough shape only: one '@' with something on both sides, no blanks or line breaks, at
// most 254 bytes. "a@b" passes, since the '@' at index 1 is followed by index 2 of 3; "a@" fails,
// since 1 + 1 is not below 2.
bool ValidEmail(const std::string& email) {
    const auto at = email.find('@');
    return email.size() <= 254 && at != std::string::npos && at > 0 && at + 1 < email.size() &&
           email.find('@', at + 1) == std::string::npos &&
           email.find_first_of(" \t\r\n") == std::string::npos;
}

bool ValidPassword(const std::string& password) {
    // Both limits are inclusive and count bytes, so in UTF-8 a letter outside ASCII takes up more
    // than one.
    return password.size() >= 6 && password.size() <= 100;
}

bool ValidUsername(const std::string& name) {
    // The lambda takes unsigned char because isalnum is undefined for negative values, which a
    // plain char can hold.
    return name.size() >= 3 && name.size() <= 20 &&
           std::all_of(name.begin(), name.end(), [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

// Shared by RegisterUser and AddUsernamePassword. Returns the first problem in the order e-mail,
// password, user name, or nothing when all three pass; whether a name is taken is checked by the
// callers.
std::optional<Error> CheckCredentials(const std::string& email, const std::string& password,
                                      const std::string& username) {
    if (!ValidEmail(email))
        return Fail("InvalidEmailAddress", "the e-mail address is not valid");
    if (!ValidPassword(password))
        return Fail("InvalidPassword", "a password has 6 to 100 characters");
    if (!ValidUsername(username)) {
        return Fail("InvalidUsername", "a user name has 3 to 20 letters, digits or underscores");
    }
    return std::nullopt;
}

}  // namespace

LocalBackendService::LocalBackendService(const std::filesystem::path& dataDir, LocalBackendSettings settings)
    : settings_(std::move(settings)) {
    // The error code keeps create_directories from throwing; if the folder is missing, opening the
    // database is what reports it.
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    db_ = std::make_unique<Database>(dataDir / kFileName);
    // Without a working store every request fails with "ServiceUnavailable".
    if (!db_->ok() || !db_->Exec("PRAGMA foreign_keys = ON") || !db_->Exec(kSchema))
        db_.reset();
}

LocalBackendService::~LocalBackendService() = default;

// The work runs before this method returns, which is why the callers' lambdas may capture their
// parameters by reference. Only the outcome and the callbacks are moved into the delayed call.
// Effects are therefore in place before the callback: a request made right after a login already
// finds signedIn_ set.
template <class T, class Work>
void LocalBackendService::Answer(OnSuccess<T> onSuccess, OnFailure onFailure, bool needsLogin, Work&& work) {
    // The checks run in a fixed order and the first failure wins: service, title, login. Work can
    // thus use db_ without a test, and signedIn_ is not empty when needsLogin is true.
    Result<T> outcome = [&]() -> Result<T> {
        if (settings_.failEveryCall || !db_)
            return Fail("ServiceUnavailable", "the service is not available");
        if (settings_.titleId.empty())
            return Fail("InvalidTitleId", "no title identifier is set");
        if (needsLogin && signedIn_.empty())
            return Fail("NotAuthenticated", "no player is signed in");
        return work();
    }();
    calls_.AfterSeconds(
        settings_.responseDelaySeconds,
        [outcome = std::move(outcome), onSuccess = std::move(onSuccess), onFailure = std::move(onFailure)] {
            // A missing callback drops the answer; the work has been done all the same.
            if (outcome) {
                if (onSuccess)
                    onSuccess(outcome.value());
            } else if (onFailure) {
                onFailure(outcome.error());
            }
        });
}

std::string LocalBackendService::TitleId() {
    return settings_.titleId;
}

// Takes effect from the next request, as Answer reads the title each time.
void LocalBackendService::SetTitleId(const std::string& titleId) {
    settings_.titleId = titleId;
}

// The one place that sets signedIn_. A failed login does not get here, so the player signed in
// before stays signed in.
Result<BackendLogin> LocalBackendService::SignIn(const std::string& playerId, bool created) {
    signedIn_ = playerId;
    return BackendLogin{playerId, created};
}

// Makes a bare player row; callers run it inside their Transaction so that the player and its
// device or credentials are committed together.
Result<std::string> LocalBackendService::CreatePlayer() {
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Eight random bytes give 16 hexadecimal digits, which are then put in upper case.
        std::string id = RandomHex(8);
        std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return std::toupper(c); });
        // OR IGNORE lets an identifier that already exists pass as a successful statement that
        // inserts nothing. The change count tells the two apart: 1 means the row is new, 0 leads
        // to another attempt with a new identifier, up to three in all.
        if (db_->Prepare("INSERT OR IGNORE INTO players(id, created_ms) VALUES(?, ?)")
                .Bind(1, id)
                .Bind(2, NowMs())
                .Run() &&
            sqlite3_changes(db_->handle()) == 1) {
            return id;
        }
    }
    return StoreFailure();
}

bool LocalBackendService::PlayerExists(const std::string& playerId) {
    // Step is true when there is a row, and the query can find at most one because id is the
    // primary key.
    return db_->Prepare("SELECT 1 FROM players WHERE id = ?").Bind(1, playerId).Step();
}

// Signs in the player linked to the device. Without a link it either makes a player and the link
// or, when createAccount is false, fails and writes nothing.
void LocalBackendService::LoginWithAndroidDeviceId(const std::string& deviceId, bool createAccount,
                                                   OnSuccess<BackendLogin> onSuccess, OnFailure onFailure) {
    Answer<BackendLogin>(std::move(onSuccess), std::move(onFailure), false, [&]() -> Result<BackendLogin> {
        if (deviceId.empty())
            return Fail("InvalidParams", "no device identifier");
        auto find = db_->Prepare("SELECT player_id FROM devices WHERE device_id = ?");
        if (find.Bind(1, deviceId).Step())
            return SignIn(find.Text(0), false);
        if (!createAccount)
            return Fail("AccountNotFound", "no account for this device");
        Transaction tx(*db_);
        auto id = CreatePlayer();
        if (!tx.ok() || !id)
            return StoreFailure();
        const std::string& playerId = id.value();
        // The link refers to the player row through a foreign key, so that row has to be inserted
        // first. Commit comes last in the condition and is not reached when the insert fails.
        if (!db_->Prepare("INSERT INTO devices(device_id, player_id) VALUES(?, ?)")
                 .Bind(1, deviceId)
                 .Bind(2, playerId)
                 .Run() ||
            !tx.Commit()) {
            return StoreFailure();
        }
        return SignIn(playerId, true);
    });
}

void LocalBackendService::LoginWithEmailAddress(const std::string& email, const std::string& password,
                                                OnSuccess<BackendLogin> onSuccess, OnFailure onFailure) {
    Answer<BackendLogin>(std::move(onSuccess), std::move(onFailure), false, [&]() -> Result<BackendLogin> {
        // One answer for an unknown address and a wrong password, so that logins cannot probe for accounts.
        const Error refused = Fail("InvalidEmailOrPassword", "the e-mail address or the password is wrong");
        auto find = db_->Prepare("SELECT id, password_hash FROM players WHERE email = ?");
        // The column's NOCASE rule applies to the comparison, so the case of ASCII letters in the
        // address does not matter. A row without a password hash is refused like an unknown
        // address.
        if (!find.Bind(1, email).Step() || find.IsNull(1))
            return refused;
        if (!VerifyPassword(password, find.Text(1)))
            return refused;
        return SignIn(find.Text(0), false);
    });
}

// Tests the input, then whether address and name are free, and only then hashes and writes. The
// new player row is created empty by CreatePlayer and filled by the UPDATE in the same
// Transaction.
void LocalBackendService::RegisterUser(const std::string& email, const std::string& password,
                                       const std::string& username, OnSuccess<BackendLogin> onSuccess,
                                       OnFailure onFailure) {
    Answer<BackendLogin>(std::move(onSuccess), std::move(onFailure), false, [&]() -> Result<BackendLogin> {
        if (auto bad = CheckCredentials(email, password, username))
            return *bad;
        // These two lookups exist to give each clash its own error. The UNIQUE columns enforce the
        // same rule, but a clash found there would only show up as a store failure.
        if (db_->Prepare("SELECT 1 FROM players WHERE email = ?").Bind(1, email).Step()) {
            return Fail("EmailAddressNotAvailable", "the e-mail address is already in use");
        }
        if (db_->Prepare("SELECT 1 FROM players WHERE username = ?").Bind(1, username).Step()) {
            return Fail("UsernameNotAvailable", "the user name is already in use");
        }
        // Hashed before the Transaction begins, so the repeated rounds do not hold it open.
        const std::string hash = HashPassword(password, settings_.passwordIterations);
        Transaction tx(*db_);
        auto id = CreatePlayer();
        if (!tx.ok() || !id)
            return StoreFailure();
        const std::string& playerId = id.value();
        if (!db_->Prepare("UPDATE players SET email = ?, username = ?, password_hash = ? WHERE id = ?")
                 .Bind(1, email)
                 .Bind(2, username)
                 .Bind(3, hash)
                 .Bind(4, playerId)
                 .Run() ||
            !tx.Commit()) {
            return StoreFailure();
        }
        return SignIn(playerId, true);
    });
}

// Gives the signed-in player, for example one made by a device login, an e-mail address, user name
// and password. The player keeps its identifier, and with it all statistics, data and currencies.
void LocalBackendService::AddUsernamePassword(const std::string& username, const std::string& email,
                                              const std::string& password, OnSuccess<Done> onSuccess,
                                              OnFailure onFailure) {
    Answer<Done>(std::move(onSuccess), std::move(onFailure), true, [&]() -> Result<Done> {
        if (auto bad = CheckCredentials(email, password, username))
            return *bad;
        // The expression yields 1 as soon as either column is set, so an account with only one of
        // the two also counts as linked. No row at all is treated as a store failure, because a
        // signed-in player is expected to have one.
        auto own = db_->Prepare("SELECT email IS NOT NULL OR username IS NOT NULL FROM players WHERE id = ?");
        if (!own.Bind(1, signedIn_).Step())
            return StoreFailure();
        if (own.Int(0) != 0)
            return Fail("AccountAlreadyLinked", "the account already has a user name and e-mail");
        if (db_->Prepare("SELECT 1 FROM players WHERE email = ?").Bind(1, email).Step()) {
            return Fail("EmailAddressNotAvailable", "the e-mail address is already in use");
        }
        if (db_->Prepare("SELECT 1 FROM players WHERE username = ?").Bind(1, username).Step()) {
            return Fail("UsernameNotAvailable", "the user name is already in use");
        }
        // One statement sets all three columns, so they change together without a Transaction.
        if (!db_->Prepare("UPDATE players SET email = ?, username = ?, password_hash = ? WHERE id = ?")
                 .Bind(1, email)
                 .Bind(2, username)
                 .Bind(3, HashPassword(password, settings_.passwordIterations))
                 .Bind(4, signedIn_)
                 .Run()) {
            return StoreFailure();
        }
        return Done{};
    });
}

// Appends one row per call, with the body stored as JSON text; equal events are kept as separate
// rows.
void LocalBackendService::WritePlayerEvent(const PlayerEvent& event, OnSuccess<Done> onSuccess,
                                           OnFailure onFailure) {
    Answer<Done>(std::move(onSuccess), std::move(onFailure), true, [&]() -> Result<Done> {
        if (event.eventName.empty())
            return Fail("InvalidParams", "a player event needs a name");
        const nlohmann::json body(event.body);
        if (!db_->Prepare("INSERT INTO player_events(player_id, name, body, ts_ms) VALUES(?, ?, ?, ?)")
                 .Bind(1, signedIn_)
                 .Bind(2, event.eventName)
                 .Bind(3, body.dump())
                 .Bind(4, NowMs())
                 .Run()) {
            return StoreFailure();
        }
        return Done{};
    });
}

// A statistic has no row in statistic_versions until its first increment, so a missing row means
// version 0. GetPlayerStatistics applies the same rule in SQL, and the two must agree.
std::uint32_t LocalBackendService::CurrentVersion(const std::string& statisticName) {
    auto q = db_->Prepare("SELECT version FROM statistic_versions WHERE name = ?");
    return q.Bind(1, statisticName).Step() ? static_cast<std::uint32_t>(q.Int(0)) : 0u;
}

// Rows with equal values are ordered by seq, so whoever reached the value first stands higher.
// Callers check start and count beforehand.
Result<Leaderboard> LocalBackendService::ReadLeaderboard(const std::string& statisticName,
                                                         std::uint32_t version, int start, int count) {
    Leaderboard board;
    board.version = version;
    auto rows = db_->Prepare(
        "SELECT s.player_id, p.display_name, s.value FROM statistics s JOIN players p ON p.id = s.player_id "
        "WHERE s.name = ? AND s.version = ? ORDER BY s.value DESC, s.seq ASC LIMIT ? OFFSET ?");
    rows.Bind(1, statisticName)
        .Bind(2, std::int64_t{version})
        .Bind(3, std::int64_t{count})
        .Bind(4, std::int64_t{start});
    // Positions count from 0 over the whole board: with start 10, the first row returned has
    // position 10.
    for (int position = start; rows.Step(); ++position) {
        board.entries.push_back(
            {position, rows.Text(0), rows.Text(1), static_cast<std::int32_t>(rows.Int(2))});
    }
    // The loop ends on any false Step, so it is this Run that decides between returning the board
    // and reporting a failure.
    if (!rows.Run())
        return StoreFailure();
    return board;
}

void LocalBackendService::GetLeaderboard(const LeaderboardQuery& query, OnSuccess<Leaderboard> onSuccess,
                                         OnFailure onFailure) {
    Answer<Leaderboard>(std::move(onSuccess), std::move(onFailure), true, [&]() -> Result<Leaderboard> {
        if (query.startPosition < 0 || query.maxResultsCount < 1 ||
            query.maxResultsCount > kMaxLeaderboardRows) {
            return Fail("InvalidParams", "start at 0 or later and ask for 1 to 100 rows");
        }
        // Without a version in the query the current one is read. An unknown statistic gives
        // version 0 and a board without entries, not an error.
        return ReadLeaderboard(query.statisticName,
                               query.version.value_or(CurrentVersion(query.statisticName)),
                               query.startPosition, query.maxResultsCount);
    });
}

// Returns a window of the board with the given player near its middle, moved where needed to stay
// within the board. The player need not be the one signed in.
void LocalBackendService::GetLeaderboardAroundPlayer(const std::string& statisticName,
                                                     const std::string& playerId, int maxResultsCount,
                                                     std::optional<std::uint32_t> version,
                                                     OnSuccess<Leaderboard> onSuccess, OnFailure onFailure) {
    Answer<Leaderboard>(std::move(onSuccess), std::move(onFailure), true, [&]() -> Result<Leaderboard> {
        if (maxResultsCount < 1 || maxResultsCount > kMaxLeaderboardRows) {
            return Fail("InvalidParams", "ask for 1 to 100 rows");
        }
        const std::uint32_t v = version.value_or(CurrentVersion(statisticName));
        auto total = db_->Prepare("SELECT COUNT(*) FROM statistics WHERE name = ? AND version = ?");
        if (!total.Bind(1, statisticName).Bind(2, std::int64_t{v}).Step())
            return StoreFailure();
        const std::int64_t rows = total.Int(0);
        // The player's rank counts the rows ahead of it; a player without a value reads from the top.
        auto rank = db_->Prepare(
            "SELECT COUNT(*) FROM statistics o, statistics me WHERE me.player_id = ? AND me.name = ? AND "
            "me.version = ? AND o.name = me.name AND o.version = me.version AND "
            "(o.value > me.value OR (o.value = me.value AND o.seq < me.seq))");
        std::int64_t start = 0;
        // COUNT(*) returns a row even when the player has no value, so the second query is what
        // tells whether there is one.
        if (rank.Bind(1, playerId).Bind(2, statisticName).Bind(3, std::int64_t{v}).Step() &&
            db_->Prepare("SELECT 1 FROM statistics WHERE player_id = ? AND name = ? AND version = ?")
                .Bind(1, playerId)
                .Bind(2, statisticName)
                .Bind(3, std::int64_t{v})
                .Step()) {
            // Puts half of the other rows ahead of the player. With 5 rows wanted and 10 players
            // ahead, start is 10 - 2 = 8, which shows positions 8 to 12. With 4 wanted, one row
            // stands ahead and two behind.
            start = std::max<std::int64_t>(0, rank.Int(0) - (maxResultsCount - 1) / 2);
            // Keeps the window full at the end of the board. With 20 rows, 5 wanted and 19 players
            // ahead, 17 is lowered to 15, which shows 15 to 19. On a board of 3 rows the limit
            // would be -2, so the outer max brings it back to 0.
            start = std::max<std::int64_t>(0, std::min(start, rows - maxResultsCount));
        }
        return ReadLeaderboard(statisticName, v, static_cast<int>(start), maxResultsCount);
    });
}

// Writes the batch as a whole: any bad entry returns before Commit, so entries ahead of it are not
// committed either. An empty list succeeds and changes nothing.
void LocalBackendService::UpdatePlayerStatistics(const std::vector<StatisticUpdate>& statistics,
                                                 OnSuccess<Done> onSuccess, OnFailure onFailure) {
    Answer<Done>(std::move(onSuccess), std::move(onFailure), true, [&]() -> Result<Done> {
        Transaction tx(*db_);
        if (!tx.ok())
            return StoreFailure();
        for (const StatisticUpdate& s : statistics) {
            if (s.statisticName.empty())
                return Fail("InvalidParams", "a statistic needs a name");
            const std::uint32_t current = CurrentVersion(s.statisticName);
            // The version is optional. If given, it must match the current one, so a score meant
            // for a closed version is refused and not counted in the new one.
            if (s.version && *s.version != current) {
                return Fail("StatisticVersionClosedForWrites", "only the current version takes writes");
            }
            // A changed value takes a new sequence number, so that equal values rank in the order reached.
            if (!db_->Prepare(
                        "INSERT INTO statistics(player_id, name, version, value, seq) VALUES(?1, ?2, ?3, ?4, "
                        "(SELECT COALESCE(MAX(seq), 0) + 1 FROM statistics)) "
                        "ON CONFLICT(player_id, name, version) DO UPDATE SET "
                        "seq = CASE WHEN value = excluded.value THEN seq ELSE excluded.seq END, "
                        "value = excluded.value")
                     .Bind(1, signedIn_)
                     .Bind(2, s.statisticName)
                     .Bind(3, std::int64_t{current})
                     .Bind(4, std::int64_t{s.value})
                     .Run()) {
                return StoreFailure();
            }
        }
        if (!tx.Commit())
            return StoreFailure();
        return Done{};
    });
}

void LocalBackendService::GetPlayerStatistics(OnSuccess<std::vector<StatisticValue>> onSuccess,
                                              OnFailure onFailure) {
    Answer<std::vector<StatisticValue>>(
        std::move(onSuccess), std::move(onFailure), true, [&]() -> Result<std::vector<StatisticValue>> {
            std::vector<StatisticValue> out;
            // The LEFT JOIN keeps statistics that were never incremented, and COALESCE gives those
            // version 0. Values from earlier versions stay in the table but are left out here.
            auto rows = db_->Prepare(
                "SELECT s.name, s.value, s.version FROM statistics s "
                "LEFT JOIN statistic_versions v ON v.name = s.name "
                "WHERE s.player_id = ? AND s.version = COALESCE(v.version, 0) ORDER BY s.name");
            rows.Bind(1, signedIn_);
            while (rows.Step()) {
                out.push_back({rows.Text(0), static_cast<std::int32_t>(rows.Int(1)),
                               static_cast<std::uint32_t>(rows.Int(2))});
            }
            if (!rows.Run())
                return StoreFailure();
            return out;
        });
}

// Starts a fresh board: the first call takes a statistic from version 0 to 1. Old rows are not
// deleted, so GetLeaderboard can still read them when asked for their version. This request needs
// a title but no signed-in player.
void LocalBackendService::IncrementStatisticVersion(const std::string& statisticName,
                                                    OnSuccess<std::uint32_t> onSuccess, OnFailure onFailure) {
    Answer<std::uint32_t>(std::move(onSuccess), std::move(onFailure), false, [&]() -> Result<std::uint32_t> {
        const std::uint32_t next = CurrentVersion(statisticName) + 1;
        if (!db_->Prepare("INSERT INTO statistic_versions(name, version) VALUES(?1, ?2) "
                          "ON CONFLICT(name) DO UPDATE SET version = excluded.version")
                 .Bind(1, statisticName)
                 .Bind(2, std::int64_t{next})
                 .Run()) {
            return StoreFailure();
        }
        return next;
    });
}

void LocalBackendService::GetTitleData(const std::string& overrideLabel,
                                       OnSuccess<std::map<std::string, std::string>> onSuccess,
                                       OnFailure onFailure) {
    using Data = std::map<std::string, std::string>;
    Answer<Data>(std::move(onSuccess), std::move(onFailure), true, [&]() -> Result<Data> {
        Data data;
        // No file set, or one that cannot be opened, gives empty data and a success; only a file
        // with the wrong content is an error.
        if (settings_.titleDataFile.empty())
            return data;
        // Read afresh on each request, so edits to the file show up without a restart.
        std::ifstream in(settings_.titleDataFile);
        if (!in)
            return data;
        std::stringstream text;
        text << in.rdbuf();
        // With exceptions turned off, a syntax error gives a discarded value, which is not an
        // object and so fails the next check.
        const auto json = nlohmann::json::parse(text.str(), nullptr, false);
        if (!json.is_object()) {
            log::Error("local backend: title data " + settings_.titleDataFile.string() +
                       " is not a JSON object");
            return Fail("InternalServerError", "the title data is malformed");
        }
        // Copies a section's entries over those already taken. Strings are stored without quotes
        // and other values as JSON text, so 5 becomes "5" and true becomes "true".
        auto take = [&data](const nlohmann::json& section) {
            if (!section.is_object())
                return;
            for (const auto& [key, value] : section.items())
                data[key] = value.is_string() ? value.get<std::string>() : value.dump();
        };
        // The common data goes first so that the chosen override can replace single keys. With
        // data {"a":1,"b":2} and an override {"b":3}, the result is a = "1" and b = "3"; a label
        // not found changes nothing.
        take(json.value("data", nlohmann::json::object()));
        if (!overrideLabel.empty()) {
            take(json.value("overrides", nlohmann::json::object())
                     .value(overrideLabel, nlohmann::json::object()));
        }
        return data;
    });
}

// Adds or replaces only the keys given and leaves the player's others alone. The permission
// applies to every key in the call, so rewriting a value can also change who may read it. An empty
// key stops the call before Commit.
void LocalBackendService::UpdateUserData(const std::map<std::string, std::string>& data,
                                         UserDataPermission permission, OnSuccess<Done> onSuccess,
                                         OnFailure onFailure) {
    Answer<Done>(std::move(onSuccess), std::move(onFailure), true, [&]() -> Result<Done> {
        Transaction tx(*db_);
        if (!tx.ok())
            return StoreFailure();
        for (const auto& [key, value] : data) {
            if (key.empty())
                return Fail("InvalidParams", "a user-data key must not be empty");
            if (!db_->Prepare("INSERT INTO user_data(player_id, key, value, public) VALUES(?1, ?2, ?3, ?4) "
                              "ON CONFLICT(player_id, key) DO UPDATE SET value = excluded.value, "
                              "public = excluded.public")
                     .Bind(1, signedIn_)
                     .Bind(2, key)
                     .Bind(3, value)
                     .Bind(4, std::int64_t{permission == UserDataPermission::Public ? 1 : 0})
                     .Run()) {
                return StoreFailure();
            }
        }
        if (!tx.Commit())
            return StoreFailure();
        return Done{};
    });
}

void LocalBackendService::GetUserData(const std::string& playerId,
                                      OnSuccess<std::map<std::string, UserDataRecord>> onSuccess,
                                      OnFailure onFailure) {
    using Data = std::map<std::string, UserDataRecord>;
    Answer<Data>(std::move(onSuccess), std::move(onFailure), true, [&]() -> Result<Data> {
        if (!PlayerExists(playerId))
            return Fail("AccountNotFound", "no such player");
        const bool own = playerId == signedIn_;
        Data data;
        // ?2 is 1 for the player's own data, which makes the condition true for every row; for
        // another player it is 0 and only public rows remain. Private keys are left out without an
        // error.
        auto rows =
            db_->Prepare("SELECT key, value, public FROM user_data WHERE player_id = ?1 AND (?2 OR public)");
        rows.Bind(1, playerId).Bind(2, std::int64_t{own ? 1 : 0});
        while (rows.Step()) {
            data[rows.Text(0)] = {
                rows.Text(1), rows.Int(2) != 0 ? UserDataPermission::Public : UserDataPermission::Private};
        }
        if (!rows.Run())
            return StoreFailure();
        return data;
    });
}

void LocalBackendService::GetAccountInfo(const std::string& playerId, OnSuccess<AccountInfo> onSuccess,
                                         OnFailure onFailure) {
    Answer<AccountInfo>(std::move(onSuccess), std::move(onFailure), true, [&]() -> Result<AccountInfo> {
        // A player made by a device login has NULL as username and email; COALESCE turns these
        // into empty strings.
        auto row = db_->Prepare(
            "SELECT id, COALESCE(username, ''), COALESCE(email, ''), display_name, created_ms FROM players "
            "WHERE id = ?");
        if (!row.Bind(1, playerId).Step())
            return Fail("AccountNotFound", "no such player");
        AccountInfo info{row.Text(0), row.Text(1), row.Text(2), row.Text(3), row.Int(4)};
        // Another player's e-mail address is not theirs to read.
        if (playerId != signedIn_)
            info.email.clear();
        return info;
    });
}

// Shared by the profile setters, for the signed-in player. The column name is joined into the
// statement because SQL parameters can stand for values only; the value itself is bound.
Result<Done> LocalBackendService::SetProfileField(const char* column, const std::string& value) {
    // `column` is one of this file's own column names, never outside input.
    const std::string sql = std::string("UPDATE players SET ") + column + " = ? WHERE id = ?";
    if (!db_->Prepare(sql).Bind(1, value).Bind(2, signedIn_).Run())
        return StoreFailure();
    return Done{};
}

void LocalBackendService::UpdateDisplayName(const std::string& displayName, OnSuccess<Done> onSuccess,
                                            OnFailure onFailure) {
    Answer<Done>(std::move(onSuccess), std::move(onFailure), true, [&]() -> Result<Done> {
        // The limits count bytes and include both ends. Unlike user names, display names may
        // repeat and may hold any characters.
        if (displayName.size() < 3 || displayName.size() > 25) {
            return Fail("InvalidParams", "a display name has 3 to 25 characters");
        }
        return SetProfileField("display_name", displayName);
    });
}

void LocalBackendService::UpdateAvatarUrl(const std::string& url, OnSuccess<Done> onSuccess,
                                          OnFailure onFailure) {
    Answer<Done>(std::move(onSuccess), std::move(onFailure), true,
                 [&]() -> Result<Done> { return SetProfileField("avatar_url", url); });
}

// Fills contact_email, which is separate from the email column used to log in. It need not be
// unique, and changing it does not affect logins.
void LocalBackendService::AddOrUpdateContactEmail(const std::string& email, OnSuccess<Done> onSuccess,
                                                  OnFailure onFailure) {
    Answer<Done>(std::move(onSuccess), std::move(onFailure), true, [&]() -> Result<Done> {
        if (!ValidEmail(email))
            return Fail("InvalidEmailAddress", "the e-mail address is not valid");
        return SetProfileField("contact_email", email);
    });
}

void LocalBackendService::SetProfileLanguage(const std::string& language, OnSuccess<Done> onSuccess,
                                             OnFailure onFailure) {
    Answer<Done>(std::move(onSuccess), std::move(onFailure), true,
                 [&]() -> Result<Done> { return SetProfileField("language", language); });
}

// Adds a signed change to one balance and keeps the result between 0 and the largest 32-bit
// integer. A refused change returns before anything is written, so the old balance stays. Reading
// and writing share a Transaction, so the new balance is based on the one just read.
Result<CurrencyBalance> LocalBackendService::ChangeCurrency(const std::string& currency,
                                                            std::int64_t change) {
    if (currency.empty())
        return Fail("InvalidParams", "a currency needs a code");
    Transaction tx(*db_);
    if (!tx.ok())
        return StoreFailure();
    auto row = db_->Prepare("SELECT balance FROM currencies WHERE player_id = ? AND code = ?");
    // No row yet counts as a balance of 0; the upsert below creates it on the first change.
    const std::int64_t balance = row.Bind(1, signedIn_).Bind(2, currency).Step() ? row.Int(0) : 0;
    // The sum is made in 64 bits so that the limits can be tested after adding. From 100, a change
    // of -150 gives -50 and is refused; 2147483640 plus 10 gives 2147483650, above 2147483647, and
    // is refused too.
    const std::int64_t after = balance + change;
    if (after < 0)
        return Fail("InsufficientFunds", "the balance is too small");
    if (after > std::numeric_limits<std::int32_t>::max())
        return Fail("InvalidParams", "the balance would overflow");
    if (!db_->Prepare("INSERT INTO currencies(player_id, code, balance) VALUES(?1, ?2, ?3) "
                      "ON CONFLICT(player_id, code) DO UPDATE SET balance = excluded.balance")
             .Bind(1, signedIn_)
             .Bind(2, currency)
             .Bind(3, after)
             .Run() ||
        !tx.Commit()) {
        return StoreFailure();
    }
    // The range checks above let the new balance fit in 32 bits. The change is returned with its
    // sign, negative for a subtraction.
    return CurrencyBalance{currency, static_cast<std::int32_t>(after), static_cast<std::int32_t>(change)};
}

void LocalBackendService::AddVirtualCurrency(const std::string& currency, std::int32_t amount,
                                             OnSuccess<CurrencyBalance> onSuccess, OnFailure onFailure) {
    Answer<CurrencyBalance>(std::move(onSuccess), std::move(onFailure), true,
                            [&]() -> Result<CurrencyBalance> {
                                // Negative amounts are turned away here because ChangeCurrency
                                // accepts either sign; otherwise an addition could lower the
                                // balance.
                                if (amount < 0)
                                    return Fail("InvalidParams", "the amount must not be negative");
                                return ChangeCurrency(currency, amount);
                            });
}

void LocalBackendService::SubtractVirtualCurrency(const std::string& currency, std::int32_t amount,
                                                  OnSuccess<CurrencyBalance> onSuccess, OnFailure onFailure) {
    Answer<CurrencyBalance>(std::move(onSuccess), std::move(onFailure), true,
                            [&]() -> Result<CurrencyBalance> {
                                if (amount < 0)
                                    return Fail("InvalidParams", "the amount must not be negative");
                                // Widened before the sign is turned, to match the 64-bit change
                                // that ChangeCurrency takes: an amount of 30 arrives as -30.
                                return ChangeCurrency(currency, -std::int64_t{amount});
                            });
}

}  // namespace engine::services
