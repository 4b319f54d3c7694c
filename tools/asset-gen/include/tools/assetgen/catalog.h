#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "tools/assetgen/canvas.h"
#include "tools/assetgen/encode.h"

namespace tools::assetgen {

/// One generated file, by resource path.
struct AssetEntry {
    std::string path;                ///< resource path ("Sound/Bomb", "Sprite/Emoji/happy0")
    std::string extension;           ///< ".png" or ".wav"
    int width = 0;                   ///< pictures only, pixels
    int height = 0;                  ///< pictures only, pixels
    std::function<Image()> picture;  ///< draws a picture entry
    std::function<Pcm()> sound;      ///< makes a sound entry
};

/// The file's bytes: a PNG of the picture or a WAV of the sound.
std::vector<std::uint8_t> Encode(const AssetEntry& entry);

/// Every file the generator writes, in writing order.
const std::vector<AssetEntry>& Catalog();

/// Outcome of a generation run.
struct GenerateResult {
    bool ok = false;
    int written = 0;    ///< files written
    std::string error;  ///< what failed, when not ok
};

/// Writes every catalog entry as `outdir/<path><extension>`, creating folders as needed.
GenerateResult GenerateAll(const std::filesystem::path& outdir);

/// Writes the sound entries alone, one after another (where there are no threads): a web page makes
/// its sounds when it starts rather than download them, as they compress poorly.
GenerateResult GenerateSounds(const std::filesystem::path& outdir);

/// Every picture of the catalog laid out on a mid-grey sheet, for looking at them together.
Image ContactSheet();

}  // namespace tools::assetgen
