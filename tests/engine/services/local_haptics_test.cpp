/*
 * Checks the records LocalHaptics leaves in the event log, with and without a pulse sink attached.
 * The tests call Init and then a run of impacts, and read the log back through the fixture's
 * LogLines. Init writes the start record, so a sink has to be set before it for the motor value
 * there to be true.
 */
#include "engine/services/local_haptics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service_fixture.h"

using namespace engine::services;

using LocalHapticsTest = ServiceTest;

TEST_F(LocalHapticsTest, EachPulseIsOneRecordInOrder) {
    LocalHaptics haptics(dataDir_);
    haptics.Init();
    haptics.LightImpact();
    haptics.MediumImpact();
    haptics.LightImpact();
    const auto lines = LogLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0]["sdk"], "haptics");
    EXPECT_EQ(lines[0]["kind"], "start");
    EXPECT_EQ(lines[0]["motor"], false);
    const char* impacts[] = {"light", "medium", "light"};
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& line = lines[i + 1];
        EXPECT_TRUE(line["ts"].is_number_integer());
        EXPECT_EQ(line["sdk"], "haptics");
        EXPECT_EQ(line["kind"], "impact");
        EXPECT_EQ(line["impact"], impacts[i]) << i;
        EXPECT_EQ(line["felt"], false) << "nothing to feel it on";
        // Five is the full set of keys: ts, sdk, kind, impact and felt. A key added to the record
        // fails here.
        EXPECT_EQ(line.size(), 5u) << line.dump();
    }
}

TEST_F(LocalHapticsTest, ThePulseSinkPlaysEachPulseAndTheRecordSaysWhetherItWasFelt) {
    LocalHaptics haptics(dataDir_);
    std::vector<HapticImpact> played;
    bool deviceTakesIt = true;
    haptics.SetPulseSink([&](HapticImpact impact) {
        played.push_back(impact);
        return deviceTakesIt;
    });
    haptics.Init();
    haptics.MediumImpact();
    // The sink captured this flag by reference, so the next pulse is still played but is recorded
    // with felt false.
    deviceTakesIt = false;
    haptics.LightImpact();
    // An empty function detaches the sink: the third pulse gets a record, while played stays at
    // two entries.
    haptics.SetPulseSink({});
    haptics.LightImpact();
    EXPECT_EQ(played, (std::vector<HapticImpact>{HapticImpact::Medium, HapticImpact::Light}));
    EXPECT_EQ(LogLines("haptics", "start").at(0)["motor"], true);
    const auto pulses = LogLines("haptics", "impact");
    ASSERT_EQ(pulses.size(), 3u);
    const bool felt[] = {true, false, false};
    const char* impacts[] = {"medium", "light", "light"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(pulses[i]["felt"], felt[i]) << i;
        EXPECT_EQ(pulses[i]["impact"], impacts[i]) << i;
    }
}
