#pragma once

#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/input/input.h"
#include "engine/input/letterbox.h"

struct SDL_Window;

namespace engine::window {

/// How the window opens.
struct WindowSettings {
    /// Title bar text.
    std::string title = "Tumbrix";
    /// Client area, window pixels (portrait); TUMBRIX_WINDOW_SIZE ("1080x1920") overrides it.
    glm::ivec2 size{540, 960};
    /// Wait for the display's refresh when presenting.
    bool vsync = true;
    /// Samples per pixel of the window; 0 for none. Falls back to none when unavailable. The
    /// renderer smooths the world's edges itself, at a fraction of what multisampling costs a
    /// software rasteriser.
    int multisamples = 0;
};

/// Starts loading the system's GL driver beside the caller, so that the window opened next finds
/// it loaded; the window lets it go once its own context is made. No effect where there is no
/// driver to load ahead.
void PreloadGlDriver();

/// "1080x1920" as a size; nullopt for anything else.
std::optional<glm::ivec2> ParseWindowSize(std::string_view text);

/// The app went to the background or was minimised (true), or came back (false).
using PauseHandler = std::function<void(bool paused)>;

class SdlPointerBackend;

/// An SDL2 window with a current GL ES 3.0 context (desktop GL 3.3 core where ES is missing),
/// the screen kept awake, and its pointer, size, pause and quit events.
class Window {
  public:
    /// Opens the window and makes its context current; nullptr with `error` set when neither
    /// kind of context can be made.
    static std::unique_ptr<Window> Open(const WindowSettings& settings, std::string& error);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    /// Handles the events waiting; false once the player asked to quit.
    bool PumpEvents();
    /// Shows the frame drawn into the back buffer.
    void Present();
    /// True after a quit event.
    bool quitRequested() const { return quit_; }

    /// Client area, window pixels (what pointer events use).
    glm::ivec2 windowSize() const;
    /// Drawable area, GL pixels (larger than the window on high-density screens).
    glm::ivec2 drawableSize() const;
    /// The canvas fitted into the window.
    Letterbox letterbox() const { return Letterbox{glm::vec2(windowSize())}; }
    /// Pointer events of this window, for Input::SetBackend.
    std::shared_ptr<PointerBackend> pointerBackend() const;
    /// Called when the app pauses or resumes; one call per change.
    void SetPauseHandler(PauseHandler handler) { onPause_ = std::move(handler); }
    /// True between a minimise (or the app going to the background) and the return.
    bool paused() const { return paused_; }
    /// Queues the event a window manager sends when the window is minimised (true) or restored
    /// (false); the next PumpEvents handles it like the real one. How a script backgrounds the app.
    void PostMinimized(bool minimized);
    /// Sleeps until an event arrives, at most `milliseconds`: the wait of a paused app.
    void WaitForEvents(int milliseconds);
    /// Called after the window changed size.
    void SetResizeHandler(std::function<void()> handler) { onResize_ = std::move(handler); }
    /// "OpenGL ES 3.0" or "OpenGL 3.3 core": the kind of context made.
    const std::string& contextKind() const { return contextKind_; }

    /// GL entry point by name, for GlRenderer::Create.
    static void* GetProcAddress(const char* name);

  private:
    Window() = default;
    void SetPaused(bool paused);

    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    std::shared_ptr<SdlPointerBackend> pointer_;
    PauseHandler onPause_;
    std::function<void()> onResize_;
    std::string contextKind_;
    bool quit_ = false;
    bool paused_ = false;
};

/// Keeps the screen from dimming or sleeping (true), or lets it (false).
void KeepScreenOn(bool on);
/// Hands `url` to the desktop's browser; false with `error` set when that fails.
bool OpenUrl(const std::string& url, std::string& error);

}  // namespace engine::window
