#include <gtest/gtest.h>

#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

#include <cmath>

#include "support/program_runner.h"

using test_support::RunProgram;
using test_support::TempDir;
using test_support::WriteFile;

namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    // Share of pixels that differ clearly from the picture's mean colour.
    double Busy() const {
        double mean[3] = {0, 0, 0};
        const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        for (std::size_t i = 0; i < n; ++i)
            for (int c = 0; c < 3; ++c)
                mean[c] += rgb[i * 3 + static_cast<std::size_t>(c)];
        for (double& m : mean)
            m /= static_cast<double>(n);
        std::size_t busy = 0;
        for (std::size_t i = 0; i < n; ++i) {
            double d = 0;
            for (int c = 0; c < 3; ++c)
                d += std::abs(rgb[i * 3 + static_cast<std::size_t>(c)] - mean[c]);
            busy += d > 60 ? 1 : 0;
        }
        return static_cast<double>(busy) / static_cast<double>(n);
    }
    // Pixels of a strong colour (one channel well above the others): the balls.
    std::size_t Vivid() const {
        std::size_t vivid = 0;
        for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
            const int r = rgb[i], g = rgb[i + 1], b = rgb[i + 2];
            const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
            vivid += hi - lo > 120 ? 1 : 0;
        }
        return vivid;
    }
};

std::optional<Picture> Load(const std::filesystem::path& file) {
    Picture p;
    int channels = 0;
    unsigned char* data = stbi_load(file.c_str(), &p.width, &p.height, &channels, 3);
    if (!data)
        return std::nullopt;
    p.rgb.assign(data, data + static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 3);
    stbi_image_free(data);
    return p;
}

// The game in a window on the offscreen driver: screenshots of the screens a player meets.
TEST(WindowedGameTest, PlaysLevelOneAndShowsEveryScreen) {
    TempDir dir("tumbrix-windowed");
    const auto shots = std::filesystem::path(TUMBRIX_BINARY_DIR) / "screenshots";
    std::filesystem::create_directories(shots);
    std::filesystem::create_directories(dir.path() / "data");
    // An ad key, so that the local ad network fills the rewarded video.
    WriteFile(dir.path() / "data" / "deploy.toml", "[ads]\napp_key = \"1a2b3c4d5\"\n");
    auto shot = [&](const char* name) { return "screenshot " + (shots / name).string() + "\n"; };
    WriteFile(dir.path() / "script.txt",
              "wait 0.3\n" + shot("loading.png") + "wait-until home\nwait 1\n" + shot("home.png") +
                  "click UIHome/TopLeft/settingsbtn\nwait 0.6\n" + shot("settings.png") +
                  "click UISetting/TopLeft/back\nwait-until home\n"
                  "click UIHome/Bg\nwait-until gaming\nwait 0.5\n" +
                  shot("level1.png") + "play-solution\nwait-until result 30\n" + shot("win.png") +
                  "click UIGameResult/Win/adbtn\nwait-until ad 10\nwait 1\n" + shot("rewarded-ad.png"));
    const auto run = RunProgram(
        TUMBRIX_PROGRAM,
        "--data-dir " + (dir.path() / "data").string() + " --script " + (dir.path() / "script.txt").string(),
        // Mesa's software driver keeps allocations until exit and is unloaded by
        // then; the headless runs check the game's own memory for leaks.
        "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0");
    if (run.exitCode == 1 && run.output.find("no window") != std::string::npos) {
        GTEST_SKIP() << "no GL context on this machine: " << run.output;
    }
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* name :
         {"loading.png", "home.png", "settings.png", "level1.png", "win.png", "rewarded-ad.png"}) {
        const auto picture = Load(shots / name);
        ASSERT_TRUE(picture) << name;
        EXPECT_GT(picture->width, 0);
        EXPECT_NEAR(static_cast<double>(picture->height) / picture->width, 16.0 / 9.0, 0.02) << name;
        EXPECT_GT(picture->Busy(), 0.01) << name << " looks blank";
    }
    EXPECT_GT(Load(shots / "level1.png")->Vivid(), 500u) << "the coloured balls of level 1 are on screen";
}

}  // namespace
