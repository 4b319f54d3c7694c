// What the game sounds like, recorded: the program in a window, its sound written by SDL's disk
// driver, and the program's report of the sounds it started and the events of the level. The run
// holds the stream to game time (--audio-lockstep), so a sound started in a frame is in the file
// at that frame's time plus the silence written before the hold began.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/core/reset.h"
#include "engine/prefs/player_prefs.h"
#include "game/profile/keys_helper.h"
#include "support/program_runner.h"

using nlohmann::json;
using test_support::ReadFile;
using test_support::RunProgram;
using test_support::TempDir;
using test_support::WriteFile;

namespace {

// What the mixer opens: 16-bit stereo at 44.1 kHz.
constexpr int kRate = 44100;
constexpr int kChannels = 2;
// How late after its frame a sound may start.
constexpr double kOnsetBound = 0.050;
// A clip sounds where the stream matches its start at least this well (1 for the clip alone, at
// any volume).
constexpr double kPresent = 0.6;
// How much of a clip's start is matched: enough to tell the clips apart, little enough that the
// sounds after it seldom overlap.
constexpr std::size_t kMatchFrames = 1536;
// Sounds' limits: the cup's clink voices, and the mix's peaks added up, as a share of full scale.
constexpr int kClinkVoices = 4;
constexpr double kHeadroom = 0.9;

const std::string kClick = "Sound/BtnClick", kPull = "Sound/PinPull", kPop = "Sound/ColourPop",
                  kClink = "Sound/CupClink", kBlast = "Sound/Bomb", kLost = "Sound/BallLost",
                  kWin = "Sound/Win", kLose = "Sound/Lose", kMusic = "Sound/Music";

std::shared_ptr<engine::AudioClip> ReadClip(const std::string& name) {
    const auto file = std::filesystem::path(TUMBRIX_BINARY_DIR) / "generated-content" / (name + ".wav");
    const std::string bytes = ReadFile(file);
    auto clip = engine::ReadWav(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    if (!clip)
        throw std::runtime_error(file.string() + ": " + clip.error().what);
    return std::move(clip).value();
}

// A clip as the mixer plays it, one side: converted by SDL to the device's rate as the game does.
std::vector<float> Clip(const std::string& name) {
    const auto clip = ReadClip(name);
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, static_cast<Uint8>(clip->channels()), clip->frequency(),
                          AUDIO_S16SYS, 1, kRate) < 0)
        throw std::runtime_error(SDL_GetError());
    const std::size_t inBytes = clip->data().size() * sizeof(std::int16_t);
    std::vector<std::uint8_t> bytes(inBytes * static_cast<std::size_t>(std::max(cvt.len_mult, 1)));
    std::memcpy(bytes.data(), clip->data().data(), inBytes);
    cvt.buf = bytes.data();
    cvt.len = static_cast<int>(inBytes);
    if (cvt.needed && SDL_ConvertAudio(&cvt) != 0)
        throw std::runtime_error(SDL_GetError());
    const std::size_t outBytes = static_cast<std::size_t>(cvt.needed ? cvt.len_cvt : cvt.len);
    std::vector<float> samples(outBytes / sizeof(std::int16_t));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        std::int16_t s = 0;
        std::memcpy(&s, bytes.data() + i * sizeof(s), sizeof(s));
        samples[i] = static_cast<float>(s) / 32768.0f;
    }
    return samples;
}

double Seconds(const json& moment) {
    return moment["time"].get<double>();
}

std::vector<json> Where(const json& list, const char* key, const std::string& value) {
    std::vector<json> found;
    for (const json& m : list)
        if (m[key] == value)
            found.push_back(m);
    return found;
}

// One run of the game in a window with its sound written to a file.
struct Recording {
    json report;
    std::vector<float> left;  // the mixer plays mono clips alike on both sides
    int peak = 0;             // highest sample of either side

    json Sounds(const std::string& name) const { return Where(report["soundsStarted"], "name", name); }
    json Events(const std::string& what) const { return Where(report["levelEvents"], "event", what); }

    // How well the stream at frame `at` matches the start of `clip`.
    double Match(const std::vector<float>& clip, std::size_t at) const {
        const std::size_t n = std::min(clip.size(), kMatchFrames);
        if (at + n > left.size())
            return 0.0;
        double sc = 0.0, ss = 0.0, cc = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            sc += static_cast<double>(left[at + i]) * clip[i];
            ss += static_cast<double>(left[at + i]) * left[at + i];
            cc += static_cast<double>(clip[i]) * clip[i];
        }
        return ss > 0.0 && cc > 0.0 ? sc / std::sqrt(ss * cc) : 0.0;
    }

    struct Onset {
        double at = 0.0;  // seconds into the stream
        double match = 0.0;
    };

    // The best match of `clip` from `from` to `to` seconds into the stream.
    Onset Find(const std::vector<float>& clip, double from, double to) const {
        Onset best;
        const auto first = static_cast<std::size_t>(std::max(0.0, from) * kRate);
        const auto last = static_cast<std::size_t>(std::max(0.0, to) * kRate);
        for (std::size_t at = first; at <= last; ++at) {
            if (const double m = Match(clip, at); m > best.match)
                best = {static_cast<double>(at) / kRate, m};
        }
        return best;
    }
};

struct Switches {
    bool sound;
    bool music;
};

const std::string kWinLevelTen =
    "wait-until home\nclick UIHome/Bg\nwait-until gaming\nplay-solution\nwait-until result 40\nwait 1.5\n";
// Level 2 is lost by opening its lower pin first: the grey balls drop into the cup.
const std::string kLoseLevelTwo =
    "wait-until home\nclick UIHome/Bg\nwait-until gaming\ntap-pin 1\nwait-until result 30\nwait 1.5\n";

class SoundCaptureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const std::string& name : {kClick, kPull, kPop, kClink, kBlast, kLost, kWin, kLose, kMusic})
            clips[name] = Clip(name);
    }

    std::optional<Recording> Record(int level, Switches on, const std::string& script) {
        const auto data = dir.path() / "data";
        engine::PlayerPrefs::Open(data);
        engine::PlayerPrefs::SetInt(KeysHelper::KEY_PlayerLevel, level);
        engine::PlayerPrefs::SetInt(KeysHelper::KEY_SoundEnable, on.sound ? 1 : 0);
        engine::PlayerPrefs::SetInt(KeysHelper::KEY_MusicEnable, on.music ? 1 : 0);
        engine::ResetProcessState();
        const auto raw = dir.path() / "sound.raw", report = dir.path() / "report.json",
                   scriptFile = dir.path() / "script.txt";
        WriteFile(scriptFile, script);
        const auto run = RunProgram(
            TUMBRIX_PROGRAM,
            "--seed 1 --audio-lockstep --data-dir " + data.string() + " --script " + scriptFile.string() +
                " --report " + report.string(),
            // Mesa's software driver keeps allocations until exit; the headless runs check for leaks.
            "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" + raw.string() +
                " ASAN_OPTIONS=detect_leaks=0 TUMBRIX_WINDOW_SIZE=270x480");
        if (run.exitCode == 1 && run.output.find("no window") != std::string::npos) {
            noWindow = run.output;
            return std::nullopt;
        }
        EXPECT_EQ(run.exitCode, 0) << run.output;
        if (run.exitCode != 0)
            return std::nullopt;
        Recording r;
        r.report = json::parse(ReadFile(report));
        const std::string bytes = ReadFile(raw);
        EXPECT_EQ(bytes.size() % (kChannels * sizeof(std::int16_t)), 0u);
        std::vector<std::int16_t> samples(bytes.size() / sizeof(std::int16_t));
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(std::int16_t));
        for (std::size_t i = 0; i + 1 < samples.size(); i += kChannels) {
            r.left.push_back(static_cast<float>(samples[i]) / 32768.0f);
            r.peak = std::max(
                {r.peak, std::abs(static_cast<int>(samples[i])), std::abs(static_cast<int>(samples[i + 1]))});
        }
        EXPECT_GT(r.left.size(), 0u) << "nothing was recorded";
        return r;
    }

    // Seconds from game time to stream time: the silence before the hold, measured on the run's
    // first effect, the button click that starts the level.
    double Offset(const Recording& r) const {
        const json first = r.Sounds(kClick).at(0);
        const Recording::Onset o = r.Find(clips.at(first["name"]), Seconds(first), Seconds(first) + 0.2);
        EXPECT_GE(o.match, kPresent) << "the first sound, " << first.dump() << ", is not in the stream";
        return o.at - Seconds(first);
    }

    // Every effect sound started in the run is heard within the bound of its frame.
    void ExpectEachSoundAtItsFrame(const Recording& r) const {
        const double offset = Offset(r);
        EXPECT_GE(offset, 0.0);
        EXPECT_LT(offset, 0.1) << "the stream started long before the game";
        double farthest = 0.0;
        for (const json& s : r.report["soundsStarted"]) {
            if (s["name"] == kMusic)
                continue;
            const double due = Seconds(s) + offset;
            const Recording::Onset o = r.Find(clips.at(s["name"]), due - kOnsetBound, due + kOnsetBound);
            EXPECT_GE(o.match, kPresent)
                << s.dump() << ": not heard within " << kOnsetBound << " s (best " << o.at - due << " s off)";
            // A clink or a pop among others of its kind may have matched a neighbour's start.
            const bool alone = std::none_of(r.report["soundsStarted"].begin(),
                                            r.report["soundsStarted"].end(), [&](const json& other) {
                                                return &other != &s && other["name"] == s["name"] &&
                                                       std::abs(Seconds(other) - Seconds(s)) < 0.1;
                                            });
            if (alone)
                farthest = std::max(farthest, std::abs(o.at - due));
        }
        RecordProperty("offset_ms", std::to_string(offset * 1000));
        RecordProperty("farthest_lone_onset_ms", std::to_string(farthest * 1000));
    }

    TempDir dir{"tumbrix-sound"};
    std::string noWindow;
    std::map<std::string, std::vector<float>> clips;
};

// Each sound answers its action in the frame of the action.
void ExpectSoundsOnTheirEvents(const Recording& r, const std::string& sound, const std::string& event) {
    const json sounds = r.Sounds(sound), events = r.Events(event);
    for (const json& s : sounds) {
        const bool onEvent = std::any_of(events.begin(), events.end(),
                                         [&](const json& e) { return e["frame"] == s["frame"]; });
        EXPECT_TRUE(onEvent) << sound << " in frame " << s["frame"] << " with no " << event << " there";
    }
}

TEST_F(SoundCaptureTest, AWinWithABlastHearsEveryActionAtItsFrameWithinTheVoicesAndUnderFullScale) {
    // Level 10: a pull frees a bomb whose blast opens the way, the coloured balls turn the grey
    // ones as they fall, and they all pour into the cup.
    const auto r = Record(10, {true, false}, kWinLevelTen);
    if (!noWindow.empty())
        GTEST_SKIP() << "no GL context on this machine: " << noWindow;
    ASSERT_TRUE(r);
    ASSERT_EQ(r->report["isWin"], true) << r->report.dump();

    EXPECT_EQ(r->Sounds(kPull).size(), r->Events("pin").size());
    EXPECT_EQ(r->Sounds(kPull).size(), 3u);
    ExpectSoundsOnTheirEvents(*r, kPull, "pin");
    ExpectSoundsOnTheirEvents(*r, kClink, "cup");
    ASSERT_EQ(r->Sounds(kWin).size(), 1u);
    ExpectSoundsOnTheirEvents(*r, kWin, "result");
    EXPECT_GE(r->Sounds(kBlast).size(), 1u);
    EXPECT_GE(r->Sounds(kPop).size(), 1u);
    EXPECT_EQ(r->Sounds(kLost).size(), 0u);
    ExpectEachSoundAtItsFrame(*r);

    // The pour: more balls than clinks, and never more than the clink's voices sounding at once.
    const json clinks = r->Sounds(kClink);
    ASSERT_FALSE(clinks.empty());
    EXPECT_LT(clinks.size(), r->report["SphereInBoxCount"].get<std::size_t>());
    const double clinkLength = static_cast<double>(clips[kClink].size()) / kRate;
    for (const json& c : clinks) {
        const auto sounding = std::count_if(clinks.begin(), clinks.end(), [&](const json& other) {
            return Seconds(other) <= Seconds(c) && Seconds(c) < Seconds(other) + clinkLength;
        });
        EXPECT_LE(sounding, kClinkVoices) << "at " << Seconds(c) << " s";
    }

    // Everything at once stays under full scale, with the mix's headroom.
    EXPECT_LT(r->peak, 32767);
    EXPECT_LE(r->peak, static_cast<int>(kHeadroom * 32768) + 16);
    RecordProperty("peak", r->peak);

    // The music is off: nothing but the effects, so the home screen before the first click is silent.
    EXPECT_TRUE(r->Sounds(kMusic).empty());
    const auto firstClick = static_cast<std::size_t>((Seconds(r->report["soundsStarted"][0])) * kRate);
    EXPECT_TRUE(std::all_of(r->left.begin(), r->left.begin() + static_cast<std::ptrdiff_t>(firstClick),
                            [](float s) { return s == 0.0f; }));
}

TEST_F(SoundCaptureTest, ALostBallThudsAndTheLossStingsOverTheMusic) {
#ifdef TUMBRIX_SANITIZED
    GTEST_SKIP() << "the sanitizer pass records the win only";
#endif
    const auto r = Record(2, {true, true}, kLoseLevelTwo);
    if (!noWindow.empty())
        GTEST_SKIP() << "no GL context on this machine: " << noWindow;
    ASSERT_TRUE(r);
    ASSERT_EQ(r->report["isWin"], false) << r->report.dump();
    EXPECT_GE(r->Sounds(kLost).size(), 1u);
    ExpectSoundsOnTheirEvents(*r, kLost, "lost");
    ASSERT_EQ(r->Sounds(kLose).size(), 1u);
    ExpectSoundsOnTheirEvents(*r, kLose, "result");
    EXPECT_TRUE(r->Sounds(kWin).empty());
    EXPECT_EQ(r->Sounds(kMusic).size(), 1u);
    ExpectEachSoundAtItsFrame(*r);
    EXPECT_LE(r->peak, static_cast<int>(kHeadroom * 32768) + 16);
}

TEST_F(SoundCaptureTest, WithTheSoundOffTheStreamIsTheMusicAlone) {
#ifdef TUMBRIX_SANITIZED
    GTEST_SKIP() << "the sanitizer pass records the win only";
#endif
    const auto r = Record(10, {false, true}, kWinLevelTen);
    if (!noWindow.empty())
        GTEST_SKIP() << "no GL context on this machine: " << noWindow;
    ASSERT_TRUE(r);
    ASSERT_EQ(r->report["isWin"], true);
    ASSERT_EQ(r->report["soundsStarted"].size(), 1u) << r->report["soundsStarted"].dump();
    const json& music = r->report["soundsStarted"][0];
    ASSERT_EQ(music["name"], kMusic);
    // The level went as with the sound on: the pulls, the pour and the win all happened.
    EXPECT_EQ(r->Events("pin").size(), 3u);
    EXPECT_FALSE(r->Events("cup").empty());
    EXPECT_EQ(r->Events("result").size(), 1u);

    // Where the music starts, and from there on the stream is nothing but the music loop.
    const std::vector<float>& loop = clips[kMusic];
    const Recording::Onset start = r->Find(loop, Seconds(music), Seconds(music) + 0.2);
    ASSERT_GE(start.match, 0.99);
    const auto first = static_cast<std::size_t>(std::lround(start.at * kRate));
    // The stream runs on a little past the last frame, into the program's shutdown: compare up to that frame.
    const double lastFrame = r->report["gameSeconds"].get<double>() + start.at - Seconds(music);
    const std::size_t end =
        std::min(r->left.size(), static_cast<std::size_t>(std::lround(lastFrame * kRate)));
    constexpr std::size_t kWindow = kRate / 20;
    for (std::size_t at = first; at + kWindow <= end; at += kWindow) {
        double sl = 0.0, ss = 0.0, ll = 0.0;
        for (std::size_t i = at; i < at + kWindow; ++i) {
            const double l = loop[(i - first) % loop.size()];
            sl += r->left[i] * l;
            ss += static_cast<double>(r->left[i]) * r->left[i];
            ll += l * l;
        }
        const double match = ss > 0.0 && ll > 0.0 ? sl / std::sqrt(ss * ll) : 1.0;
        ASSERT_GE(match, 0.99) << "something besides the music at " << static_cast<double>(at) / kRate
                               << " s";
    }
}

}  // namespace
