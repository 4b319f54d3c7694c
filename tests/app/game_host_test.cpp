#include "app/game_host.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/core/reset.h"
#include "game/backend/http_client.h"

namespace {

// The report names every record handed to the event server, in order: more of them than the room
// kept for noting them, types too long to be held inside a string, and a type that only the full
// reading of the record can give (its text escaped).
TEST(GameHostReport, EveryPostedEventTypeIsReportedInOrder) {
    engine::ResetProcessState();
    std::vector<std::string> expected;
    {
        GameHost host({});
        for (int i = 0; i < 400; ++i) {
            std::string type = i % 3 == 0 ? "complete_" + std::to_string(i)
                                          : "a_long_event_type_that_takes_room_" + std::to_string(i);
            if (i == 200)
                type = "say \"hi\"";
            nlohmann::ordered_json record = {{"ads_data", R"({"event_type":"x"})"}, {"event_type", type}};
            HTTPClient::GetInstance().EventPost(record.dump());
            expected.push_back(type);
        }
        HTTPClient::GetInstance().EventPost("not a record");
        const auto report = nlohmann::json::parse(host.ReportJson());
        EXPECT_EQ(report["eventsPosted"].get<std::vector<std::string>>(), expected);
    }
    engine::ResetProcessState();
}

}  // namespace
