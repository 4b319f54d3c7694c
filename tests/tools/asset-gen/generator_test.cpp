/*
 * Runs the asset generator into temporary folders and checks what lands on disk against two tables
 * of expected pictures and sounds. The suite's fixture generates everything once, and its tests
 * read that first folder; two of them generate again into sibling folders and compare the bytes.
 * Pictures are decoded with stb_image, while WAV headers and samples are picked apart by hand. A
 * separate test covers an output folder that can't be made.
 */
#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools/assetgen/catalog.h"

namespace fs = std::filesystem;
using namespace tools::assetgen;

namespace {

// Reads the whole file in binary mode. A file that can't be opened gives an empty vector rather
// than an error, so callers check the size before they index into it.
std::vector<std::uint8_t> ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads an unsigned little-endian number by starting at its highest byte and shifting down to the
// lowest: 44 AC 00 00 gives 0xAC44, which is 44100. It takes at most 4 bytes and does no bounds
// check, so the caller makes sure that at + bytes stays within the buffer.
std::uint32_t Le(const std::vector<std::uint8_t>& b, size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        v = (v << 8) | b[at + i];
    }
    return v;
}

// One run into a fresh folder, shared by every test of the suite.
class GeneratedContent : public ::testing::Test {
  protected:
    // GoogleTest calls this once before the first test of the suite. The folder has to exist
    // before First() is used, because that path is built from root_. A failed run is only recorded
    // here and is asserted on in RunsSucceedAndWriteNothingElse.
    static void SetUpTestSuite() {
        root_ = std::make_unique<test_support::TempDir>("tumbrix-assetgen-test");
        first_ = GenerateAll(First());
    }
    // Destroying the TempDir deletes the first run along with the sibling folders other tests made
    // under the same root.
    static void TearDownTestSuite() { root_.reset(); }

    static fs::path First() { return root_->path() / "first"; }
    static fs::path Second() { return root_->path() / "second"; }

    // Static because GoogleTest makes a new fixture object for each test, while the generated
    // files and their result must outlive them all.
    static inline std::unique_ptr<test_support::TempDir> root_;
    static inline GenerateResult first_;
};

// Decides how much solid area a picture must have: a Shape needs more than a twentieth of its
// pixels nearly opaque, a Glow just one.
enum class Alpha {
    Shape,  // transparent around a sizeable opaque shape
    Glow,   // fades from a solid middle to clear edges
};

// The path has no extension and is relative to the output folder; the tests append ".png".
struct PictureCase {
    const char* path;
    int width;
    int height;
    Alpha alpha;
};

// The resource paths scenes and the launch screen refer to, with the sizes they are laid out for.
const PictureCase kPictures[] = {
    {"Sprite/Emoji/happy0", 256, 256, Alpha::Shape},
    {"Sprite/Emoji/happy1", 256, 256, Alpha::Shape},
    {"Sprite/Emoji/happy2", 256, 256, Alpha::Shape},
    {"Sprite/Emoji/happy3", 256, 256, Alpha::Shape},
    {"Sprite/Emoji/sad0", 256, 256, Alpha::Shape},
    {"Sprite/Emoji/sad1", 256, 256, Alpha::Shape},
    {"Sprite/Emoji/sad2", 256, 256, Alpha::Shape},
    {"Sprite/Icon/settings", 128, 128, Alpha::Shape},
    {"Sprite/Icon/star", 128, 128, Alpha::Shape},
    {"Sprite/Icon/restart", 128, 128, Alpha::Shape},
    {"Sprite/Icon/back", 128, 128, Alpha::Shape},
    {"Sprite/Icon/home", 128, 128, Alpha::Shape},
    {"Sprite/Icon/store", 128, 128, Alpha::Shape},
    {"Sprite/Icon/soundon", 128, 128, Alpha::Shape},
    {"Sprite/Icon/soundoff", 128, 128, Alpha::Shape},
    {"Sprite/Icon/vibrationon", 128, 128, Alpha::Shape},
    {"Sprite/Icon/vibrationoff", 128, 128, Alpha::Shape},
    {"Sprite/Icon/musicon", 128, 128, Alpha::Shape},
    {"Sprite/Icon/musicoff", 128, 128, Alpha::Shape},
    {"Sprite/Icon/switchon", 128, 128, Alpha::Shape},
    {"Sprite/Icon/switchoff", 128, 128, Alpha::Shape},
    {"Sprite/Icon/close", 128, 128, Alpha::Shape},
    {"Sprite/Icon/video", 128, 128, Alpha::Shape},
    {"Sprite/Icon/coin", 128, 128, Alpha::Shape},
    {"Sprite/UI/panel", 256, 256, Alpha::Shape},
    {"Sprite/UI/button", 256, 128, Alpha::Shape},
    {"Sprite/UI/buttonround", 160, 160, Alpha::Shape},
    {"Sprite/UI/loadingframe", 256, 64, Alpha::Shape},
    {"Sprite/UI/loadingfill", 256, 64, Alpha::Shape},
    {"Sprite/Logo/tumbrix", 1024, 512, Alpha::Shape},
    {"Sprite/Notification/pushlogo", 256, 256, Alpha::Shape},
    {"Sprite/Notification/pushicon", 96, 96, Alpha::Shape},
    {"Sprite/Tutorial/hand", 256, 256, Alpha::Shape},
    {"Sprite/Particle/soft", 64, 64, Alpha::Glow},
    {"Sprite/Particle/smoke", 128, 128, Alpha::Glow},
    {"Sprite/Particle/spark", 128, 128, Alpha::Glow},
    {"Sprite/Spike", 128, 64, Alpha::Shape},
};

// Length limits are inclusive and in seconds. The rate is both the value expected in the header
// and the divisor that turns a sample count into a length.
struct SoundCase {
    const char* path;
    double minSeconds;
    double maxSeconds;
    std::uint32_t rate = 44100;
    bool loops = false;  ///< ends where it starts instead of fading out
};

// Music is the one entry that overrides the defaults, with half the sample rate and a looping end.
const SoundCase kSounds[] = {
    {"Sound/BtnClick", 0.04, 0.09},  {"Sound/Bomb", 0.8, 1.2},      {"Sound/PinPull", 0.15, 0.3},
    {"Sound/ColourPop", 0.06, 0.15}, {"Sound/CupClink", 0.08, 0.2}, {"Sound/BallLost", 0.2, 0.45},
    {"Sound/Win", 0.8, 1.6},         {"Sound/Lose", 0.8, 1.4},      {"Sound/Music", 15.0, 30.0, 22050, true},
};

TEST_F(GeneratedContent, RunsSucceedAndWriteNothingElse) {
    ASSERT_TRUE(first_.ok) << first_.error;
    // Comparing two sets catches a missing file as well as an unexpected one, and a failure prints
    // both lists.
    std::set<std::string> expected;
    for (const PictureCase& p : kPictures) {
        expected.insert(std::string(p.path) + ".png");
    }
    for (const SoundCase& s : kSounds) {
        expected.insert(std::string(s.path) + ".wav");
    }
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(First())) {
        if (entry.is_regular_file()) {
            // generic_string uses forward slashes on every platform, which is how the tables spell
            // their paths.
            found.insert(fs::relative(entry.path(), First()).generic_string());
        }
    }
    EXPECT_EQ(found, expected);
    // The generator's own count must agree too, so a file written twice or left out of the count
    // shows up here.
    EXPECT_EQ(first_.written, static_cast<int>(expected.size()));
}

TEST_F(GeneratedContent, PicturesDecodeWithTheirSizeAndAlpha) {
    for (const PictureCase& c : kPictures) {
        SCOPED_TRACE(c.path);
        const std::vector<std::uint8_t> png = ReadFile(First() / (std::string(c.path) + ".png"));
        ASSERT_FALSE(png.empty());
        int w = 0;
        int h = 0;
        int channels = 0;
        // Asking for 4 channels fixes the layout of the pixel buffer, while `channels` still
        // reports what the file itself stores. The later check on it therefore proves that the PNG
        // carries an alpha channel, not that the decoder added one.
        stbi_uc* pixels =
            stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &channels, 4);
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(h, c.height);
        EXPECT_EQ(channels, 4);
        int clear = 0;
        int solid = 0;
        for (int i = 0; i < w * h; ++i) {
            clear += pixels[i * 4 + 3] == 0 ? 1 : 0;
            // From 250 up counts as solid, so slight softness in a shape's body is accepted.
            solid += pixels[i * 4 + 3] >= 250 ? 1 : 0;
        }
        // The corner's alpha is copied out now because the buffer is freed before the expectations
        // run.
        const int corner = pixels[3];
        stbi_image_free(pixels);
        EXPECT_GT(solid, 0) << "nothing opaque";
        EXPECT_GT(clear, 0) << "no transparent background";
        EXPECT_EQ(corner, 0) << "top-left corner should be transparent";
        if (c.alpha == Alpha::Shape) {
            // For a 256 x 256 picture the bar is 65536 / 20 = 3276 pixels.
            EXPECT_GT(solid, w * h / 20) << "shape too small or too faint";
        }
    }
}

TEST_F(GeneratedContent, SoundsAreMonoPcmWithinLengthAndHeadroom) {
    for (const SoundCase& c : kSounds) {
        SCOPED_TRACE(c.path);
        const std::vector<std::uint8_t> wav = ReadFile(First() / (std::string(c.path) + ".wav"));
        // Stops the test on a truncated file, since the header reads below reach up to byte 43.
        ASSERT_GE(wav.size(), 44u);
        EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
        // A RIFF size field leaves out the 8 bytes of the tag and of the field itself.
        EXPECT_EQ(Le(wav, 4, 4), wav.size() - 8);
        EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
        EXPECT_EQ(Le(wav, 16, 4), 16u);         // fmt chunk size
        EXPECT_EQ(Le(wav, 20, 2), 1u);          // PCM
        EXPECT_EQ(Le(wav, 22, 2), 1u);          // mono
        EXPECT_EQ(Le(wav, 24, 4), c.rate);      // sample rate
        EXPECT_EQ(Le(wav, 28, 4), c.rate * 2);  // byte rate
        EXPECT_EQ(Le(wav, 32, 2), 2u);          // block align
        EXPECT_EQ(Le(wav, 34, 2), 16u);         // bits
        EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
        const std::uint32_t bytes = Le(wav, 40, 4);
        // Has to be an assertion: the sample loop trusts this length and would read past the
        // buffer if the header claimed more data than there is.
        ASSERT_EQ(bytes, wav.size() - 44);
        const size_t count = bytes / 2;
        const double seconds = static_cast<double>(count) / c.rate;
        EXPECT_GE(seconds, c.minSeconds);
        EXPECT_LE(seconds, c.maxSeconds);
        int peak = 0;
        int tail = 0;
        int largestStep = 0;
        for (size_t i = 0; i < count; ++i) {
            // The cast restores the sign that Le drops, so the bytes FF FF become -1 and not
            // 65535.
            const int s = static_cast<std::int16_t>(Le(wav, 44 + 2 * i, 2));
            peak = std::max(peak, std::abs(s));
            // Picks the last 5 ms: 44100 / 200 = 220 samples, or 110 at 22050.
            if (i + c.rate / 200 >= count) {
                tail = std::max(tail, std::abs(s));
            }
            if (i > 0) {
                // Offset 42 + 2 * i is the sample before i, which is why the first sample is
                // skipped.
                largestStep =
                    std::max(largestStep, std::abs(s - static_cast<std::int16_t>(Le(wav, 42 + 2 * i, 2))));
            }
        }
        EXPECT_LT(peak, 32767) << "a sample at full scale";
        EXPECT_GT(peak, 32767 / 3) << "too quiet";
        if (c.loops) {
            // Wrapping from the last sample to the first must be no bigger a jump than the sound makes
            // itself.
            const int first = static_cast<std::int16_t>(Le(wav, 44, 2));
            const int last = static_cast<std::int16_t>(Le(wav, 44 + 2 * (count - 1), 2));
            EXPECT_LE(std::abs(first - last), largestStep) << "the loop clicks where it wraps";
        } else {
            // 328 is about 1 % of full scale.
            EXPECT_LT(tail, 328) << "the last 5 ms should have faded out";
        }
    }
}

// Guards against output that depends on time, unseeded randomness or iteration order. The files to
// compare come from the first run's folder, and each is looked up under the same relative path in
// the second.
TEST_F(GeneratedContent, TwoRunsGiveTheSameBytes) {
    const GenerateResult second = GenerateAll(Second());
    ASSERT_TRUE(second.ok) << second.error;
    for (const auto& entry : fs::recursive_directory_iterator(First())) {
        if (!entry.is_regular_file()) {
            continue;
        }
        const fs::path rel = fs::relative(entry.path(), First());
        SCOPED_TRACE(rel.generic_string());
        EXPECT_EQ(ReadFile(entry.path()), ReadFile(Second() / rel));
    }
}

// What a web page makes as it starts: the same sound files, byte for byte, and no picture.
TEST_F(GeneratedContent, SoundsAloneAreTheSoundsOfAFullRun) {
    const fs::path sounds = root_->path() / "sounds";
    const GenerateResult result = GenerateSounds(sounds);
    ASSERT_TRUE(result.ok) << result.error;
    int expected = 0;
    for (const auto& entry : fs::recursive_directory_iterator(First())) {
        if (entry.is_regular_file() && entry.path().extension() == ".wav") {
            ++expected;
            const fs::path rel = fs::relative(entry.path(), First());
            SCOPED_TRACE(rel.generic_string());
            EXPECT_EQ(ReadFile(entry.path()), ReadFile(sounds / rel));
        }
    }
    // Without this, a first run that held no sounds would let the comparison pass with nothing
    // compared.
    EXPECT_GT(expected, 0);
    EXPECT_EQ(result.written, expected);
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(sounds))
        files += entry.is_regular_file() ? 1 : 0;
    // Every expected sound was matched above, so an equal number of files leaves no room for a
    // picture.
    EXPECT_EQ(files, expected);
}

// Puts a regular file where a parent folder is needed, so creating "blocker/out" fails whichever
// user runs the test. The temporary stream closes at the end of its statement, so the file exists
// before the generator starts.
TEST(GenerateAll, ReportsAFolderItCannotCreate) {
    const test_support::TempDir dir("tumbrix-assetgen-blocker");
    const fs::path blocker = dir.path() / "blocker";
    std::ofstream(blocker) << "a file where the output folder should be";
    const GenerateResult result = GenerateAll(blocker / "out");
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("cannot create"), std::string::npos) << result.error;
}

}  // namespace
