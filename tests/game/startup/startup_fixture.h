/*
 * Gives each startup test a reset process and an empty data folder, and records the event types
 * posted through HTTPClient. Tests then control time themselves: StartClockAt sets the wall clock,
 * Frames advances the engine, and Launch performs the loading screen's login steps directly,
 * without running a frame.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/content/resources.h"
#include "engine/core/clock.h"
#include "engine/core/engine.h"
#include "engine/core/reset.h"
#include "engine/platform/application.h"
#include "engine/prefs/player_prefs.h"
#include "engine/services/services.h"
#include "engine/tween/tween.h"
#include "game/backend/http_client.h"
#include "game/backend/nimbo_event_call.h"
#include "game/gameplay/game_zone.h"
#include "game/runtime/coroutine_utils.h"
#include "game/runtime/resources_utils.h"
#include "game/runtime/sound_manager.h"
#include "game/sdk/fb_sdk.h"
#include "game/sdk/firebase_sdk.h"
#include "game/sdk/iron_source_sdk.h"
#include "game/sdk/notification_manager.h"
#include "game/startup/launcher.h"
#include "game/startup/pre_loading.h"

namespace startup_test {

/// A fresh engine, store, event client and data folder per test; the events handed to the
/// event server are collected by name.
class StartupTest : public ::testing::Test {
  protected:
    static void ResetAll() { engine::ResetProcessState(); }

    void SetUp() override {
        ResetAll();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The folder is named after suite and test, so tests don't share files. It is deleted
        // first because leftovers from an earlier run could make a check for a written file pass.
        dataDir = std::filesystem::path(TUMBRIX_BINARY_DIR) / "test-data" / "startup" /
                  (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::remove_all(dataDir);
        std::filesystem::create_directories(dataDir);
        engine::platform::Application::SetPersistentDataPath(dataDir);
        HTTPClient::SetEventPostObserver([this](const std::string& json) {
            // With exceptions turned off, malformed JSON yields a discarded value that is not an
            // object, so it is ignored rather than thrown through the posting code.
            const auto record = nlohmann::json::parse(json, nullptr, false);
            if (record.is_object() && record.contains("event_type")) {
                events.push_back(record["event_type"].get<std::string>());
            }
        });
    }

    void TearDown() override { ResetAll(); }

    /// The wall clock starts at this local time ("2024-03-10T09:00:00").
    static void StartClockAt(const char* local) {
        auto start = engine::Clock::ParseLocal(local);
        ASSERT_TRUE(start) << local;
        // Ties the given wall time to the engine's current time, so call it at the moment that
        // should count as the start.
        engine::engine().clock().SetStart(*start, engine::engine().time());
    }

    // Each frame lasts 1/60 second, so 60 frames make one simulated second.
    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            engine::engine().RunFrame(1.0f / 60.0f);
    }

    /// The loading screen's work of one cold start at `local` time.
    void Launch(const char* local) {
        // The clock is set first so that both calls on the component below see the requested time.
        StartClockAt(local);
        PreLoading* loading = engine::engine().CreateGameObject("Loading")->AddComponent<PreLoading>();
        loading->SetCreateTime();
        loading->LoginLogCheck();
    }

    std::filesystem::path dataDir;
    std::vector<std::string> events;
};

}  // namespace startup_test
