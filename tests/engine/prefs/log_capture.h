/*
 * Lets a test count and read log messages by replacing spdlog's default logger for the lifetime of
 * an object. Messages go to a sink that keeps level and text in order, and the queries read from
 * that sink. The former logger returns on destruction, so captures must end in reverse order of
 * creation.
 */
#pragma once

#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace prefs_test {

/// Routes the default logger into memory while alive.
class LogCapture {
  public:
    // The former logger is saved before the body replaces it. The new logger starts at spdlog's
    // default level, info, so debug messages are not counted.
    LogCapture() : previous_(spdlog::default_logger()), sink_(std::make_shared<Sink>()) {
        spdlog::set_default_logger(std::make_shared<spdlog::logger>("capture", sink_));
    }
    ~LogCapture() { spdlog::set_default_logger(previous_); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> Lines(spdlog::level::level_enum level) const {
        std::vector<std::string> out;
        for (const auto& [l, text] : sink_->lines) {
            if (l == level)
                out.push_back(text);
        }
        return out;
    }
    std::size_t Count() const { return sink_->lines.size(); }

  private:
    struct Sink : spdlog::sinks::base_sink<std::mutex> {
        std::vector<std::pair<spdlog::level::level_enum, std::string>> lines;
        // The base sink calls this with its mutex held. The payload is only a view, so its text is
        // copied.
        void sink_it_(const spdlog::details::log_msg& msg) override {
            lines.emplace_back(msg.level, std::string(msg.payload.begin(), msg.payload.end()));
        }
        void flush_() override {}
    };

    std::shared_ptr<spdlog::logger> previous_;
    std::shared_ptr<Sink> sink_;
};

}  // namespace prefs_test
