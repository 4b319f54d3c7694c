/*
 * Opens one SDL window with a GL context, then turns SDL's event queue into quit, pause, resize
 * and pointer calls. Open tries context setups in turn until one works and hands back a window
 * whose context is current. The caller then runs PumpEvents, draws and calls Present for each
 * frame. Minimizing, app switches and page visibility all meet in SetPaused, which passes on
 * changes only. Pointer events wait in a backend shared with the input code.
 */
#include "engine/window/window.h"

#include <SDL2/SDL.h>

#include <charconv>
#include <cstdlib>

#include "engine/core/log.h"
#include "gl_driver.h"
#include "page.h"
#include "sdl_pointer.h"

namespace engine::window {
namespace {

// The name labels failed attempts in the error text and, for the one that works, becomes
// contextKind_.
struct ContextKind {
    int profile;
    int major;
    int minor;
    const char* name;
};

// In order of preference: Open stops at the first entry that gives a context.
constexpr ContextKind kContexts[] = {
    {SDL_GL_CONTEXT_PROFILE_ES, 3, 0, "OpenGL ES 3.0"},
    {SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, "OpenGL 3.3 core"},
};

// SDL reads these attributes while it creates the window and the context, so they must be set
// before SDL_CreateWindow.
void AskFor(const ContextKind& kind) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, kind.profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, kind.major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, kind.minor);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
}

}  // namespace

// Splits at the first 'x': "540x960" gives 540 and 960, while "540x960x2" fails because "x2" is
// left over after the second number.
std::optional<glm::ivec2> ParseWindowSize(std::string_view text) {
    const auto x = text.find('x');
    if (x == std::string_view::npos)
        return std::nullopt;
    glm::ivec2 size{0};
    const auto read = [](std::string_view part, int& out) {
        // from_chars stops quietly at the first character that is no digit, so the end check is
        // what refuses "960p". An empty part fails through ec, and zero or a negative number
        // through the range.
        const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), out);
        return ec == std::errc() && end == part.data() + part.size() && out > 0 && out <= 16384;
    };
    if (!read(text.substr(0, x), size.x) || !read(text.substr(x + 1), size.y))
        return std::nullopt;
    return size;
}

std::unique_ptr<Window> Window::Open(const WindowSettings& settings, std::string& error) {
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "Portrait PortraitUpsideDown");
    // One pointer: touches are read as fingers, never doubled as mouse events.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Started once per process and kept: X11 may refuse a display reopened right after a close.
    static const bool videoStarted = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
    // The static keeps the first result, so after a failed start each later Open fails here
    // without another try.
    if (!videoStarted) {
        error = std::string("SDL video did not start: ") + SDL_GetError();
        return nullptr;
    }
    glm::ivec2 size = settings.size;
    // The variable wins over the settings; unset, empty or unreadable, it leaves settings.size in
    // force.
    if (const char* asked = std::getenv("TUMBRIX_WINDOW_SIZE"); asked && *asked) {
        if (auto parsed = ParseWindowSize(asked))
            size = *parsed;
        else
            log::Warn(std::string("TUMBRIX_WINDOW_SIZE \"") + asked + "\" is not WIDTHxHEIGHT; ignored");
    }
    std::unique_ptr<Window> w(new Window());
    std::string failures;
    // On X11, EGL makes the first context in about half the time of GLX, which opens a context of
    // its own first to learn the driver's extensions; GLX stays for where EGL is missing.
    for (const char* forceEgl : {"1", "0"}) {
        SDL_SetHint(SDL_HINT_VIDEO_X11_FORCE_EGL, forceEgl);
        for (const ContextKind& kind : kContexts) {
            // Multisampling first when asked for, then without it: software drivers may lack it.
            for (int samples : {settings.multisamples, 0}) {
                AskFor(kind);
                SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
                SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
                // The window is made anew for each attempt because its pixel format, multisampling
                // included, is fixed at creation. With multisamples at 4 there are up to 8
                // attempts: 2 drivers, 2 context kinds, 2 sample counts.
                w->window_ = SDL_CreateWindow(
                    settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y,
                    SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
                if (w->window_)
                    w->context_ = SDL_GL_CreateContext(w->window_);
                if (w->context_) {
                    w->contextKind_ = kind.name;
                    break;
                }
                // The error text is taken before the window is destroyed, since a later SDL call
                // may replace it.
                failures += std::string(kind.name) + ": " + SDL_GetError() + "; ";
                if (w->window_)
                    SDL_DestroyWindow(w->window_);
                w->window_ = nullptr;
                // With multisamples at 0 both entries of the list are the same, and this skips the
                // repeat.
                if (samples == 0)
                    break;
            }
            if (w->context_)
                break;
        }
        if (w->context_)
            break;
    }
    // The window's context holds the driver now, or none could be made: the preload has done its part.
    ReleaseGlDriverPreload();
    if (!w->context_) {
        error = "no GL context: " + failures;
        return nullptr;
    }
    SDL_GL_MakeCurrent(w->window_, w->context_);
    // A refused swap interval is only logged; the window still opens.
    if (settings.vsync && SDL_GL_SetSwapInterval(1) != 0)
        log::Info(std::string("vsync unavailable: ") + SDL_GetError());
    KeepScreenOn(true);
    w->pointer_ = std::make_shared<SdlPointerBackend>();
    // The callback holds a raw pointer, so the destructor has to clear the watch first.
    WatchPageVisibility([raw = w.get()](bool hidden) { raw->SetPaused(hidden); });
    return w;
}

// The context goes before the window it was made for. SDL video itself stays up for the next Open.
Window::~Window() {
    WatchPageVisibility(nullptr);
    if (context_)
        SDL_GL_DeleteContext(context_);
    if (window_)
        SDL_DestroyWindow(window_);
}

// Repeats are dropped here. paused_ changes before the handler runs, so a handler that asks sees
// the new state.
void Window::SetPaused(bool paused) {
    if (paused == paused_)
        return;
    paused_ = paused;
    if (onPause_)
        onPause_(paused);
}

// Empties the whole queue even after a quit event. quit_ is not reset here, so later calls return
// false too.
bool Window::PumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT:
                quit_ = true;
                break;
            // SDL sends both events on the way to the background; the second finds the state
            // already set and does nothing.
            case SDL_APP_WILLENTERBACKGROUND:
            case SDL_APP_DIDENTERBACKGROUND:
                SetPaused(true);
                break;
            case SDL_APP_DIDENTERFOREGROUND:
                SetPaused(false);
                break;
            case SDL_WINDOWEVENT:
                // Focus is not asked: a desktop window behind another one keeps playing.
                if (event.window.event == SDL_WINDOWEVENT_MINIMIZED)
                    SetPaused(true);
                else if (event.window.event == SDL_WINDOWEVENT_RESTORED ||
                         event.window.event == SDL_WINDOWEVENT_MAXIMIZED)
                    SetPaused(false);
                else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && onResize_)
                    onResize_();
                break;
            default:
                // SDL gives finger positions as fractions of the window, so the current size goes
                // along: 0.5 across a width of 800 is 400.
                pointer_->Handle(event, glm::vec2(windowSize()));
                break;
        }
    }
    return !quit_;
}

// Goes through the queue instead of calling SetPaused, so the change takes effect in the next
// PumpEvents, in order with other events. SDL_PushEvent copies the local event.
void Window::PostMinimized(bool minimized) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.windowID = SDL_GetWindowID(window_);
    event.window.event = minimized ? SDL_WINDOWEVENT_MINIMIZED : SDL_WINDOWEVENT_RESTORED;
    SDL_PushEvent(&event);
}

// With a null event SDL leaves what arrived in the queue, for PumpEvents to read.
void Window::WaitForEvents(int milliseconds) {
    SDL_WaitEventTimeout(nullptr, milliseconds);
}

void Window::Present() {
    SDL_GL_SwapWindow(window_);
}

glm::ivec2 Window::windowSize() const {
    glm::ivec2 size{0};
    SDL_GetWindowSize(window_, &size.x, &size.y);
    return size;
}

// Pixels, where windowSize gives screen units: on a display scaled by 2, a window of 400x300 can
// have a drawable of 800x600.
glm::ivec2 Window::drawableSize() const {
    glm::ivec2 size{0};
    SDL_GL_GetDrawableSize(window_, &size.x, &size.y);
    return size;
}

std::shared_ptr<PointerBackend> Window::pointerBackend() const {
    return pointer_;
}

void* Window::GetProcAddress(const char* name) {
    return SDL_GL_GetProcAddress(name);
}

void KeepScreenOn(bool on) {
    if (on)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
}

// Success means that the system took the request, not that a page has loaded.
bool OpenUrl(const std::string& url, std::string& error) {
    if (SDL_OpenURL(url.c_str()) != 0) {
        error = std::string("could not open the address: ") + SDL_GetError();
        return false;
    }
    return true;
}

}  // namespace engine::window
