#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "engine/services/local_stand_ins.h"
#include "game/sdk/kochava_configuration.h"
#include "game/sdk/sdk_manager.h"
#include "sdk_fixture.h"
#include "support/maker_server.h"

using namespace OverSeasSDK;

// The real stand-ins and the maker's dev server: the start of the SDK layer on a fresh data folder.
class WholePathTest : public SdkTest {
  protected:
    void SetUp() override {
        SdkTest::SetUp();
        server = std::make_unique<test_support::MakerServerProcess>();
        // A fatal failure in SetUp makes the test body be skipped, so nothing runs against a
        // server that is not there.
        ASSERT_TRUE(server->running()) << "the maker dev server did not start";
        engine::platform::DeployConfig config;
        config.eventHost = config.loginHost = server->hostAndPort();
        config.aesKey = test_support::kTestAesKey;
        config.aesIv = test_support::kTestAesIv;
        config.caFile = server->certFile();
        config.titleId = "A1B2C";
        config.adsAppKey = "1a2b3c4d5";
        engine::platform::Deployment::Set(config);
        engine::services::LocalStandInSettings settings;
        settings.desktopNotifications = false;
        standIns = engine::services::InstallLocalStandIns(dataDir / "game", settings);
    }
    void TearDown() override {
        standIns = {};
        SdkTest::TearDown();
        server.reset();
    }

    /// Runs frames (giving the network a moment between them) until `done` or the game time runs out.
    template <class Done>
    void RunUntil(Done done, double gameSeconds) {
        // Game time advances with frames, not with the clock. Five game seconds are about 300
        // frames, which take at least 0.6 real seconds with the pauses, and the 20 second limit
        // covers a very slow machine.
        const auto realLimit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && engine::engine().time() < gameSeconds &&
               std::chrono::steady_clock::now() < realLimit) {
            Frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::unique_ptr<test_support::MakerServerProcess> server;
    engine::services::LocalStandIns standIns;
};

TEST_F(WholePathTest, StartLeadsToOneEncryptedLoginCarryingTokenAttributionAndPlayer) {
    auto kochava = std::make_unique<KochavaConfiguration>();
    kochava->appGUID_Android = "kotumbrix-test";
    engine::engine().CreateGameObject("Kochava")->Attach(std::move(kochava));
    SDKManager::Start();

    const std::string login = "/v2/account/login";
    RunUntil([&] { return !server->Bodies(login).empty(); }, 5.0);
    const double arrivedAt = engine::engine().time();
    RecordProperty("login_game_seconds", std::to_string(arrivedAt));
    // Runs one more game second after the first login, so that a second, unwanted login would have
    // arrived before the count is checked.
    RunUntil([] { return false; }, arrivedAt + 1.0);

    PlayFabSDK& playFab = PlayFabSDK::GetInstance();
    ASSERT_TRUE(playFab.isLogined);
    EXPECT_EQ(playFab.PlayFabId().size(), 16u);
    EXPECT_LT(arrivedAt, 4.0) << "game seconds from the start to the login post";

    const auto logins = server->Bodies(login);
    // A fatal check, since the lines below read the first login.
    ASSERT_EQ(logins.size(), 1u);
    const auto& common = logins[0]["commonParam"];
    EXPECT_EQ(common["pushToken"], standIns.messaging->token());
    EXPECT_EQ(common["appsflyer"], R"({"attribution":"organic"})");
    EXPECT_EQ(logins[0]["name"], playFab.PlayFabId());
    EXPECT_EQ(common["appId"], "tumbrix");

    // Other events may be posted too and are skipped. The flag keeps the test from passing when
    // the loop finds no attribution event at all.
    bool sawAttribution = false;
    for (const auto& event : server->Bodies("/adjust/event_report")) {
        if (event["event_type"] != "AppKochava")
            continue;
        sawAttribution = true;
        EXPECT_EQ(event["conversion"], R"({"attribution":"organic"})");
        EXPECT_EQ(event["device_id"], standIns.ads->AdvertisingId());
    }
    EXPECT_TRUE(sawAttribution);
}
