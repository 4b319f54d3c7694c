/*
 * Puts each backend test into the same known state and builds the exact JSON texts the tests
 * compare with. SetUp fixes the locale, resets the process state and then sets data folder,
 * deployment and clock; TearDown resets again and restores the environment. A test that needs a
 * server calls UseServer and then drives the engine itself through Frame, FramesUntil or
 * FramesFor.
 */
#pragma once

// A fresh engine, fresh singletons and a temporary data folder for each backend test.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/core/engine.h"
#include "engine/core/reset.h"
#include "engine/platform/android_bridge.h"
#include "engine/platform/application.h"
#include "engine/platform/deploy_config.h"
#include "game/backend/http_client.h"
#include "game/backend/nimbo_event_call.h"
#include "game/backend/nimbo_game_login.h"
#include "game/backend/phone_info.h"
#include "support/maker_server.h"

// GoogleTest makes a new fixture object for each test, so the members start empty, but the engine,
// the deployment and the environment belong to the process and have to be reset by hand.
class BackendTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A locale variable from the developer's shell could outrank LANG, so all four are cleared
        // before the German locale is set. Those without a value are not saved, which keeps
        // TearDown from creating them.
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) {
            if (const char* v = ::getenv(name))
                savedEnv_.emplace_back(name, v);
            ::unsetenv(name);
        }
        ::setenv("LANG", "de_DE.UTF-8", 1);
        // The reset comes first, so that the path, deployment and clock below are set on the fresh
        // state.
        Reset();
        engine::platform::Application::SetPersistentDataPath(data_.path());
        engine::platform::DeployConfig config;
        // No host and no key are given here: a test that wants to reach a server has to call
        // UseServer.
        config.packageId = "com.example.tumbrix";
        engine::platform::Deployment::Set(config);
        // 2024-03-10T09:00:00Z, so time stamps are known.
        engine::engine().clock().SetStart(
            std::chrono::system_clock::time_point(std::chrono::seconds(1710061200)), 0.0);
    }
    void TearDown() override {
        Reset();
        ::unsetenv("LANG");
        // LANG was removed just above and comes back here only if it had a value before the test.
        for (const auto& [name, value] : savedEnv_)
            ::setenv(name.c_str(), value.c_str(), 1);
    }

    static void Reset() { engine::ResetProcessState(); }

    /// Points both maker hosts at `server` with the test key and IV.
    static void UseServer(const test_support::MakerServerProcess& server, bool withKey = true) {
        // Starting from the current deployment keeps the package id, which the expected event text
        // contains. Without a key both fields are emptied, which also clears the values of an
        // earlier call.
        engine::platform::DeployConfig config = engine::platform::Deployment::Current();
        config.eventHost = server.hostAndPort();
        config.loginHost = server.hostAndPort();
        config.caFile = server.certFile();
        config.aesKey = withKey ? test_support::kTestAesKey : "";
        config.aesIv = withKey ? test_support::kTestAesIv : "";
        engine::platform::Deployment::Set(config);
    }

    /// One frame of game time at 60 frames per second.
    static void Frame() { engine::engine().RunFrame(1.0f / 60.0f); }

    /// Runs frames (with a short real pause) until `done` or `limit`.
    static bool FramesUntil(const std::function<bool()>& done,
                            std::chrono::milliseconds limit = std::chrono::seconds(10)) {
        // Returns whether `done` came true within the limit. Callers that ignore the result depend
        // on their later checks to notice a timeout.
        return test_support::PumpUntil(
            done, [] { Frame(); }, limit);
    }

    /// Runs frames for `span` of real time.
    static void FramesFor(std::chrono::milliseconds span) {
        // The condition stays false, so the time span alone ends the loop. Tests use this to give
        // an unwanted post or callback time to show up.
        test_support::PumpUntil([] { return false; }, [] { Frame(); }, span);
    }

    // Dumping a JSON string adds the quotes and the escapes: {"revenue":0.5} becomes
    // "{\"revenue\":0.5}".
    static std::string Quoted(const std::string& text) { return nlohmann::json(text).dump(); }

    /// The whole event text the record gives at this moment of the test.
    static std::string ExpectedEvent(const std::string& deviceId, std::int64_t createTs, std::int64_t loginTs,
                                     const std::string& eventType, std::int64_t timestamp,
                                     const std::string& conversion, const std::string& adsDataJson) {
        // Written as text rather than as a JSON object, so a comparison also covers the order of
        // the fields. `adsDataJson` goes in as it is: the caller passes null or a string that is
        // already quoted. Country and language are fixed because SetUp chose the locale, while the
        // device facts are asked from PhoneInfo, as they differ between machines.
        return "{\"uid\":\"\",\"uname\":\"\",\"email\":\"\",\"fb_id\":\"\",\"device_id\":" +
               Quoted(deviceId) +
               ",\"android_id\":\"none\",\"device_type\":" + Quoted(PhoneInfo::GetPhone()) +
               ",\"platform\":\"android\",\"os_version\":" + Quoted(PhoneInfo::GetSystem()) +
               ",\"app_version\":" + Quoted(PhoneInfo::GetAppVersion()) +
               ",\"app_name\":\"tumbrix\",\"game_id\":\"\",\"store_id\":\"com.example.tumbrix\",\"country\":"
               "\"DE\","
               "\"language\":\"German\",\"user_create_ts\":" +
               std::to_string(createTs) + ",\"last_login_ts\":" + std::to_string(loginTs) +
               ",\"ip\":\"\",\"network\":" + Quoted(PhoneInfo::GetAccessType()) +
               ",\"event_type\":" + Quoted(eventType) + ",\"timestamp\":" + std::to_string(timestamp) +
               ",\"conversion\":" + Quoted(conversion) + ",\"ads_data\":" + adsDataJson +
               ",\"purchase_data\":null}";
    }

    /// The whole login text for the given three values (null name when absent).
    static std::string ExpectedLogin(const std::string& pushToken, const std::string& appsflyer,
                                     const std::optional<std::string>& name) {
        const std::string deviceId = PhoneInfo::GetDeviceId();
        // The device id appears twice, inside commonParam and beside it. A missing name becomes a
        // bare null, while an empty one would become a quoted empty string.
        return "{\"commonParam\":{\"uid\":0,\"appId\":\"tumbrix\",\"appVersion\":" +
               Quoted(PhoneInfo::GetAppVersion()) +
               ",\"platform\":\"android\",\"country\":\"DE\",\"language\":\"German\",\"requestId\":\"\","
               "\"deviceId\":" +
               Quoted(deviceId) + ",\"accessType\":" + Quoted(PhoneInfo::GetAccessType()) +
               ",\"phone\":" + Quoted(PhoneInfo::GetPhone()) +
               ",\"system\":" + Quoted(PhoneInfo::GetSystem()) +
               ",\"accessToken\":null,\"appsflyer\":" + Quoted(appsflyer) +
               ",\"pushToken\":" + Quoted(pushToken) + "},\"deviceId\":" + Quoted(deviceId) +
               ",\"googleToken\":null,\"facebookToken\":null,\"name\":" + (name ? Quoted(*name) : "null") +
               "}";
    }

    test_support::TempDir data_;
    // Name and value of each locale variable that was set before the test.
    std::vector<std::pair<std::string, std::string>> savedEnv_;
};
