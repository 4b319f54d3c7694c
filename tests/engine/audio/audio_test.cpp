/*
 * Tests WAV reading, the playing of sources in game time, and the loading of clips and sources
 * from content files. MakeWav builds files in memory, so each case can vary one header value or
 * damage chosen bytes before Read parses them. The source tests use a silent backend that counts
 * voices and move the clock in fixed frames through RunUntil, so no sound device or real waiting
 * is involved. The content tests add a served folder on top of that fixture. Engine state is
 * shared by the whole process, so it is reset before and after each fixture test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_content.h"
#include "engine/audio/audio_source.h"
#include "engine/content/object_file.h"
#include "engine/content/resources.h"
#include "engine/core/engine.h"
#include "engine/core/reset.h"
#include "support/content_folder.h"
#include "support/error_text.h"

using engine::Audio;
using engine::AudioClip;
using engine::AudioSource;
using engine::Engine;
using engine::GameObject;
namespace content = engine::content;

namespace {

// The step of every simulated frame, so 30 frames make up the half-second clip used below.
constexpr float kFrame = 1.0f / 60.0f;

// Bytes are gathered in a string: GCC 12 warns falsely about growing small byte vectors.
void Put16(std::string& out, unsigned v) {
    // WAV numbers are little-endian, so the low byte goes first: 0x1234 becomes 34 12.
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>((v >> 8) & 0xff));
}

// The low half goes first, again for little-endian order: 0x00010002 becomes 02 00 01 00.
void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

void PutTag(std::string& out, const char* tag) {
    // Copies exactly four bytes, so a tag must have four characters; the trailing space in "fmt "
    // counts.
    out.append(tag, 4);
}

// The tests fill this in by position, as in {44100, 2, 4410, 16, 1, ""}, so reordering the fields
// would silently change their meaning. The defaults give 11025 frames at 22050 Hz, which is 0.5 s.
struct WavFormat {
    int rate = 22050;
    int channels = 1;
    int frames = 11025;
    int bits = 16;
    // The format code of the fmt chunk: 1 is PCM, and 3, used by a rejected case, is floating
    // point.
    int format = 1;
    std::string extraChunk;  // an odd-sized chunk before the data, to test padding
};

// A tiny WAV file: "RIFF", "WAVE", fmt, an optional extra chunk, then data (a ramp).
std::vector<std::uint8_t> MakeWav(const WavFormat& wav) {
    // Bytes in one frame across all channels: 16-bit stereo gives 2 * 16 / 8 = 4.
    const int blockAlign = wav.channels * wav.bits / 8;
    // The explicit length is needed because the string would otherwise end at its first zero byte.
    std::string out("RIFF\0\0\0\0", 8);  // the size is patched below
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, static_cast<unsigned>(wav.format));
    Put16(out, static_cast<unsigned>(wav.channels));
    Put32(out, static_cast<std::uint32_t>(wav.rate));
    Put32(out, static_cast<std::uint32_t>(wav.rate * blockAlign));
    Put16(out, static_cast<unsigned>(blockAlign));
    Put16(out, static_cast<unsigned>(wav.bits));
    if (!wav.extraChunk.empty()) {
        PutTag(out, "LIST");
        // The size leaves out the padding byte: "odd" is stored as 3 although four bytes follow. A
        // reader that ignores the padding would look for the next tag one byte too early.
        Put32(out, static_cast<std::uint32_t>(wav.extraChunk.size()));
        out += wav.extraChunk;
        if (wav.extraChunk.size() % 2)
            out.push_back(0);
    }
    PutTag(out, "data");
    Put32(out, static_cast<std::uint32_t>(wav.frames * blockAlign));
    for (int i = 0; i < wav.frames * wav.channels; ++i)
        Put16(out, static_cast<unsigned>(i * 7) & 0xffff);
    // Counts everything after the tag and the size field themselves, hence the 8. The default file
    // has 44 header bytes and 22050 data bytes, which gives 22086.
    const auto riffSize = static_cast<std::uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i)
        out[4 + static_cast<std::size_t>(i)] = static_cast<char>(riffSize >> (8 * i));
    return std::vector<std::uint8_t>(out.begin(), out.end());
}

// Returns the clip, or null on failure, and overwrites `error` in both cases. The text is taken
// before the value is moved out of the result.
std::shared_ptr<AudioClip> Read(const std::vector<std::uint8_t>& bytes, std::string& error) {
    auto clip = engine::ReadWav(bytes);
    error = test_support::ErrorText(clip);
    return clip ? std::move(clip).value() : nullptr;
}

TEST(WavTest, TheClipLengthComesFromTheHeader) {
    struct Case {
        WavFormat wav;
        float length;
    };
    // Length is frames divided by rate, whatever the channel count: 4410 stereo frames at 44100 Hz
    // last 0.1 s. The third case also has to step over a padded chunk, and the last shows that a
    // file without samples is valid.
    const Case cases[] = {
        {{22050, 1, 11025, 16, 1, ""}, 0.5f},
        {{44100, 2, 4410, 16, 1, ""}, 0.1f},
        {{8000, 1, 12000, 16, 1, "odd"}, 1.5f},
        {{48000, 1, 0, 16, 1, ""}, 0.0f},
    };
    for (const Case& c : cases) {
        std::string error;
        auto clip = Read(MakeWav(c.wav), error);
        ASSERT_NE(clip, nullptr) << error;
        EXPECT_FLOAT_EQ(clip->length(), c.length);
        EXPECT_EQ(clip->frequency(), c.wav.rate);
        EXPECT_EQ(clip->channels(), c.wav.channels);
        EXPECT_EQ(clip->samples(), c.wav.frames);
    }
    std::string error;
    // Three stereo frames make six samples, so the ramp of sevens ends at 35.
    auto clip = Read(MakeWav({44100, 2, 3, 16, 1, ""}), error);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->data(), (std::vector<std::int16_t>{0, 7, 14, 21, 28, 35}))
        << "little-endian, interleaved";
}

TEST(WavTest, MalformedFilesAreRejectedWithTheReason) {
    auto truncated = MakeWav({});
    // The data chunk still announces 22050 bytes, but only 21950 are left.
    truncated.resize(truncated.size() - 100);
    auto lying = MakeWav({});
    // Turns the announced size from 22086 into 22271, more than the file holds, and the file must
    // still load.
    lying[4] = 0xff;  // the RIFF size is not checked, each chunk's is
    auto dataFirst = MakeWav({});
    // Offset 12 holds the "fmt " tag. Renaming it leaves a well-formed 16-byte chunk, so only the
    // order of chunks is wrong.
    std::copy_n("data", 4, dataFirst.begin() + 12);
    auto noData = MakeWav({});
    // Cuts after the 12-byte RIFF header and the 24-byte fmt chunk, so the file ends cleanly on a
    // chunk boundary.
    noData.resize(36);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* error;
    };
    const Case cases[] = {
        {"empty", {}, "not a RIFF WAVE file"},
        {"8-bit", MakeWav({8000, 1, 10, 8, 1, ""}), "not 16-bit PCM"},
        {"floating point", MakeWav({8000, 1, 10, 16, 3, ""}), "not 16-bit PCM"},
        {"no channels", MakeWav({8000, 0, 10, 16, 1, ""}),
         "the fmt chunk has no valid channel count, rate and block size"},
        {"truncated data", truncated, "a chunk runs past the end of the file"},
        {"data before fmt", dataFirst, "the data chunk comes before the fmt chunk"},
        {"no data chunk", noData, "no data chunk"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(Read(c.bytes, error), nullptr) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
    std::string error;
    EXPECT_NE(Read(lying, error), nullptr) << error;
}

class AudioSourceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The reset comes before SetBackend, so the silent backend is installed into the fresh
        // state.
        engine::ResetProcessState();
        silent = std::make_shared<engine::SilentAudioBackend>();
        Audio::SetBackend(silent);
        clip = std::make_shared<AudioClip>(22050, 1, std::vector<std::int16_t>(11025));  // 0.5 s
    }
    void TearDown() override { engine::ResetProcessState(); }
    // Makes a new object for each call, even under a name already used, so sounds can overlap. The
    // source belongs to that object in the engine, and tests must not delete it.
    AudioSource* OneShot(const char* name) {
        auto* source = engine::engine().CreateGameObject(name)->AddComponent<AudioSource>();
        source->SetClip(clip);
        return source;
    }
    // `seconds` is a point in game time, not a duration. An engine that has not run yet gets at
    // least one frame, even for 0.0. The small tolerance keeps rounding in the summed frame times
    // from adding an extra frame.
    static void RunUntil(double seconds) {
        while (engine::engine().frameCount() == 0 || engine::engine().time() + 1e-9 < seconds) {
            engine::engine().RunFrame(kFrame);
        }
    }
    std::shared_ptr<engine::SilentAudioBackend> silent;
    std::shared_ptr<AudioClip> clip;
};

TEST_F(AudioSourceTest, AOneShotPlaysForItsClipsLengthInGameTime) {
    RunUntil(0.0);
    AudioSource* first = OneShot("Sound/Bomb");
    first->Play();
    RunUntil(0.25);
    AudioSource* second = OneShot("Sound/Bomb");
    second->Play();
    EXPECT_TRUE(first->isPlaying());
    EXPECT_EQ(silent->playingVoices(), 2) << "sounds overlap freely";
    EXPECT_NEAR(first->time(), 0.25f, 1e-4f);
    // One frame before the end, which together with the next check pins the stop to the exact
    // frame.
    RunUntil(0.5 - kFrame);
    EXPECT_TRUE(first->isPlaying());
    RunUntil(0.5);
    EXPECT_FALSE(first->isPlaying()) << "its length has passed";
    EXPECT_TRUE(second->isPlaying());
    EXPECT_EQ(silent->playingVoices(), 1);
    RunUntil(0.75);
    EXPECT_FALSE(second->isPlaying());
    EXPECT_EQ(silent->playingVoices(), 0);
    // Counts voices ever started, unlike playingVoices, which has dropped back to 0.
    EXPECT_EQ(silent->voicesStarted(), 2u);
}

TEST_F(AudioSourceTest, SourcesStopWhenHiddenAndLoopUntilStopped) {
    AudioSource* source = OneShot("music");
    source->gameObject().SetActive(false);
    source->Play();
    EXPECT_FALSE(source->isPlaying()) << "nothing plays on a hidden object";
    EXPECT_EQ(silent->voicesStarted(), 0u);
    source->gameObject().SetActive(true);
    source->SetLoop(true);
    source->Play();
    // Four full passes of the 0.5 s clip take 2.0 s, so the position is 0.2 s into the fifth.
    RunUntil(2.2);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.2f, 1e-3f);
    // No frame runs before the checks below, so hiding the object has to stop the voice at once.
    source->gameObject().SetActive(false);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(silent->playingVoices(), 0) << "the voice was stopped";

    AudioSource* none = engine::engine().CreateGameObject("empty")->AddComponent<AudioSource>();
    none->Play();
    EXPECT_FALSE(none->isPlaying()) << "no clip, no sound";
    // Too high a volume is limited to 1 rather than refused.
    none->SetVolume(3.0f);
    EXPECT_EQ(none->volume(), 1.0f);
}

class AudioContentTest : public AudioSourceTest, protected test_support::ContentFolder {
  protected:
    void SetUp() override {
        // Runs first because it resets the engine, so the registrations below are made after that
        // reset. They in turn come before Serve, so the loader knows the audio types by the time
        // the folder is served.
        AudioSourceTest::SetUp();
        engine::RegisterAudioComponents();
        engine::RegisterAudioAssets(*loader);
        Serve();
    }
};

TEST_F(AudioContentTest, ClipsLoadByPathAndContentFilesPlaceSources) {
    WriteBytes("Sound/BtnClick.wav", MakeWav({22050, 1, 2205, 16, 1, ""}));
    auto click = content::Resources::Load<AudioClip>("Sound/BtnClick");
    ASSERT_NE(click, nullptr);
    EXPECT_FLOAT_EQ(click->length(), 0.1f);
    EXPECT_EQ(click->path(), "Sound/BtnClick");

    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is loaded. The clip is named without its extension, just as in the call to Load above.
    std::ofstream(dir / "Launch.json") << R"({"name": "Launcher", "components": [
        {"type": "AudioSource", "clip": "Sound/BtnClick", "volume": 0.5, "loop": true}]})";
    std::string error;
    auto launcherRead = content::LoadPrefabFile(dir / "Launch.json");
    ASSERT_TRUE(launcherRead) << test_support::ErrorText(launcherRead);
    GameObject* launcher = std::move(launcherRead).value();
    auto* source = launcher->GetComponent<AudioSource>();
    EXPECT_FLOAT_EQ(source->clip()->length(), 0.1f);
    EXPECT_EQ(source->volume(), 0.5f);
    EXPECT_TRUE(source->loop());

    std::ofstream(dir / "Bad.json")
        << R"({"name": "x", "components": [{"type": "AudioSource", "clip": "Sound/No"}]})";
    const auto loaded = content::LoadPrefabFile(dir / "Bad.json");
    EXPECT_FALSE(loaded);
    error = test_support::ErrorText(loaded);
    EXPECT_NE(error.find("clip: expected the path of an AudioClip (\"Sound/No\" has none)"),
              std::string::npos)
        << error;

    WriteBytes("Sound/Broken.wav", {'R', 'I', 'F', 'F'});
    EXPECT_EQ(content::Resources::Load<AudioClip>("Sound/Broken"), nullptr);
    // Exactly one entry shows that the failed prefab above reported its error only through its
    // result, while a broken asset returns null and leaves its reason in this list.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Broken.wav: not a RIFF WAVE file"), std::string::npos) << errors[0];
}

}  // namespace
