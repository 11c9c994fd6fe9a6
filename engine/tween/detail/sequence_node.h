#pragma once
// A sequence: items (tweens, nested sequences, callbacks) placed on one timeline.
#include <vector>

#include "engine/tween/detail/tween_node.h"

namespace Engine::detail {

struct SequenceNode : TweenNode {
    struct Item {
        std::shared_ptr<TweenNode> node;  // null for a callback
        double at = 0;
        std::function<void()> callback;
        bool fired = false;
    };
    std::vector<Item> items;
    double lastAt = 0;      // where the last placed item starts (Join)
    double playhead = -1;   // the position last driven; -1: never

    SequenceNode() { ease = Ease::Linear; }

    void Place(Item item, bool prepend);
    void Apply(double position, int loop, bool yoyoBack) override;
    void CrossLoop(int finishedLoop, bool forward) override;
    void ResetToStart() override;
    void KillChildren() override;
    void Release() override;

private:
    void Drive(double position, bool forward);
    void DriveItem(Item& item, double position, bool forward);
};

}  // namespace Engine::detail
