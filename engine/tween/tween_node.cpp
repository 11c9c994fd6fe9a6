// The timeline every tween and sequence shares: delay, loops, direction, completion, and the
// callbacks on the way.
#include <algorithm>
#include <cmath>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/tween/detail/registry.h"
#include "engine/tween/detail/tween_node.h"

namespace Engine::detail {

void CallTweenCallback(const std::function<void()>& fn, const char* what) {
    if (!fn) return;
    try {
        fn();
    } catch (const std::exception& e) {
        Debug::LogError(std::string(ErrorTypeName(e)) + " in tween " + what + " callback: " + e.what());
    }
}

namespace {

// A failing getter or setter is logged and the tween goes on.
template <typename F>
void Guard(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Debug::LogError(std::string(ErrorTypeName(e)) + " in tween " + what + ": " + e.what());
    }
}

struct Place {
    int loop = 0;
    double position = 0;
};

}  // namespace

int TweenNode::CompletedLoops() const {
    if (duration <= 0) return complete ? std::max(loops, 1) : 0;
    int n = static_cast<int>(std::floor((full + kTweenEpsilon) / duration));
    if (loops >= 0) n = std::min(n, loops);
    return std::max(n, 0);
}

float TweenNode::EasedTime(double position) const {
    if (duration <= 0) return complete ? 1.0f : 0.0f;
    const float t = static_cast<float>(position / duration);
    if (customEase) return t <= 0 ? customEase(0) : (t >= 1 ? customEase(1) : customEase(t));
    const Ease e = ease == Ease::Unset ? Registry::Get().defaultEase : ease;
    if (e == Ease::Linear) return std::clamp(t, 0.0f, 1.0f);
    return Evaluate(e, t, easeParams);
}

void TweenNode::EnsureStarted() {
    if (started) return;
    started = true;
    Guard("start value", [&] { Startup(); });
    CallTweenCallback(onStart, "start");
}

void TweenNode::MoveTo(double to) {
    EnsureStarted();
    if (killed) return;
    const double total = TotalDuration();
    to = std::max(0.0, to);
    if (total >= 0 && to > total) to = total;
    const double from = full;
    const bool forward = to >= from;
    const bool atEnd = forward && (duration <= 0 || (total >= 0 && to >= total - kTweenEpsilon));
    const bool wasComplete = complete;
    if (!atEnd) complete = false;

    int crossed = 0;
    Place place;
    if (duration <= 0) {
        // No time to spend: forward is the end at once, back is the start.
        full = 0;
        complete = atEnd;
        crossed = atEnd && !wasComplete ? std::max(loops, 1) : 0;
        Guard("setter", [&] { Apply(0, std::max(loops, 1) - 1, false); });
    } else {
        auto locate = [&](double f) {
            if (total >= 0 && f >= total - kTweenEpsilon) return Place{loops - 1, duration};
            const int loop = static_cast<int>(std::floor((f + kTweenEpsilon) / duration));
            return Place{loop, std::max(0.0, f - loop * duration)};
        };
        auto finished = [&](double f) {
            int n = static_cast<int>(std::floor((f + kTweenEpsilon) / duration));
            return loops >= 0 ? std::min(n, loops) : n;
        };
        const int before = finished(from), after = finished(to);
        if (forward) {
            for (int k = before; k < after; ++k) {
                CrossLoop(k, true);
                ++crossed;
            }
        } else {
            for (int k = before; k > after; --k) {
                CrossLoop(k - 1, false);
                ++crossed;
            }
        }
        if (killed) return;
        full = to;
        if (atEnd) complete = true;
        place = locate(to);
        Guard("setter", [&] { Apply(place.position, place.loop, loopType == LoopType::Yoyo && (place.loop % 2) == 1); });
    }
    if (killed) return;
    CallTweenCallback(onUpdate, "update");
    for (int i = 0; i < crossed && !killed; ++i) CallTweenCallback(onStepComplete, "step complete");
    if (killed) return;
    if (atEnd && !wasComplete) {
        if (!parent) playing = false;
        CallTweenCallback(onComplete, "complete");
        if (!parent && autoKill && !killed) DoKill(false);
    } else if (!forward && to <= 0 && from > 0) {
        if (!parent) playing = false;
        CallTweenCallback(onRewind, "rewind");
    }
}

void TweenNode::Advance(float deltaTime, float unscaledDeltaTime, bool firstStep) {
    if (killed || parent) return;
    if (targetIsObject && !targetObject) {
        DoKill(false);
        return;
    }
    if (!playing) return;
    double d = firstStep ? 0.0
                         : static_cast<double>(unscaled ? unscaledDeltaTime : deltaTime) * timeScale *
                               Registry::Get().timeScale;
    if (!delayComplete) {
        delayElapsed += d;
        if (delayElapsed + kTweenEpsilon < delay) return;
        d = std::max(0.0, delayElapsed - delay);
        delayComplete = true;
    }
    MoveTo(backwards ? full - d : full + d);
}

bool TweenNode::DoPlay() {
    if (killed || parent || playing) return false;
    if (complete && !backwards) return false;
    playing = true;
    return true;
}

bool TweenNode::DoPause() {
    if (killed || parent || !playing) return false;
    playing = false;
    return true;
}

bool TweenNode::DoPlayForward() {
    if (killed || parent) return false;
    const bool changed = backwards || !playing;
    backwards = false;
    if (complete) return false;
    playing = true;
    return changed;
}

bool TweenNode::DoPlayBackwards() {
    if (killed || parent) return false;
    const bool changed = !backwards || !playing;
    backwards = true;
    if (full <= 0 && delayComplete) return false;
    delayComplete = true;
    playing = true;
    return changed;
}

bool TweenNode::DoRestart(bool includeDelay) {
    if (killed || parent) return false;
    EnsureStarted();
    complete = false;
    ResetToStart();
    backwards = false;
    full = 0;
    delayElapsed = 0;
    delayComplete = !includeDelay || delay <= 0;
    playing = true;
    return true;
}

bool TweenNode::DoRewind(bool includeDelay) {
    if (killed || parent) return false;
    const bool moved = full > 0 || complete;
    if (started) {
        complete = false;
        ResetToStart();
        full = 0;
    }
    delayElapsed = 0;
    delayComplete = !includeDelay || delay <= 0;
    playing = false;
    if (moved) CallTweenCallback(onRewind, "rewind");
    return true;
}

bool TweenNode::DoComplete() {
    if (killed || parent || complete) return false;
    delayComplete = true;
    if (loops < 0) {
        // Endless: the end of the loop it is in.
        const int loop = duration > 0 ? static_cast<int>(std::floor((full + kTweenEpsilon) / duration)) : 0;
        EnsureStarted();
        full = (loop + 1) * duration;
        complete = true;
        Apply(duration, loop, loopType == LoopType::Yoyo && loop % 2 == 1);
        CallTweenCallback(onUpdate, "update");
        playing = false;
        CallTweenCallback(onComplete, "complete");
        if (autoKill && !killed) DoKill(false);
        return true;
    }
    MoveTo(TotalDuration());
    return true;
}

bool TweenNode::DoGoto(double position, bool andPlay) {
    if (killed || parent) return false;
    delayComplete = true;
    MoveTo(position);
    if (!killed) playing = andPlay && !complete;
    return true;
}

void TweenNode::DoKill(bool completeFirst) {
    if (killed) return;
    if (completeFirst && !complete && !parent) {
        DoComplete();
        if (killed) return;
    }
    killed = true;
    playing = false;
    KillChildren();
    Registry::Get().dirty = true;
    CallTweenCallback(onKill, "kill");
}

}  // namespace Engine::detail
