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

// A format fault inside one file; caught in Read, never leaves this unit.
struct FormatError {
    std::string where;
    std::string what;
};

// What a level may hold: every shipped level and the table's figures fit well inside, and nothing
// beyond it can hang the physics, overflow a count or run a level that never ends.
constexpr int kMaxLevelNumber = 9999;
constexpr double kMaxCoordinate = 10.0;
constexpr double kMaxSize = 20.0;
constexpr int kMaxItems = 100;
constexpr int kMaxBallsPerRow = 50;
constexpr int kMaxBallsInAll = 1000;
constexpr double kMinScale = 0.1;
constexpr double kMaxScale = 5.0;
constexpr double kMinThickness = 0.1;
constexpr double kMaxThickness = 1.0;
constexpr double kMaxSolutionSeconds = 300.0;

std::string Range(double min, double max) {
    return engine::content::NumberText(min) + " to " + engine::content::NumberText(max);
}

class Reader {
  public:
    Reader(const json& node, std::string path) : node_(node), path_(std::move(path)) {}

    const json& At(const std::string& key) const {
        if (!node_.is_object() || !node_.contains(key))
            throw FormatError{Sub(key), "a value (missing)"};
        return node_.at(key);
    }
    bool Has(const std::string& key) const { return node_.is_object() && node_.contains(key); }
    std::string Sub(const std::string& key) const { return path_ + "." + key; }

    static double Number(const json& v, const std::string& where, double min, double max) {
        if (!v.is_number() || !(v.get<double>() >= min && v.get<double>() <= max))
            throw FormatError{where, "a number from " + Range(min, max)};
        return v.get<double>();
    }
    double Number(const std::string& key, double min, double max) const {
        return Number(At(key), Sub(key), min, max);
    }
    double Number(const std::string& key, double min, double max, double fallback) const {
        return Has(key) ? Number(key, min, max) : fallback;
    }
    int Int(const std::string& key, int min, int max) const {
        const json& v = At(key);
        if (!v.is_number_integer())
            throw FormatError{Sub(key),
                              "a whole number from " + std::to_string(min) + " to " + std::to_string(max)};
        // An unsigned JSON number may lie beyond every signed type.
        const bool huge = v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(max);
        const std::int64_t n = huge ? std::int64_t{max} + 1 : v.get<std::int64_t>();
        if (n < min || n > max)
            throw FormatError{Sub(key),
                              "a whole number from " + std::to_string(min) + " to " + std::to_string(max)};
        return static_cast<int>(n);
    }
    bool Bool(const std::string& key, bool fallback) const {
        if (!Has(key))
            return fallback;
        const json& v = At(key);
        if (!v.is_boolean())
            throw FormatError{Sub(key), "true or false"};
        return v.get<bool>();
    }
    std::string String(const std::string& key) const {
        const json& v = At(key);
        if (!v.is_string())
            throw FormatError{Sub(key), "a text"};
        return v.get<std::string>();
    }
    static glm::vec2 Point(const json& v, const std::string& where) {
        if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
            throw FormatError{where, "a point [x, y]"};
        for (const json& c : v) {
            if (!(std::fabs(c.get<double>()) <= kMaxCoordinate))
                throw FormatError{where,
                                  "a point with x and y from " + Range(-kMaxCoordinate, kMaxCoordinate)};
        }
        return {v[0].get<float>(), v[1].get<float>()};
    }
    glm::vec2 Point(const std::string& key) const { return Point(At(key), Sub(key)); }
    std::vector<Reader> Items(const std::string& key, bool required) const {
        std::vector<Reader> out;
        if (!Has(key)) {
            if (required)
                throw FormatError{Sub(key), "a list (missing)"};
            return out;
        }
        const json& v = At(key);
        if (!v.is_array() || v.size() > kMaxItems)
            throw FormatError{Sub(key), "a list of at most " + std::to_string(kMaxItems) + " entries"};
        for (std::size_t i = 0; i < v.size(); ++i) {
            out.emplace_back(v[i], Sub(key) + "[" + std::to_string(i) + "]");
            if (!v[i].is_object())
                throw FormatError{out.back().path_, "an object"};
        }
        return out;
    }
    Reader Object(const std::string& key) const {
        const json& v = At(key);
        if (!v.is_object())
            throw FormatError{Sub(key), "an object"};
        return Reader(v, Sub(key));
    }
    const std::string& path() const { return path_; }

  private:
    const json& node_;
    std::string path_;
};

double Coordinate(const Reader& r, const std::string& key) {
    return r.Number(key, -kMaxCoordinate, kMaxCoordinate);
}

// Two ends of a bar, apart so that it has a direction.
void Bar(const Reader& r) {
    if (glm::length(r.Point("to") - r.Point("from")) < 0.05f)
        throw FormatError{r.Sub("to"), "a point away from \"from\""};
}

// The groups and the level's ball count, splits included (each ball of a splitting group can become four).
int ReadGroups(const Reader& root, LevelConfig& config) {
    std::int64_t balls = 0;
    std::int64_t reachable = 0;
    for (const Reader& g : root.Items("groups", true)) {
        LevelSphereConfig c;
        c.IsComplete = g.Bool("complete", false);
        c.canSplit = g.Bool("split", false);
        c.isDisperse = g.Bool("disperse", true);
        c.Scale = static_cast<float>(g.Number("scale", kMinScale, kMaxScale));
        c.StartPosion_X = static_cast<float>(Coordinate(g, "x"));
        c.StartPosion_Y = static_cast<float>(Coordinate(g, "y"));
        c.RowCount = g.Int("rows", 1, kMaxBallsPerRow);
        c.ColumnCount = g.Int("cols", 1, kMaxBallsPerRow);
        const std::int64_t count = std::int64_t{c.RowCount} * c.ColumnCount;
        balls += count;
        reachable += c.canSplit ? count * GameZone::SPHERE_SPLIT_COUNT : count;
        config.SphereConfigs.push_back(c);
    }
    if (balls > kMaxBallsInAll) {
        throw FormatError{root.Sub("groups"),
                          "at most " + std::to_string(kMaxBallsInAll) +
                              " balls in all (rows times cols, summed: " + std::to_string(balls) + ")"};
    }
    return static_cast<int>(reachable);
}

LevelFile Parse(const std::filesystem::path& file, std::string text) {
    engine::content::JsonFault fault;
    const std::optional<json> parsed = engine::content::ParseJsonText(text, fault);
    if (!parsed)
        throw FormatError{fault.path, fault.expected};
    const json& doc = *parsed;
    if (!doc.is_object())
        throw FormatError{"$", "a JSON object"};
    const Reader root(doc, "$");
    LevelFile level;
    level.file = file;
    level.level = root.Int("level", 1, kMaxLevelNumber);
    const int balls = ReadGroups(root, level.config);
    level.config.PassLevelCount = -1;
    if (root.Has("passLevelCount")) {
        // A count the level cannot reach would never end it.
        const FormatError unreachable{
            root.Sub("passLevelCount"),
            "-1 (every ball) or a count from 1 to " + std::to_string(balls) + ", the level's balls"};
        try {
            level.config.PassLevelCount = root.Int("passLevelCount", -1, balls);
        } catch (const FormatError&) {
            throw unreachable;
        }
        if (level.config.PassLevelCount == 0)
            throw unreachable;
    }
    for (const Reader& w : root.Items("walls", false)) {
        w.Number("thickness", kMinThickness, kMaxThickness);
        const json& points = w.At("points");
        if (!points.is_array() || points.size() < 2 || points.size() > kMaxItems)
            throw FormatError{w.Sub("points"), "from 2 to " + std::to_string(kMaxItems) + " points"};
        for (std::size_t i = 0; i < points.size(); ++i)
            Reader::Point(points[i], w.Sub("points") + "[" + std::to_string(i) + "]");
    }
    std::vector<std::string> pinNames;
    for (const Reader& p : root.Items("pins", false)) {
        const std::string name = p.String("name");
        if (name.empty() || std::count(pinNames.begin(), pinNames.end(), name)) {
            throw FormatError{p.Sub("name"), "a pin name used once"};
        }
        pinNames.push_back(name);
        Bar(p);
        const std::string slide = p.String("slide");
        if (slide != "left" && slide != "right")
            throw FormatError{p.Sub("slide"), "\"left\" or \"right\""};
        p.Number("thickness", kMinThickness, kMaxThickness, 0.12);
    }
    const Reader cup = root.Object("cup");
    Coordinate(cup, "x");
    Coordinate(cup, "y");
    const double width = cup.Number("width", 0.5, kMaxSize);
    cup.Number("depth", 0.3, kMaxSize);
    const double neck = cup.Number("neck", 0.0, kMaxSize);
    if (neck <= 0.0 || neck > width)
        throw FormatError{cup.Sub("neck"), "a width above 0, at most the cup's"};
    for (const Reader& b : root.Items("bombs", false)) {
        b.Point("at");
        b.Number("radius", 0.05, kMaxThickness, 0.15);
    }
    for (const Reader& s : root.Items("spikes", false))
        Bar(s);
    for (const Reader& o : root.Items("outs", false)) {
        o.Point("at");
        const json& size = o.At("size");
        if (!size.is_array() || size.size() != 2 || !size[0].is_number() || !size[1].is_number() ||
            !(size[0].get<double>() > 0.0 && size[0].get<double>() <= kMaxSize) ||
            !(size[1].get<double>() > 0.0 && size[1].get<double>() <= kMaxSize)) {
            throw FormatError{o.Sub("size"), "a width and a height above 0, at most " +
                                                 engine::content::NumberText(kMaxSize)};
        }
    }
    for (const Reader& h : root.Items("hands", false)) {
        const std::string name = h.String("name");
        if (name.rfind("hand", 0) != 0)
            throw FormatError{h.Sub("name"), "a name starting with \"hand\""};
        h.Point("at");
        h.Bool("hidden", false);
    }
    double last = 0.0;
    for (const Reader& s : root.Items("solution", true)) {
        SolutionStep step;
        step.pin = s.String("tap");
        if (!std::count(pinNames.begin(), pinNames.end(), step.pin))
            throw FormatError{s.Sub("tap"), "the name of a pin of the level"};
        step.at = s.Number("at", 0.0, kMaxSolutionSeconds);
        if (step.at < last)
            throw FormatError{s.Sub("at"), "a time not before the previous tap's"};
        last = step.at;
        level.solution.push_back(step);
    }
    level.text = std::move(text);
    return level;
}

// Template building.

engine::GameObject* Child(engine::GameObject& parent, const std::string& name, glm::vec2 at = {0, 0}) {
    engine::GameObject* go = engine::engine().CreateTemplateObject(name);
    go->transform().SetParent(&parent.transform(), false);
    go->transform().SetLocalPosition({at.x, at.y, 0.0f});
    return go;
}

std::shared_ptr<engine::Material> MaterialAt(const std::string& path) {
    auto material = engine::content::Resources::Load<engine::Material>(path);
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
    const glm::vec2 d = b - a;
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
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        Bar(parent, name + "_" + std::to_string(i), points[i], points[i + 1], thickness, false,
            "Material/Wall");
    for (std::size_t i = 0; i < points.size(); ++i) {
        engine::GameObject* cap = Child(parent, name + "_cap" + std::to_string(i), points[i]);
        auto* round = cap->AddComponent<engine::SphereCollider>();
        round->radius(thickness * 0.5f);
        round->material({0.3f, 0.3f, 0.0f});
        engine::GameObject* look = Child(*cap, "Mesh", {0, 0});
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
    const int count = std::max(1, static_cast<int>(length / kTooth));
    engine::GameObject* row = Child(parent, name, (a + b) * 0.5f);
    row->transform().SetLocalRotation(glm::angleAxis(std::atan2(d.y, d.x), glm::vec3(0, 0, 1)));
    const float step = length / static_cast<float>(count);
    for (int i = 0; i < count; ++i) {
        const float x = -length * 0.5f + step * (static_cast<float>(i) + 0.5f);
        engine::GameObject* tooth = Child(*row, "Tooth" + std::to_string(i), {x, 0.0f});
        tooth->transform().SetLocalRotation(glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 0, 1)));
        tooth->transform().SetLocalScale({step, step, kSlabDepth * 0.9f});
        AddMesh(*tooth, engine::MeshKind::Box, "Material/Spike");
    }
}

engine::GameObject* Sensor(engine::GameObject& parent, const std::string& name, glm::vec2 at, glm::vec2 size,
                           float depth = 1.0f) {
    engine::GameObject* go = Child(parent, name, at);
    auto* box = go->AddComponent<engine::BoxCollider>();
    box->size({size.x, size.y, depth});
    box->isTrigger(true);
    return go;
}

glm::vec2 P(const json& v) {
    return {v[0].get<float>(), v[1].get<float>()};
}

void BuildCup(engine::GameObject& root, const json& cup) {
    const float width = cup["width"].get<float>();
    const float depth = cup["depth"].get<float>();
    const float neck = cup["neck"].get<float>();
    const float t = 0.12f;
    engine::GameObject* box = Child(root, "Box", {cup["x"].get<float>(), cup["y"].get<float>()});
    const float hw = width * 0.5f + t * 0.5f;
    Bar(*box, "Left", {-hw, -t * 0.5f}, {-hw, depth}, t, true, "Material/Cup", kCupDepth);
    Bar(*box, "Right", {hw, -t * 0.5f}, {hw, depth}, t, true, "Material/Cup", kCupDepth);
    Bar(*box, "Bottom", {-hw, -t * 0.5f}, {hw, -t * 0.5f}, t, true, "Material/Cup", kCupDepth);
    engine::GameObject* neckObj = Child(*box, "Neck", {0, depth});
    const float lip = (width - neck) * 0.5f;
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
    go->transform().SetLocalRotation(glm::angleAxis(std::atan2(pin.axis.y, pin.axis.x), glm::vec3(0, 0, 1)));
    const int pinsLayer = engine::engine().tags().NameToLayer(GameZone::LAYER_NAME_Pin);
    const int rayLayer = engine::engine().tags().NameToLayer("PinsRay");
    engine::GameObject* body = Bar(*go, "Body", {-length * 0.5f, 0}, {length * 0.5f, 0}, thickness, false,
                                   "Material/Pin", pin.body.z);
    body->SetTag(GameZone::TAG_Pin);
    if (pinsLayer >= 0)
        body->SetLayer(pinsLayer);
    // Ridges on the front face near the end it slides out by: a handle that says "pull me this way".
    engine::GameObject* grip = Child(*go, "Grip", {length * 0.5f - std::min(0.3f, length * 0.25f), 0});
    for (int i = 0; i < 3; ++i) {
        engine::GameObject* ridge =
            Child(*grip, "Ridge" + std::to_string(i), {0.06f * static_cast<float>(i - 1), 0});
        ridge->transform().SetLocalPosition(
            {0.06f * static_cast<float>(i - 1), 0.0f, -kSlabDepth * 0.5f - 0.01f});
        ridge->transform().SetLocalScale({0.025f, thickness * 0.7f, 0.02f});
        AddMesh(*ridge, engine::MeshKind::Box, "Material/PinGrip");
    }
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
    body->constraints(engine::RigidbodyConstraints::FreezePositionZ);
    // The unit sphere mesh and its collider scale together, so the bomb looks as big as it hits.
    auto* sphere = go->AddComponent<engine::SphereCollider>();
    sphere->radius(0.5f);
    sphere->material({0.3f, 0.3f, 0.1f});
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

void LevelBuilder::SetLevelsFolder(std::filesystem::path folder) {
    levelsFolder = std::move(folder);
    LevelLibrary::Forget();
}
const engine::ResetHook kResetLevelsFolder{engine::ResetStage::Game,
                                           [] { LevelBuilder::SetLevelsFolder({}); }};

std::optional<LevelFile> LevelBuilder::Read(const std::filesystem::path& file, std::string& error) {
    std::string problem;
    std::optional<std::string> text = engine::content::ReadContentFile(file, problem);
    if (!text) {
        error = file.string() + ": " + problem;
        return std::nullopt;
    }
    return ReadText(file, std::move(*text), error);
}

std::optional<LevelFile> LevelBuilder::ReadText(const std::filesystem::path& file, std::string text,
                                                std::string& error) {
    try {
        return Parse(file, std::move(text));
    } catch (const FormatError& e) {
        error = file.string() + ": " + e.where + ": expected " + e.what;
    }
    return std::nullopt;
}

std::optional<std::vector<LevelFile>> LevelBuilder::ReadFolder(const std::filesystem::path& folder,
                                                               std::string& error) {
    std::map<int, LevelFile> byNumber;
    std::error_code ec;
    const std::regex pattern(R"(level_(\d+)\.json)");
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        std::smatch m;
        const std::string name = entry.path().filename().string();
        if (!std::regex_match(name, m, pattern))
            continue;
        const std::string digits = m[1].str();
        int number = 0;
        const auto [end, failed] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (failed != std::errc() || end != digits.data() + digits.size() || number < 1 ||
            number > kMaxLevelNumber) {
            error = entry.path().string() + ": expected a level number from 1 to " +
                    std::to_string(kMaxLevelNumber) + " in the file name";
            return std::nullopt;
        }
        auto level = Read(entry.path(), error);
        if (!level)
            return std::nullopt;
        if (level->level != number) {
            error = entry.path().string() + ": $.level: expected " + std::to_string(number) +
                    ", the number in the file name";
            return std::nullopt;
        }
        byNumber.emplace(level->level, std::move(*level));
    }
    if (ec) {
        error = folder.string() + ": cannot be listed";
        return std::nullopt;
    }
    std::vector<LevelFile> out;
    for (auto& [number, level] : byNumber) {
        if (number != static_cast<int>(out.size()) + 1) {
            error = folder.string() + ": level_" + std::to_string(out.size() + 1) + " is missing";
            return std::nullopt;
        }
        out.push_back(std::move(level));
    }
    return out;
}

std::vector<PinShape> LevelBuilder::Pins(const LevelFile& level) {
    std::vector<PinShape> pins;
    const json doc = json::parse(level.text);
    for (const json& pin : doc.value("pins", json::array())) {
        const glm::vec2 from = P(pin["from"]);
        const glm::vec2 to = P(pin["to"]);
        const float thickness = pin.value("thickness", 0.12f);
        const float length = glm::length(to - from);
        glm::vec2 axis = (to - from) / length;
        const bool right = pin["slide"].get<std::string>() == "right";
        if ((right && axis.x < 0.0f) || (!right && axis.x > 0.0f))
            axis = -axis;
        pins.push_back({pin["name"].get<std::string>(),
                        (from + to) * 0.5f,
                        axis,
                        {length, thickness, kSlabDepth},
                        {length, std::max(thickness, kTapHeight), kSlabDepth}});
    }
    return pins;
}

engine::GameObject* LevelBuilder::BuildPlaceholder() {
    engine::GameObject* root = engine::engine().CreateTemplateObject("Level0");
    Child(*root, "Box");
    return root;
}

engine::GameObject* LevelBuilder::Build(const LevelFile& level) {
    const json doc = json::parse(level.text);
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
        if (hand.value("hidden", false))
            go->SetActive(false);
    }
    return root;
}
