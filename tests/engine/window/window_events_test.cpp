/*
 * Feeds a real window on the offscreen driver with events from SDL's queue and checks what
 * PumpEvents makes of them: pauses reported to a handler, pointer events kept for the backend, and
 * a false result on quit. Nothing takes effect when it is pushed or posted, only at the next pump.
 * The last tests check the window's default size and the parsing of a size given as text.
 */
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "engine/window/window.h"

namespace {

// A window on the offscreen driver fed with events pushed into SDL's queue.
class WindowEventsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        std::string error;
        window = engine::window::Window::Open({}, error);
        if (!window)
            GTEST_SKIP() << "no GL context can be made here: " << error;
        // Opening a window queues events of its own; they are thrown away before the handler is
        // set, so that pauses holds only what a test caused.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        window->SetPauseHandler([this](bool paused) { pauses.push_back(paused); });
    }
    static void Push(Uint32 type, Uint8 windowEvent = 0) {
        SDL_Event e{};
        e.type = type;
        // The window member shares its memory with the other event kinds; for those the argument
        // stays 0 and changes nothing.
        e.window.event = windowEvent;
        SDL_PushEvent(&e);
    }
    std::unique_ptr<engine::window::Window> window;
    std::vector<bool> pauses;
};

// The window keeps one paused state, not a count. Minimising pauses, the background event after it
// adds nothing, and a single foreground event resumes; then background pauses again, the first
// restore resumes and the second is ignored. Six events thus give four calls.
TEST_F(WindowEventsTest, MinimisingAndBackgroundingPauseOnceAndComingBackResumes) {
    Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED);
    Push(SDL_APP_DIDENTERBACKGROUND);
    Push(SDL_APP_DIDENTERFOREGROUND);
    Push(SDL_APP_WILLENTERBACKGROUND);
    Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESTORED);
    Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESTORED);
    EXPECT_TRUE(window->PumpEvents());
    EXPECT_EQ(pauses, (std::vector<bool>{true, false, true, false}));
}

TEST_F(WindowEventsTest, APostedMinimiseActsLikeTheRealOneAndFocusAloneNeverPauses) {
    Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_TRUE(window->PumpEvents());
    EXPECT_FALSE(window->paused()) << "a desktop window behind another one plays on";
    window->PostMinimized(true);
    EXPECT_TRUE(pauses.empty()) << "queued for the next pump";
    EXPECT_TRUE(window->PumpEvents());
    EXPECT_TRUE(window->paused());
    // Brought back straight to a maximised window.
    Push(SDL_WINDOWEVENT, SDL_WINDOWEVENT_MAXIMIZED);
    EXPECT_TRUE(window->PumpEvents());
    EXPECT_FALSE(window->paused());
    window->PostMinimized(true);
    // Both wait for the same pump, yet they do not cancel out: the handler hears the pause and
    // then the resume.
    window->PostMinimized(false);
    EXPECT_TRUE(window->PumpEvents());
    EXPECT_EQ(pauses, (std::vector<bool>{true, false, true, false}));
}

TEST_F(WindowEventsTest, PointerEventsReachTheBackendAndQuitEndsThePump) {
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_LEFT;
    press.button.x = 270;
    press.button.y = 480;
    SDL_PushEvent(&press);
    EXPECT_TRUE(window->PumpEvents());
    std::vector<engine::RawPointerEvent> events;
    // The pump has already turned the press into a raw event, which waits in the backend until it
    // is polled.
    window->pointerBackend()->Poll(events);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, engine::PointerEvent::Kind::Down);
    EXPECT_FLOAT_EQ(events[0].windowPixel.x, 270.0f);

    Push(SDL_QUIT);
    EXPECT_FALSE(window->PumpEvents());
    EXPECT_TRUE(window->quitRequested());
}

TEST_F(WindowEventsTest, TheCanvasIsLetterboxedIntoTheWindow) {
    EXPECT_EQ(window->windowSize(), glm::ivec2(540, 960));
    // A 1080 by 1920 canvas fits 540 by 960 exactly at one half, so there are no bars.
    EXPECT_FLOAT_EQ(window->letterbox().Scale(), 0.5f);
    // On a high-density display the drawable can have more pixels than the window has units, so
    // only a lower bound holds.
    EXPECT_GE(window->drawableSize().x, 540);
}

TEST(WindowSizeTest, OnlyTwoPositiveWholeNumbersAroundAnXAreASize) {
    EXPECT_EQ(engine::window::ParseWindowSize("1080x1920"), glm::ivec2(1080, 1920));
    EXPECT_EQ(engine::window::ParseWindowSize("540x960"), glm::ivec2(540, 960));
    // Covers a missing half, a zero, a sign, text left over after the second number, and spaces;
    // each gives an empty result, not a size guessed from the part that could be read.
    for (const char* bad :
         {"", "1080", "1080x", "x1920", "0x960", "-540x960", "540x960x2", "540 x 960", "wide"})
        EXPECT_FALSE(engine::window::ParseWindowSize(bad)) << bad;
}

}  // namespace
