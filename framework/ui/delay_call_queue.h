#pragma once
// Delayed calls of a context or view: a FIFO of items (not sorted by due time), each called at
// most once, at the first pass over the queue at or after its due time, unless cancelled.
#include <deque>
#include <functional>
#include <unordered_map>

namespace Game::UISystem {

struct DelayCallItem {
    int delayCallHandler = 0;
    std::function<void()> delayCallFunc;
    double nextCallTime = 0;  // game time (scaled), seconds
    float delayTime = 0;
};

class DelayCallQueue {
public:
    // Schedules fn after delaySeconds of game time; returns its handle.
    int Add(float delaySeconds, std::function<void()> fn);
    // A pending handle is dropped when due, without a call; other handles are ignored.
    void Cancel(int handle);
    // Forgets every pending call; with restartHandles the next handle is 1 again.
    void Clear(bool restartHandles);
    // One pass over the items queued when it starts.
    void Run();
    bool Empty() const { return delyCallPriorityQueue.empty(); }
    int NextHandle() const { return nextDelayCallHandler; }

private:
    std::deque<DelayCallItem> delyCallPriorityQueue;
    std::unordered_map<int, bool> delayCallValidityMap;
    int nextDelayCallHandler = 1;
};

}  // namespace Game::UISystem
