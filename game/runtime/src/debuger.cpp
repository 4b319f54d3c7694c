/*
 * Forwards the game's messages to the engine log when TUMBRIX_DEBUG_LOG is defined at compile time
 * and drops them otherwise, errors included. Every overload tests the same constant, and the list
 * forms join their pieces into one line first.
 */
#include "game/runtime/debuger.h"

#include "engine/core/log.h"
#include "game/runtime/string_utils.h"

namespace {

#ifdef TUMBRIX_DEBUG_LOG
constexpr bool kEnabled = true;
#else
constexpr bool kEnabled = false;
#endif

// Adds no separator, so callers put spaces in the pieces: "load - " and "Sound/Win" give "load -
// Sound/Win".
std::string Join(std::initializer_list<std::string_view> msgs) {
    std::string text;
    for (auto m : msgs)
        text += m;
    return text;
}

std::string Join(const std::vector<std::string>& msgs) {
    std::string text;
    for (const auto& m : msgs)
        text += m;
    return text;
}

}  // namespace

bool Debuger::Enabled() {
    return kEnabled;
}

void Debuger::Log(std::string_view msg) {
    if (kEnabled)
        engine::log::Info(msg);
}
void Debuger::Log(std::initializer_list<std::string_view> msgs) {
    // Testing before joining spares a silent build the cost of putting the text together.
    if (kEnabled)
        engine::log::Info(Join(msgs));
}
void Debuger::Log(const std::vector<std::string>& msgs) {
    if (kEnabled)
        engine::log::Info(Join(msgs));
}
void Debuger::Error(std::string_view msg) {
    if (kEnabled)
        engine::log::Error(msg);
}
void Debuger::Error(std::initializer_list<std::string_view> msgs) {
    if (kEnabled)
        engine::log::Error(Join(msgs));
}
void Debuger::Error(const std::vector<std::string>& msgs) {
    if (kEnabled)
        engine::log::Error(Join(msgs));
}
