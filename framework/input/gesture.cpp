/*
 * Runs the part of gesture recognition that all recognisers share. The three Process methods keep
 * the list of tracked touches, check state and touch count, and then call the virtual hooks, where
 * a recogniser can use UpdateFocus and SetState. SetState reports each change to the listeners
 * and, after Ended or Failed, resets the gesture so that it can start again.
 */
#include "framework/input/gesture.h"

#include <algorithm>
#include <cmath>

#include "framework/input/gesture_device.h"

namespace AnyInput {
namespace {
constexpr float kNoFocus = GestureVelocityTracker::kNoPosition;
}

// With no timer hook installed the action is dropped and never runs.
void Gesture::RunActionTimer(float seconds, std::function<void()> action) {
    if (TimerCallback) TimerCallback(seconds, std::move(action));
}

Gesture::Gesture() : m_StartFocus(kNoFocus, kNoFocus), m_PrevFocus(kNoFocus, kNoFocus) {}

// Tokens only count up, so one that was already removed doesn't match a later listener.
int Gesture::AddStateUpdated(StateListener listener) {
    const int token = m_nextToken++;
    m_listeners.emplace_back(token, std::move(listener));
    return token;
}

void Gesture::RemoveStateUpdated(int token) {
    for (auto& [t, fn] : m_listeners)
        if (t == token) {
            // The entry is emptied, not erased, because RaiseStateUpdated may be walking the list
            // by index. The sweep below runs only when no raise is in progress.
            fn = nullptr;
            m_listenersRemoved = true;
        }
    if (m_raising == 0 && m_listenersRemoved) {
        std::erase_if(m_listeners, [](const auto& l) { return !l.second; });
        m_listenersRemoved = false;
    }
}

void Gesture::RaiseStateUpdated(GestureState state) {
    // Listeners added while raising wait for the next change; removed ones are skipped at once.
    const std::size_t count = m_listeners.size();
    ++m_raising;
    // Done as a destructor so that the count is restored even if a listener throws. Listeners can
    // change the state and so nest raises; only the outermost one sweeps the emptied entries.
    struct Done {
        Gesture& g;
        ~Done() {
            if (--g.m_raising == 0 && g.m_listenersRemoved) {
                std::erase_if(g.m_listeners, [](const auto& l) { return !l.second; });
                g.m_listenersRemoved = false;
            }
        }
    } done{*this};
    for (std::size_t i = 0; i < count && i < m_listeners.size(); ++i) {
        // A copy: a listener that removes itself must not destroy the function it runs in.
        if (m_listeners[i].second) {
            StateListener fn = m_listeners[i].second;
            fn(state);
        }
    }
}

// Goes back to Possible without telling the listeners. The last focus point and delta keep their
// values, while the start point, distance and velocity are cleared.
void Gesture::Reset() {
    m_State = GestureState::Possible;
    m_TrackedTouches.clear();
    m_FocusOn = false;
    m_Dinstance = {0, 0};
    m_StartFocus = m_PrevFocus = {kNoFocus, kNoFocus};
    m_VelocityTracker.Reset();
    OnReset();
}

float Gesture::FocusDinstance() const noexcept {
    return GestureDevice::PixelsToUnits(Engine::Vector2::Distance(m_Focus, m_StartFocus));
}

Engine::Vector2 Gesture::FocusDetalUnits() const noexcept {
    return {GestureDevice::PixelsToUnits(m_Delta.x), GestureDevice::PixelsToUnits(m_Delta.y)};
}

Engine::Vector3 Gesture::FocusDirection() const noexcept {
    const Engine::Vector2 d = (m_Focus - m_StartFocus).Normalized();
    return {d.x, d.y, 0};
}

// The two limits push each other so that 1 <= min <= max holds. From 1 and 1, a minimum of 2
// raises the maximum to 2; a maximum of 1 then lowers the minimum to 1 again.
void Gesture::SetMinOfTouchesToTrack(int value) noexcept {
    m_MinOfTouchesToTrack = std::max(value, 1);
    if (m_MaxOfTouchesToTrack < m_MinOfTouchesToTrack) m_MaxOfTouchesToTrack = m_MinOfTouchesToTrack;
}

void Gesture::SetMaxOfTouchesToTrack(int value) noexcept {
    m_MaxOfTouchesToTrack = std::max(value, 1);
    if (m_MinOfTouchesToTrack > m_MaxOfTouchesToTrack) m_MinOfTouchesToTrack = m_MaxOfTouchesToTrack;
}

bool Gesture::TouchCountWithinRange() const noexcept {
    const int n = TrackedCount();
    return n >= m_MinOfTouchesToTrack && n <= m_MaxOfTouchesToTrack;
}

bool Gesture::IsProcessable() const noexcept {
    return m_State == GestureState::Possible || m_State == GestureState::Began || m_State == GestureState::Executing;
}

// Returns true only if a touch was added; ids already tracked are skipped. In the Possible state
// all new touches are taken, even beyond the maximum, so that the caller can see the excess.
bool Gesture::TrackTouches(const std::vector<GestureTouch>& touches) {
    bool added = false;
    for (const GestureTouch& t : touches) {
        if (FindTracked(t.m_Id)) continue;
        // Once running, a gesture takes a new touch only beyond its maximum (so that it fails),
        // or as the next press of a multi-tap, when it holds no touch at all: without that, the
        // third press of a triple tap was never tracked and its release failed the gesture.
        const bool track = m_State == GestureState::Possible || TrackedCount() >= m_MaxOfTouchesToTrack || m_TrackedTouches.empty();
        if (!track) continue;
        m_TrackedTouches.push_back(t);
        added = true;
    }
    return added;
}

void Gesture::UnTrackTouches(const std::vector<GestureTouch>& touches) {
    for (const GestureTouch& t : touches)
        std::erase_if(m_TrackedTouches, [&](const GestureTouch& tracked) { return tracked.m_Id == t.m_Id; });
}

// The pointer leads into the vector and is valid only until touches are added or removed.
GestureTouch* Gesture::FindTracked(int id) noexcept {
    for (GestureTouch& t : m_TrackedTouches)
        if (t.m_Id == id) return &t;
    return nullptr;
}

bool Gesture::TracksAny(const std::vector<GestureTouch>& touches) const {
    for (const GestureTouch& t : touches)
        for (const GestureTouch& tracked : m_TrackedTouches)
            if (tracked.m_Id == t.m_Id) return true;
    return false;
}

void Gesture::ReplaceTracked(const std::vector<GestureTouch>& touches) {
    for (const GestureTouch& t : touches)
        if (GestureTouch* tracked = FindTracked(t.m_Id)) *tracked = t;
}

void Gesture::ProcessTouchesBegan(const std::vector<GestureTouch>& touches) {
    if (!m_Enabled || touches.empty()) return;
    if (!TrackTouches(touches)) return;
    if (!IsProcessable()) return;
    // With a maximum of 1, a second finger is still tracked, the count becomes 2 and the gesture
    // fails. Otherwise the hook gets the frame's whole list, which may include touches that aren't
    // tracked.
    if (TrackedCount() > m_MaxOfTouchesToTrack) SetState(GestureState::Failed);
    else TouchesBegan(touches);
}

void Gesture::ProcessTouchesMoved(const std::vector<GestureTouch>& touches) {
    if (!m_Enabled || touches.empty() || !TracksAny(touches)) return;
    if (IsProcessable()) {
        // The hook takes no arguments and reads the tracked touches, so they must hold the new
        // positions first.
        ReplaceTracked(touches);
        TouchesMoved();
    } else {
        SetState(GestureState::Failed);
    }
}

void Gesture::ProcessTouchesEnded(const std::vector<GestureTouch>& touches) {
    if (!m_Enabled || touches.empty()) return;
    if (IsProcessable() && TracksAny(touches)) {
        ReplaceTracked(touches);
        TouchesEnded();
    } else {
        SetState(GestureState::Failed);
    }
    // Untracked only after the hook, so in TouchesEnded a lifting finger still counts: releasing
    // one of two fingers shows a TrackedCount of 2 there.
    UnTrackTouches(touches);
}

void Gesture::SetState(GestureState state) {
    m_State = state;
    // Listeners run before the reset so that they can still read the finished gesture's focus,
    // velocity and touches. The tests below use the parameter, since a listener may have changed
    // m_State by then. OnEnded and OnFailed run after the reset.
    RaiseStateUpdated(state);
    if (state == GestureState::Ended) {
        Reset();
        OnEnded();
    } else if (state == GestureState::Failed) {
        Reset();
        OnFailed();
    }
}

void Gesture::UpdateFocus() {
    if (m_TrackedTouches.empty()) return;
    Engine::Vector2 sum;
    for (const GestureTouch& t : m_TrackedTouches) sum += t.m_ScreenPos;
    // The focus is the average position: touches at (0, 0) and (10, 20) give (5, 10).
    m_Focus = sum / static_cast<float>(m_TrackedTouches.size());
    if (m_FocusOn) {
        m_Delta = m_Focus - m_PrevFocus;
    } else {
        // The first update since a reset sets the starting point and reports no movement. If the
        // focus then goes from (5, 10) to (8, 10), both the delta and the distance are (3, 0);
        // another 3 to the right gives a delta of 3 and a distance of 6.
        m_FocusOn = true;
        m_StartFocus = m_Focus;
        m_Delta = {0, 0};
        m_VelocityTracker.Restart();
    }
    m_VelocityTracker.Update(m_Focus.x, m_Focus.y);
    m_PrevFocus = m_Focus;
    m_Dinstance = m_Focus - m_StartFocus;
}

}  // namespace AnyInput
