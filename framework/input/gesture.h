#pragma once
// The base of every recogniser: the touches it owns, their common focus point, its movement and
// velocity, and the shared state machine whose changes it reports to its listeners. A plain
// object shared by its owner and the input system while registered.
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/math/vector.h"
#include "framework/input/gesture_touch.h"
#include "framework/input/gesture_velocity_tracker.h"

namespace AnyInput {

class Gesture : public std::enable_shared_from_this<Gesture> {
public:
    using StateListener = std::function<void(GestureState)>;
    using TimerHook = std::function<void(float seconds, std::function<void()> action)>;

    // How a recogniser asks for a delayed call; the input system installs it.
    static inline TimerHook TimerCallback;
    static void RunActionTimer(float seconds, std::function<void()> action);

    Gesture();
    virtual ~Gesture() = default;
    Gesture(const Gesture&) = delete;
    Gesture& operator=(const Gesture&) = delete;

    // --- StateUpdated: listeners in the order added; a token removes one (also while raising)
    int AddStateUpdated(StateListener listener);
    void RemoveStateUpdated(int token);

    void Reset();
    bool Enabled() const noexcept { return m_Enabled; }
    void SetEnabled(bool enabled) noexcept { m_Enabled = enabled; }
    int Priority = 0;
    GestureState State() const noexcept { return m_State; }

    Engine::Vector2 Focus() const noexcept { return m_Focus; }
    Engine::Vector2 FocusDelta() const noexcept { return m_Delta; }
    Engine::Vector2 FocusDistance() const noexcept { return m_Dinstance; }
    float FocusDinstance() const noexcept;  // |focus - start focus| in units
    Engine::Vector2 FocusDetalUnits() const noexcept;
    Engine::Vector3 FocusDirection() const noexcept;
    float VelocityX() const noexcept { return m_VelocityTracker.VelocityX(); }
    float VelocityY() const noexcept { return m_VelocityTracker.VelocityY(); }
    float Speed() const noexcept { return m_VelocityTracker.Speed(); }

    int MinOfTouchesToTrack() const noexcept { return m_MinOfTouchesToTrack; }
    void SetMinOfTouchesToTrack(int value) noexcept;
    int MaxOfTouchesToTrack() const noexcept { return m_MaxOfTouchesToTrack; }
    void SetMaxOfTouchesToTrack(int value) noexcept;
    int TrackedCount() const noexcept { return static_cast<int>(m_TrackedTouches.size()); }

    int CompareTo(const Gesture& other) const noexcept { return Priority < other.Priority ? -1 : (Priority > other.Priority ? 1 : 0); }
    void Dispose() {}

    // Called by the input system each frame.
    void ProcessTouchesBegan(const std::vector<GestureTouch>& touches);
    void ProcessTouchesMoved(const std::vector<GestureTouch>& touches);
    void ProcessTouchesEnded(const std::vector<GestureTouch>& touches);

protected:
    void SetState(GestureState state);
    void UpdateFocus();
    bool TouchCountWithinRange() const noexcept;
    bool IsProcessable() const noexcept;
    bool TrackTouches(const std::vector<GestureTouch>& touches);
    void UnTrackTouches(const std::vector<GestureTouch>& touches);
    const std::vector<GestureTouch>& TrackedTouches() const noexcept { return m_TrackedTouches; }

    virtual void TouchesBegan(const std::vector<GestureTouch>& /*touches*/) {}
    virtual void TouchesMoved() {}
    virtual void TouchesEnded() {}
    virtual void OnFailed() {}
    virtual void OnEnded() {}
    virtual void OnReset() {}

    bool m_Enabled = true;
    GestureState m_State = GestureState::Possible;
    GestureVelocityTracker m_VelocityTracker;
    bool m_FocusOn = false;
    Engine::Vector2 m_StartFocus, m_PrevFocus, m_Focus, m_Delta, m_Dinstance;
    int m_MinOfTouchesToTrack = 1, m_MaxOfTouchesToTrack = 1;
    // A gesture tracks a few touches: found by id in the list itself, with no map beside it
    // that would allocate on every press.
    std::vector<GestureTouch> m_TrackedTouches;

private:
    GestureTouch* FindTracked(int id) noexcept;
    bool TracksAny(const std::vector<GestureTouch>& touches) const;
    void ReplaceTracked(const std::vector<GestureTouch>& touches);
    void RaiseStateUpdated(GestureState state);

    std::vector<std::pair<int, StateListener>> m_listeners;
    int m_nextToken = 1;
    int m_raising = 0;
    bool m_listenersRemoved = false;
};

}  // namespace AnyInput
