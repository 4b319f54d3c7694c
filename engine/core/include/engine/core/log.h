#pragma once

#include <string_view>

namespace engine::log {

/// The one logger of the program; secrets must never be passed to it.
void Info(std::string_view message);
void Warn(std::string_view message);
void Error(std::string_view message);
void Debug(std::string_view message);

/// Stops the program after logging a programmer error.
[[noreturn]] void Fatal(std::string_view message, const char* file, int line);

}  // namespace engine::log

/// Programmer errors only: a broken invariant, never bad content or a failed request.
#define TX_ASSERT(condition, message)                            \
    do {                                                         \
        if (!(condition))                                        \
            ::engine::log::Fatal((message), __FILE__, __LINE__); \
    } while (false)
