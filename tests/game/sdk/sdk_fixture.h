/*
 * Gives each SDK test a clean process state, an empty data folder of its own and a set of fake
 * services. SetUp resets first, then prepares the folder, and registers the fakes last, since the
 * reset wipes process-wide state. The fixture and Services share ownership of the fakes, so a test
 * can drive and inspect the same objects that the SDK code calls. Derived fixtures must call the
 * base SetUp before they add anything.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/reset.h"
#include "engine/platform/android_bridge.h"
#include "engine/platform/application.h"
#include "engine/platform/deploy_config.h"
#include "engine/prefs/player_prefs.h"
#include "engine/services/services.h"
#include "fakes.h"
#include "game/backend/http_client.h"
#include "game/backend/nimbo_event_call.h"
#include "game/backend/nimbo_game_login.h"
#include "game/runtime/coroutine_utils.h"
#include "game/sdk/analytics_game_sdk.h"
#include "game/sdk/fb_sdk.h"
#include "game/sdk/firebase_sdk.h"
#include "game/sdk/iron_source_sdk.h"
#include "game/sdk/notification_manager.h"
#include "game/sdk/playfab_sdk.h"

/// Everything the SDK layer touches, fresh per test, with fake services wired in.
class SdkTest : public ::testing::Test {
  protected:
    // Runs both before and after a test, so neither leftovers from an earlier test nor this test's
    // own state reach the next one. The journal is shared by the fakes and needs its own clearing.
    static void ResetAll() {
        engine::ResetProcessState();
        fakes::Journal().clear();
    }

    void SetUp() override {
        ResetAll();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The folder is named after suite and test, such as
        // "PlayFabTest.GuardsOfArgumentsSendNothing", so tests do not share files.
        dataDir = std::filesystem::path(TUMBRIX_BINARY_DIR) / "test-data" / "sdk" /
                  (std::string(info->test_suite_name()) + "." + info->name());
        // Removes what an earlier run left. The folder is kept after the test and can be looked at
        // when one fails.
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
        engine::platform::Application::SetPersistentDataPath(dataDir);
        ads = std::make_shared<fakes::FakeAds>();
        messaging = std::make_shared<fakes::FakeMessaging>();
        social = std::make_shared<fakes::FakeSocial>();
        analytics = std::make_shared<fakes::FakeAnalytics>();
        attribution = std::make_shared<fakes::FakeAttribution>();
        backend = std::make_shared<fakes::FakeBackend>();
        using engine::services::Services;
        Services::SetAds(ads);
        Services::SetMessaging(messaging);
        Services::SetSocial(social);
        Services::SetAnalytics(analytics);
        Services::SetAttribution(attribution);
        Services::SetBackend(backend);
    }
    void TearDown() override { ResetAll(); }

    // A frame lasts 1/60 of a second of game time, so 60 frames make one game second however fast
    // they really run.
    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            engine::engine().RunFrame(1.0f / 60.0f);
    }
    /// The names of the social app events, in order (the facade's second sink).
    std::vector<std::string> SocialNames() const {
        std::vector<std::string> names;
        for (const auto& e : social->events)
            names.push_back(e.substr(0, e.find(' ')));
        return names;
    }

    std::filesystem::path dataDir;
    std::shared_ptr<fakes::FakeAds> ads;
    std::shared_ptr<fakes::FakeMessaging> messaging;
    std::shared_ptr<fakes::FakeSocial> social;
    std::shared_ptr<fakes::FakeAnalytics> analytics;
    std::shared_ptr<fakes::FakeAttribution> attribution;
    std::shared_ptr<fakes::FakeBackend> backend;
};
