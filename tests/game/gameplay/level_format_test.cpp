/*
 * Checks the level files from text to built template: that faulty files are refused with a message
 * naming file and field, that the shipped files give the expected table, and that templates carry
 * the names, tags and layers the game searches for. The fault tests write small files into the
 * build folder and read them with LevelBuilder alone, so they need no scene; the tests on shipped
 * levels call SetUpGame first. The last test covers the table of blast directions.
 */
#include <fstream>

#include "gameplay_fixture.h"
#include "support/error_text.h"

namespace {

class LevelFormatTest : public GameplayTest {
  protected:
    // Gives each text a file in a shared folder and overwrites one of the same name, so names must
    // differ between tests that may run together.
    std::filesystem::path Write(const std::string& name, const std::string& text) {
        const auto dir = std::filesystem::path(TUMBRIX_BINARY_DIR) / "test-data" / "gameplay" / "format";
        std::filesystem::create_directories(dir);
        const auto file = dir / name;
        // The stream is a temporary and closes at the end of the statement, so the text is on disk
        // before the path is returned.
        std::ofstream(file) << text;
        return file;
    }
};

// The smallest level that passes, used as the base for the faults. The cases search it for exact
// pieces of text, so a change of spacing or of a number here can stop them from matching.
constexpr const char* kGood = R"({"level": 1,
  "groups": [{"complete": true, "scale": 1.0, "x": 0, "y": 1, "rows": 2, "cols": 1}],
  "walls": [{"points": [[-1, 0], [1, 0]], "thickness": 0.14}],
  "pins": [{"name": "0", "from": [-1, 0.5], "to": [1, 0.5], "slide": "right"}],
  "cup": {"x": 0, "y": -2, "width": 2, "depth": 1, "neck": 1.5},
  "solution": [{"tap": "0", "at": 0.5}]})";

// One fault: from is replaced by to, and field is the path that the error must name. The name also
// serves as file name and test name, so it may hold just letters and digits.
struct BrokenCase {
    const char* name;
    const char* from;
    const char* to;
    const char* field;
};

class BrokenLevelTest : public LevelFormatTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenLevelTest, IsReportedNamingTheFileAndTheField) {
    std::string text = kGood;
    // Finds the first match and no later one, so from must be long enough to hit the intended
    // place.
    const auto at = text.find(GetParam().from);
    // Without this check a case that no longer matches would read the good file and fail with a
    // misleading message.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::string(GetParam().from).size(), GetParam().to);
    const auto file = Write(std::string(GetParam().name) + ".json", text);
    std::string error;
    const auto loaded = LevelBuilder::Read(file);
    EXPECT_FALSE(loaded);
    error = test_support::ErrorText(loaded);
    // Both parts are needed: the file tells which level is broken and the path tells where in it.
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().field), std::string::npos) << error;
}

// The values break different kinds of rule: a limit (0.05 is too thin), a type (2.5 rows), a fixed
// choice ("up"), a reference to a pin that doesn't exist ("7"), a missing key, a relation between
// fields (a neck of 3 in a cup 2 wide) and a shape (one number where a pair belongs).
INSTANTIATE_TEST_SUITE_P(
    Faults, BrokenLevelTest,
    ::testing::Values(BrokenCase{"ThinWall", "\"thickness\": 0.14", "\"thickness\": 0.05",
                                 "$.walls[0].thickness"},
                      BrokenCase{"RowsNotWhole", "\"rows\": 2", "\"rows\": 2.5", "$.groups[0].rows"},
                      BrokenCase{"BadSlide", "\"slide\": \"right\"", "\"slide\": \"up\"", "$.pins[0].slide"},
                      BrokenCase{"UnknownPinTapped", "\"tap\": \"0\"", "\"tap\": \"7\"", "$.solution[0].tap"},
                      BrokenCase{"NoCup", "\"cup\"", "\"cap\"", "$.cup"},
                      BrokenCase{"NeckWiderThanCup", "\"neck\": 1.5", "\"neck\": 3", "$.cup.neck"},
                      BrokenCase{"PointNotAPair", "[-1, 0.5]", "[-1]", "$.pins[0].from"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LevelFormatTest, AFolderWithAGapIsRefused) {
    const auto dir = std::filesystem::path(TUMBRIX_BINARY_DIR) / "test-data" / "gameplay" / "gap";
    // Clears files of an earlier run, which could otherwise fill the gap.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "level_01.json") << kGood;
    std::string second = kGood;
    // The 10 is the length of the searched text. The number inside the file becomes 3 to agree
    // with its name, so the missing level 2 is the one thing wrong.
    second.replace(second.find("\"level\": 1"), 10, "\"level\": 3");
    std::ofstream(dir / "level_03.json") << second;
    std::string error;
    const auto loaded = LevelBuilder::ReadFolder(dir);
    EXPECT_FALSE(loaded);
    error = test_support::ErrorText(loaded);
    // The message must name the level that is missing, not the one found after the gap.
    EXPECT_NE(error.find("level_2"), std::string::npos) << error;
}

TEST_F(LevelFormatTest, ShippedTableHoldsTheFixedRowsAndFollowsTheTemplates) {
    SetUpGame(Shipped(), 1);
    ASSERT_GE(ShippedLevels(), 10);
    EXPECT_EQ(GameZone::CONFIG_LEVLE_MAX, ShippedLevels());
    // One row more than there are levels: row 0 is an empty one, so a level number can be used
    // directly as index.
    ASSERT_EQ(GameLevels::levelConfigs.size(), static_cast<std::size_t>(ShippedLevels()) + 1);
    EXPECT_EQ(GameZone::levelsPrefabsConfig.size(), GameLevels::levelConfigs.size());
    EXPECT_TRUE(GameZone::GetConfig(0).SphereConfigs.empty());
    for (int level = 1; level <= 10; ++level)
        EXPECT_EQ(GameZone::GetConfig(level).PassLevelCount, -1);

    using Row = std::tuple<bool, bool, bool, float, float, float, int, int>;
    // Puts the fields in the order of Row: complete, can split, disperse, scale, start x, start y,
    // rows, columns.
    auto rows = [](int level) {
        std::vector<Row> out;
        for (const auto& g : GameZone::GetConfig(level).SphereConfigs) {
            out.emplace_back(g.IsComplete, g.canSplit, g.isDisperse, g.Scale, g.StartPosion_X,
                             g.StartPosion_Y, g.RowCount, g.ColumnCount);
        }
        return out;
    };
    // Floats are compared exactly, so the level file has to carry the same decimals. 16 rows of 3
    // make the 48 balls that other tests count on.
    EXPECT_EQ(rows(1), (std::vector<Row>{{true, false, true, 1.0f, -1.05f, 2.8f, 16, 3}}));
    // The coloured group comes first and the grey one second; tests that pick balls by index
    // depend on this order.
    EXPECT_EQ(rows(2), (std::vector<Row>{{true, false, true, 1.0f, -1.05f, 3.0f, 16, 3},
                                         {false, false, true, 1.0f, -1.05f, 1.8f, 16, 3}}));
    EXPECT_EQ(rows(8), (std::vector<Row>{{true, false, false, 0.8f, -1.28f, 2.9f, 3, 3},
                                         {true, false, false, 0.8f, -0.7f, 2.9f, 2, 3},
                                         {true, false, false, 0.8f, -0.224f, 2.9f, 5, 3},
                                         {true, false, false, 0.8f, 0.58f, 2.9f, 2, 3},
                                         {true, false, false, 0.8f, 1.05f, 2.9f, 3, 3},
                                         {false, false, true, 1.0f, -0.708f, 2.1f, 2, 4},
                                         {false, false, true, 1.0f, 0.57f, 2.1f, 2, 4},
                                         {false, false, true, 1.0f, -1.3f, 1.0f, 5, 3},
                                         {false, false, true, 1.0f, 0.74f, 1.0f, 5, 3}}));
}

TEST_F(LevelFormatTest, TemplateCarriesTheNamesTagsAndLayersTheGameLooksUp) {
    SetUpGame(Shipped(), 2);
    engine::GameObject* level = GameZone::GetConfigPrefab(2);
    ASSERT_NE(level, nullptr);
    engine::Transform* box = level->transform().Find("Box");
    ASSERT_NE(box, nullptr);
    // The search includes inactive objects, so a second, hidden neck sensor would be counted too.
    EXPECT_EQ(box->gameObject().GetComponentsInChildren<BoxNeckCollision>(true).size(), 1u);
    ASSERT_NE(box->Find("Neck"), nullptr);
    ASSERT_NE(box->Find("AfterBomb"), nullptr);
    // The whole neck is shown and the broken one hidden at the start; a blast swaps the two.
    EXPECT_TRUE(box->Find("Neck")->gameObject().activeSelf());
    EXPECT_FALSE(box->Find("AfterBomb")->gameObject().activeSelf());
    EXPECT_NE(box->Find("Smoke"), nullptr);
    int rims = 0;
    // Adds 1 for each child of the neck that has the tag, so other children are allowed and don't
    // disturb the count.
    for (auto* t : box->Find("Neck")->children())
        rims += t->gameObject().CompareTag("boxneck");
    EXPECT_EQ(rims, 2);
    for (const char* name : {"0", "1"}) {
        engine::Transform* pin = level->transform().Find(name);
        ASSERT_NE(pin, nullptr);
        // Pins have to sit directly under the level, as the lookup by bare name expects.
        EXPECT_EQ(pin->parent(), &level->transform());
        // The tap target and the body are on different layers, so a tap and a collision can be
        // told apart.
        EXPECT_EQ(pin->Find("Tap")->gameObject().layer(), 11);
        EXPECT_EQ(pin->Find("Body")->gameObject().layer(), 8);
        EXPECT_TRUE(pin->Find("Body")->gameObject().CompareTag("pin"));
    }
    // The hand for the first pin is visible from the start, while the second one waits hidden.
    EXPECT_TRUE(level->transform().Find("hand0")->gameObject().activeSelf());
    EXPECT_FALSE(level->transform().Find("hand1")->gameObject().activeSelf());
}

TEST_F(LevelFormatTest, BlastDirectionsTurnClockwiseFromLeftInEqualSteps) {
    GameZone::InitDirections();
    const auto& d = GameZone::WholeCircleDirections;
    // Four fixed points of the circle, a quarter turn or 8 steps apart: left, up, right, down.
    // They catch a wrong start or a wrong sense of rotation without using the formula below.
    const std::pair<int, glm::vec3> fixed[] = {
        {0, {-1, 0, 0}}, {8, {0, 1, 0}}, {16, {1, 0, 0}}, {24, {0, -1, 0}}};
    for (const auto& [i, v] : fixed)
        EXPECT_LT(glm::length(d[static_cast<std::size_t>(i)] - v), 1e-5f) << i;
    for (int i = 0; i < 32; ++i) {
        // 32 directions share 360 degrees, which makes 11.25 each. Counting down from 180 turns
        // clockwise: index 8 gives 180 - 90 = 90 degrees, straight up.
        const float angle = glm::radians(180.0f - 11.25f * static_cast<float>(i));
        EXPECT_LT(
            glm::length(d[static_cast<std::size_t>(i)] - glm::vec3(std::cos(angle), std::sin(angle), 0)),
            1e-5f)
            << i;
    }
}

}  // namespace
