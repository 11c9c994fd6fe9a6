#pragma once
// The tween library's internals: one node per tween or sequence, the timeline arithmetic they
// share, and the registry that advances the root nodes each frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/block_allocator.h"
#include "engine/core/object.h"
#include "engine/tween/tween.h"

namespace Engine::detail {

inline constexpr EaseParams kDefaultEaseParams{};

// Positions closer than this to a boundary count as on it (frame deltas are floats).
inline constexpr double kTweenEpsilon = 1e-5;

struct SequenceNode;

// Calls a callback, logging what it throws.
void CallTweenCallback(const std::function<void()>& fn, const char* what);

// Node memory comes from 64-byte aligned blocks packed in slabs and reused (tween_pool.cpp):
// the per-frame walk then reads whole cache lines of consecutive nodes.
void* AllocateNode(std::size_t size);
void FreeNode(void* p, std::size_t size) noexcept;

// Pooled like the nodes: a tween made and finished in steady state allocates nothing.
struct PooledBlock {
    static void* operator new(std::size_t size) { return AllocateNode(size); }
    static void operator delete(void* p, std::size_t size) noexcept { FreeNode(p, size); }
};

// The nodes' shared ownership: node and control block in one pooled block.
template <typename T>
using NodeAllocator = BlockAllocator<T, AllocateNode, FreeNode, 64>;

// What most tweens never set, kept apart so that the per-frame walk touches little memory.
struct TweenExtras : PooledBlock {
    double delay = 0, delayElapsed = 0;
    EaseParams easeParams;
    std::variant<std::monostate, int64_t, std::string> id;
    const void* target = nullptr;
    Ref<Object> targetObject;
    std::shared_ptr<const void> targetHold;
    std::shared_ptr<const void> held;  // Tween::Hold: lives as long as the callbacks
    std::function<float(float)> customEase;
    std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onKill, onRewind;
};


struct TweenNode {
    virtual ~TweenNode() = default;
    static void* operator new(std::size_t size) { return AllocateNode(size); }
    static void operator delete(void* p, std::size_t size) noexcept { FreeNode(p, size); }

    // Hot fields first: the per-frame walk of a running tween reads the first cache line and the
    // kind's value and setter right after the base. `full` is the playhead over all loops, the
    // delay not included; `loop` is the loop it is in.
    double full = 0;
    double duration = 0;
    SequenceNode* parent = nullptr;  // the sequence that owns it
    int loop = 0;
    int loops = 1;  // -1: endless
    float timeScale = 1;
    Ease ease = Ease::Unset;
    LoopType loopType = LoopType::Restart;
    UpdateType updateType = UpdateType::Normal;
    bool playing = true, backwards = false, complete = false, killed = false;
    bool started = false;  // start values read, OnStart called
    bool delayComplete = true;
    bool unscaled = false;
    bool autoKill = true;
    bool speedBased = false;
    bool targetIsObject = false;
    bool hasCustomEase = false;
    bool hasUpdate = false;  // an OnUpdate callback is set
    bool fresh = true;       // not advanced yet: made in createdFrame
    int32_t createdFrame = 0;  // low bits of the frame count: only compared while fresh
    std::unique_ptr<TweenExtras> extras;

    TweenExtras& Extra() {
        if (!extras) extras = std::make_unique<TweenExtras>();
        return *extras;
    }
    const void* Target() const { return extras ? extras->target : nullptr; }
    double Delay() const { return extras ? extras->delay : 0; }
    const EaseParams& Params() const { return extras ? extras->easeParams : kDefaultEaseParams; }
    // Calls one of the callbacks if it is set.
    void Notify(std::function<void()> TweenExtras::*callback, const char* what) {
        if (extras && extras.get()->*callback) CallTweenCallback(extras.get()->*callback, what);
    }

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
    // Drops every callable of a killed node once no callback runs: a script's callback that
    // refers to its own tween would otherwise keep both alive.
    virtual void Release() {
        extras.reset();
        hasUpdate = hasCustomEase = false;
        targetIsObject = false;
    }

    // --- the timeline
    double TotalDuration() const { return loops < 0 ? -1 : duration * loops; }
    // The span a node takes inside a sequence: delay plus every loop (endless loops count once).
    double Span() const { return Delay() + duration * (loops < 0 ? 1 : loops); }
    int CompletedLoops() const;
    float EasedTime(double position) const {
        if (duration <= 0) return complete ? 1.0f : 0.0f;
        const float t = static_cast<float>(position / duration);
        if (hasCustomEase) return CustomEase(t);
        return Evaluate(ease, t, Params());
    }
    float CustomEase(float t) const;

    // Moves the playhead to `to`, applying the value and calling the callbacks on the way.
    void MoveTo(double to);
    void EnsureStarted();
    // One frame's advance of a root node by scaled and unscaled seconds (the library's time
    // scale applied).
    void Advance(double deltaTime, double unscaledDeltaTime, bool firstStep);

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


// A new node with its control block, from the node pool.
template <typename T>
std::shared_ptr<T> NewNode() {
    return std::allocate_shared<T>(NodeAllocator<T>());
}

// Advances the root nodes of one update type; frameRules: a node made in this frame only starts.
void WalkTweens(UpdateType type, float deltaTime, float unscaledDeltaTime, bool frameRules);

// Registers a new root node with the per-frame update.
void RegisterTween(const std::shared_ptr<TweenNode>& node);
// The update list changed (SetUpdate) or the node joined a sequence.
void UpdateTweenRegistration(const std::shared_ptr<TweenNode>& node);

}  // namespace Engine::detail
