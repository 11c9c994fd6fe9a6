#pragma once
// The timer service: call a function once or repeatedly after a duration of game time. Timers
// fire in the frame's AfterRoutines step, in the order they fall due.
#include <cstdint>
#include <functional>

namespace Engine {

class Timer {
public:
    using Id = uint64_t;
    // Calls fn in the first frame in which `seconds` of game time have passed (at the earliest
    // the next frame).
    static Id Once(double seconds, std::function<void()> fn);
    // Calls fn every `interval` seconds, `count` times (-1: until cancelled).
    static Id Repeat(double interval, std::function<void()> fn, int count = -1);
    static bool Cancel(Id id);
    static bool IsActive(Id id);
    static int ActiveCount();
};

}  // namespace Engine
