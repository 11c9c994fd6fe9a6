#pragma once
// One touch point of one frame as the gestures see it, the state values of their shared state
// machine, and the ids reserved for the mouse.
#include <cstdint>
#include <functional>

#include "engine/input/input.h"
#include "engine/math/vector.h"

namespace AnyInput {

// One bit per state; EndPending is declared but no recogniser enters it.
enum class GestureState : int32_t { Possible = 1, Began = 2, Executing = 4, Ended = 8, EndPending = 16, Failed = 32 };

// Mouse buttons 0, 1, 2 and the two simulated fingers of the mouse-wheel pinch.
inline constexpr int MousePointerId0 = 2147483645;
inline constexpr int MousePointerId1 = 2147483644;
inline constexpr int MousePointerId2 = 2147483643;
inline constexpr int MouseRotatePinchId0 = 2147483642;
inline constexpr int MouseRotatePinchId1 = 2147483641;

struct GestureTouch {
    int m_Id = 0;
    Engine::Vector2 m_PrevPos;    // the position last stored for this id, or the current one
    Engine::Vector2 m_ScreenPos;  // pixels, origin at the bottom left
    Engine::TouchPhase m_TouchPhase = Engine::TouchPhase::Began;
    int m_DeviceId = 0;

    int Id() const noexcept { return m_Id; }
    Engine::Vector2 PrevPos() const noexcept { return m_PrevPos; }
    float PrevX() const noexcept { return m_PrevPos.x; }
    float PrevY() const noexcept { return m_PrevPos.y; }
    Engine::Vector2 ScreenPos() const noexcept { return m_ScreenPos; }
    float ScreenX() const noexcept { return m_ScreenPos.x; }
    float ScreenY() const noexcept { return m_ScreenPos.y; }
    float DeltaX() const noexcept { return m_ScreenPos.x - m_PrevPos.x; }
    float DeltaY() const noexcept { return m_ScreenPos.y - m_PrevPos.y; }
    Engine::TouchPhase TouchPhase() const noexcept { return m_TouchPhase; }

    // Touches are the same touch by device, then id.
    friend bool operator==(const GestureTouch& a, const GestureTouch& b) noexcept {
        return a.m_DeviceId == b.m_DeviceId && a.m_Id == b.m_Id;
    }
    friend bool operator<(const GestureTouch& a, const GestureTouch& b) noexcept {
        return a.m_DeviceId != b.m_DeviceId ? a.m_DeviceId < b.m_DeviceId : a.m_Id < b.m_Id;
    }
};

}  // namespace AnyInput

template <>
struct std::hash<AnyInput::GestureTouch> {
    std::size_t operator()(const AnyInput::GestureTouch& t) const noexcept { return std::hash<int>()(t.m_Id); }
};
