#include "engine/window/windowed_session.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <future>

#include "engine/audio/audio_backend.h"
#include "engine/core/engine.h"
#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/window/mixer_audio.h"
#include "page.h"
#include "rumble.h"

namespace engine::window {
namespace {

// Longest sleep of a paused app between looks at its events.
constexpr int kPausedWaitMilliseconds = 50;
// A phone's vibration takes a duration only.
constexpr int kLightVibrationMilliseconds = 15;
constexpr int kMediumVibrationMilliseconds = 30;

}  // namespace

std::unique_ptr<WindowedSession> WindowedSession::Start(const WindowSettings& settings, std::string& error) {
    std::unique_ptr<WindowedSession> s(new WindowedSession());
    s->window_ = Window::Open(settings, error);
    if (!s->window_)
        return nullptr;
    s->renderer_ = std::shared_ptr<GlRenderer>(GlRenderer::Create(&Window::GetProcAddress, error));
    if (!s->renderer_)
        return nullptr;
    log::Info("window: " + s->window_->contextKind() + ", " + s->renderer_->version());
    Window* window = s->window_.get();
    s->overlay_ =
        std::make_shared<AdOverlay>(window->pointerBackend(), [window] { return window->letterbox(); });
    s->window_->SetResizeHandler([raw = s.get()] { raw->FitToWindow(); });
    s->window_->SetPauseHandler([raw = s.get()](bool paused) { raw->OnPause(paused); });
    s->FitToWindow();
    Input::Install();
    Input::SetBackend(s->overlay_);
    SetRenderer(s->renderer_);
    std::string noRumble;
    s->rumble_ = Rumble::Open(noRumble);
    if (s->rumble_)
        log::Info("haptics: rumble on " + s->rumble_->name());
    else
        log::Debug("haptics: " + noRumble);
    // Started last: no other SDL subsystem may start while the audio one does.
    s->audioOpening_ = RunAside([raw = s.get()] {
        std::string note;
        raw->openedAudio_ = OpenAudio(note);
        // SDL keeps per-thread state (its error text) for threads it did not start: drop it here.
        SDL_TLSCleanup();
    });
    s->lastFrame_ = s->nextFrame_ = std::chrono::steady_clock::now();
    log::HoldMilestonesForFrames(true);
    return s;
}

WindowedSession::~WindowedSession() {
    // Installed so that it closes below, with the other backends, while SDL is still up.
    WaitForAudio();
    log::HoldMilestonesForFrames(false);
    SetHaptics(nullptr);
    SetRenderer(nullptr);
    Input::SetBackend(nullptr);
    Audio::SetBackend(nullptr);
    // GL objects go while the context is still there.
    renderer_.reset();
    window_.reset();
}

void WindowedSession::SetHaptics(services::LocalHaptics* haptics) {
    if (haptics_)
        haptics_->SetPulseSink({});
    haptics_ = haptics;
    if (!haptics_)
        return;
    if (rumble_) {
        haptics_->SetPulseSink(
            [rumble = rumble_.get()](services::HapticImpact impact) { return rumble->Play(impact); });
    } else if (CanVibrate()) {
        haptics_->SetPulseSink([](services::HapticImpact impact) {
            return Vibrate(impact == services::HapticImpact::Light ? kLightVibrationMilliseconds
                                                                   : kMediumVibrationMilliseconds);
        });
    }
}

void WindowedSession::FitToWindow() {
    Input::SetLetterbox(window_->letterbox());
    renderer_->SetDrawable(window_->drawableSize());
}

void WindowedSession::WaitForAudio() {
    if (!audioOpening_.valid())
        return;
    audioOpening_.get();
    Audio::SetBackend(std::move(openedAudio_));
}

void WindowedSession::InstallAudioOnceOpen() {
    if (audioOpening_.valid() && audioOpening_.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        WaitForAudio();
}

void WindowedSession::OnPause(bool paused) {
    // The mixer cannot be held while it is still opening.
    WaitForAudio();
    engine().SetPaused(paused);
    PauseAudio(paused);
    if (!paused)
        resumed_ = true;
}

bool WindowedSession::BeginFrame() {
    if (!window_->PumpEvents())
        return false;
    InstallAudioOnceOpen();
    const auto now = std::chrono::steady_clock::now();
    if (resumed_) {
        // The time away belongs to no frame: the first one back is an ordinary one.
        resumed_ = false;
        frameSeconds_ = 1.0f / static_cast<float>(targetFrameRate_ > 0 ? targetFrameRate_ : 60);
    } else {
        const float elapsed = std::chrono::duration<float>(now - lastFrame_).count();
        frameSeconds_ = std::clamp(elapsed, 0.001f, 0.1f);
    }
    lastFrame_ = now;
    renderer_->SetOverlay(overlay_->Items());
    return true;
}

void WindowedSession::WaitWhilePaused() {
    // A page is called again at its next animation frame; waiting here would only freeze it.
    if (!FramesFromPage())
        window_->WaitForEvents(kPausedWaitMilliseconds);
}

void WindowedSession::EndFrame() {
    window_->Present();
    if (!firstFrameShown_) {
        firstFrameShown_ = true;
        log::Milestone("first frame shown");
    }
    log::MilestonesShown();
    if (targetFrameRate_ > 0) {
        const auto slot = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(1.0 / targetFrameRate_));
        // Frames keep to a beat of whole slots, so that what each sleep oversleeps does not add up
        // from frame to frame; a frame that ran past its slot starts the beat again.
        nextFrame_ = std::max(nextFrame_ + slot, std::chrono::steady_clock::now());
        WaitForFrameSlot(nextFrame_);
    }
}

int RunWindowed(const WindowedRunOptions& options) {
    std::string error;
    auto session = WindowedSession::Start(options.window, error);
    if (!session) {
        log::Error("no window: " + error);
        return 1;
    }
    session->SetAdNetwork(options.adNetwork);
    session->SetTargetFrameRate(options.targetFrameRate);
    Engine& e = engine::engine();
    bool shotTaken = options.screenshot.empty();
    while (session->BeginFrame()) {
        if (e.paused()) {
            session->WaitWhilePaused();
            continue;
        }
        e.RunFrame(session->frameSeconds());
        if (!shotTaken && e.time() >= options.screenshotAt) {
            shotTaken = true;
            if (!session->Screenshot(options.screenshot, error)) {
                log::Error(error);
                return 2;
            }
            log::Info("screenshot written to " + options.screenshot.string());
            if (options.quitAfterScreenshot)
                break;
        }
        session->EndFrame();
        if (options.afterFrame && !options.afterFrame(e.time()))
            break;
        if (options.untilSeconds > 0.0 && e.time() >= options.untilSeconds)
            break;
    }
    return 0;
}

}  // namespace engine::window
