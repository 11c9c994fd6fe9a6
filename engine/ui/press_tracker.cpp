#include "engine/ui/press_tracker.h"

namespace Engine {

void PressTracker::Down(Vector2 pos, PressListener& l) {
    if (state_ != State::IDLE) return;
    hold_ = 0;
    // A press starts its own path (the one of a release in this same frame is over).
    moved_ = 0;
    state_ = State::TOUCHED;
    current_ = last_ = press_ = pos;
    l.PressDown(pos);
}

void PressTracker::Enter(PressListener& l) {
    if (state_ != State::TOUCH_OUTSIDE) return;
    state_ = State::TOUCH_INSIDE;
    l.PressReturned();
}

void PressTracker::Exit(Vector2 pos, PressListener& l) {
    current_ = pos;
    if (state_ == State::TOUCHED || state_ == State::TOUCH_INSIDE || state_ == State::LONGPRESS_TRIGGERED) {
        state_ = State::TOUCH_OUTSIDE;
        l.PressLeft();
    }
}

void PressTracker::Up(Vector2 pos, bool dragging, PressListener& l) {
    if (state_ == State::IDLE) return;
    current_ = pos;
    if (state_ == State::TOUCHED) {
        l.PressUp(pos, false, dragging);
        if (!dragging && moved_ < MoveLimit) l.PressClick(current_);
    } else {
        l.PressUp(pos, state_ == State::TOUCH_OUTSIDE, dragging);
    }
    state_ = State::IDLE;
}

void PressTracker::FireLongPress(PressListener& l) {
    hold_ = 0;
    l.PressLongPress(press_);
}

void PressTracker::Update(float dt, const float& longPressTime, const float& repeatTime, bool interactable, PressListener& l) {
    if (state_ == State::IDLE) {
        moved_ = 0;
        return;
    }
    if (!interactable) return;
    moved_ += Vector2::Distance(current_, last_);
    if (state_ == State::TOUCHED && longPressTime > 0) {
        hold_ += dt;
        if (hold_ >= longPressTime && moved_ < MoveLimit) {
            FireLongPress(l);
            state_ = repeatTime > 0 ? State::LONGPRESS_REPEAT : State::LONGPRESS_TRIGGERED;
        }
    }
    if (state_ == State::LONGPRESS_REPEAT) {
        // Also in the frame the repeat began.
        hold_ += dt;
        if (hold_ >= repeatTime) FireLongPress(l);
        // One frame's jump over the limit ends it; the repeat state never reports moves.
        if (state_ == State::LONGPRESS_REPEAT && Vector2::Distance(current_, last_) > MoveLimit) {
            l.PressUp(current_, false, true);
            state_ = State::IDLE;
        }
    }
    if ((state_ == State::TOUCHED || state_ == State::TOUCH_OUTSIDE || state_ == State::TOUCH_INSIDE ||
         state_ == State::LONGPRESS_TRIGGERED) &&
        (current_ - last_).SqrMagnitude() > 1.0f)
        l.PressMove(current_);
    last_ = current_;
}

}  // namespace Engine
