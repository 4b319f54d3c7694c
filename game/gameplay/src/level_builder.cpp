/*
 * Turns level files in JSON into LevelFile records, and those into trees of template objects.
 * ReadText runs Parse over the text, which checks the fields and keeps the ball groups, the pass
 * count and the solution, and then stores the parsed document beside them. Build and Pins take the
 * shapes from that document again without checking them, so a record has to come through ReadText
 * first. A field that the building half starts to use needs a check in Parse, and an optional one
 * needs the same default in both halves.
 */
#include "game/gameplay/level_builder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>

#include "engine/content/json_text.h"
#include "engine/content/properties.h"
#include "engine/content/resources.h"
#include "engine/core/engine.h"
#include "engine/core/reset.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/sprite_renderer.h"
#include "game/gameplay/bomb_collision.h"
#include "game/gameplay/game_zone.h"
#include "game/gameplay/sensors.h"
#include "level_library.h"

using nlohmann::json;

namespace {

std::filesystem::path levelsFolder;

// What a level may hold: every shipped level and the table's figures fit well inside, and nothing
// beyond it can hang the physics, overflow a count or run a level that never ends.
constexpr int kMaxLevelNumber = 9999;
constexpr double kMaxCoordinate = 10.0;
constexpr double kMaxSize = 20.0;
constexpr int kMaxItems = 100;
constexpr int kMaxBallsPerRow = 50;
// Checked apart from the limit per side, which alone would let one group of 50 by 50 bring 2500
// balls.
constexpr int kMaxBallsInAll = 1000;
constexpr double kMinScale = 0.1;
constexpr double kMaxScale = 5.0;
constexpr double kMinThickness = 0.1;
constexpr double kMaxThickness = 1.0;
constexpr double kMaxSolutionSeconds = 300.0;

std::string Range(double min, double max) {
    return engine::content::NumberText(min) + " to " + engine::content::NumberText(max);
}

using engine::content::Properties;

// Double would quietly put 0 in place of an absent key, so presence is tested first. The code
// after each check here and below relies on Fail not returning.
double Number(const Properties& p, std::string_view key, double min, double max) {
    if (!p.Has(key))
        p.Fail(key, "a number from " + Range(min, max) + " (required)");
    return p.Double(key, 0.0, min, max);
}

int Int(const Properties& p, std::string_view key, int min, int max) {
    const std::string whole = "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
    if (!p.Has(key))
        p.Fail(key, whole + " (required)");
    // Refuses 3.5 before the cast below could cut it down to 3.
    if (!p.IsInteger(key))
        p.Fail(key, whole);
    // Any magnitude compares right as a double, even one beyond every integer type.
    const double n = p.Double(key, 0.0, -HUGE_VAL, HUGE_VAL);
    if (n < min || n > max)
        p.Fail(key, whole);
    // n is whole and between two int bounds by now, so the cast loses nothing.
    return static_cast<int>(n);
}

// Written as "not inside" instead of "outside" so that NaN fails too: each comparison with NaN is
// false, and the negation turns that into a refusal.
void CheckPoint(const Properties& p, std::string_view key, glm::dvec2 point) {
    if (!(std::fabs(point.x) <= kMaxCoordinate && std::fabs(point.y) <= kMaxCoordinate))
        p.Fail(key, "a point with x and y from " + Range(-kMaxCoordinate, kMaxCoordinate));
}

glm::vec2 Point(const Properties& p, std::string_view key) {
    if (!p.Has(key))
        p.Fail(key, "a point [x, y] (required)");
    const std::vector<double> xy = p.Numbers(key);
    // Has to come before the indexing below, which needs exactly two numbers.
    if (xy.size() != 2)
        p.Fail(key, "a point [x, y]");
    CheckPoint(p, key, {xy[0], xy[1]});
    return {static_cast<float>(xy[0]), static_cast<float>(xy[1])};
}

// The objects of a list, at most kMaxItems of them; a required list must be there.
std::vector<Properties> Items(const Properties& p, std::string_view key, bool required) {
    if (!p.Has(key)) {
        // An optional list that is absent reads as an empty one, so callers can loop over the
        // result without a test of their own.
        if (required)
            p.Fail(key, "a list (required)");
        return {};
    }
    std::vector<Properties> items = p.Array(key);
    if (items.size() > static_cast<std::size_t>(kMaxItems))
        p.Fail(key, "a list of at most " + std::to_string(kMaxItems) + " entries");
    // Callers read keys from each entry straight away, so a bare number or string in the list is
    // refused here. The empty key puts the blame on the entry itself.
    for (const Properties& item : items) {
        if (!item.IsObject())
            item.Fail("", "an object");
    }
    return items;
}

double Coordinate(const Properties& p, std::string_view key) {
    return Number(p, key, -kMaxCoordinate, kMaxCoordinate);
}

// Two ends of a bar, apart so that it has a direction.
void Bar(const Properties& p) {
    // The minimum distance also keeps Pins from dividing by a length of zero when it works out the
    // axis.
    if (glm::length(Point(p, "to") - Point(p, "from")) < 0.05f)
        p.Fail("to", "a point away from \"from\"");
}

// The groups and the level's ball count, splits included (each ball of a splitting group can become four).
int ReadGroups(const Properties& root, LevelConfig& config) {
    // balls counts what the groups hold at the start and is held to the limit. reachable adds the
    // splits and serves as the upper bound for passLevelCount.
    std::int64_t balls = 0;
    std::int64_t reachable = 0;
    for (const Properties& g : Items(root, "groups", true)) {
        LevelSphereConfig c;
        c.IsComplete = g.Bool("complete", false);
        c.canSplit = g.Bool("split", false);
        c.isDisperse = g.Bool("disperse", true);
        c.Scale = static_cast<float>(Number(g, "scale", kMinScale, kMaxScale));
        c.StartPosion_X = static_cast<float>(Coordinate(g, "x"));
        c.StartPosion_Y = static_cast<float>(Coordinate(g, "y"));
        c.RowCount = Int(g, "rows", 1, kMaxBallsPerRow);
        c.ColumnCount = Int(g, "cols", 1, kMaxBallsPerRow);
        const std::int64_t count = std::int64_t{c.RowCount} * c.ColumnCount;
        balls += count;
        // A group of 5 rows and 4 columns adds 20 to balls. If it splits into four, it adds 80 to
        // reachable.
        reachable += c.canSplit ? count * GameZone::SPHERE_SPLIT_COUNT : count;
        config.SphereConfigs.push_back(c);
    }
    // The limit applies before splitting, so 1000 balls that all split still pass. It also keeps
    // the result small enough for the cast to int below.
    if (balls > kMaxBallsInAll) {
        root.Fail("groups", "at most " + std::to_string(kMaxBallsInAll) +
                                " balls in all (rows times cols, summed: " + std::to_string(balls) + ")");
    }
    return static_cast<int>(reachable);
}

// Fills in the level number, the config and the solution. The order matters in two places: the
// groups come before passLevelCount, which is checked against their ball count, and the pins come
// before the solution, whose taps must name one of them.
void Parse(const Properties& root, LevelFile& level) {
    if (!root.IsObject())
        root.Fail("", "a JSON object");
    level.level = Int(root, "level", 1, kMaxLevelNumber);
    const int balls = ReadGroups(root, level.config);
    // Stays in force when the key is absent, and means that every ball is needed.
    level.config.PassLevelCount = -1;
    if (root.Has("passLevelCount")) {
        // A count the level cannot reach would never end it.
        const std::string reachable =
            "-1 (every ball) or a count from 1 to " + std::to_string(balls) + ", the level's balls";
        const int count = root.Int("passLevelCount", -1);
        // With 80 reachable balls, -1 and 1 to 80 pass, while 0, -2 and 81 are refused.
        if (count == 0 || count < -1 || count > balls)
            root.Fail("passLevelCount", reachable);
        level.config.PassLevelCount = count;
    }
    for (const Properties& w : Items(root, "walls", false)) {
        // Called for its check alone. Build reads the value again from the document, as it does
        // with the other results dropped in this function.
        Number(w, "thickness", kMinThickness, kMaxThickness);
        if (!w.Has("points"))
            w.Fail("points", "from 2 to " + std::to_string(kMaxItems) + " points (required)");
        const std::vector<glm::dvec2> points = w.Points("points");
        if (points.size() < 2 || points.size() > static_cast<std::size_t>(kMaxItems))
            w.Fail("points", "from 2 to " + std::to_string(kMaxItems) + " points");
        // The index goes into the key so that the message points at the one bad point of the wall.
        for (std::size_t i = 0; i < points.size(); ++i)
            CheckPoint(w, "points[" + std::to_string(i) + "]", points[i]);
    }
    std::vector<std::string> pinNames;
    for (const Properties& p : Items(root, "pins", false)) {
        const std::string name = p.RequireString("name");
        // Names must be unique because the solution refers to pins by name.
        if (name.empty() || std::count(pinNames.begin(), pinNames.end(), name))
            p.Fail("name", "a pin name used once");
        pinNames.push_back(name);
        Bar(p);
        const std::string slide = p.RequireString("slide");
        if (slide != "left" && slide != "right")
            p.Fail("slide", "\"left\" or \"right\"");
        // The default has to match the one in Pins, which reads the same key again.
        p.Double("thickness", 0.12, kMinThickness, kMaxThickness);
    }
    const Properties cup = root.Object("cup");
    Coordinate(cup, "x");
    Coordinate(cup, "y");
    // BuildCup reads the cup's five fields without defaults, so each of them is required here.
    const double width = Number(cup, "width", 0.5, kMaxSize);
    Number(cup, "depth", 0.3, kMaxSize);
    const double neck = Number(cup, "neck", 0.0, kMaxSize);
    // The range given to Number starts at 0, so this test is what refuses a neck of zero. A neck
    // as wide as the cup is allowed, and BuildCup then builds short upright rims for it.
    if (neck <= 0.0 || neck > width)
        cup.Fail("neck", "a width above 0, at most the cup's");
    for (const Properties& b : Items(root, "bombs", false)) {
        Point(b, "at");
        // BuildBomb repeats this default of 0.15, so the two have to change together.
        b.Double("radius", 0.15, 0.05, kMaxThickness);
    }
    for (const Properties& s : Items(root, "spikes", false))
        Bar(s);
    for (const Properties& o : Items(root, "outs", false)) {
        Point(o, "at");
        const std::string size =
            "a width and a height above 0, at most " + engine::content::NumberText(kMaxSize);
        if (!o.Has("size"))
            o.Fail("size", size + " (required)");
        const std::vector<double> wh = o.Numbers("size");
        // The negated form refuses NaN along with zero, negative and oversized values. The count
        // is tested first because the rest indexes both numbers.
        if (wh.size() != 2 || !(wh[0] > 0.0 && wh[0] <= kMaxSize && wh[1] > 0.0 && wh[1] <= kMaxSize))
            o.Fail("size", size);
    }
    for (const Properties& h : Items(root, "hands", false)) {
        const std::string name = h.RequireString("name");
        // A test for the prefix: rfind from position 0 can match at the very start only. "hand2"
        // gives 0 and passes, "lefthand" gives npos and fails.
        if (name.rfind("hand", 0) != 0)
            h.Fail("name", "a name starting with \"hand\"");
        Point(h, "at");
        h.Bool("hidden", false);
    }
    double last = 0.0;
    // The list itself is required, but it may be empty.
    for (const Properties& s : Items(root, "solution", true)) {
        SolutionStep step;
        step.pin = s.RequireString("tap");
        if (!std::count(pinNames.begin(), pinNames.end(), step.pin))
            s.Fail("tap", "the name of a pin of the level");
        step.at = Number(s, "at", 0.0, kMaxSolutionSeconds);
        // Equal times are allowed, so taps at 1.5 and 1.5 pass, while 1.5 followed by 1.4 fails.
        // The same pin may be named more than once.
        if (step.at < last)
            s.Fail("at", "a time not before the previous tap's");
        last = step.at;
        level.solution.push_back(step);
    }
}

// Template building.

engine::GameObject* Child(engine::GameObject& parent, const std::string& name, glm::vec2 at = {0, 0}) {
    // The position is set after the parent, so it counts from the parent's origin. z is 0, which
    // keeps the parts of a level in one plane unless a caller moves them.
    engine::GameObject* go = engine::engine().CreateTemplateObject(name);
    go->transform().SetParent(&parent.transform(), false);
    go->transform().SetLocalPosition({at.x, at.y, 0.0f});
    return go;
}

std::shared_ptr<engine::Material> MaterialAt(const std::string& path) {
    auto material = engine::content::Resources::Load<engine::Material>(path);
    // If nothing loads, a blank material that carries the path takes its place, so the renderer
    // gets a material in either case and still shows which one was asked for. Each such call makes
    // a new one.
    if (!material) {
        material = std::make_shared<engine::Material>();
        material->SetPath(path);
    }
    return material;
}

void AddMesh(engine::GameObject& go, engine::MeshKind kind, const std::string& material) {
    auto* renderer = go.AddComponent<engine::MeshRenderer>();
    renderer->SetMesh(kind);
    renderer->SetSharedMaterial(MaterialAt(material));
}

// Walls, pins and spikes are shallow slabs: seen from the camera below them, a deep slab would hide the
// balls resting on top of it. The glass cup keeps its full depth.
constexpr float kSlabDepth = 0.4f;
constexpr float kCupDepth = 1.0f;
// A fingertip is wider than a pin: its tap target is at least this tall. It is as deep as the bar, so that a
// ray through any face of the drawn bar, seen in perspective, meets the target too.
constexpr float kTapHeight = 0.4f;

// A solid bar between two points: a scaled unit box (the collider scales with it).
engine::GameObject* Bar(engine::GameObject& parent, const std::string& name, glm::vec2 a, glm::vec2 b,
                        float thickness, bool extendEnds, const std::string& material,
                        float depth = kSlabDepth) {
    // From (0, 0) to (3, 4) the bar is 5 long, centred on (1.5, 2) and turned by atan2(4, 3),
    // about 53 degrees.
    const glm::vec2 d = b - a;
    // The extra length is one thickness in all, half of it at each end, so that bars meeting at a
    // right angle fill their shared corner.
    const float length = glm::length(d) + (extendEnds ? thickness : 0.0f);
    engine::GameObject* go = Child(parent, name, (a + b) * 0.5f);
    go->transform().SetLocalRotation(glm::angleAxis(std::atan2(d.y, d.x), glm::vec3(0, 0, 1)));
    go->transform().SetLocalScale({length, thickness, depth});
    auto* box = go->AddComponent<engine::BoxCollider>();
    box->material({0.3f, 0.3f, 0.0f});
    AddMesh(*go, engine::MeshKind::Box, material);
    return go;
}

// A wall along `points`: bars between them and a round cap on every point, so that no wall has a flat top
// or a notch where two bars of a ridge meet for a ball to come to rest on.
void Polyline(engine::GameObject& parent, const std::string& name, const std::vector<glm::vec2>& points,
              float thickness) {
    // Written as i + 1 < size because size() - 1 would wrap round for an empty list. Three points
    // give two bars and three caps.
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        Bar(parent, name + "_" + std::to_string(i), points[i], points[i + 1], thickness, false,
            "Material/Wall");
    for (std::size_t i = 0; i < points.size(); ++i) {
        engine::GameObject* cap = Child(parent, name + "_cap" + std::to_string(i), points[i]);
        auto* round = cap->AddComponent<engine::SphereCollider>();
        round->radius(thickness * 0.5f);
        round->material({0.3f, 0.3f, 0.0f});
        // The mesh sits on a child of its own because its scale is uneven and must not reach the
        // round collider on the cap.
        engine::GameObject* look = Child(*cap, "Mesh", {0, 0});
        // A quarter turn about x points the cylinder's axis along z, so the cap shows its round
        // face from the front.
        look->transform().SetLocalRotation(glm::angleAxis(glm::half_pi<float>(), glm::vec3(1, 0, 0)));
        look->transform().SetLocalScale({thickness, kSlabDepth * 0.5f, thickness});
        AddMesh(*look, engine::MeshKind::Cylinder, "Material/Wall");
    }
}

// A saw-tooth edge on both sides of a spike bar: a row of squares turned 45 degrees whose corners stand out
// of the bar. Only drawn; the bar alone collides.
void SpikeTeeth(engine::GameObject& parent, const std::string& name, glm::vec2 a, glm::vec2 b) {
    constexpr float kTooth = 0.14f;
    const glm::vec2 d = b - a;
    const float length = glm::length(d);
    // A bar 1.0 long gives 1.0 / 0.14, cut down to 7 teeth. A bar shorter than one tooth still
    // gets one.
    const int count = std::max(1, static_cast<int>(length / kTooth));
    engine::GameObject* row = Child(parent, name, (a + b) * 0.5f);
    row->transform().SetLocalRotation(glm::angleAxis(std::atan2(d.y, d.x), glm::vec3(0, 0, 1)));
    // The teeth are stretched to fill the bar exactly: 7 teeth on a length of 1.0 are 0.143 wide
    // instead of 0.14.
    const float step = length / static_cast<float>(count);
    for (int i = 0; i < count; ++i) {
        // Centres each tooth in its own share of the bar. With length 1.0 and 7 teeth the centres
        // run from about -0.43 to 0.43.
        const float x = -length * 0.5f + step * (static_cast<float>(i) + 0.5f);
        engine::GameObject* tooth = Child(*row, "Tooth" + std::to_string(i), {x, 0.0f});
        tooth->transform().SetLocalRotation(glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 0, 1)));
        // Turned by 45 degrees, a square of 0.143 reaches about 0.10 from the middle line, past
        // the 0.05 of the bar that Build makes. The slightly smaller depth keeps its faces from
        // lying in the same plane as the bar's.
        tooth->transform().SetLocalScale({step, step, kSlabDepth * 0.9f});
        AddMesh(*tooth, engine::MeshKind::Box, "Material/Spike");
    }
}

engine::GameObject* Sensor(engine::GameObject& parent, const std::string& name, glm::vec2 at, glm::vec2 size,
                           float depth = 1.0f) {
    engine::GameObject* go = Child(parent, name, at);
    auto* box = go->AddComponent<engine::BoxCollider>();
    // The size goes to the collider and the object keeps its scale, so anything attached to a
    // sensor is not stretched.
    box->size({size.x, size.y, depth});
    box->isTrigger(true);
    return go;
}

// Indexing a const json value is defined just for elements that exist, so v must be a pair that
// Parse has accepted.
glm::vec2 P(const json& v) {
    return {v[0].get<float>(), v[1].get<float>()};
}

// Inside "Box", y = 0 is the upper face of the floor and y = depth is the mouth, so the x and y of
// the file give the middle of the inner floor.
void BuildCup(engine::GameObject& root, const json& cup) {
    const float width = cup["width"].get<float>();
    const float depth = cup["depth"].get<float>();
    const float neck = cup["neck"].get<float>();
    const float t = 0.12f;
    engine::GameObject* box = Child(root, "Box", {cup["x"].get<float>(), cup["y"].get<float>()});
    // Half a wall is added so that the inner faces stand exactly width apart: a width of 2 puts
    // the wall centres at 1.06 and the inner faces at 1.0.
    const float hw = width * 0.5f + t * 0.5f;
    Bar(*box, "Left", {-hw, -t * 0.5f}, {-hw, depth}, t, true, "Material/Cup", kCupDepth);
    Bar(*box, "Right", {hw, -t * 0.5f}, {hw, depth}, t, true, "Material/Cup", kCupDepth);
    Bar(*box, "Bottom", {-hw, -t * 0.5f}, {hw, -t * 0.5f}, t, true, "Material/Cup", kCupDepth);
    engine::GameObject* neckObj = Child(*box, "Neck", {0, depth});
    const float lip = (width - neck) * 0.5f;
    // A width of 2 and a neck of 1.2 leave a lip of 0.4 on each side. Below 0.01 such a rim would
    // have almost no length and no clear direction, so upright pieces 0.1 long stand on the walls
    // instead. Both ways leave two tagged parts under "Neck".
    if (lip > 0.01f) {
        for (const auto& [name, sign] :
             {std::pair<const char*, float>{"NeckLeft", -1.0f}, {"NeckRight", 1.0f}}) {
            engine::GameObject* rim = Bar(*neckObj, name, {sign * width * 0.5f, 0}, {sign * neck * 0.5f, 0},
                                          t, false, "Material/Cup", kCupDepth);
            rim->SetTag(GameZone::TAG_BoxNeck);
        }
    } else {
        for (const auto& [name, sign] :
             {std::pair<const char*, float>{"NeckLeft", -1.0f}, {"NeckRight", 1.0f}}) {
            engine::GameObject* rim = Bar(*neckObj, name, {sign * hw, -0.05f}, {sign * hw, 0.05f}, t, false,
                                          "Material/Cup", kCupDepth);
            rim->SetTag(GameZone::TAG_BoxNeck);
        }
    }
    // Built along with the cup but switched off. The stubs are meshes without colliders.
    engine::GameObject* after = Child(*box, "AfterBomb", {0, depth});
    for (const auto& [name, sign] :
         {std::pair<const char*, float>{"BrokenLeft", -1.0f}, {"BrokenRight", 1.0f}}) {
        engine::GameObject* stub = Child(*after, name, {sign * hw, 0});
        stub->transform().SetLocalScale({t, t, 1.0f});
        AddMesh(*stub, engine::MeshKind::Box, "Material/Cup");
    }
    after->SetActive(false);
    // Deep enough that a ball falling from the top of the screen overlaps it for a fixed step at least.
    engine::GameObject* sensor = Sensor(*box, "NeckSensor", {0, depth - 0.3f}, {width, 0.3f});
    sensor->AddComponent<BoxNeckCollision>();
    Child(*box, "Smoke", {0, depth * 0.5f});
}

void BuildPin(engine::GameObject& root, const PinShape& pin) {
    const float length = pin.body.x;
    const float thickness = pin.body.y;
    engine::GameObject* go = Child(root, pin.name, pin.middle);
    // Local +x points the way the pin slides, so the body, the grip and the tap target are laid
    // out along x and need no rotation of their own.
    go->transform().SetLocalRotation(glm::angleAxis(std::atan2(pin.axis.y, pin.axis.x), glm::vec3(0, 0, 1)));
    const int pinsLayer = engine::engine().tags().NameToLayer(GameZone::LAYER_NAME_Pin);
    const int rayLayer = engine::engine().tags().NameToLayer("PinsRay");
    engine::GameObject* body = Bar(*go, "Body", {-length * 0.5f, 0}, {length * 0.5f, 0}, thickness, false,
                                   "Material/Pin", pin.body.z);
    body->SetTag(GameZone::TAG_Pin);
    // A negative number means the name has no layer, and the object then keeps the one it was
    // created with.
    if (pinsLayer >= 0)
        body->SetLayer(pinsLayer);
    // Ridges on the front face near the end it slides out by: a handle that says "pull me this way".
    engine::GameObject* grip = Child(*go, "Grip", {length * 0.5f - std::min(0.3f, length * 0.25f), 0});
    for (int i = 0; i < 3; ++i) {
        engine::GameObject* ridge =
            Child(*grip, "Ridge" + std::to_string(i), {0.06f * static_cast<float>(i - 1), 0});
        // Set again because Child puts the ridge at z = 0, inside the bar. At -0.21 its back
        // touches the front face at -0.2, and negative z is the side of the camera.
        ridge->transform().SetLocalPosition(
            {0.06f * static_cast<float>(i - 1), 0.0f, -kSlabDepth * 0.5f - 0.01f});
        ridge->transform().SetLocalScale({0.025f, thickness * 0.7f, 0.02f});
        AddMesh(*ridge, engine::MeshKind::Box, "Material/PinGrip");
    }
    // A separate object because the tap target is larger than the body and has a layer of its own.
    engine::GameObject* tap = Sensor(*go, "Tap", {0, 0}, glm::vec2(pin.tap), pin.tap.z);
    if (rayLayer >= 0)
        tap->SetLayer(rayLayer);
}

void BuildBomb(engine::GameObject& root, const std::string& name, const json& bomb) {
    const float radius = bomb.value("radius", 0.15f);
    engine::GameObject* go = Child(root, name, P(bomb["at"]));
    go->SetTag(GameZone::TAG_Bomb);
    const int layer = engine::engine().tags().NameToLayer(GameZone::LAYER_NAME_Bomb);
    if (layer >= 0)
        go->SetLayer(layer);
    auto* body = go->AddComponent<engine::Rigidbody>();
    body->mass(0.3f);
    // Holds the bomb in the plane of the walls, so a hit cannot push it towards or away from the
    // camera.
    body->constraints(engine::RigidbodyConstraints::FreezePositionZ);
    // The unit sphere mesh and its collider scale together, so the bomb looks as big as it hits.
    auto* sphere = go->AddComponent<engine::SphereCollider>();
    sphere->radius(0.5f);
    sphere->material({0.3f, 0.3f, 0.1f});
    // A radius of 0.15 gives a scale of 0.3, and the collider's 0.5 times 0.3 is 0.15 again.
    go->transform().SetLocalScale(glm::vec3(radius * 2.0f));
    auto* renderer = go->AddComponent<engine::MeshRenderer>();
    renderer->SetMesh(engine::MeshKind::Sphere);
    renderer->SetSharedMaterial(MaterialAt("Material/Bomb"));
    // A fuse with a glowing tip says "bomb" at a glance; it has no collider of its own.
    engine::GameObject* fuse = Child(*go, "Fuse", {0.14f, 0.56f});
    fuse->transform().SetLocalRotation(glm::angleAxis(-0.4f, glm::vec3(0, 0, 1)));
    fuse->transform().SetLocalScale({0.14f, 0.2f, 0.14f});
    AddMesh(*fuse, engine::MeshKind::Cylinder, "Material/Fuse");
    engine::GameObject* spark = Child(*fuse, "Spark", {0.0f, 1.1f});
    // Makes up for the fuse's uneven scale: 0.14 * 1.4 is about 0.2, the same as 0.2 * 1.0, so the
    // spark looks round.
    spark->transform().SetLocalScale({1.4f, 1.0f, 1.4f});
    AddMesh(*spark, engine::MeshKind::Sphere, "Material/Spark");
    go->AddComponent<BombCollision>();
}

}  // namespace

std::filesystem::path LevelBuilder::LevelsFolder() {
    if (!levelsFolder.empty())
        return levelsFolder;
    return engine::content::DefaultContentRoot() / "levels";
}

// An empty path brings back the default folder, which is how the reset hook below uses it. Forget
// has to follow each change, or the library could go on holding levels of the previous folder.
void LevelBuilder::SetLevelsFolder(std::filesystem::path folder) {
    levelsFolder = std::move(folder);
    LevelLibrary::Forget();
}
const engine::ResetHook kResetLevelsFolder{engine::ResetStage::Game,
                                           [] { LevelBuilder::SetLevelsFolder({}); }};

engine::Result<LevelFile> LevelBuilder::Read(const std::filesystem::path& file) {
    engine::Result<std::string> text = engine::content::ReadContentFile(file);
    if (!text)
        return text.error();
    return ReadText(file, std::move(text).value());
}

// The text need not come from disk: file is stored in the record and names the source in messages.
engine::Result<LevelFile> LevelBuilder::ReadText(const std::filesystem::path& file, std::string text) {
    LevelFile level;
    level.file = file;
    const engine::Result<void> read = engine::content::ReadContentText(
        text, file.string(), [&](const Properties& root) { Parse(root, level); });
    if (!read)
        return read.error();
    // Runs after the checks, so a level that Parse refuses does not get this far, and before the
    // move below, which empties text.
    level.doc = json::parse(text);
    level.text = std::move(text);
    return level;
}

engine::Result<std::vector<LevelFile>> LevelBuilder::ReadFolder(const std::filesystem::path& folder) {
    // Directory order is not defined, so the map sorts the levels by number.
    std::map<int, LevelFile> byNumber;
    std::error_code ec;
    const std::regex pattern(R"(level_(\d+)\.json)");
    // If the folder cannot be opened, ec is set and the loop has nothing to visit. The error is
    // then reported after it.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::smatch m;
        const std::string name = entry.path().filename().string();
        // The whole name has to match: "level_12.json" is read, while "level_12.json.bak" is
        // passed over without an error.
        if (!std::regex_match(name, m, pattern))
            continue;
        const std::string digits = m[1].str();
        int number = 0;
        const auto [end, failed] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // A run of digits too long for an int makes from_chars report an error instead of
        // throwing, and it is refused like 0 or 10000.
        if (failed != std::errc() || end != digits.data() + digits.size() || number < 1 ||
            number > kMaxLevelNumber) {
            return engine::Error{
                "", entry.path().string(),
                "expected a level number from 1 to " + std::to_string(kMaxLevelNumber) + " in the file name"};
        }
        engine::Result<LevelFile> level = Read(entry.path());
        if (!level)
            return level.error();
        // The number is given twice and has to agree: "level_12.json" holding level 13 is refused.
        if (level->level != number) {
            return engine::content::ContentFault(entry.path().string(), "$.level",
                                                 std::to_string(number) + ", the number in the file name");
        }
        byNumber.emplace(level->level, std::move(level).value());
    }
    if (ec)
        return engine::Error{"", folder.string(), "cannot be listed"};
    std::vector<LevelFile> out;
    for (auto& [number, level] : byNumber) {
        // The next level has to be one above the count so far. With files 1, 2 and 4, out holds
        // two when 4 comes up, so level_3 is reported. In the finished list, index i holds level i
        // + 1, and an empty folder gives an empty list.
        if (number != static_cast<int>(out.size()) + 1) {
            return engine::Error{"", folder.string(),
                                 "level_" + std::to_string(out.size() + 1) + " is missing"};
        }
        out.push_back(std::move(level));
    }
    return out;
}

// Works out each pin's geometry apart from any scene object. BuildPin takes its sizes and
// direction from here.
std::vector<PinShape> LevelBuilder::Pins(const LevelFile& level) {
    std::vector<PinShape> pins;
    const json& doc = level.doc;
    for (const json& pin : doc.value("pins", json::array())) {
        const glm::vec2 from = P(pin["from"]);
        const glm::vec2 to = P(pin["to"]);
        const float thickness = pin.value("thickness", 0.12f);
        const float length = glm::length(to - from);
        glm::vec2 axis = (to - from) / length;
        const bool right = pin["slide"].get<std::string>() == "right";
        // The axis follows the slide side, not the order of the ends: from (1, 0) to (-1, 0) with
        // "right" gives (1, 0). An upright pin has x = 0 and is not turned, so it points from
        // "from" to "to" whichever side is named.
        if ((right && axis.x < 0.0f) || (!right && axis.x > 0.0f))
            axis = -axis;
        // The tap target grows in height alone: a pin 0.12 thick gets 0.4, while one thicker than
        // 0.4 keeps its own thickness.
        pins.push_back({pin["name"].get<std::string>(),
                        (from + to) * 0.5f,
                        axis,
                        {length, thickness, kSlabDepth},
                        {length, std::max(thickness, kTapHeight), kSlabDepth}});
    }
    return pins;
}

// Has the "Box" child that built levels have too, but nothing in it.
engine::GameObject* LevelBuilder::BuildPlaceholder() {
    engine::GameObject* root = engine::engine().CreateTemplateObject("Level0");
    Child(*root, "Box");
    return root;
}

// Expects a record that ReadText has accepted. Absent optional lists read as empty arrays, and
// objects of each kind are numbered from 0 in file order.
engine::GameObject* LevelBuilder::Build(const LevelFile& level) {
    const json& doc = level.doc;
    engine::GameObject* root = engine::engine().CreateTemplateObject("Level" + std::to_string(level.level));
    engine::GameObject* walls = Child(*root, "Walls");
    int wallIndex = 0;
    for (const json& w : doc.value("walls", json::array())) {
        std::vector<glm::vec2> points;
        for (const json& point : w["points"])
            points.push_back(P(point));
        Polyline(*walls, "Wall" + std::to_string(wallIndex++), points, w["thickness"].get<float>());
    }
    for (const PinShape& pin : Pins(level))
        BuildPin(*root, pin);
    BuildCup(*root, doc["cup"]);
    int index = 0;
    for (const json& bomb : doc.value("bombs", json::array()))
        BuildBomb(*root, "Bomb" + std::to_string(index++), bomb);
    index = 0;
    for (const json& spike : doc.value("spikes", json::array())) {
        const std::string name = "Spike" + std::to_string(index++);
        engine::GameObject* go =
            Bar(*root, name, P(spike["from"]), P(spike["to"]), 0.1f, false, "Material/Spike");
        go->SetTag(GameZone::TAG_Thron);
        // The teeth hang beside the bar and not under it, because the bar's uneven scale would
        // stretch them.
        SpikeTeeth(*root, name + "Teeth", P(spike["from"]), P(spike["to"]));
    }
    index = 0;
    for (const json& out : doc.value("outs", json::array())) {
        engine::GameObject* go = Sensor(*root, "Out" + std::to_string(index++), P(out["at"]), P(out["size"]));
        go->AddComponent<StructureOutCollision>();
    }
    for (const json& hand : doc.value("hands", json::array())) {
        engine::GameObject* go = Child(*root, hand["name"].get<std::string>(), P(hand["at"]));
        auto* sprite = go->AddComponent<engine::SpriteRenderer>();
        sprite->SetSprite("Sprite/Tutorial/hand");
        sprite->SetSize({0.6f, 0.6f});
        // A hidden hand is still built under its name, but starts switched off.
        if (hand.value("hidden", false))
            go->SetActive(false);
    }
    return root;
}
