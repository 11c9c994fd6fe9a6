#pragma once
// The running root tweens, one list per update type, and the library's settings.
#include <memory>
#include <vector>

#include "engine/tween/detail/tween_node.h"

namespace Engine::detail {

struct Registry {
    std::vector<std::shared_ptr<TweenNode>> lists[3];  // by UpdateType
    bool dirty = false;  // a node died or moved: compact after the walk
    int walking = 0;
    float timeScale = 1;
    Ease defaultEase = Ease::OutQuad;
    bool defaultAutoKill = true;

    static Registry& Get();
    // Drops killed nodes (releasing their callables), nested ones and ones that moved lists.
    void Compact() {
        for (int k = 0; k < 3; ++k)
            std::erase_if(lists[k], [k](const std::shared_ptr<TweenNode>& node) {
                if (node->killed) {
                    node->Release();
                    return true;
                }
                return node->parent || static_cast<int>(node->updateType) != k;
            });
        dirty = false;
    }
    // Every live root node (tests of filters walk this snapshot).
    template <typename F>
    int ForEachRoot(F&& fn) {
        int acted = 0;
        for (auto& list : lists) {
            std::vector<std::shared_ptr<TweenNode>> snapshot(list);
            for (auto& n : snapshot)
                if (!n->killed && !n->parent && fn(*n)) ++acted;
        }
        return acted;
    }
};

}  // namespace Engine::detail
