// The timeline every tween and sequence shares: delay, loops, direction, completion, and the
// callbacks on the way.
#include <algorithm>
#include <cmath>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/tween/detail/registry.h"
#include "engine/tween/detail/tween_node.h"

namespace Engine::detail {

// Errors end here in the log, so a throwing callback does not stop the walk or the remaining steps
// of its tween.
void CallTweenCallback(const std::function<void()>& fn, const char* what) {
    if (!fn) return;
    try {
        fn();
    } catch (const std::exception& e) {
        Debug::Write(LogType::Error, std::string(ErrorTypeName(e)) + " in tween " + what + " callback: " + e.what(), ErrorStackTrace(e));
    }
}

namespace {

// A failing getter or setter is logged and the tween goes on.
template <typename F>
void Guard(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        Debug::Write(LogType::Error, std::string(ErrorTypeName(e)) + " in tween " + what + ": " + e.what(), ErrorStackTrace(e));
    }
}

// A point on the timeline: the zero-based loop and the time spent inside it, from 0 to duration.
struct Place {
    int loop = 0;
    double position = 0;
};

}  // namespace

// Counts whole loops in full: with duration 2 and three loops, full 5 gives 2 and full 6 gives 3.
// The epsilon keeps a sum that falls just short of a boundary from losing a loop. Without a
// duration there is nothing to divide by, so complete decides.
int TweenNode::CompletedLoops() const {
    if (duration <= 0) return complete ? std::max(loops, 1) : 0;
    int n = static_cast<int>(std::floor((full + kTweenEpsilon) / duration));
    if (loops >= 0) n = std::min(n, loops);
    return std::max(n, 0);
}

float TweenNode::CustomEase(float t) const {
    const auto& curve = extras->customEase;
    return t <= 0 ? curve(0) : (t >= 1 ? curve(1) : curve(t));
}

// Because started is set before Startup, a nested call returns at once and a start value that
// throws is not tried again. An unset ease takes the default in force at this moment.
void TweenNode::EnsureStarted() {
    if (started) return;
    started = true;
    if (ease == Ease::Unset) ease = Registry::Get().defaultEase;
    Guard("start value", [&] { Startup(); });
    Notify(&TweenExtras::onStart, "start");
}

// Moves to an absolute time, clamped to 0 and, unless the tween is endless (negative total), to
// the total. Loop crossings come first, then the value, then the callbacks: update, step complete
// once per crossing, and last complete or rewind. Callbacks may kill the tween, hence the repeated
// checks of killed.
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
            // The exact end belongs to the last loop, not to the start of one more: with duration
            // 2 and three loops, 6 gives loop 2 at 2, while 5 gives loop 2 at 1.
            if (total >= 0 && f >= total - kTweenEpsilon) return Place{loops - 1, duration};
            const int loop = static_cast<int>(std::floor((f + kTweenEpsilon) / duration));
            // The epsilon can put f into the next loop slightly early, which would make the
            // remainder negative.
            return Place{loop, std::max(0.0, f - loop * duration)};
        };
        auto finished = [&](double f) {
            int n = static_cast<int>(std::floor((f + kTweenEpsilon) / duration));
            return loops >= 0 ? std::min(n, loops) : n;
        };
        // Going from 1 to 5 with duration 2, before is 0 and after is 2, so loops 0 and 1 are
        // crossed; going back crosses 1, then 0.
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
        loop = place.loop;
        Guard("setter", [&] { Apply(place.position, place.loop, loopType == LoopType::Yoyo && (place.loop % 2) == 1); });
    }
    if (killed) return;
    Notify(&TweenExtras::onUpdate, "update");
    for (int i = 0; i < crossed && !killed; ++i) Notify(&TweenExtras::onStepComplete, "step complete");
    if (killed) return;
    if (atEnd && !wasComplete) {
        if (!parent) playing = false;
        Notify(&TweenExtras::onComplete, "complete");
        if (!parent && autoKill && !killed) DoKill(false);
    } else if (!forward && to <= 0 && from > 0) {
        if (!parent) playing = false;
        Notify(&TweenExtras::onRewind, "rewind");
    }
}

// Steps a node that has no parent. The check for a lost target comes before the one for playing,
// so a paused tween whose target is gone is killed too.
void TweenNode::Advance(double deltaTime, double unscaledDeltaTime, bool firstStep) {
    if (killed || parent) return;
    if (targetIsObject && !extras->targetObject) {
        DoKill(false);
        return;
    }
    if (!playing) return;
    double d = firstStep ? 0.0 : (unscaled ? unscaledDeltaTime : deltaTime) * timeScale;
    if (!delayComplete) {
        TweenExtras& x = *extras;
        x.delayElapsed += d;
        if (x.delayElapsed + kTweenEpsilon < x.delay) return;
        // Time beyond the delay is carried over: with a delay of 0.5, 0.4 elapsed and a step of
        // 0.2, the tween itself moves by 0.1.
        d = std::max(0.0, x.delayElapsed - x.delay);
        delayComplete = true;
    }
    const double to = backwards ? full - d : full + d;
    MoveTo(to);
}

void WalkTweens(UpdateType type, float deltaTime, float unscaledDeltaTime, bool frameRules) {
    auto& r = Registry::Get();
    auto& list = r.lists[static_cast<int>(type)];
    const auto frame = static_cast<int32_t>(Time::FrameCount());
    const double scaled = static_cast<double>(deltaTime) * r.timeScale;
    const double unscaled = static_cast<double>(unscaledDeltaTime) * r.timeScale;
    // Tweens made by callbacks are appended and take their first step next time round; nothing
    // leaves the list until the walk is over.
    const std::size_t count = list.size();
    // A count rather than a flag, so that after nested walks only the outermost one compacts the
    // lists.
    ++r.walking;
    for (std::size_t i = 0; i < count; ++i) {
        TweenNode& n = *list[i];
        if (n.updateType != type) continue;  // moved to another list; leaves this one below
        // Most frames move a running tween forward inside one loop: nothing to cross, nothing to
        // call but the update. Everything else takes the long way.
        if (!n.fresh && n.playing && n.started && n.delayComplete && !n.backwards && !n.killed && !n.parent &&
            n.duration > 0 && (!n.targetIsObject || n.extras->targetObject)) {
            const double loopStart = n.loop * n.duration;
            const double to = n.full + (n.unscaled ? unscaled : scaled) * n.timeScale;
            // With duration 2 in loop 1, 2.5 plus 0.1 stays here and applies position 0.6, while
            // 3.95 plus 0.1 passes 4 and takes the long way. The first test catches a full that
            // the epsilon already counted into the next loop, where the position would be
            // negative.
            if (n.full >= loopStart && to < loopStart + n.duration - kTweenEpsilon) {
                n.full = to;
                Guard("setter", [&] { n.Apply(to - loopStart, n.loop, n.loopType == LoopType::Yoyo && (n.loop & 1) == 1); });
                if (n.hasUpdate) n.Notify(&TweenExtras::onUpdate, "update");
                continue;
            }
        }
        // Under frameRules a tween first met in the frame that created it takes a step of zero
        // length. This must be read before fresh is cleared.
        const bool first = n.fresh && frameRules && n.createdFrame == frame;
        n.fresh = false;
        n.Advance(scaled, unscaled, first);
    }
    --r.walking;
    if (r.dirty && r.walking == 0) r.Compact();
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
    // At the very start there is nothing to play back, yet the direction stays reversed. A delay
    // still pending is skipped instead.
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
    loop = 0;
    if (extras) extras->delayElapsed = 0;
    delayComplete = !includeDelay || Delay() <= 0;
    playing = true;
    return true;
}

bool TweenNode::DoRewind(bool includeDelay) {
    if (killed || parent) return false;
    // Read before the reset below clears both, so that onRewind fires only if there was something
    // to rewind.
    const bool moved = full > 0 || complete;
    if (started) {
        complete = false;
        ResetToStart();
        full = 0;
        loop = 0;
    }
    if (extras) extras->delayElapsed = 0;
    delayComplete = !includeDelay || Delay() <= 0;
    playing = false;
    if (moved) Notify(&TweenExtras::onRewind, "rewind");
    return true;
}

bool TweenNode::DoComplete() {
    if (killed || parent || complete) return false;
    delayComplete = true;
    if (loops < 0) {
        // Endless: the end of the loop it is in.
        EnsureStarted();
        // With duration 2 and full 5, at is 2, full becomes 6 and the value is that of loop 2 at
        // its end.
        const int at = duration > 0 ? static_cast<int>(std::floor((full + kTweenEpsilon) / duration)) : 0;
        full = (at + 1) * duration;
        loop = at;
        complete = true;
        Apply(duration, at, loopType == LoopType::Yoyo && at % 2 == 1);
        Notify(&TweenExtras::onUpdate, "update");
        playing = false;
        Notify(&TweenExtras::onComplete, "complete");
        if (autoKill && !killed) DoKill(false);
        return true;
    }
    // A finite tween takes the normal path, so the loops still ahead are crossed and their
    // callbacks run.
    MoveTo(TotalDuration());
    return true;
}

bool TweenNode::DoGoto(double position, bool andPlay) {
    if (killed || parent) return false;
    delayComplete = true;
    MoveTo(position);
    // Decided after the move: a tween that has reached its end stays stopped whatever andPlay
    // says.
    if (!killed) playing = andPlay && !complete;
    return true;
}

void TweenNode::DoKill(bool completeFirst) {
    if (killed) return;
    if (completeFirst && !complete && !parent) {
        DoComplete();
        // With autoKill, DoComplete has already killed the node, and going on would call onKill
        // twice.
        if (killed) return;
    }
    // Set before the children and onKill are reached, so a kill from inside them returns at once.
    // The node stays in its list until a walk sees dirty and compacts.
    killed = true;
    playing = false;
    KillChildren();
    Registry::Get().dirty = true;
    Notify(&TweenExtras::onKill, "kill");
}

}  // namespace Engine::detail
