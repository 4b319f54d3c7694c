/*
 * Checks ParseLocalStandInSettings, which turns TOML text into settings and a list of errors. The
 * first test parses a valid text and compares the fields with it; the second feeds one bad value
 * at a time and looks for its message. No file is read: the name serves in messages, and the
 * folder resolves relative paths.
 */
#include "engine/services/local_settings.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine::services;

TEST(LocalSettingsTest, ReadsEveryTableAndKeepsDefaultsForMissingKeys) {
    const auto load = ParseLocalStandInSettings(R"(
[ads]
fill_rate = 0.0
no_fill_code = 508
show_failure_rate = 1
rewarded_seconds = 2.5
close_at_end = false
[messaging]
dependency_status = "UnavailableMissing"
[social]
login = "cancel"
[attribution]
attribution = '{"network":"test"}'
[backend]
title_data_file = "title.json"
fail_every_call = true
[notifications]
desktop = false
)",
                                                "stand_ins.toml", "/data");
    ASSERT_TRUE(load.ok()) << load.errors.front();
    const LocalStandInSettings& s = load.settings;
    EXPECT_EQ(s.ads.fillRate, 0.0);
    EXPECT_EQ(s.ads.noFillCode, 508);
    // The text gives the whole number 1, which must be accepted for a fractional setting.
    EXPECT_EQ(s.ads.showFailureRate, 1.0);
    EXPECT_EQ(s.ads.rewardedSeconds, 2.5);
    EXPECT_FALSE(s.ads.closeAtEnd);
    // This key is absent from the text, so the value must equal that of a default-built
    // LocalAdSettings.
    EXPECT_EQ(s.ads.interstitialSeconds, LocalAdSettings{}.interstitialSeconds);
    EXPECT_EQ(s.messaging.dependencyStatus, DependencyStatus::UnavailableMissing);
    EXPECT_EQ(s.social.loginOutcome, LocalLoginOutcome::Cancel);
    EXPECT_EQ(s.attribution.attribution, R"({"network":"test"})");
    // The relative name title.json is joined to the folder passed as the last argument.
    EXPECT_EQ(s.backend.titleDataFile, std::filesystem::path("/data/title.json"));
    EXPECT_TRUE(s.backend.failEveryCall);
    EXPECT_FALSE(s.desktopNotifications);
}

TEST(LocalSettingsTest, NamesEachBadValue) {
    struct Case {
        const char* text;
        const char* message;
    };
    for (const Case& c :
         {Case{"[ads]\nfill_rate = 1.5", "stand_ins.toml: ads.fill_rate must be a number from 0 to 1"},
          Case{"[ads]\nno_fill_code = \"x\"", "ads.no_fill_code must be a whole number"},
          Case{"[social]\nlogin = \"maybe\"", "social.login must be one of succeed, cancel, fail"},
          Case{"[backend]\npassword_iterations = 10", "backend.password_iterations must be"},
          Case{"[ads\n", "stand_ins.toml: "}}) {
        const auto load = ParseLocalStandInSettings(c.text, "stand_ins.toml", "/data");
        // Exactly one error per text: a bad value must not set off follow-up messages. For the
        // unclosed table, just the file name prefix is compared.
        ASSERT_EQ(load.errors.size(), 1u) << c.text;
        EXPECT_NE(load.errors[0].find(c.message), std::string::npos) << load.errors[0];
    }
}
