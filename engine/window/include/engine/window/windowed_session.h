#pragma once

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <string>

#include "engine/audio/audio_backend.h"
#include "engine/render/gl_renderer.h"
#include "engine/services/ad_network.h"
#include "engine/services/local_haptics.h"
#include "engine/window/ad_overlay.h"
#include "engine/window/window.h"

namespace engine::window {

class Rumble;

/// The game in a window: while it lives the engine draws with the GL renderer, reads the window's
/// pointer (through the ad overlay) with its letterbox, plays sound through SDL2_mixer (or
/// silently when no device opens) and haptic pulses on a rumble device when one is present.
/// Minimising the window or the app going to the background pauses the engine and the sound until
/// it comes back. A turn of the loop: BeginFrame; then, while the engine is paused,
/// WaitWhilePaused instead of a frame; otherwise Engine::RunFrame(frameSeconds()), optionally
/// Screenshot, EndFrame.
class WindowedSession {
  public:
    /// Opens the window and installs renderer and input; nullptr with `error` set when no GL
    /// context can be made. The audio device opens aside, since finding none can take a tenth of a
    /// second: the game is silent until it is there.
    static std::unique_ptr<WindowedSession> Start(const WindowSettings& settings, std::string& error);
    /// Puts back the null renderer's absence, no pointer backend and silent audio, then closes.
    ~WindowedSession();
    WindowedSession(const WindowedSession&) = delete;
    WindowedSession& operator=(const WindowedSession&) = delete;

    /// The ad network whose ads are drawn over the game and take its input; nullptr for none.
    void SetAdNetwork(services::AdNetwork* network) { overlay_->SetNetwork(network); }
    /// The haptics whose pulses the rumble device plays while the session lives; nullptr for none.
    void SetHaptics(services::LocalHaptics* haptics);
    /// Frames per second to hold to (on top of vsync); 0 for as fast as presenting allows.
    void SetTargetFrameRate(int framesPerSecond) { targetFrameRate_ = framesPerSecond; }

    /// Handles window events and prepares the overlay; false once the player asked to quit.
    bool BeginFrame();
    /// Waits until the audio device has opened (or failed to) and installs it.
    void WaitForAudio();
    /// Seconds the coming frame covers: wall time since the last frame, at most 0.1 s; the first
    /// frame after a pause covers one frame of the target rate, not the time away.
    float frameSeconds() const { return frameSeconds_; }
    /// Sleeps until a window event arrives or a short while has passed: the loop's turn while the
    /// app is paused, so that the window stays responsive without drawing or spinning; in a page,
    /// whose animation frames pace the loop, returns at once.
    void WaitWhilePaused();
    /// Writes the frame just drawn as a PNG; call between RunFrame and EndFrame.
    bool Screenshot(const std::filesystem::path& path, std::string& error) {
        return renderer_->Screenshot(path, error);
    }
    /// Shows the frame and waits for the target frame rate.
    void EndFrame();

    Window& window() { return *window_; }
    GlRenderer& renderer() { return *renderer_; }

  private:
    WindowedSession() = default;
    void FitToWindow();
    void OnPause(bool paused);
    void InstallAudioOnceOpen();

    std::unique_ptr<Window> window_;
    std::shared_ptr<GlRenderer> renderer_;
    std::shared_ptr<AdOverlay> overlay_;
    std::unique_ptr<Rumble> rumble_;
    std::future<void> audioOpening_;
    std::shared_ptr<AudioBackend> openedAudio_;
    services::LocalHaptics* haptics_ = nullptr;
    int targetFrameRate_ = 60;
    float frameSeconds_ = 1.0f / 60.0f;
    bool resumed_ = false;
    bool firstFrameShown_ = false;
    std::chrono::steady_clock::time_point lastFrame_{};
    std::chrono::steady_clock::time_point nextFrame_{};
};

/// What RunWindowed does beyond drawing the game.
struct WindowedRunOptions {
    WindowSettings window;
    /// Frames per second asked for.
    int targetFrameRate = 60;
    /// Written once game time reaches screenshotAt; empty for none.
    std::filesystem::path screenshot;
    /// Game seconds.
    double screenshotAt = 0.0;
    /// Stop after the screenshot is written.
    bool quitAfterScreenshot = true;
    /// Stop at this game time; 0 runs until the window closes.
    double untilSeconds = 0.0;
    /// Its ads are drawn over the game; nullptr for none.
    services::AdNetwork* adNetwork = nullptr;
    /// Called after each frame with the game time; false stops the run.
    std::function<bool(double now)> afterFrame;
};

/// Runs the current engine in a window until it closes (or the options say stop), with no frames
/// while the app is paused; the exit code:
/// 0, 1 when no window can be opened, 2 when the screenshot cannot be written.
int RunWindowed(const WindowedRunOptions& options);

}  // namespace engine::window
