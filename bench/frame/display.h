#pragma once

#include <string>

namespace bench {

// Where a windowed case draws: SDL's offscreen driver (no display) or a window on the X display
// in DISPLAY (Xvfb on a machine without a screen).
enum class Display { Offscreen, X11 };

// Puts SDL's video on the display's driver, restarting it when another case used another one;
// false with `why` set when the case cannot run here.
bool UseDisplay(Display display, std::string& why);

// Waits until GL has finished every frame handed to it, as a window must before it shows one:
// without this, frames queue up in the software rasteriser and the loop measures only the CPU.
class FrameFinish {
  public:
    // Call with the window's context current.
    FrameFinish();
    void operator()() const;

  private:
    void (*finish_)() = nullptr;
};

// Resident memory of the process, megabytes.
double ResidentMegabytes();

}  // namespace bench
