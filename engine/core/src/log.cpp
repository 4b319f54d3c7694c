#include "engine/core/log.h"

#include <spdlog/spdlog.h>

#include <cstdlib>

namespace engine::log {

void Info(std::string_view message) {
    spdlog::info("{}", message);
}
void Warn(std::string_view message) {
    spdlog::warn("{}", message);
}
void Error(std::string_view message) {
    spdlog::error("{}", message);
}
void Debug(std::string_view message) {
    spdlog::debug("{}", message);
}

void Fatal(std::string_view message, const char* file, int line) {
    spdlog::critical("{} ({}:{})", message, file, line);
    spdlog::shutdown();
    std::abort();
}

}  // namespace engine::log
