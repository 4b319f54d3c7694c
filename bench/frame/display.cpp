/*
 * Picks SDL's video driver through the environment and, if video already runs, through SDL itself,
 * and supplies the GL wait and memory reading taken around measured frames.
 */
#include "display.h"

#include <SDL2/SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "engine/window/window.h"

namespace bench {

bool UseDisplay(Display display, std::string& why) {
    const char* driver = display == Display::X11 ? "x11" : "offscreen";
    if (display == Display::X11) {
        const char* name = std::getenv("DISPLAY");
        if (!name || !*name) {
            why = "no X display (DISPLAY is unset); run under xvfb-run -a -s \"-screen 0 1080x1920x24\"";
            return false;
        }
    }
    // Overwrites any inherited value, so video that starts later also gets this driver.
    setenv("SDL_VIDEODRIVER", driver, 1);
    // The window opens SDL video once per process; a case on another driver restarts it.
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
        const char* current = SDL_GetCurrentVideoDriver();
        // A null current name counts as a mismatch; a matching driver is left running.
        if ((!current || std::strcmp(current, driver) != 0) && SDL_VideoInit(driver) != 0) {
            why = std::string("SDL video on ") + driver + " did not start: " + SDL_GetError();
            return false;
        }
    }
    return true;
}

FrameFinish::FrameFinish()
    : finish_(reinterpret_cast<void (*)()>(engine::window::Window::GetProcAddress("glFinish"))) {}

void FrameFinish::operator()() const {
    // Without a resolved glFinish the call returns at once, waiting for nothing.
    if (finish_)
        finish_();
}

double ResidentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    double pages = 0, resident = 0;
    statm >> pages >> resident;
    // statm counts pages: 25600 resident pages of 4096 bytes give 100.
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

}  // namespace bench
