/*
 * Checks a level without running it and returns its findings as sentences; an empty list means
 * none of the tests fired. LintLevel parses the text, turns walls, pins and spikes into thick
 * segments, works out where the balls spawn and compares the two in the plane. It then weighs the
 * ball area against the cup and looks at pin positions and the solution's taps. PinTapFaults needs
 * only the pin shapes: it aims a grid of rays from the game camera at each pin and sees which pin
 * answers.
 */
#include "tools/levels/lint.h"

#include <cmath>
#include <glm/glm.hpp>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "game/gameplay/game_zone.h"
#include "game/gameplay/pin_shape.h"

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
// The game camera, on the -Z side of the play area looking along +Z.
constexpr glm::vec3 kCamera{0.0f, kViewCentreY, -8.0f};
// Taps tried over each pin's drawn face: the centres of a grid of cells along and across it.
constexpr int kTapsAlong = 41;
constexpr int kTapsAcross = 5;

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

// Projects p on the line and clamps to the ends, so a point past an end is measured to that end:
// from (0, 0) to (2, 0), p = (3, 1) gives t = 1.5, clamped to 1, and a distance of 1.41. a and b
// must differ, or the division is 0 / 0.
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
        // i steps down in Y and j steps along X, so ColumnCount is the number of horizontal lines
        // and RowCount the balls in each.
        for (int i = 0; i < g.ColumnCount; ++i) {
            for (int j = 0; j < g.RowCount; ++j) {
                float x = g.StartPosion_X + s * static_cast<float>(j);
                // Only the lowest line is spread, its end balls moved outwards by a tenth of the
                // spacing: three balls at 0, 0.2 and 0.4 go to -0.02, 0.2 and 0.42. A line of one
                // ball counts as the last and moves right.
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

glm::vec2 Across(const PinShape& pin) {
    return {-pin.axis.y, pin.axis.x};
}

// A point or a direction in a pin's own frame (X along it, Y across it).
glm::vec3 InPin(const glm::vec3& v, const PinShape& pin, bool point) {
    const glm::vec2 d = glm::vec2(v) - (point ? pin.middle : glm::vec2(0.0f));
    return {glm::dot(d, pin.axis), glm::dot(d, Across(pin)), v.z};
}

bool OnBar(glm::vec2 p, const PinShape& pin) {
    const glm::vec3 local = InPin({p, 0.0f}, pin, true);
    return std::fabs(local.x) <= pin.body.x * 0.5f && std::fabs(local.y) <= pin.body.y * 0.5f;
}

// The pin a tap on the point `face` of the drawn front faces pulls, as the game picks it: of the pins whose
// tap targets the camera's ray through it hits, the one whose bar it comes closest to. -1 for none.
int PinPulled(const std::vector<PinShape>& pins, const glm::vec3& face) {
    int pulled = -1;
    PinReach nearest;
    for (std::size_t j = 0; j < pins.size(); ++j) {
        const glm::vec3 origin = InPin(kCamera, pins[j], true);
        const glm::vec3 direction = InPin(face - kCamera, pins[j], false);
        // The tap box only admits a pin as a candidate; the ranking below uses the body box, so a
        // generous tap target wins nothing over a closer bar.
        if (!ReachOfBar(origin, direction, pins[j].tap * 0.5f).through)
            continue;
        const PinReach reach = ReachOfBar(origin, direction, pins[j].body * 0.5f);
        if (pulled < 0 || reach < nearest) {
            pulled = static_cast<int>(j);
            nearest = reach;
        }
    }
    return pulled;
}

std::string Name(const PinShape& pin) {
    return "pin \"" + pin.name + "\"";
}

std::string Where(glm::vec2 p) {
    std::ostringstream out;
    out.precision(3);
    out << "(" << p.x << ", " << p.y << ")";
    return out.str();
}

}  // namespace

std::vector<std::string> PinTapFaults(const std::vector<PinShape>& pins) {
    std::vector<std::string> problems;
    for (std::size_t i = 0; i < pins.size(); ++i) {
        const PinShape& pin = pins[i];
        for (std::size_t j = 0; j < pins.size(); ++j) {
            if (j != i && OnBar(pin.middle, pins[j]))
                problems.push_back(Name(pin) + " has no tap target of its own: its middle " +
                                   Where(pin.middle) + " is drawn under " + Name(pins[j]));
        }
        // The bar is centred on Z = 0 and the camera sits on the -Z side, so the face the player
        // sees is at minus half the depth.
        const float front = -pin.body.z * 0.5f;
        // Stray taps counted by the pin they pulled, with -1 for none, so each culprit gives one
        // message however many samples hit it.
        std::map<int, int> wrong;
        for (int a = 0; a < kTapsAlong; ++a) {
            for (int c = 0; c < kTapsAcross; ++c) {
                const glm::vec2 at = pin.middle + pin.axis * (pin.body.x * ((a + 0.5f) / kTapsAlong - 0.5f)) +
                                     Across(pin) * (pin.body.y * ((c + 0.5f) / kTapsAcross - 0.5f));
                const int pulled = PinPulled(pins, {at, front});
                // Where two pins are drawn over each other, either is a fair pick.
                if (pulled != static_cast<int>(i) && (pulled < 0 || !OnBar(at, pins[pulled])))
                    ++wrong[pulled];
            }
        }
        for (const auto& [pulled, count] : wrong) {
            std::ostringstream share;
            share.precision(2);
            share << 100.0f * static_cast<float>(count) / (kTapsAlong * kTapsAcross);
            problems.push_back("a tap on " + Name(pin) + " pulls " +
                               (pulled < 0 ? "no pin" : Name(pins[pulled])) + " on " + share.str() +
                               " % of its drawn face");
        }
    }
    return problems;
}

std::vector<std::string> LintLevel(const LevelFile& level) {
    std::vector<std::string> problems;
    // With exceptions turned off a syntax error gives a discarded value. Past that test the cup
    // and the fields of each wall and spike are read as present.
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
    const std::vector<PinShape> pins = LevelBuilder::Pins(level);
    for (const PinShape& pin : pins) {
        const glm::vec2 half = pin.axis * (pin.body.x * 0.5f);
        solids.push_back({pin.middle - half, pin.middle + half, pin.body.y * 0.5f, Name(pin)});
    }
    for (const json& s : doc.value("spikes", json::array()))
        solids.push_back({P(s["from"]), P(s["to"]), 0.05f, "spike " + Where(P(s["from"]))});

    const std::vector<Ball> balls = Spawns(level.config);
    for (std::size_t n = 0; n < balls.size(); ++n) {
        const Ball& ball = balls[n];
        for (const Segment& s : solids) {
            // The 0.005 lets a ball rest against a surface: at radius 0.07 and half thickness 0.05
            // they touch at 0.12, and only a distance below 0.115 is reported.
            if (DistanceToSegment(ball.at, s.a, s.b) < ball.radius + s.halfThickness - 0.005f) {
                problems.push_back("group " + std::to_string(ball.group + 1) + ": a ball at " +
                                   Where(ball.at) + " spawns inside " + s.name);
                break;
            }
        }
        // Starting at n + 1 meets each pair once. Balls of one group are skipped, since their
        // spacing comes from the level's own grid, and the factor 0.9 forgives a light touch: two
        // balls of scale 1 must be closer than 0.126.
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
        // A splitting ball is counted as the pieces it becomes, each of scale 1 whatever the
        // group's own scale. For ten plain balls of scale 1 the sum is 10 * 3.14 * 0.0049, about
        // 0.154.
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

    for (const PinShape& pin : pins) {
        // Only the middle has to be in view, so X within 2.59 of zero and Y from -3.91 to 5.31;
        // the ends of a long pin may stick out.
        if (std::fabs(pin.middle.x) > kViewHalfWidth ||
            std::fabs(pin.middle.y - kViewCentreY) > kViewHalfHeight)
            problems.push_back(Name(pin) + " is unreachable: its tap target " + Where(pin.middle) +
                               " is out of view");
    }
    for (const std::string& p : PinTapFaults(pins))
        problems.push_back(p);
    // Starting at 1 leaves nothing to compare in an empty or single-tap solution. Only neighbours
    // are compared, so A, B, A passes.
    for (std::size_t i = 1; i < level.solution.size(); ++i) {
        if (level.solution[i].pin == level.solution[i - 1].pin)
            problems.push_back("the solution taps pin \"" + level.solution[i].pin + "\" twice in a row");
    }
    return problems;
}
