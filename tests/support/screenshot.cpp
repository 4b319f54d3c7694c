/*
 * Measures screenshots of the game so that tests can assert on what is drawn. RunWindowed plays a
 * script in the program, LoadPicture reads an image file as packed RGB bytes, and the Picture
 * methods classify those pixels by hue, saturation and value. Layout and SceneCamera work out from
 * a scene's JSON where an object belongs, in canvas units whose y grows upwards. Column and Row
 * turn canvas units into pixels, so the same area can be measured at different window sizes.
 */
#include "support/screenshot.h"

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

using nlohmann::json;

namespace test_support {

namespace {

// Hue is in degrees from 0 up to 360; saturation and value run from 0 to 1.
struct Hsv {
    double h, s, v;
};

// Greys, with no spread between channels, get hue 0, the same as pure red, so a test on hue also
// needs a lower bound on saturation.
Hsv ToHsv(int red, int green, int blue) {
    const double r = red / 255.0, g = green / 255.0, b = blue / 255.0;
    const double hi = std::max({r, g, b}), lo = std::min({r, g, b});
    double h = 0;
    if (hi > lo) {
        // Adding 6 before the fmod keeps hues on the blue side of red positive: (255, 0, 128)
        // gives (-0.502 + 6) * 60, about 330 degrees, instead of -30.
        if (hi == r)
            h = 60.0 * std::fmod((g - b) / (hi - lo) + 6.0, 6.0);
        else if (hi == g)
            h = 60.0 * ((b - r) / (hi - lo) + 2.0);
        else
            h = 60.0 * ((r - g) / (hi - lo) + 4.0);
    }
    return {h, hi > 0 ? (hi - lo) / hi : 0.0, hi};
}

// A JSON null is not an array, so an absent property takes the fallback just as a short list does.
double At(const json& list, std::size_t i, double fallback) {
    return list.is_array() && list.size() > i ? list[i].get<double>() : fallback;
}

// Places an object's rectangle inside its parent's from anchors, pivot, size and position. In a
// parent 1000 wide, anchors at 0.5, size 200, pivot 0.5 and position 50 give 450 to 650; anchors 0
// and 1 with size -40 give 20 to 980. An object without a RectTransform takes the parent's area
// unchanged, its position ignored.
Area Child(const Area& parent, const json& object) {
    const json* rect = nullptr;
    if (object.contains("components"))
        for (const json& c : object["components"])
            if (c.value("type", "") == "RectTransform")
                rect = &c;
    if (!rect)
        return parent;
    // A named null that outlives the references below, which may bind to it.
    const json none;
    const json& aMin = rect->contains("anchorMin") ? (*rect)["anchorMin"] : none;
    const json& aMax = rect->contains("anchorMax") ? (*rect)["anchorMax"] : none;
    const json& pivot = rect->contains("pivot") ? (*rect)["pivot"] : none;
    const json& size = rect->contains("sizeDelta") ? (*rect)["sizeDelta"] : none;
    const json& position = object.contains("position") ? object["position"] : none;
    const double pw = parent.x1 - parent.x0, ph = parent.y1 - parent.y0;
    const double lx = parent.x0 + pw * At(aMin, 0, 0.5), hx = parent.x0 + pw * At(aMax, 0, 0.5);
    const double ly = parent.y0 + ph * At(aMin, 1, 0.5), hy = parent.y0 + ph * At(aMax, 1, 0.5);
    // Size is added to the span between the anchors, so it is the full size only where the anchors
    // coincide.
    const double w = hx - lx + At(size, 0, 100), h = hy - ly + At(size, 1, 100);
    const double px = At(pivot, 0, 0.5), py = At(pivot, 1, 0.5);
    const double cx = lx + (hx - lx) * px + At(position, 0, 0), cy = ly + (hy - ly) * py + At(position, 1, 0);
    return {cx - px * w, cy - py * h, cx + (1 - px) * w, cy + (1 - py) * h};
}

}  // namespace

const char* Name(Colour c) {
    static const char* const kNames[] = {"white", "green", "blue", "gold", "vivid", "navy",
                                         "slate", "dark",  "red",  "sky",  "steel"};
    return kNames[static_cast<int>(c)];
}

// The bands overlap and their bounds are strict, so one pixel can match several colours: a
// saturated blue is also Vivid.
bool Matches(Colour c, int red, int green, int blue) {
    const auto [h, s, v] = ToHsv(red, green, blue);
    switch (c) {
        case Colour::White:
            return s < 0.18 && v > 0.82;
        case Colour::Green:
            return h > 100 && h < 165 && s > 0.4 && v > 0.4;
        case Colour::Blue:
            return h > 198 && h < 225 && s > 0.45 && v > 0.6;
        case Colour::Gold:
            return h > 28 && h < 58 && s > 0.45 && v > 0.6;
        case Colour::Vivid:
            return s > 0.5 && v > 0.35;
        case Colour::Navy:
            return h > 215 && h < 245 && s > 0.3 && v > 0.22 && v < 0.45;
        case Colour::Slate:
            return h > 215 && h < 240 && s > 0.25 && s < 0.55 && v > 0.45 && v < 0.7;
        case Colour::Dark:
            return v < 0.3;
        // Red straddles the point where hue wraps, hence "or": 350 and 10 both match.
        case Colour::Red:
            return (h < 15 || h > 345) && s > 0.4 && v > 0.6;
        case Colour::Reddish:
            return (h < 20 || h > 290) && s > 0.06 && v > 0.5;
        case Colour::Sky:
            return h > 195 && h < 225 && s > 0.1 && s < 0.45 && v > 0.85;
        case Colour::Steel:
            return s < 0.2 && v > 0.45 && v < 0.85;
    }
    return false;
}

// The result may equal width, which serves as the exclusive end of a loop but is not a valid
// column to read.
int Picture::Column(double x) const {
    return std::clamp(static_cast<int>(x / kCanvasWidth * width), 0, width);
}

// Image rows run downwards while canvas y runs upwards, so an area's y1 gives its first row and y0
// its end.
int Picture::Row(double y) const {
    return std::clamp(static_cast<int>((kCanvasHeight - y) / kCanvasHeight * height), 0, height);
}

// Start edges are included and end edges excluded, so areas that share an edge count no pixel
// twice. An area that covers no pixels gives 0.
double Picture::Share(const Area& a, Colour c) const {
    std::size_t hits = 0, all = 0;
    for (int y = Row(a.y1); y < Row(a.y0); ++y)
        for (int x = Column(a.x0); x < Column(a.x1); ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
            hits += Matches(c, rgb[i], rgb[i + 1], rgb[i + 2]) ? 1 : 0;
            ++all;
        }
    return all ? static_cast<double>(hits) / static_cast<double>(all) : 0.0;
}

bool Picture::Is(CanvasPoint p, Colour c) const {
    if (rgb.empty())
        return false;
    // A point on the right or bottom edge maps to width or height, one past the last pixel, and is
    // pulled back inside.
    const int x = std::min(Column(p.x), width - 1), y = std::min(Row(p.y), height - 1);
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
    return Matches(c, rgb[i], rgb[i + 1], rgb[i + 2]);
}

// Pictures of different sizes count as wholly changed, since their pixels cannot be paired.
double Picture::ChangedShare(const Picture& other, const Area& a) const {
    if (other.width != width || other.height != height)
        return 1.0;
    std::size_t changed = 0, all = 0;
    for (int y = Row(a.y1); y < Row(a.y0); ++y)
        for (int x = Column(a.x0); x < Column(a.x1); ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
            int most = 0;
            for (std::size_t k = 0; k < 3; ++k)
                most = std::max(most, std::abs(rgb[i + k] - other.rgb[i + k]));
            // The channel that differs most decides, and a difference of up to 24 is tolerated.
            changed += most > 24 ? 1 : 0;
            ++all;
        }
    return all ? static_cast<double>(changed) / static_cast<double>(all) : 0.0;
}

// Spans from the leftmost to the rightmost matching column over all rows, gaps included. Columns
// 10 and 19 make 10 pixels, or 20 units when the canvas is twice as wide as the picture.
double Picture::InkWidth(const Area& a, Colour c) const {
    // Starting values that cross over, so that finding no match leaves right below left and yields
    // 0.
    int left = width, right = -1;
    for (int y = Row(a.y1); y < Row(a.y0); ++y)
        for (int x = Column(a.x0); x < Column(a.x1); ++x) {
            const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3;
            if (Matches(c, rgb[i], rgb[i + 1], rgb[i + 2])) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
        }
    return right < left ? 0.0 : (right - left + 1) * kCanvasWidth / width;
}

std::optional<Picture> LoadPicture(const std::filesystem::path& file) {
    Picture p;
    int channels = 0;
    // The final 3 makes stb convert to RGB whatever the file holds, which the three-byte indexing
    // above relies on; `channels` receives the file's own count.
    unsigned char* data = stbi_load(file.c_str(), &p.width, &p.height, &channels, 3);
    if (!data)
        return std::nullopt;
    p.rgb.assign(data, data + static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 3);
    stbi_image_free(data);
    return p;
}

// `environment` comes after the defaults, so a variable set again there wins in the shell.
RunResult RunWindowed(const std::string& windowSize, const std::filesystem::path& dataDir,
                      const std::filesystem::path& script, const std::string& arguments,
                      const std::string& environment) {
    // Mesa's software driver keeps allocations until exit and is unloaded by then; the headless
    // runs check the game's own memory for leaks.
    return RunProgram(
        TUMBRIX_PROGRAM,
        "--seed 1 --data-dir " + dataDir.string() + " --script " + script.string() + " " + arguments,
        "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0 "
        "TUMBRIX_WINDOW_SIZE=" +
            windowSize + " " + environment);
}

std::filesystem::path Content() {
    return std::filesystem::path(TUMBRIX_SOURCE_DIR) / "content";
}

// A file that cannot be read comes back as empty text, which json::parse rejects by throwing.
json Scene(const std::string& name) {
    return json::parse(ReadFile(Content() / "Scenes" / (name + ".json")));
}

// Pads the number to two digits: 7 reads level_07.json, 12 reads level_12.json.
json LevelFile(int level) {
    std::string number = std::to_string(level);
    if (number.size() < 2)
        number.insert(0, "0");
    return json::parse(ReadFile(Content() / "levels" / ("level_" + number + ".json")));
}

// Walks the path one name at a time, narrowing the area at each step: for "A/B/C", A is the whole
// canvas, B is placed in A and C in B. Among siblings of the same name the last is taken, and a
// name not found throws.
Area Layout::Of(const std::string& path) const {
    std::istringstream parts(path);
    const json* level = &scene_["objects"];
    Area area{0, 0, kCanvasWidth, kCanvasHeight};
    bool first = true;
    for (std::string name; std::getline(parts, name, '/');) {
        const json* found = nullptr;
        for (const json& o : *level)
            if (o.value("name", "") == name)
                found = &o;
        if (!found)
            throw std::runtime_error("no " + name + " in " + path);
        // The root object stands for the canvas itself, so its own rectangle is not applied.
        if (!first)
            area = Child(area, *found);
        first = false;
        // Static because `level` still points to it in the next round, where any further name is
        // then reported as not found.
        static const json kNoChildren = json::array();
        level = found->contains("children") ? &(*found)["children"] : &kNoChildren;
    }
    return area;
}

// Looks at top-level objects only, and expects the field of view in the camera's first component.
SceneCamera::SceneCamera(const json& gameScene) {
    const json* camera = nullptr;
    for (const json& o : gameScene["objects"])
        if (o.value("tag", "") == "MainCamera")
            camera = &o;
    if (!camera)
        throw std::runtime_error("the scene has no main camera");
    x_ = (*camera)["position"][0];
    y_ = (*camera)["position"][1];
    z_ = (*camera)["position"][2];
    // Dividing by 360 halves the angle while converting it to radians: 60 degrees gives tan(30°),
    // about 0.577.
    tanHalf_ = std::tan((*camera)["components"][0]["fieldOfView"].get<double>() * M_PI / 360.0);
}

// Canvas units per world unit at depth z. With a 60 degree view and z 10 in front of the camera,
// the canvas height covers about 11.55 world units. z must be greater than the camera's, as equal
// depths divide by zero.
double SceneCamera::Scale(double z) const {
    return kCanvasHeight / (2.0 * (z - z_) * tanHalf_);
}

// The camera's x and y land at the canvas centre; no flip is needed because y grows upwards in
// both spaces. The camera's rotation is not considered.
CanvasPoint SceneCamera::Project(double x, double y, double z) const {
    return {kCanvasWidth / 2 + (x - x_) * Scale(z), kCanvasHeight / 2 + (y - y_) * Scale(z)};
}

}  // namespace test_support
