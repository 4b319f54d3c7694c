/*
 * Gives the service tests a reset engine, a data folder of their own, a way to let engine time
 * pass and readers for the event log. SetUp must finish before a service is built on dataDir_, and
 * LogLines reads what services wrote there.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/reset.h"
#include "engine/services/local_stand_ins.h"

/// A fresh engine and an empty data folder per test.
class ServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::ResetProcessState();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dataDir_ = std::filesystem::path(TUMBRIX_BINARY_DIR) / "test-data" / "services" /
                   (std::string(info->test_suite_name()) + "." + info->name());
        // Files left by an earlier run would be taken for this test's own, as the folder name is
        // the same on every run.
        std::filesystem::remove_all(dataDir_);
        std::filesystem::create_directories(dataDir_);
    }
    void TearDown() override { engine::ResetProcessState(); }

    /// Runs frames of 1/60 s.
    void Frames(int count) {
        for (int i = 0; i < count; ++i)
            engine::engine().RunFrame(1.0f / 60.0f);
    }
    // Adding 0.5 rounds to the nearest frame before the cast cuts off the fraction: 0.9 s gives
    // 54.5, so 54 frames.
    void Seconds(double seconds) { Frames(static_cast<int>(seconds * 60.0 + 0.5)); }

    /// The records of the stand-ins' JSON-lines log.
    std::vector<nlohmann::json> LogLines() const {
        std::vector<nlohmann::json> out;
        // If no log was written, the stream fails to open and the result is an empty list.
        std::ifstream in(dataDir_ / engine::services::kEventLogFileName);
        for (std::string line; std::getline(in, line);)
            out.push_back(nlohmann::json::parse(line));
        return out;
    }
    std::vector<nlohmann::json> LogLines(const std::string& sdk, const std::string& kind) const {
        std::vector<nlohmann::json> out;
        for (auto& l : LogLines()) {
            if (l["sdk"] == sdk && l["kind"] == kind)
                out.push_back(l);
        }
        return out;
    }

    std::filesystem::path dataDir_;
};
