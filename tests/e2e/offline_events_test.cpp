/*
 * Checks that events raised while the event server is down wait in the game's SQLite outbox and
 * reach the server later, once each and in order. Each test starts a server process, stops it, and
 * launches the game with settings that point at its address. It then polls the outbox through
 * KeptRequests until enough is waiting, starts the server again, and compares what ReceivedBy
 * returns with the events the game reports or had kept. One test keeps a single run alive
 * throughout; the other kills the run and lets a second launch deliver its leftovers.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "support/headless_game.h"
#include "support/maker_server.h"

using nlohmann::json;
using test_support::HeadlessGame;
using test_support::MakerServerProcess;
using namespace std::chrono_literals;

namespace {

constexpr const char* kLoginPath = "/v2/account/login";

// A first run that wins level 1, watches the rewarded video and meets the interstitial on continue.
const std::string kFirstSession =
    "wait-until home\n"
    "click UIHome/Bg\n"
    "wait-until gaming\n"
    "play-solution\n"
    "wait-until result 30\n"
    "click UIGameResult/Win/adbtn\n"
    "wait-until ad 10\n"
    "wait-until result 30\n"
    "click UIGameResult/Bg\n"
    "wait-until ad 10\n"
    "wait-until gaming 20\n";
// Keeps a run on until it is stopped or killed.
const std::string kStayOn = "wait 1000000\n";

// Events and logins go to the same server, which is why ReceivedBy has to tell them apart by path.
// The tests write these settings while the server is stopped, so its address must still hold when
// it starts again.
std::string Settings(const MakerServerProcess& server) {
    return "[app]\npackage_id = \"com.example.tumbrix\"\n"
           "[maker]\nevent_host = \"" +
           server.hostAndPort() + "\"\nlogin_host = \"" + server.hostAndPort() + "\"\naes_key = \"" +
           test_support::kTestAesKey + "\"\naes_iv = \"" + test_support::kTestAesIv + "\"\nca_file = \"" +
           server.certFile().string() +
           "\"\n[backend]\ntitle_id = \"A1B2C\"\n[ads]\napp_key = \"1a2b3c4d5\"\n"
           "[attribution]\napp_guid = \"kotumbrix-e2e-5d1e0a\"\n";
}

struct Kept {
    bool login;
    std::string body;  // the event record's JSON; the login's is encrypted
};

// What the game's outbox holds now, oldest first, read beside the running game once it has the file
// open in WAL mode (a reader before that can make the game's own opening fail on a busy file).
std::vector<Kept> KeptRequests(const HeadlessGame& game) {
    // Stays empty when the file is not yet in WAL mode or cannot be opened or queried, so a poll
    // made early in a launch simply tries again.
    std::vector<Kept> kept;
    const auto file = game.dataDir() / "outbox.sqlite3";
    sqlite3* db = nullptr;
    if (std::filesystem::exists(file.string() + "-wal") &&
        sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* select = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT url, body FROM requests ORDER BY id", -1, &select, nullptr) ==
            SQLITE_OK) {
            while (sqlite3_step(select) == SQLITE_ROW) {
                // Both columns are read with their byte length, not as C strings, since an
                // encrypted body may hold zero bytes.
                const std::string url(static_cast<const char*>(sqlite3_column_blob(select, 0)),
                                      static_cast<std::size_t>(sqlite3_column_bytes(select, 0)));
                kept.push_back({url.ends_with(kLoginPath),
                                std::string(static_cast<const char*>(sqlite3_column_blob(select, 1)),
                                            static_cast<std::size_t>(sqlite3_column_bytes(select, 1)))});
            }
        }
        // The statement must be finalized before the connection closes, or the close is refused as
        // busy. Both calls accept null, and a failed open can still leave a handle that needs
        // closing.
        sqlite3_finalize(select);
    }
    sqlite3_close(db);
    return kept;
}

std::size_t Logins(const std::vector<Kept>& kept) {
    return static_cast<std::size_t>(
        std::count_if(kept.begin(), kept.end(), [](const Kept& k) { return k.login; }));
}

// Polls about every 20 ms and asks once more after the limit, so a condition met during the last
// sleep still counts. The callback may run many times and may keep its latest snapshot in the
// caller's variables, as both tests do.
bool WaitFor(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (done())
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return done();
}

struct Received {
    std::vector<json> events;
    std::vector<json> logins;
};

// Sorts the server's records in arrival order. A record carrying an error fails the test, but the
// rest are still collected.
Received ReceivedBy(const MakerServerProcess& server) {
    Received received;
    for (const auto& line : server.Records()) {
        EXPECT_FALSE(line.contains("error")) << line.dump();
        (line["path"] == kLoginPath ? received.logins : received.events).push_back(line["record"]);
    }
    return received;
}

// Lists the types from index from onward: with five events and from 3, those of the last two. A
// start past the end gives an empty list.
std::vector<std::string> Types(const std::vector<json>& events, std::size_t from = 0) {
    std::vector<std::string> types;
    for (std::size_t i = from; i < events.size(); ++i)
        types.push_back(events[i]["event_type"]);
    return types;
}

TEST(OfflineEventsTest, ARunStartedWhileItsServerIsDownDeliversEveryEventOnceInOrderWhenItComesUp) {
    MakerServerProcess server;
    ASSERT_TRUE(server.running()) << server.log();
    server.Stop();
    // The same seed and script give the same events, so a run to the script's end names them all.
    HeadlessGame reference("tumbrix-offline-reference");
    reference.Deploy(Settings(server));
    const json played = reference.Play(kFirstSession);
    ASSERT_TRUE(played.is_object()) << reference.output();
    const std::vector<std::string> raised = played["eventsPosted"];
    ASSERT_GE(raised.size(), 8u);

    HeadlessGame game("tumbrix-offline-start");
    game.Deploy(Settings(server));
    // The added wait keeps the process alive after the session, so the same run is still there to
    // deliver when the server returns.
    ASSERT_TRUE(game.Start(kFirstSession + kStayOn, true));
    // Down for at least two seconds, and until the launch's login is waiting too.
    const auto downSince = std::chrono::steady_clock::now();
    std::vector<Kept> waiting;
    ASSERT_TRUE(WaitFor(
        [&] {
            waiting = KeptRequests(game);
            return Logins(waiting) == 1 && std::chrono::steady_clock::now() - downSince >= 2s;
        },
        30s))
        << "the launch's login waits in the outbox while its server is down";
    // The login and at least one event, so there is something whose late delivery can be checked.
    ASSERT_GE(waiting.size(), 2u);

    ASSERT_TRUE(server.Start()) << server.log();
    // One record for each event plus one for the login: 8 events make 9 records.
    EXPECT_TRUE(WaitFor([&] { return server.Records().size() >= raised.size() + 1; }, 60s));
    // Time for anything sent twice to arrive as well.
    std::this_thread::sleep_for(500ms);
    const json report = game.Stop();
    ASSERT_TRUE(report.is_object()) << "exit " << game.exitCode();
    EXPECT_TRUE(KeptRequests(game).empty());

    const Received received = ReceivedBy(server);
    EXPECT_EQ(received.logins.size(), 1u);
    // First the live run has to raise what the reference run did; only then does that list say
    // what the server should have received.
    EXPECT_EQ(report["eventsPosted"], raised);
    EXPECT_EQ(Types(received.events), raised) << "every event, once, in the order raised";
}

TEST(OfflineEventsTest, EventsKeptByARunKilledOfflineAreDeliveredFirstByTheNextLaunch) {
    MakerServerProcess server;
    ASSERT_TRUE(server.running()) << server.log();
    server.Stop();
    HeadlessGame game("tumbrix-offline-kill");
    game.Deploy(Settings(server));
    ASSERT_TRUE(game.Start(kFirstSession + kStayOn));
    // Killed once the session has put its login and events in the outbox and gone quiet.
    std::vector<Kept> kept;
    auto steadySince = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitFor(
        [&] {
            const auto now = KeptRequests(game);
            // Each change in the number of requests restarts the quiet period. If the last one is
            // seen at 3.0 s, the wait can end at 4.0 s, provided one login and at least four
            // events are kept.
            if (now.size() != kept.size()) {
                kept = now;
                steadySince = std::chrono::steady_clock::now();
            }
            return Logins(kept) == 1 && kept.size() >= 5 &&
                   std::chrono::steady_clock::now() - steadySince >= 1s;
        },
        30s))
        << "the session's login and events wait in the outbox while their server is down";
    ASSERT_TRUE(game.Kill()) << "the game ended before the kill";
    // Read again after the kill to include anything added since the last poll. A killed process
    // never closes its database, so the -wal file that KeptRequests looks for is still there.
    kept = KeptRequests(game);
    // Nothing got out before the kill, so whatever the server records from here on was sent by the
    // second launch.
    ASSERT_TRUE(server.Records().empty());

    ASSERT_TRUE(server.Start()) << server.log();
    ASSERT_TRUE(game.Start("wait-until home\n" + kStayOn, true));
    EXPECT_TRUE(WaitFor(
        [&] {
            // Two logins alone would not be enough, as events could still be waiting; the outbox
            // has to be empty as well.
            const Received r = ReceivedBy(server);
            return r.logins.size() == 2 && KeptRequests(game).empty();
        },
        30s));
    const json report = game.Stop();
    ASSERT_TRUE(report.is_object()) << "exit " << game.exitCode();

    const Received received = ReceivedBy(server);
    std::vector<json> keptEvents;
    for (const Kept& k : kept) {
        if (!k.login)
            keptEvents.push_back(json::parse(k.body));
    }
    // Checked first because the loop below indexes the received events by the kept ones.
    ASSERT_GE(received.events.size(), keptEvents.size());
    for (std::size_t i = 0; i < keptEvents.size(); ++i)
        EXPECT_EQ(received.events[i], keptEvents[i]) << "kept event " << i << " arrives first, whole";
    // With 6 events kept, the comparison starts at index 6. A kept event delivered a second time
    // would turn up here as an extra type and fail it.
    EXPECT_EQ(Types(received.events, keptEvents.size()),
              report["eventsPosted"].get<std::vector<std::string>>())
        << "then the new launch's own, each once";
    EXPECT_EQ(received.logins.size(), 2u) << "the killed run's login and the new launch's";
}

}  // namespace
