#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

/// The game's own log entry points. Silent unless the build switch TUMBRIX_DEBUG_LOG is on.
class Debuger {
  public:
    static void Log(std::string_view msg);
    static void Log(std::initializer_list<std::string_view> msgs);
    static void Log(const std::vector<std::string>& msgs);
    static void Error(std::string_view msg);
    static void Error(std::initializer_list<std::string_view> msgs);
    static void Error(const std::vector<std::string>& msgs);
    /// True when this build lets the lines through.
    static bool Enabled();
};
