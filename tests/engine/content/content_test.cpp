/*
 * Writes small JSON files and feeds them to the engine's content functions, checking what gets
 * built and what is reported when the text is wrong. The fixture resets process state around each
 * test and then defines the layer and the component type that the JSON refers to, so both exist
 * before a scene or prefab is read. Good files are checked through the objects living in the
 * engine singleton. Bad ones are checked through the error text, which has to carry a file, a JSON
 * path and an expectation. Listing a scene's sprites builds no objects here, and input it cannot
 * use gives an empty list.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/content/asset.h"
#include "engine/content/component_registry.h"
#include "engine/content/object_file.h"
#include "engine/content/resources.h"
#include "engine/core/engine.h"
#include "engine/core/reset.h"
#include "support/content_folder.h"
#include "support/error_text.h"

using engine::Engine;
namespace content = engine::content;

namespace {

// Covers three ways of reading a property: a required number, a vector with a default and a text
// with a default.
class Spin : public engine::ComponentOf<Spin> {
  public:
    float speed = 0.0f;
    glm::vec3 axis{0.0f};
    std::string label;
};

class ContentTest : public ::testing::Test, protected test_support::ContentFolder {
  protected:
    void SetUp() override {
        // The reset comes before the definitions, so nothing it clears can take them away again.
        engine::ResetProcessState();
        Engine::Instance().tags().DefineLayer(8, "Pin");
        // The factory runs for each "Spin" entry in a file. A missing speed is an error at that
        // component's path, while a missing axis becomes (0, 0, 1) and a missing label becomes
        // empty.
        content::RegisterComponent("Spin", [](const content::Properties& p) {
            auto spin = std::make_unique<Spin>();
            spin->speed = p.RequireFloat("speed");
            spin->axis = p.Vec3("axis", {0, 0, 1});
            spin->label = p.String("label", "");
            return spin;
        });
    }
    void TearDown() override { engine::ResetProcessState(); }
};

TEST_F(ContentTest, SceneFileBuildsObjectsWithComponentsAndProperties) {
    // One scene covers the short forms too: the layer is given by name and must resolve to 8, and
    // the single number 2 for scale must become (2, 2, 2). The Spin leaves out its axis so that
    // the factory's default shows.
    const auto file = Write("Game.json", R"({"objects": [
        {"name": "Level", "layer": "Pin", "tag": "Pin", "position": [1, 2, 0], "scale": 2,
         "components": [{"type": "Spin", "speed": 3.5, "label": "x"}],
         "children": [{"name": "PinsRay", "active": false, "rotation": [0, 0, 90]}]},
        {"name": "Pools", "dontDestroyOnLoad": true}
    ]})");
    content::RegisterSceneFile("Game", file);
    ASSERT_TRUE(Engine::Instance().LoadScene("Game"));
    engine::GameObject* level = Engine::Instance().FindRoot("Level");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->layer(), 8);
    EXPECT_EQ(level->tag(), "Pin");
    EXPECT_EQ(level->transform().localPosition(), glm::vec3(1, 2, 0));
    EXPECT_EQ(level->transform().localScale(), glm::vec3(2.0f));
    Spin* spin = level->GetComponent<Spin>();
    ASSERT_NE(spin, nullptr);
    EXPECT_FLOAT_EQ(spin->speed, 3.5f);
    EXPECT_EQ(spin->axis, glm::vec3(0, 0, 1));
    // PinsRay is inactive, yet Find still returns it; a lookup by name does not depend on the
    // active state.
    engine::Transform* ray = level->transform().Find("PinsRay");
    ASSERT_NE(ray, nullptr);
    EXPECT_FALSE(ray->gameObject().activeSelf());
    EXPECT_NEAR(ray->localEulerAngles().z, 90.0f, 1e-3f);
    // Pools is listed in the Game file but ends up in the separate persistent scene, and FindRoot
    // searches there as well.
    EXPECT_EQ(Engine::Instance().FindRoot("Pools")->scene()->name(), "DontDestroyOnLoad");
}

TEST_F(ContentTest, MalformedFilesNameTheFileThePathAndWhatWasExpected) {
    // Both texts are matched as substrings of the message, so a case may give just the start of a
    // long path or expectation.
    struct Case {
        std::string text;
        const char* path;      // JSON path the message must name
        const char* expected;  // what it must say was expected
    };
    // Each of the 20000 rounds opens an object and an array, so the text nests about 40000 levels
    // against a limit of 64. The reader has to stop at the limit; one that recursed all the way
    // down could run out of stack.
    std::string deep;
    for (int i = 0; i < 20000; ++i)
        deep += R"({"name": "A", "children": [)";
    deep += R"({"name": "A"})";
    // The closing brackets match the opening ones in number, which keeps the text valid JSON and
    // leaves depth as its one mistake.
    for (int i = 0; i < 20000; ++i)
        deep += "]}";
    // Some numbers are picked for what a careless conversion would do. 4294967304 is 2^32 + 8, so
    // cutting it to 32 bits would give 8, the valid layer "Pin". 2e400 is beyond a double, and its
    // column 44 counts from 1 to the first digit of the number. 1e30 fits a float but breaks the
    // limit of one million.
    const Case cases[] = {
        {R"({"objects": [{"name": "A",)", "$", "valid JSON"},
        {R"({"objects": {}})", "$.objects", "an array of objects"},
        {R"({"objects": [{"tag": "x"}]})", "$.objects[0].name", "a text (required)"},
        {R"({"objects": [{"name": "A", "layer": "Nope"}]})", "$.objects[0].layer", "a defined layer name"},
        {R"({"objects": [{"name": "A", "layer": 40}]})", "$.objects[0].layer", "a layer index from 0 to 31"},
        {R"({"objects": [{"name": "A", "position": [1, 2]}]})", "$.objects[0].position", "[x, y, z]"},
        {R"({"objects": [{"name": "A", "colour": 1}]})", "$.objects[0].colour", "one of name"},
        {R"({"objects": [{"name": "A", "children": [{"name": "B", "components": [{"type": "Warp"}]}]}]})",
         "$.objects[0].children[0].components[0].type", "a registered component type"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Spin"}]}]})",
         "$.objects[0].components[0].speed", "a number (required)"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Spin", "speed": "fast"}]}]})",
         "$.objects[0].components[0].speed", "a number"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Spin", "speed": 1, "sped": 2}]}]})",
         "$.objects[0].components[0].sped", "a known property of Spin"},
        {R"({"objects": [{"name": "A", "position": [1, 2e400, 0]}]})", "$.objects[0].position[1]",
         "a number within the range of a double, not 2e400 (line 1, column 44)"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Spin", "speed": 1e30}]}]})",
         "$.objects[0].components[0].speed", "a number from -1000000 to 1000000"},
        {R"({"objects": [{"name": "A", "layer": 4294967304}]})", "$.objects[0].layer",
         "an integer from -1000000 to 1000000"},
        {R"({"objects": [{"name": "A", "scale": [1, 1, 1e30]}]})", "$.objects[0].scale",
         "numbers from -1000000 to 1000000"},
        {R"({"objects": [)" + deep + "]}", "$.objects[0].children[0].children[0]",
         "arrays and objects nested at most 64 deep"},
    };
    for (const Case& c : cases) {
        const auto file = Write("Bad.json", c.text);
        std::string error;
        // Counted before the builder is made, so the comparison at the end of the round shows that
        // a refused file added no object.
        const std::size_t before = Engine::Instance().AllObjects().size();
        const auto loaded = content::MakeSceneBuilder(file);
        // The deeply nested case is over half a million characters long, so only its start goes
        // into the failure output.
        EXPECT_FALSE(loaded) << c.text.substr(0, 200);
        error = test_support::ErrorText(loaded);
        EXPECT_NE(error.find(file.string()), std::string::npos) << error;
        EXPECT_NE(error.find(std::string(c.path)), std::string::npos) << error;
        // The word "expected" is joined to the text, so the expectation must follow it directly
        // and cannot match elsewhere in the message.
        EXPECT_NE(error.find(std::string("expected ") + c.expected), std::string::npos) << error;
        EXPECT_EQ(Engine::Instance().AllObjects().size(), before) << "nothing half-built: " << c.path;
    }
}

TEST_F(ContentTest, BadPrefabLeavesNoTemplateAndReportsTheError) {
    // The bad layer sits in a child, so the mistake lies below a root that is itself well formed.
    // That root must not survive either.
    Write("Prefab/Broken.json", R"({"name": "Broken", "children": [{"name": "C", "layer": "Nope"}]})");
    Write("Prefab/Ball.json",
          R"({"name": "Ball", "tag": "Sphere", "components": [{"type": "Spin", "speed": 1}]})");
    std::vector<std::string> reported;
    content::Resources::SetLoader(content::Resources::MakeFileLoader(dir));
    // The handler keeps a reference to the local vector, so no load may report through it once the
    // test body has returned.
    content::Resources::SetErrorHandler([&](const std::string& m) { reported.push_back(m); });

    EXPECT_EQ(content::Resources::Load<content::Prefab>("Prefab/Broken"), nullptr);
    // Stops the test here when nothing was reported, because the next line indexes the first
    // entry.
    ASSERT_EQ(reported.size(), 1u);
    // A prefab file is a single object, so its paths start at that object and have no "objects"
    // part as scene paths do.
    EXPECT_NE(reported[0].find("$.children[0].layer"), std::string::npos);
    EXPECT_TRUE(Engine::Instance().AllObjects().empty());

    auto ball = content::Resources::Load<content::Prefab>("Prefab/Ball");
    ASSERT_NE(ball, nullptr);
    // The path is the name that was asked for, without the folder or the ".json" that the file
    // loader works with.
    EXPECT_EQ(ball->path(), "Prefab/Ball");
    EXPECT_FALSE(ball->root()->activeInHierarchy()) << "templates are kept inactive";
    EXPECT_EQ(content::Resources::Load<content::Prefab>("Prefab/None"), nullptr);
    // A name that climbs out of the folder and one that starts at the filesystem root both give
    // null, just as the missing prefab does.
    EXPECT_EQ(content::Resources::Load<content::TextAsset>("../outside"), nullptr);
    EXPECT_EQ(content::Resources::Load<content::TextAsset>("/etc/passwd"), nullptr);
}

TEST_F(ContentTest, ASceneNamesThePicturesOfItsActiveObjectsOnceEachInFileOrder) {
    // Hidden and Off are inactive, so their sprites and those of everything below them are left
    // out. Again repeats Sprite/Logo and adds nothing, and Blank's empty name is skipped. The Spin
    // label looks like a sprite path but is not counted, because it is no "sprite" property.
    const auto file = Write("Launch.json", R"({"objects": [
        {"name": "Canvas", "components": [{"type": "Image", "sprite": "Sprite/Bg"}], "children": [
            {"name": "Logo", "components": [{"type": "Image", "sprite": "Sprite/Logo", "slice": 4},
                                            {"type": "Spin", "speed": 1, "label": "Sprite/NotAPicture"}]},
            {"name": "Hidden", "active": false, "children": [
                {"name": "Inside", "components": [{"type": "Image", "sprite": "Sprite/Unseen"}]}]},
            {"name": "Bar", "active": true, "components": [{"type": "Image", "sprite": "Sprite/Bar"}],
             "children": [{"name": "Again", "components": [{"type": "Image", "sprite": "Sprite/Logo"}]}]},
            {"name": "Blank", "components": [{"type": "Image", "sprite": ""}]}]},
        {"name": "Off", "active": false, "components": [{"type": "Image", "sprite": "Sprite/Off"}]},
        {"name": "Last", "components": [{"type": "Image", "sprite": "Sprite/Last"}]}]})");
    EXPECT_EQ(content::SceneSprites(file),
              (std::vector<std::string>{"Sprite/Bg", "Sprite/Logo", "Sprite/Bar", "Sprite/Last"}));
}

TEST_F(ContentTest, AFileThatCannotBeReadNamesNoPictures) {
    // The last case is a valid list whose first element is a number and whose second has a number
    // for its sprite; both are passed over without an error.
    struct Case {
        const char* what;
        const char* text;
    } cases[] = {
        {"not JSON", "{\"objects\": ["},
        {"not an object", "[]"},
        {"objects not a list", R"({"objects": {"name": "A"}})"},
        {"an object not an object", R"({"objects": [3, {"name": "B", "components": [{"sprite": 7}]}]})"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(content::SceneSprites(Write("Odd.json", c.text)).empty()) << c.what;
    EXPECT_TRUE(content::SceneSprites(dir / "Missing.json").empty());
}

TEST_F(ContentTest, TagsAndLayersFile) {
    // Layer numbers are written as texts because JSON object keys have to be strings; "10" must
    // come back as the integer 10.
    const auto file = Write("tags.json", R"({"layers": {"9": "Sphere", "10": "Bomb"}, "tags": ["Thron"]})");
    const auto good = content::LoadTagsAndLayers(file);
    ASSERT_TRUE(good) << test_support::ErrorText(good);
    EXPECT_EQ(Engine::Instance().tags().NameToLayer("Bomb"), 10);
    EXPECT_TRUE(Engine::Instance().tags().HasTag("Thron"));
    // Layers run from 0 to 31, so 40 is refused, and the reported path ends in the offending key.
    const auto bad = Write("bad.json", R"({"layers": {"40": "X"}})");
    const auto loaded = content::LoadTagsAndLayers(bad);
    EXPECT_FALSE(loaded);
    const std::string error = test_support::ErrorText(loaded);
    EXPECT_NE(error.find("$.layers.40"), std::string::npos) << error;
}

}  // namespace
