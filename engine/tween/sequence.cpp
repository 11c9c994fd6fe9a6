/*
 * Places tweens and callbacks on one timeline and drives them from the sequence's own position.
 * Apply turns that position into a playhead and Drive passes it to the items, in list order going
 * forward and in reverse going back, so that overlapping changes undo in the opposite order. Loop
 * boundaries first play the items to the end of the loop, then rewind them if the next loop starts
 * over. Items can only be placed before the sequence starts.
 */
#include <algorithm>

#include "engine/core/errors.h"
#include "engine/tween/detail/sequence_node.h"

namespace Engine::detail {

void SequenceNode::Place(Item item, bool prepend) {
    if (started) throw InvalidOperationError("a sequence that has started cannot take more items");
    double span = 0;
    if (item.node) {
        TweenNode& n = *item.node;
        if (n.killed) throw InvalidOperationError("a killed tween cannot join a sequence");
        if (n.parent) throw InvalidOperationError("the tween is already inside a sequence");
        if (n.started) throw InvalidOperationError("a tween that has started cannot join a sequence");
        // Walks up through the owners, so placing an outer sequence inside one of its descendants
        // is refused as well.
        for (const TweenNode* p = this; p; p = p->parent)
            if (p == &n) throw InvalidOperationError("a sequence cannot contain itself");
        if (n.loops < 0) n.loops = 1;  // an endless item would never let the sequence go on
        n.speedBased = false;           // placement needs the duration now
        n.parent = this;
        // The item's delay is part of its span, and DriveItem subtracts it from the position.
        n.delayComplete = true;
        span = n.Span();
        UpdateTweenRegistration(item.node);
    }
    if (prepend) {
        // Everything moves back to make room, and the new item's own time is ignored. Prepending a
        // span of 0.5 moves items at 0 and 1 to 0.5 and 1.5.
        for (auto& it : items) it.at += span;
        lastAt = 0;
        item.at = 0;
        items.insert(items.begin(), std::move(item));
        duration += span;
        return;
    }
    lastAt = item.at;
    // An item that overlaps others lengthens the sequence only if it ends later: at 1 with span 3,
    // a duration of 2 becomes 4.
    duration = std::max(duration, item.at + span);
    items.push_back(std::move(item));
}

void SequenceNode::Apply(double position, int /*loop*/, bool yoyoBack) {
    double p = yoyoBack ? duration - position : position;
    // The ease bends the sequence's time, so its progress is scaled back to seconds before the
    // items see it.
    if (duration > 0 && (ease != Ease::Linear || hasCustomEase)) p = EasedTime(p) * duration;
    Drive(p, p >= playhead);
}

void SequenceNode::Drive(double position, bool forward) {
    if (forward) {
        for (std::size_t i = 0; i < items.size() && !killed; ++i) DriveItem(items[i], position, true);
    } else {
        for (std::size_t i = items.size(); i-- > 0 && !killed;) DriveItem(items[i], position, false);
    }
    playhead = position;
}

void SequenceNode::DriveItem(Item& item, double position, bool forward) {
    const double local = position - item.at;
    if (!item.node) {
        // The flag lets a callback run once per pass. Moving back before its time arms it again.
        if (forward && local >= -kTweenEpsilon && !item.fired) {
            item.fired = true;
            CallTweenCallback(item.callback, "sequence");
        } else if (!forward && local < -kTweenEpsilon) {
            item.fired = false;
        }
        return;
    }
    TweenNode& n = *item.node;
    const double inner = local - n.Delay();
    if (inner < -kTweenEpsilon) {
        // Before the item: undo it if it ran.
        if (!n.started || (n.full <= 0 && !n.complete)) return;
        if (n.duration > 0) {
            n.MoveTo(0);
        } else {
            // A node without duration eases to 1 while complete and to 0 otherwise, so the flag
            // has to be cleared before the reset.
            n.complete = false;
            n.ResetToStart();
        }
        return;
    }
    const double total = n.TotalDuration();
    // An item at 1 with delay 0.5 and total 2 is moved to 0.5 at position 2, and held at 2 from
    // position 3.5 on. Place makes endless items loop once; their total of -1 would be no valid
    // upper limit here.
    const double to = std::clamp(inner, 0.0, total);
    // Skips items already in place, but one at its end that is not yet complete still gets its
    // move.
    if (n.started && (n.duration > 0 ? std::abs(to - n.full) < 1e-12 && (to < total || n.complete) : n.complete)) return;
    n.MoveTo(to);
}

void SequenceNode::CrossLoop(int finishedLoop, bool forward) {
    const bool yoyo = loopType == LoopType::Yoyo;
    if (forward) {
        // Loops count from 0, so the odd ones of a yoyo run back and finish at 0.
        const bool back = yoyo && finishedLoop % 2 == 1;
        Drive(back ? 0 : duration, !back);
        const bool more = loops < 0 || finishedLoop + 1 < loops;
        // A yoyo goes on from where it turned, and the last loop keeps its final values, so
        // neither rewinds.
        if (more && !yoyo) ResetToStart();
        return;
    }
    // Going back into the loop before: it ends where the playhead now comes from.
    if (!yoyo) {
        ResetToStart();
        Drive(duration, true);
    }
}

void SequenceNode::ResetToStart() {
    Drive(0, false);
    // Driving to 0 does not arm a callback placed at 0, because it is not before its time there.
    for (auto& it : items) it.fired = false;
    // Makes the next position of 0 or more count as forward.
    playhead = -1;
}

void SequenceNode::KillChildren() {
    for (auto& it : items) {
        if (!it.node) continue;
        // Only marks the items, at every depth; their callables are dropped later in Release.
        it.node->killed = true;
        it.node->KillChildren();
    }
}

}  // namespace Engine::detail

namespace Engine::detail {

void SequenceNode::Release() {
    TweenNode::Release();
    for (auto& it : items)
        if (it.node) it.node->Release();
    items.clear();
}

}  // namespace Engine::detail
