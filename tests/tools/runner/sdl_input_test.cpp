// The window's SDL events as the engine's input, frame by frame: mouse apart from the touches,
// SDL's finger ids as small ones, y from the bottom, key names, text, and the window's focus,
// minimising and closing as application events.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "app/sdl_input.h"
#include "engine/core/application.h"
#include "engine/core/runtime.h"
#include "engine/input/application_events.h"
#include "engine/input/input.h"

using namespace Engine;
using ::testing::ElementsAre;

namespace {

class SdlInputFrames : public ::testing::Test {
protected:
    void SetUp() override {
        Runtime::Reset();
        Runtime::UseSimulatedClock(0.1);
        Screen::width = 800;
        Screen::height = 600;
        m_token = ApplicationEvents::Subscribe([this](const ApplicationEvent& e) {
            app.push_back(std::to_string(static_cast<int>(e.kind)) + (e.value ? "+" : "-"));
        });
    }
    void TearDown() override {
        ApplicationEvents::Unsubscribe(m_token);
        Runtime::Reset();
    }
    void Send(SDL_Event e) { input.Translate(e); }
    static SDL_Event Window(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = what;
        return e;
    }
    static SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = id;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    Velmora::SdlInput input;
    std::vector<std::string> app;

private:
    int m_token = 0;
};

}  // namespace

TEST_F(SdlInputFrames, MouseFingersKeysAndTextTakeEffectNextFrame) {
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 100;
    move.motion.y = 50;
    Send(move);
    SDL_Event press{};
    press.type = SDL_MOUSEBUTTONDOWN;
    press.button.button = SDL_BUTTON_RIGHT;
    press.button.x = 100;
    press.button.y = 50;
    Send(press);
    SDL_Event fakeMouse = move;  // SDL's mouse made from a finger is not a second pointer
    fakeMouse.motion.which = SDL_TOUCH_MOUSEID;
    fakeMouse.motion.x = 700;
    Send(fakeMouse);
    Send(Finger(SDL_FINGERDOWN, 987654321, 0.25f, 0.25f));
    Send(Finger(SDL_FINGERDOWN, 42, 0.5f, 0.5f));
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_LCTRL;
    Send(key);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "名");
    Send(text);
    EXPECT_EQ(Input::TouchCount(), 0);  // nothing before the next frame
    Runtime::Step();

    ASSERT_EQ(Input::TouchCount(), 2);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
    EXPECT_EQ(Input::GetTouch(0).position, (Vector2{200, 450}));
    EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
    EXPECT_EQ(Input::GetTouch(1).position, (Vector2{400, 300}));
    EXPECT_TRUE(Input::MousePresent());
    EXPECT_EQ(Input::MousePosition(), (Vector2{100, 550}));
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_TRUE(Input::GetKeyDown("left ctrl"));
    EXPECT_EQ(Input::InputString(), "名");

    // The first finger lifts; the next new finger takes the free small id again.
    Send(Finger(SDL_FINGERUP, 987654321, 0.25f, 0.25f));
    Runtime::Step();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    Send(Finger(SDL_FINGERDOWN, 555, 0.75f, 0.75f));
    Runtime::Step();
    ASSERT_EQ(Input::TouchCount(), 2);
    EXPECT_EQ(Input::GetTouch(1).fingerId, 0);
    EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Began);
}

TEST_F(SdlInputFrames, FocusMinimisingAndClosingAreApplicationEvents) {
    Send(Window(SDL_WINDOWEVENT_FOCUS_LOST));
    Send(Window(SDL_WINDOWEVENT_MINIMIZED));
    Runtime::Step();
    Send(Window(SDL_WINDOWEVENT_RESTORED));
    Send(Window(SDL_WINDOWEVENT_RESTORED));  // restoring a maximised window: no second resume
    Send(Window(SDL_WINDOWEVENT_FOCUS_GAINED));
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Send(quit);
    EXPECT_FALSE(Runtime::QuitRequested());
    Runtime::Step();
    EXPECT_THAT(app, ElementsAre("1-", "0+", "0-", "1+", "2+"));
    EXPECT_TRUE(Runtime::QuitRequested());
}
