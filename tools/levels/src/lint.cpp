#include "tools/levels/lint.h"

#include <cmath>
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>
#include <sstream>

#include "game/gameplay/game_zone.h"

using nlohmann::json;

namespace {

// Ball collider radius at scale 1, from the ball prefab.
constexpr float kBallRadius = 0.07f;
// The view at Z = 0 of the game camera (60 degree field of view, 8 units away, portrait 9:16).
constexpr float kViewHalfHeight = 4.61f;
constexpr float kViewHalfWidth = kViewHalfHeight * 9.0f / 16.0f;
constexpr float kViewCentreY = 0.7f;
// Random close packing of discs in a box leaves some room; more than this and balls pile over the neck.
constexpr float kCupPacking = 0.75f;
// A pin's tap target is at least this tall (the builder's minimum).
constexpr float kTapHeight = 0.4f;

struct Ball {
    glm::vec2 at;
    float radius;
    int group;
};

struct Segment {
    glm::vec2 a, b;
    float halfThickness;
    std::string name;
};

glm::vec2 P(const json& v) {
    return {v[0].get<float>(), v[1].get<float>()};
}

float DistanceToSegment(glm::vec2 p, glm::vec2 a, glm::vec2 b) {
    const glm::vec2 ab = b - a;
    const float t = glm::clamp(glm::dot(p - a, ab) / glm::dot(ab, ab), 0.0f, 1.0f);
    return glm::length(p - (a + t * ab));
}

std::vector<Ball> Spawns(const LevelConfig& config) {
    std::vector<Ball> balls;
    int index = 0;
    for (const LevelSphereConfig& g : config.SphereConfigs) {
        const float s = g.Scale * GameZone::RADIUS_SPHERE;
        for (int i = 0; i < g.ColumnCount; ++i) {
            for (int j = 0; j < g.RowCount; ++j) {
                float x = g.StartPosion_X + s * static_cast<float>(j);
                if (i == g.ColumnCount - 1 && g.isDisperse) {
                    if (j == g.RowCount - 1)
                        x += s * 0.1f;
                    else if (j == 0)
                        x -= s * 0.1f;
                }
                balls.push_back(
                    {{x, g.StartPosion_Y - s * static_cast<float>(i)}, kBallRadius * g.Scale, index});
            }
        }
        ++index;
    }
    return balls;
}

// Whether a point lies inside the rotated rectangle a pin's tap target covers.
bool InTapTarget(glm::vec2 p, const Segment& pin) {
    const glm::vec2 axis = glm::normalize(pin.b - pin.a);
    const glm::vec2 mid = (pin.a + pin.b) * 0.5f;
    const glm::vec2 d = p - mid;
    const float along = std::fabs(glm::dot(d, axis));
    const float across = std::fabs(glm::dot(d, glm::vec2(-axis.y, axis.x)));
    const float height = std::max(pin.halfThickness * 2.0f, kTapHeight);
    return along <= glm::length(pin.b - pin.a) * 0.5f && across <= height * 0.5f;
}

std::string Where(glm::vec2 p) {
    std::ostringstream out;
    out.precision(3);
    out << "(" << p.x << ", " << p.y << ")";
    return out.str();
}

}  // namespace

std::vector<std::string> LintLevel(const LevelFile& level) {
    std::vector<std::string> problems;
    const json doc = json::parse(level.text, nullptr, false);
    if (doc.is_discarded())
        return {"the file is not JSON"};
    std::vector<Segment> solids;
    for (const json& w : doc.value("walls", json::array())) {
        const json& points = w["points"];
        for (std::size_t i = 0; i + 1 < points.size(); ++i)
            solids.push_back({P(points[i]), P(points[i + 1]), w["thickness"].get<float>() * 0.5f,
                              "wall " + Where(P(points[i]))});
    }
    std::vector<Segment> pins;
    for (const json& p : doc.value("pins", json::array())) {
        pins.push_back({P(p["from"]), P(p["to"]), p.value("thickness", 0.12f) * 0.5f,
                        "pin \"" + p["name"].get<std::string>() + "\""});
        solids.push_back(pins.back());
    }
    for (const json& s : doc.value("spikes", json::array()))
        solids.push_back({P(s["from"]), P(s["to"]), 0.05f, "spike " + Where(P(s["from"]))});

    const std::vector<Ball> balls = Spawns(level.config);
    for (std::size_t n = 0; n < balls.size(); ++n) {
        const Ball& ball = balls[n];
        for (const Segment& s : solids) {
            if (DistanceToSegment(ball.at, s.a, s.b) < ball.radius + s.halfThickness - 0.005f) {
                problems.push_back("group " + std::to_string(ball.group + 1) + ": a ball at " +
                                   Where(ball.at) + " spawns inside " + s.name);
                break;
            }
        }
        for (std::size_t m = n + 1; m < balls.size(); ++m) {
            const Ball& other = balls[m];
            if (other.group != ball.group &&
                glm::length(other.at - ball.at) < (ball.radius + other.radius) * 0.9f) {
                problems.push_back("groups " + std::to_string(ball.group + 1) + " and " +
                                   std::to_string(other.group + 1) + " overlap at " + Where(ball.at));
                break;
            }
        }
    }

    const json& cup = doc["cup"];
    float ballArea = 0.0f;
    for (const LevelSphereConfig& g : level.config.SphereConfigs) {
        const float each = g.canSplit ? GameZone::SPHERE_SPLIT_COUNT * kBallRadius * kBallRadius
                                      : kBallRadius * kBallRadius * g.Scale * g.Scale;
        ballArea += 3.14159265f * each * static_cast<float>(g.RowCount * g.ColumnCount);
    }
    const float cupArea = cup["width"].get<float>() * cup["depth"].get<float>() * kCupPacking;
    if (ballArea > cupArea) {
        std::ostringstream out;
        out.precision(3);
        out << "the cup holds about " << cupArea << " of ball area, the balls need " << ballArea;
        problems.push_back(out.str());
    }
    if (cup["neck"].get<float>() < 2.0f * kBallRadius * 1.2f * 1.5f)
        problems.push_back("the cup's neck is too narrow for a ball of scale 1.2 to pass freely");

    for (std::size_t i = 0; i < pins.size(); ++i) {
        const glm::vec2 mid = (pins[i].a + pins[i].b) * 0.5f;
        if (std::fabs(mid.x) > kViewHalfWidth || std::fabs(mid.y - kViewCentreY) > kViewHalfHeight)
            problems.push_back(pins[i].name + " is unreachable: its tap target " + Where(mid) +
                               " is out of view");
        for (std::size_t j = 0; j < pins.size(); ++j) {
            if (i != j && InTapTarget(mid, pins[j])) {
                problems.push_back(pins[i].name + " has no tap target of its own: its middle " + Where(mid) +
                                   " is inside the tap target of " + pins[j].name);
            }
        }
    }
    for (std::size_t i = 1; i < level.solution.size(); ++i) {
        if (level.solution[i].pin == level.solution[i - 1].pin)
            problems.push_back("the solution taps pin \"" + level.solution[i].pin + "\" twice in a row");
    }
    return problems;
}
