/*
 * Runs the built game headless from a script and judges its start from the outside, once with full
 * deployment settings, once with a bad one and twice with none. Each test writes its inputs into a
 * temporary folder, lets the program run to its end, and only then reads the exit code, the
 * printed output, the JSON report and the data folder. The first test also keeps a local server
 * running during the game and compares what arrived there with what the report says was posted.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/maker_server.h"
#include "support/program_runner.h"
#include "support/text_search.h"

using nlohmann::json;
using test_support::Count;
using test_support::Has;
using test_support::MakerServerProcess;
using test_support::ReadFile;
using test_support::RunProgram;
using test_support::TempDir;
using test_support::WriteFile;

namespace {

// A first run that wins level 1, watches the rewarded video and meets the interstitial on continue.
const char* kFirstSession =
    "wait-until home\n"
    "click UIHome/TopRight/appstarsbtn\n"
    "click UIHome/Bg\n"
    "wait-until gaming\n"
    "play-solution\n"
    "wait-until result 30\n"
    "click UIGameResult/Win/adbtn\n"
    "wait-until ad 10\n"
    "wait-until result 30\n"
    "click UIGameResult/Bg\n"
    "wait-until ad 10\n"
    "wait-until gaming 20\n"
    "wait 3\n";

// The records carry this JSON as text inside a string field, so the checks compare it as a string,
// character for character, and not as a parsed object.
const char* kAttribution = R"({"attribution":"organic"})";

// The backend stand-in's player for a device, from its own store.
std::string PlayerOfDevice(const std::filesystem::path& database, const std::string& deviceId) {
    sqlite3* db = nullptr;
    std::string player;
    // Read-only, so that looking cannot create a missing database. A failed open, a failed query
    // and an unknown device all end in the empty string.
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT player_id FROM devices WHERE device_id = ?", -1, &statement,
                               nullptr) == SQLITE_OK) {
            sqlite3_bind_text(statement, 1, deviceId.c_str(), -1, SQLITE_TRANSIENT);
            // The text belongs to the statement and is gone once it is finalized, so it is copied
            // into the string here.
            if (sqlite3_step(statement) == SQLITE_ROW)
                player = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        }
        // Finalizing a null statement does nothing, which covers a failed prepare. It has to come
        // before the close, because SQLite refuses to close a connection with a statement still
        // open.
        sqlite3_finalize(statement);
    }
    // SQLite can hand out a handle even when the open fails, so the close stands outside the
    // success branch.
    sqlite3_close(db);
    return player;
}

class StartPathTest : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture for each test, so no test sees another's data folder.
    TempDir dir{"tumbrix-start-path"};
    std::filesystem::path data() const { return dir.path() / "data"; }

    // A headless run of the shipped game over the data folder; `extra` adds options.
    test_support::RunResult Run(const std::string& script, const std::string& extra = "") {
        // The script is rewritten on each call while the data folder stays, so a second call
        // within one test starts from what the first one stored.
        WriteFile(dir.path() / "script.txt", script);
        return RunProgram(TUMBRIX_PROGRAM,
                          "--headless --seed 7 --start-time 2024-03-10T09:00:00 --data-dir " +
                              data().string() + " --script " + (dir.path() / "script.txt").string() +
                              " --report " + (dir.path() / "report.json").string() + " " + extra);
    }
    // With exceptions turned off, text that is not JSON gives a discarded value, for which
    // is_object() is false. Tests assert is_object() before they read any field.
    json Report() const { return json::parse(ReadFile(dir.path() / "report.json"), nullptr, false); }
};

TEST_F(StartPathTest, AFreshInstallPostsOneLoginAndEveryLaterEventCarriesTheAttribution) {
    MakerServerProcess server;
    ASSERT_TRUE(server.running()) << server.log();
    const std::string guid = "kotumbrix-e2e-5d1e0a";
    const auto config = dir.path() / "deploy.toml";
    // Both hosts are the same server, so the request path is what tells logins from events further
    // down.
    WriteFile(config,
              "[app]\npackage_id = \"com.example.tumbrix\"\n"
              "[maker]\nevent_host = \"" +
                  server.hostAndPort() + "\"\nlogin_host = \"" + server.hostAndPort() + "\"\naes_key = \"" +
                  test_support::kTestAesKey + "\"\naes_iv = \"" + test_support::kTestAesIv +
                  "\"\nca_file = \"" + server.certFile().string() +
                  "\"\n"
                  "[backend]\ntitle_id = \"A1B2C\"\n[ads]\napp_key = \"1a2b3c4d5\"\n"
                  "[attribution]\napp_guid = \"" +
                  guid + "\"\n");
    const auto run = Run(kFirstSession, "--config " + config.string());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const json report = Report();
    ASSERT_TRUE(report.is_object()) << run.output;

    // Whatever did not come in on the login path counts as an event, so a stray request shows up
    // as a surplus entry when the list is compared with the report.
    std::vector<json> logins, events;
    for (const auto& line : server.Records()) {
        EXPECT_FALSE(line.contains("error")) << line.dump();
        (line["path"] == "/v2/account/login" ? logins : events).push_back(line["record"]);
    }
    // An assertion and not an expectation, because the lines below index the first login.
    ASSERT_EQ(logins.size(), 1u) << server.log();
    const json& common = logins[0]["commonParam"];
    // The push token is read from the file the run left behind, so this can only happen after the
    // game has ended.
    const json ids = json::parse(ReadFile(data() / "install_ids.json"));
    EXPECT_EQ(common["pushToken"], ids["push_token"]);
    EXPECT_EQ(common["appsflyer"], kAttribution);
    ASSERT_TRUE(logins[0]["name"].is_string());
    // Ties the two services together: the name sent at login has to be the player the backend's
    // own store holds for that same device.
    EXPECT_EQ(logins[0]["name"], PlayerOfDevice(data() / "backend.sqlite", logins[0]["deviceId"]));
    EXPECT_EQ(logins[0]["deviceId"], common["deviceId"]);
    EXPECT_EQ(common["appId"], "tumbrix");

    // Every event the game handed over arrived, in the order raised, so the check below sees all of them.
    std::vector<std::string> posted = report["eventsPosted"], received;
    for (const json& e : events)
        received.push_back(e["event_type"]);
    // Comparing whole lists catches a lost event, a doubled one and a swapped pair alike.
    EXPECT_EQ(received, posted);

    const auto kochava = std::find_if(events.begin(), events.end(),
                                      [](const json& e) { return e["event_type"] == "AppKochava"; });
    ASSERT_NE(kochava, events.end());
    EXPECT_EQ((*kochava)["conversion"], kAttribution);
    // The moment that splits the events. If it is 5000, an event at 5001 must carry the
    // attribution, one at 4999 takes the other branch, and one at exactly 5000 is judged by
    // neither, since equal timestamps do not tell which came first.
    const std::int64_t arrived = (*kochava)["timestamp"];
    std::vector<std::string> later;
    for (const json& e : events) {
        const std::int64_t at = e["timestamp"];
        if (at > arrived) {
            EXPECT_EQ(e["conversion"], kAttribution) << e.dump();
            later.push_back(e["event_type"]);
        } else if (at < arrived) {
            EXPECT_EQ(e["conversion"], "") << e.dump();
        }
    }
    // Keeps the loop above from passing for want of later events: these types must be among those
    // it checked.
    for (const char* type : {"SuccessVideoAd", "VideoClosed_Complete", "SuccessInterstitialAd", "ad_revenue"})
        EXPECT_TRUE(Has(later, type)) << type << " was posted after the attribution";
    // The same guard for the earlier side, which needs at least one event before the split.
    EXPECT_TRUE(std::any_of(events.begin(), events.end(), [&](const json& e) {
        return e["event_type"] == "session" && e["timestamp"].get<std::int64_t>() < arrived;
    })) << "the session opens before the attribution arrives";

    // Searches the complete output of the run, so a secret printed at whatever log level fails the
    // test.
    for (const std::string& secret :
         {guid, std::string(test_support::kTestAesKey), ids["push_token"].get<std::string>()}) {
        EXPECT_EQ(run.output.find(secret), std::string::npos) << "logged: " << secret;
    }
    EXPECT_EQ(run.output.find("[warning]"), std::string::npos) << run.output;
}

TEST_F(StartPathTest, AnAppGuidWithoutItsFormStopsTheStartNamingTheKeyNotTheValue) {
    const auto config = dir.path() / "deploy.toml";
    // Finding the key's name in the output ties exit code 1 to this setting and not to some other
    // failed start.
    WriteFile(config, "[attribution]\napp_guid = \"KO_Tumbrix_5D1E\"\n");
    const auto run = Run("wait 1\n", "--config " + config.string());
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("attribution.app_guid must be"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("KO_Tumbrix_5D1E"), std::string::npos) << run.output;
}

TEST_F(StartPathTest, WithoutSettingsTheStandInsShowAdsAndTheMakerIsLeftOutQuietly) {
    // Both launches share the data folder: the first is a fresh install, the second a returning
    // player, and each must be equally quiet.
    for (int launch = 1; launch <= 2; ++launch) {
        const auto run = Run(launch == 1 ? kFirstSession : "wait-until home\nwait 3\n");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        // The two counts work as a pair. One info line gives 1 and 1; an extra mention at another
        // level would give 2 and 1 and fail here.
        EXPECT_EQ(Count(run.output, "no deployment settings"), 1u) << run.output;
        EXPECT_EQ(Count(run.output, "[info] no deployment settings"), 1u) << run.output;
        EXPECT_EQ(run.output.find("[warning]"), std::string::npos) << "launch " << launch << ":\n"
                                                                   << run.output;
        // The second script plays no level, so the checks below apply to the first launch only.
        if (launch == 2)
            break;
        // The newline at the end pins the whole address, so a longer package id would not match.
        EXPECT_NE(
            run.output.find("open url: https://play.google.com/store/apps/details?id=com.example.tumbrix\n"),
            std::string::npos)
            << run.output;
        const json report = Report();
        ASSERT_TRUE(report.is_object()) << run.output;
        for (const char* type : {"StartVideoAd", "SuccessVideoAd", "VideoClosed_Complete",
                                 "SuccessInterstitialAd", "AppKochava"}) {
            EXPECT_TRUE(Has(report["eventsPosted"], type)) << type << "\n" << report.dump(2);
        }
        // A plain win credits at most 20 coins and the folder started empty, so a larger balance
        // needs the video's multiplier.
        EXPECT_GT(report["coins"].get<int>(), 20) << "the rewarded video multiplied the win's coins";
    }
}

}  // namespace
