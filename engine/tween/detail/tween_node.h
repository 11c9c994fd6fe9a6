#pragma once
// The tween library's internals: one node per tween or sequence, the timeline arithmetic they
// share, and the registry that advances the root nodes each frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/object.h"
#include "engine/tween/tween.h"

namespace Engine::detail {

// Positions closer than this to a boundary count as on it (frame deltas are floats).
inline constexpr double kTweenEpsilon = 1e-5;

struct SequenceNode;

struct TweenNode {
    virtual ~TweenNode() = default;

    // Identity and placement
    std::variant<std::monostate, int64_t, std::string> id;
    const void* target = nullptr;
    Ref<Object> targetObject;
    bool targetIsObject = false;
    std::shared_ptr<const void> targetHold;
    UpdateType updateType = UpdateType::Normal;
    bool unscaled = false;
    float timeScale = 1;

    // Timing: `full` is the playhead over all loops, the delay not included.
    double duration = 0;
    int loops = 1;  // -1: endless
    LoopType loopType = LoopType::Restart;
    double delay = 0, delayElapsed = 0;
    double full = 0;
    bool delayComplete = false;
    bool started = false;  // start values read, OnStart called
    bool playing = true, backwards = false, complete = false, killed = false;
    bool autoKill = true;
    bool speedBased = false;
    SequenceNode* parent = nullptr;  // the sequence that owns it
    int64_t createdFrame = 0;

    Ease ease = Ease::Unset;
    EaseParams easeParams;
    std::function<float(float)> customEase;

    std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onKill, onRewind;

    // --- what kinds add
    // Reads start values (once, the first time the node starts).
    virtual void Startup() {}
    // Shows the value at `position` within loop `loop` (0-based); yoyoBack: that loop runs back.
    virtual void Apply(double position, int loop, bool yoyoBack) = 0;
    // A sequence passes its items through a loop boundary; tweens have nothing to do.
    virtual void CrossLoop(int /*finishedLoop*/, bool /*forward*/) {}
    // Shows the very start (sequences rewind their items in reverse order).
    virtual void ResetToStart() { Apply(0, 0, false); }
    virtual void KillChildren() {}

    // --- the timeline
    double TotalDuration() const { return loops < 0 ? -1 : duration * loops; }
    // The span a node takes inside a sequence: delay plus every loop (endless loops count once).
    double Span() const { return delay + duration * (loops < 0 ? 1 : loops); }
    int CompletedLoops() const;
    float EasedTime(double position) const;

    // Moves the playhead to `to`, applying the value and calling the callbacks on the way.
    void MoveTo(double to);
    void EnsureStarted();
    // One frame's advance of a root node by unscaled and scaled seconds.
    void Advance(float deltaTime, float unscaledDeltaTime, bool firstStep);

    // Control, shared by handles and filters; each returns whether it acted.
    bool DoPlay();
    bool DoPause();
    bool DoPlayForward();
    bool DoPlayBackwards();
    bool DoRestart(bool includeDelay);
    bool DoRewind(bool includeDelay);
    bool DoComplete();
    bool DoGoto(double position, bool andPlay);
    void DoKill(bool complete);
};

// Calls a callback, logging what it throws.
void CallTweenCallback(const std::function<void()>& fn, const char* what);

// Registers a new root node with the per-frame update.
void RegisterTween(const std::shared_ptr<TweenNode>& node);
// The update list changed (SetUpdate) or the node joined a sequence.
void UpdateTweenRegistration(const std::shared_ptr<TweenNode>& node);

}  // namespace Engine::detail
