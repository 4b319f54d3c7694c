#pragma once

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/program_runner.h"

// Screenshots of the shipped program read part by part: where the scenes and levels put things on
// the reference canvas, and what share of a part is of a colour.
namespace test_support {

constexpr double kCanvasWidth = 1080.0, kCanvasHeight = 1920.0;

/// A point of the reference canvas, origin bottom-left, y up.
struct CanvasPoint {
    double x, y;
};

/// A rectangle of the reference canvas, origin bottom-left, y up.
struct Area {
    double x0, y0, x1, y1;
};

enum class Colour { White, Green, Blue, Gold, Vivid, Navy, Slate, Dark, Red, Reddish, Sky, Steel };

const char* Name(Colour c);
bool Matches(Colour c, int red, int green, int blue);

/// A PNG as RGB rows from the top.
struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;

    /// Share of the area's pixels of that colour.
    double Share(const Area& a, Colour c) const;
    /// Whether the pixel under a canvas point is of that colour.
    bool Is(CanvasPoint p, Colour c) const;
    /// Share of the area's pixels that differ between two pictures of one size by more than a few levels.
    double ChangedShare(const Picture& other, const Area& a) const;
    /// Canvas units from the leftmost to the rightmost pixel of that colour in the area; 0 for none.
    double InkWidth(const Area& a, Colour c) const;

  private:
    int Column(double x) const;
    int Row(double y) const;
};

std::optional<Picture> LoadPicture(const std::filesystem::path& file);

/// Runs the shipped program in a window of `windowSize` ("540x960") on the offscreen driver, with
/// no sound device, over a data folder, fed by a script. The seed is fixed: the words and coins
/// drawn, and with them the screenshots, repeat.
RunResult RunWindowed(const std::string& windowSize, const std::filesystem::path& dataDir,
                      const std::filesystem::path& script, const std::string& arguments = "",
                      const std::string& environment = "");

std::filesystem::path Content();
nlohmann::json Scene(const std::string& name);
nlohmann::json LevelFile(int level);

/// Where a widget of a scene lies on the canvas, laid out as the engine's RectTransform does
/// (anchors in the parent, sizeDelta, pivot at the local position); scales are left out.
class Layout {
  public:
    explicit Layout(nlohmann::json scene) : scene_(std::move(scene)) {}
    Area Of(const std::string& path) const;

  private:
    nlohmann::json scene_;
};

/// The game scene's camera: where a world point of a level lands on the canvas.
class SceneCamera {
  public:
    explicit SceneCamera(const nlohmann::json& gameScene);
    CanvasPoint Project(double x, double y, double z = 0.0) const;
    /// Canvas units one world unit at depth z spans.
    double Scale(double z = 0.0) const;

  private:
    double x_, y_, z_, tanHalf_;
};

}  // namespace test_support
