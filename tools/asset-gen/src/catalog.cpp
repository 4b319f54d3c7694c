/*
 * Lists the generated pictures and sounds and turns them into encoded files or a preview sheet. An
 * entry carries a path without extension and either a picture or a sound function, and which of
 * the two is set steers Encode, GenerateSounds and ContactSheet. GenerateAll makes the folders,
 * encodes entries concurrently and writes the results in catalogue order; GenerateSounds does the
 * sound entries one by one. Both stop at the first failure and leave a message in the result. The
 * catalogue is built on first use and then shared unchanged.
 */
#include "tools/assetgen/catalog.h"

#include <algorithm>
#include <fstream>
#include <future>
#include <iterator>
#include <system_error>

#include "pictures.h"
#include "tools/assetgen/encode.h"
#include "tools/assetgen/sound.h"

namespace tools::assetgen {
namespace {

// The empty last field leaves the sound function unset, which is how the rest of the code
// recognises a picture. Nothing is drawn until that function is called.
AssetEntry Picture(std::string path, int width, int height, std::function<Image()> draw) {
    return {std::move(path), ".png", width, height, std::move(draw), {}};
}

// Sounds have no size, and their unset picture function keeps them off the contact sheet.
AssetEntry Sound(std::string path, std::function<Pcm()> make) {
    return {std::move(path), ".wav", 0, 0, {}, std::move(make)};
}

std::vector<AssetEntry> BuildCatalog() {
    std::vector<AssetEntry> c;
    c.push_back(Sound("Sound/BtnClick", MakeButtonClick));
    c.push_back(Sound("Sound/Bomb", MakeBombBlast));
    c.push_back(Sound("Sound/PinPull", MakePinPull));
    c.push_back(Sound("Sound/ColourPop", MakeColourPop));
    c.push_back(Sound("Sound/CupClink", MakeCupClink));
    c.push_back(Sound("Sound/BallLost", MakeBallLost));
    c.push_back(Sound("Sound/Win", MakeWinJingle));
    c.push_back(Sound("Sound/Lose", MakeLoseSting));
    c.push_back(Sound("Sound/Music", MakeMusicLoop));
    const std::pair<const char*, HappyFace> happy[] = {{"happy0", HappyFace::Smiling},
                                                       {"happy1", HappyFace::Grinning},
                                                       {"happy2", HappyFace::StarEyes},
                                                       {"happy3", HappyFace::Laughing}};
    for (const auto& [name, face] : happy) {
        // The enum value is copied into the lambda because the lambda runs long after this local
        // table is gone.
        c.push_back(
            Picture(std::string("Sprite/Emoji/") + name, 256, 256, [f = face] { return DrawHappyEmoji(f); }));
    }
    const std::pair<const char*, SadFace> sad[] = {
        {"sad0", SadFace::Sad}, {"sad1", SadFace::Crying}, {"sad2", SadFace::Dizzy}};
    for (const auto& [name, face] : sad) {
        c.push_back(
            Picture(std::string("Sprite/Emoji/") + name, 256, 256, [f = face] { return DrawSadEmoji(f); }));
    }
    const std::pair<const char*, Icon> icons[] = {{"settings", Icon::Settings},
                                                  {"star", Icon::Star},
                                                  {"restart", Icon::Restart},
                                                  {"back", Icon::Back},
                                                  {"home", Icon::Home},
                                                  {"store", Icon::Store},
                                                  {"soundon", Icon::SoundOn},
                                                  {"soundoff", Icon::SoundOff},
                                                  {"vibrationon", Icon::VibrationOn},
                                                  {"vibrationoff", Icon::VibrationOff},
                                                  {"musicon", Icon::MusicOn},
                                                  {"musicoff", Icon::MusicOff},
                                                  {"switchon", Icon::SwitchOn},
                                                  {"switchoff", Icon::SwitchOff},
                                                  {"close", Icon::Close},
                                                  {"video", Icon::Video},
                                                  {"coin", Icon::Coin}};
    for (const auto& [name, icon] : icons) {
        c.push_back(
            Picture(std::string("Sprite/Icon/") + name, 128, 128, [i = icon] { return DrawIcon(i); }));
    }
    // The sizes are not passed to DrawUiPart. ContactSheet uses them to scale and centre the
    // picture, so they must agree with the size the drawing code returns.
    const std::tuple<const char*, UiPart, int, int> parts[] = {
        {"panel", UiPart::Panel, 256, 256},
        {"button", UiPart::Button, 256, 128},
        {"buttonround", UiPart::RoundButton, 160, 160},
        {"loadingframe", UiPart::LoadingFrame, 256, 64},
        {"loadingfill", UiPart::LoadingFill, 256, 64}};
    for (const auto& [name, part, w, h] : parts) {
        c.push_back(Picture(std::string("Sprite/UI/") + name, w, h, [p = part] { return DrawUiPart(p); }));
    }
    c.push_back(Picture("Sprite/Logo/tumbrix", 1024, 512, DrawLogo));
    c.push_back(Picture("Sprite/Notification/pushlogo", 256, 256, DrawPushLogo));
    c.push_back(Picture("Sprite/Notification/pushicon", 96, 96, DrawPushIcon));
    c.push_back(Picture("Sprite/Tutorial/hand", 256, 256, DrawTutorialHand));
    c.push_back(Picture("Sprite/Particle/soft", 64, 64, [] { return DrawEffect(Effect::Soft); }));
    c.push_back(Picture("Sprite/Particle/smoke", 128, 128, [] { return DrawEffect(Effect::Smoke); }));
    c.push_back(Picture("Sprite/Particle/spark", 128, 128, [] { return DrawEffect(Effect::Spark); }));
    c.push_back(Picture("Sprite/Spike", 128, 64, DrawSpikeStrip));
    return c;
}

// Leaves an unchanged file alone, so that its time stamp does not wake up later build steps.
bool WriteIfChanged(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    {
        // The inner scope closes the reader before the same file is opened for writing.
        std::ifstream in(file, std::ios::binary);
        if (in) {
            const std::vector<std::uint8_t> old((std::istreambuf_iterator<char>(in)),
                                                std::istreambuf_iterator<char>());
            if (old == bytes) {
                // An unchanged file counts as success, so the callers include it in `written`.
                return true;
            }
        }
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

const std::vector<AssetEntry>& Catalog() {
    // The static is initialised once, even with several threads, and is never changed afterwards.
    // References and pointers to its entries therefore stay valid, which GenerateAll's jobs and
    // ContactSheet rely on.
    static const std::vector<AssetEntry> catalog = BuildCatalog();
    return catalog;
}

GenerateResult GenerateAll(const std::filesystem::path& outdir) {
    const auto& catalog = Catalog();
    GenerateResult result;
    // All folders are made before any job starts, so a folder that cannot be created ends the run
    // before any drawing. A folder that already exists is not an error.
    for (const AssetEntry& entry : catalog) {
        const std::filesystem::path folder = (outdir / entry.path).parent_path();
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            result.error = "cannot create " + folder.string() + ": " + ec.message();
            return result;
        }
    }
    // Every entry is independent, so they are drawn side by side; each one's bytes depend only on its code.
    std::vector<std::future<std::vector<std::uint8_t>>> jobs;
    jobs.reserve(catalog.size());
    for (const AssetEntry& entry : catalog) {
        // The async policy rules out deferred execution, which would run each job only inside
        // get(). The captured reference names a catalogue element, not a loop copy, so it outlives
        // this loop. The drawing and sound functions run at the same time and must not share
        // mutable state.
        jobs.push_back(std::async(std::launch::async, [&entry] { return Encode(entry); }));
    }
    for (size_t i = 0; i < catalog.size(); ++i) {
        // Waits for this entry, so files are written in catalogue order whichever job ends first.
        // An exception thrown in a job comes out here. On an early return the remaining futures
        // still block in their destructors until their jobs end.
        const std::vector<std::uint8_t> bytes = jobs[i].get();
        const std::filesystem::path file = outdir / (catalog[i].path + catalog[i].extension);
        // Empty bytes mean the encoder produced nothing; checking first avoids replacing a file
        // with an empty one.
        if (bytes.empty() || !WriteIfChanged(file, bytes)) {
            result.error = "cannot write " + file.string();
            return result;
        }
        ++result.written;
    }
    result.ok = true;
    return result;
}

// Folders are created as the loop goes, so a failure may leave earlier sounds written, with
// `written` telling how many. No check for empty bytes is needed, as EncodeWav emits at least its
// header.
GenerateResult GenerateSounds(const std::filesystem::path& outdir) {
    GenerateResult result;
    for (const AssetEntry& entry : Catalog()) {
        if (!entry.sound)
            continue;
        const std::filesystem::path file = outdir / (entry.path + entry.extension);
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        if (ec || !WriteIfChanged(file, Encode(entry))) {
            result.error = "cannot write " + file.string();
            return result;
        }
        ++result.written;
    }
    result.ok = true;
    return result;
}

// An entry must have one of its two functions set; calling an empty std::function throws.
std::vector<std::uint8_t> Encode(const AssetEntry& entry) {
    return entry.picture ? EncodePng(entry.picture()) : EncodeWav(entry.sound());
}

// Draws each picture entry afresh, in catalogue order from left to right and top to bottom,
// without reading files from disk.
Image ContactSheet() {
    constexpr int kCell = 272;
    constexpr int kInner = 256;
    constexpr int kColumns = 8;
    std::vector<const AssetEntry*> entries;
    for (const AssetEntry& entry : Catalog()) {
        if (entry.picture) {
            entries.push_back(&entry);
        }
    }
    // Integer division rounded up, so a part-filled last row still gets its space: 37 pictures
    // give (37 + 7) / 8 = 5 rows.
    const int rows = static_cast<int>((entries.size() + kColumns - 1) / kColumns);
    Canvas sheet(kCell * kColumns, kCell * rows, 2);
    sheet.Clear({0.5f, 0.5f, 0.5f, 1.0f});
    for (size_t i = 0; i < entries.size(); ++i) {
        const AssetEntry& e = *entries[i];
        // The smaller ratio makes the longer side fit 256 without distortion. A 1024 by 512
        // picture gets 0.25, while a 64 by 64 one is enlarged by 4.
        const double scale =
            std::min(static_cast<double>(kInner) / e.width, static_cast<double>(kInner) / e.height);
        const Vec2 cell{static_cast<double>(i % kColumns) * kCell, static_cast<double>(i / kColumns) * kCell};
        // Centres the scaled picture in its cell. At 256 by 128 it is offset by 8 across and 72
        // down.
        const Vec2 at = cell + Vec2{(kCell - e.width * scale) * 0.5, (kCell - e.height * scale) * 0.5};
        sheet.Draw(e.picture(), at, scale);
    }
    return sheet.Resolve();
}

}  // namespace tools::assetgen
