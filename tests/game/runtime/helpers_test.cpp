/*
 * Checks the text, date and object helpers against a clock and an object tree that each test sets
 * up for itself. The fixture resets process state on both sides of a test, so objects, clock and
 * engine singletons do not carry over. Date tests pin the clock through StartAt and read it back
 * through PlexoUtils. Object tests build small trees and look parts up by name, path or component.
 */
#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <ctime>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/reset.h"
#include "game/runtime/plexo_utils.h"
#include "game/runtime/string_utils.h"

using engine::Engine;

namespace {

class HelpersTest : public ::testing::Test {
  protected:
    void SetUp() override { engine::ResetProcessState(); }
    void TearDown() override { engine::ResetProcessState(); }
    // Pins the local date and time that later clock reads start from. A failed parse ends only
    // this helper, since ASSERT returns from the function it stands in.
    void StartAt(const char* local) {
        auto start = engine::Clock::ParseLocal(local);
        ASSERT_TRUE(start);
        Engine::Instance().clock().SetStart(*start, 0.0);
    }
};

TEST_F(HelpersTest, DayCodesHaveNoLeadingZeros) {
    struct Case {
        const char* local;
        const char* code;
    };
    // Month and day are joined without padding, so January 11 and November 1 both give 2024111.
    // The code therefore cannot be turned back into a date.
    for (const Case& c : {Case{"2024-03-05T10:00:00", "202435"}, Case{"2024-01-11T00:00:00", "2024111"},
                          Case{"2024-11-01T23:59:59", "2024111"}, Case{"2024-11-11T12:00:00", "20241111"},
                          Case{"2024-12-31T12:00:00", "20241231"}}) {
        StartAt(c.local);
        EXPECT_EQ(PlexoUtils::GetNowDay(), c.code) << c.local;
    }
}

TEST_F(HelpersTest, TimeStampIsMillisecondsSinceTheEpochInUtc) {
    const char* oldTz = std::getenv("TZ");
    // Copied into a string because a later setenv may invalidate the pointer that getenv returned.
    const std::string saved = oldTz ? oldTz : "";
    // The zone must be set before StartAt parses the local time, or the expected number would
    // depend on the machine.
    setenv("TZ", "UTC", 1);
    tzset();
    StartAt("2024-03-10T09:00:00");
    Engine::Instance().clock().SetGameTime(1.2345);
    // 09:00 UTC that day is 1710061200 seconds. Adding 1.2345 seconds gives 1710061201234.5
    // milliseconds, which is cut to 1710061201234.
    EXPECT_EQ(PlexoUtils::NowTimeStamp_MillSeconds(), 1710061201234) << "the fraction is cut off";
    if (oldTz) {
        setenv("TZ", saved.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST(StringUtilsTest, ConnectStringSkipsEmptyAndNullPieces) {
    EXPECT_EQ(StringUtils::ConnectString({"a", "", nullptr, "b"}), "ab");
    EXPECT_EQ(StringUtils::ConnectString({}), "");
    EXPECT_EQ(StringUtils::ConnectString({"", nullptr}), "");
    const std::string level = "12";
    EXPECT_EQ(StringUtils::ConnectString({"complete_", level}), "complete_12");
}

TEST_F(HelpersTest, SetActiveAndCreateRespectExistence) {
    // Once the object is destroyed and a frame has run, the handle counts as no object: SetActive
    // does nothing and Create makes an object without a parent.
    engine::Handle<engine::GameObject> gone(Engine::Instance().CreateGameObject("gone"));
    Engine::Instance().Destroy(gone.get());
    Engine::Instance().RunFrame(0.1f);
    PlexoUtils::SetActive(gone, false);  // no crash on a destroyed object

    engine::GameObject* parent = Engine::Instance().CreateGameObject("parent");
    parent->transform().SetLocalPosition({5, 0, 0});
    engine::GameObject* child = PlexoUtils::Create("child", parent);
    EXPECT_EQ(child->transform().parent(), &parent->transform());
    // The parent stands at x = 5, so a world x of 0 means the child got a local x of -5.
    EXPECT_NEAR(child->transform().position().x, 0.0f, 1e-6f) << "world position kept";
    engine::GameObject* orphan = PlexoUtils::Create("orphan", gone);
    EXPECT_EQ(orphan->transform().parent(), nullptr);

    PlexoUtils::SetActive(child, false);
    EXPECT_FALSE(child->activeSelf());
}

class Marker : public engine::ComponentOf<Marker> {};

TEST_F(HelpersTest, GetChildFindsByNameOrPathAndComponentsByName) {
    auto& e = Engine::Instance();
    engine::GameObject* root = e.CreateGameObject("UIHome");
    auto make = [&](const char* name, engine::GameObject* parent, bool marker) {
        engine::GameObject* go = e.CreateGameObject(name);
        go->transform().SetParent(&parent->transform(), false);
        if (marker)
            go->AddComponent<Marker>();
        return go;
    };
    engine::GameObject* bg = make("Bg", root, true);
    engine::GameObject* panel = make("Panel", root, false);
    engine::GameObject* btn = make("Btn", panel, true);
    engine::GameObject* withKids = make("Group", root, true);
    // A marked object below another marked one: the lookup of Group must return the component of
    // Group itself, not this one.
    make("Inner", withKids, true);

    EXPECT_EQ(PlexoUtils::GetChild("Bg", root), bg);
    EXPECT_EQ(PlexoUtils::GetChild("Panel/Btn", root), btn);
    EXPECT_EQ(PlexoUtils::GetChild("Bg", nullptr), nullptr);

    std::ostringstream log;
    // The default logger is shared by the process and the capture writes to a local stream, so the
    // old logger has to be back before the test returns.
    auto previous = spdlog::default_logger();
    auto capture =
        std::make_shared<spdlog::logger>("capture", std::make_shared<spdlog::sinks::ostream_sink_mt>(log));
    capture->set_pattern("%l|%v");
    spdlog::set_default_logger(capture);
    EXPECT_EQ(PlexoUtils::GetChild("Missing", root), nullptr);
    EXPECT_EQ(PlexoUtils::GetChild("Bg", nullptr), nullptr);
    spdlog::set_default_logger(previous);
    EXPECT_EQ(log.str(), "error|UIHomeis not find child of:Missing\n")
        << "one line, and none for a missing object";

    EXPECT_EQ(PlexoUtils::GetChild<Marker>("Bg", root, 0), bg->GetComponent<Marker>());
    EXPECT_EQ(PlexoUtils::GetChild<Marker>("Btn", root, 0), btn->GetComponent<Marker>())
        << "not a direct child: found by name in the subtree";
    EXPECT_EQ(PlexoUtils::GetChild<Marker>("Group", root, 0), withKids->GetComponent<Marker>());
    // Btn below Panel does have a Marker, but its name differs, so it is no match.
    EXPECT_EQ(PlexoUtils::GetChild<Marker>("Panel", root, 0), nullptr)
        << "the component's object must carry the name";
    EXPECT_EQ(PlexoUtils::GetChild<Marker>("Nowhere", root, 0), nullptr);
}

}  // namespace
