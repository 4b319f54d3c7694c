/*
 * Builds SDL events by hand and checks how they turn into raw pointer events, so no window or SDL
 * start-up is needed. The conversion is tested first by itself, for the events it accepts and
 * those it drops, and then through the backend, which converts what it is handed and queues it
 * until the next Poll.
 */
#include "sdl_pointer.h"

#include <SDL2/SDL_touch.h>
#include <gtest/gtest.h>

namespace {

using engine::PointerEvent;
using engine::RawPointerEvent;

// SDL_Event is a union, so the type decides which member may be filled; for a motion the button is
// ignored. The which field tells a real mouse from one that SDL makes up out of touches.
SDL_Event Mouse(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.which = which;
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.which = which;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

// SDL gives finger positions as fractions of the window, from 0 to 1, not in pixels.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

TEST(SdlPointerTest, MouseAndFingerEventsBecomeRawPointerEventsInWindowPixels) {
    // Only fingers are scaled by this size: 0.5 and 0.25 become 540 * 0.5 = 270 and 960 * 0.25 =
    // 240. Mouse positions come in pixels and pass unchanged.
    const glm::vec2 window{540.0f, 960.0f};
    struct Case {
        const char* what;
        SDL_Event event;
        int pointerId;
        PointerEvent::Kind kind;
        glm::vec2 pixel;
    };
    const Case cases[] = {
        {"left press",
         Mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20),
         RawPointerEvent::kMouse,
         PointerEvent::Kind::Down,
         {10, 20}},
        {"left release",
         Mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 11, 21),
         RawPointerEvent::kMouse,
         PointerEvent::Kind::Up,
         {11, 21}},
        {"mouse move",
         Mouse(SDL_MOUSEMOTION, 0, 300, 400),
         RawPointerEvent::kMouse,
         PointerEvent::Kind::Move,
         {300, 400}},
        {"finger down", Finger(SDL_FINGERDOWN, 7, 0.5f, 0.25f), 7, PointerEvent::Kind::Down, {270, 240}},
        {"finger move", Finger(SDL_FINGERMOTION, 7, 1.0f, 1.0f), 7, PointerEvent::Kind::Move, {540, 960}},
        {"finger up", Finger(SDL_FINGERUP, 7, 0.0f, 0.0f), 7, PointerEvent::Kind::Up, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto raw = engine::window::ToRawPointerEvent(c.event, window);
        // An event that is dropped gives an empty result, which must not be dereferenced below.
        ASSERT_TRUE(raw);
        EXPECT_EQ(raw->pointerId, c.pointerId);
        EXPECT_EQ(raw->kind, c.kind);
        EXPECT_FLOAT_EQ(raw->windowPixel.x, c.pixel.x);
        EXPECT_FLOAT_EQ(raw->windowPixel.y, c.pixel.y);
    }
}

TEST(SdlPointerTest, OtherButtonsTouchMadeMouseEventsAndOtherEventsAreDropped) {
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    // SDL can report one touch as a finger and again as a mouse; taking both would make two
    // pointers out of it. A right button or a key is no pointer event at all.
    for (const SDL_Event& e : {Mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 1),
                               Mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 1, SDL_TOUCH_MOUSEID),
                               Mouse(SDL_MOUSEMOTION, 0, 1, 1, SDL_TOUCH_MOUSEID), key})
        EXPECT_FALSE(engine::window::ToRawPointerEvent(e, {540, 960}));
}

TEST(SdlPointerTest, TheBackendHandsOverQueuedEventsOnceInOrder) {
    engine::window::SdlPointerBackend backend;
    backend.Handle(Mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 1, 2), {540, 960});
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    // Sits between press and release to show that a dropped event leaves no entry in the queue.
    backend.Handle(key, {540, 960});
    backend.Handle(Mouse(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 3, 4), {540, 960});
    std::vector<RawPointerEvent> out;
    backend.Poll(out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].kind, PointerEvent::Kind::Down);
    EXPECT_EQ(out[1].kind, PointerEvent::Kind::Up);
    // Emptied so that anything found after the second Poll must have come from that call.
    out.clear();
    backend.Poll(out);
    EXPECT_TRUE(out.empty());
}

}  // namespace
