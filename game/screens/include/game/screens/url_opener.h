#pragma once

#include <functional>
#include <string>

/// The platform's open-URL call. The desktop platform layer has none yet, so the address goes
/// to the handler the program (or a test) installs, and to the log without one.
class UrlOpener {
  public:
    /// Hands `url` to the installed handler.
    static void OpenURL(const std::string& url);
    /// Installs the handler; an empty one goes back to logging.
    static void SetHandler(std::function<void(const std::string&)> handler);
    static void ResetForTests();
};
