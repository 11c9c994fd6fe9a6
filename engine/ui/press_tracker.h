#pragma once
// The press / long-press state machine that pointer components share: one press at a time, its
// path length, the hold time toward the next long press, and which of the component's hooks a raw
// event or a frame calls, in which order. Positions are in whatever space the component measures
// (canvas units, screen pixels); the move limit is the same number in either.
#include <cstdint>

#include "engine/math/vector.h"

namespace Engine {

enum class PointerClickHandlerState : int32_t {
    IDLE = 0,
    TOUCHED = 1,
    TOUCH_OUTSIDE = 2,
    TOUCH_INSIDE = 3,
    LONGPRESS_TRIGGERED = 4,
    LONGPRESS_REPEAT = 5,
};

// What a press tells its component, each hook at the point the state machine reaches it: the
// new state is set before the down, left and returned hooks, and the press ends (IDLE) only after
// its up and click hooks.
class PressListener {
public:
    virtual void PressDown(Vector2 pos) = 0;
    virtual void PressUp(Vector2 pos, bool outside, bool dragging) = 0;
    // The release was a click (after PressUp): the path stayed under the limit and no drag.
    virtual void PressClick(Vector2 pos) = 0;
    virtual void PressLongPress(Vector2 pressPos) = 0;
    virtual void PressMove(Vector2 pos) = 0;
    virtual void PressLeft() = 0;
    virtual void PressReturned() = 0;

protected:
    ~PressListener() = default;
};

class PressTracker {
public:
    using State = PointerClickHandlerState;
    // The path a press may travel and still click or long-press.
    static constexpr float MoveLimit = 30.0f;

    void Down(Vector2 pos, PressListener& l);
    void Enter(PressListener& l);
    void Exit(Vector2 pos, PressListener& l);
    void Up(Vector2 pos, bool dragging, PressListener& l);
    // A drag or end of drag: the pointer is now here.
    void MoveTo(Vector2 pos) { current_ = pos; }
    // The frame's step. The times are read where the machine needs them (a hook may change
    // them); `interactable` false holds the press as it is.
    void Update(float dt, const float& longPressTime, const float& repeatTime, bool interactable, PressListener& l);
    // Back to IDLE without a hook (disable).
    void Cancel() { state_ = State::IDLE; }

    State GetState() const noexcept { return state_; }
    Vector2 Current() const noexcept { return current_; }
    Vector2 Last() const noexcept { return last_; }
    Vector2 PressPos() const noexcept { return press_; }
    float MovedDistance() const noexcept { return moved_; }
    float HoldTime() const noexcept { return hold_; }

private:
    void FireLongPress(PressListener& l);

    State state_ = State::IDLE;
    Vector2 current_, last_, press_;
    float moved_ = 0;
    float hold_ = 0;
};

}  // namespace Engine
