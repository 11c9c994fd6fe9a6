/*
 * Runs functions after a delay in game time. Add puts an item in the deque and a flag under the
 * same handle in the map; Cancel only lowers the flag, and Run later discards the item. Nothing
 * fires by itself: the owner has to call Run regularly.
 */
#include "framework/ui/delay_call_queue.h"

#include "engine/core/time.h"

namespace Game::UISystem {

int DelayCallQueue::Add(float delaySeconds, std::function<void()> fn) {
    const int handle = nextDelayCallHandler++;
    delyCallPriorityQueue.push_back(DelayCallItem{handle, std::move(fn), Engine::Time::GameTime() + delaySeconds, delaySeconds});
    delayCallValidityMap[handle] = true;
    return handle;
}

void DelayCallQueue::Cancel(int handle) {
    auto it = delayCallValidityMap.find(handle);
    if (it != delayCallValidityMap.end()) it->second = false;
}

void DelayCallQueue::Clear(bool restartHandles) {
    delyCallPriorityQueue.clear();
    delayCallValidityMap.clear();
    if (restartHandles) nextDelayCallHandler = 1;
}

void DelayCallQueue::Run() {
    if (delyCallPriorityQueue.empty()) return;
    const double now = Engine::Time::GameTime();
    // Items not yet due go to the back, and the starting count keeps the pass from meeting them
    // again. With three items queued, at most three are taken.
    for (size_t n = delyCallPriorityQueue.size(); n > 0 && !delyCallPriorityQueue.empty(); --n) {
        DelayCallItem item = std::move(delyCallPriorityQueue.front());
        delyCallPriorityQueue.pop_front();
        if (now < item.nextCallTime) {
            delyCallPriorityQueue.push_back(std::move(item));
            continue;
        }
        auto it = delayCallValidityMap.find(item.delayCallHandler);
        const bool wanted = it != delayCallValidityMap.end() && it->second;
        // Erased before the call, because the function may itself add, cancel or clear and so
        // invalidate the iterator.
        if (it != delayCallValidityMap.end()) delayCallValidityMap.erase(it);
        // A call may clear the queue (its context goes to sleep); the count then stops the pass.
        if (wanted && item.delayCallFunc) item.delayCallFunc();
    }
}

}  // namespace Game::UISystem
