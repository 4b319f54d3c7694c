#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/script.h"
#include "engine/services/local_stand_ins.h"

class GameManager;

/// The running game as a script sees it, and the summary a run reports.
class GameHost : public ScriptHost {
  public:
    explicit GameHost(engine::services::LocalStandIns standIns);
    ~GameHost() override;

    bool InState(std::string_view state) const override;
    bool Click(std::string_view path, std::string& error) override;
    std::optional<glm::vec2> PinPoint(std::string_view pin) const override;
    std::optional<std::pair<std::vector<SolutionTap>, double>> Solution() const override;
    bool Screenshot(const std::filesystem::path& file, std::string& error) override;
    void Background(bool background) override;
    bool InBackground() const override;

    /// How this run writes a PNG of the frame (windowed runs); without one, screenshots fail.
    void SetScreenshooter(std::function<bool(const std::filesystem::path&, std::string&)> shooter) {
        screenshooter_ = std::move(shooter);
    }
    /// How this run sends the app to the background (windowed runs: through the window's own
    /// events); without one, the engine is paused directly.
    void SetBackgrounder(std::function<void(bool background)> backgrounder) {
        backgrounder_ = std::move(backgrounder);
    }
    /// Watches the game once per frame: level starts and endings, and what the level's sounds
    /// answer (pins pulled, balls into the cup or lost, the result screen opening).
    void Observe(double now);
    /// The JSON summary of the run so far.
    std::string ReportJson() const;

  private:
    /// A level that ended: which one it was and how it went.
    struct LevelEnding {
        int storedLevel;
        int levelShowing;
        bool isWin;
        double seconds;  // from the level's start
        int sphereInBox;
        int sphereEnd;
        int sphereTotal;
    };
    // Something heard or seen, in the frame it happened.
    struct Moment {
        std::string what;
        std::uint64_t frame;
        double time;
    };
    void Note(std::vector<Moment>& list, std::string what, std::uint64_t frame);
    void NotePosted(std::string_view eventType);
    std::vector<std::string> EventsPosted() const;
    void ObserveLevel(const GameManager& game);

    engine::services::LocalStandIns standIns_;
    std::function<bool(const std::filesystem::path&, std::string&)> screenshooter_;
    std::function<void(bool)> backgrounder_;
    // The event_type of every record posted, one after another, and where each ends.
    std::string eventsPostedText_;
    std::vector<std::size_t> eventsPostedEnds_;
    int levelsWon_ = 0;
    int levelsLost_ = 0;
    int lastState_ = -1;
    double levelStart_ = 0.0;
    bool levelRunning_ = false;
    std::vector<LevelEnding> levelEndings_;
    std::vector<Moment> sounds_;
    std::vector<Moment> levelEvents_;
    std::size_t pinsSeen_ = 0;
    int inCupSeen_ = 0;
    int endedSeen_ = 0;
    bool resultSeen_ = false;
};
