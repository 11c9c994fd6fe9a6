/*
 * Runs each domain's tasks in order and sums their ratios into one progress value. Pushing to an
 * empty queue starts the first task; after that Update retires a finished head, keeps its visitors
 * and starts the next. Domains advance independently of each other, and Update has to be called
 * regularly for any of them to move on.
 */
#include "framework/loading/preloading_manager.h"

namespace GameFramework::Loading {

void PreloadingDomainItem::PushTask(const std::shared_ptr<ILoadingTask>& task) {
    if (!task) return;
    if (mProcessingTaskQueue.empty()) task->Start();
    mProcessingTaskQueue.push_back(task);
}

void PreloadingDomainItem::PushTask(const std::vector<std::shared_ptr<ILoadingTask>>& tasks) {
    // Read before the loop, because a head that was already queued has been started and must not
    // be started again.
    const bool wasEmpty = mProcessingTaskQueue.empty();
    for (const auto& t : tasks)
        if (t) mProcessingTaskQueue.push_back(t);
    if (wasEmpty && !mProcessingTaskQueue.empty()) mProcessingTaskQueue.front()->Start();
}

float PreloadingDomainItem::mDomainProcessing() {
    if (_domainProcessingDirty) {
        const auto& head = mProcessingTaskQueue;
        // With ratios 0.3 and 0.7, the first task done and the second halfway, the sum is 0.3 +
        // 0.7 * 0.5 = 0.65. The value is cached until the next Update.
        _domainProcessingProgress = head.empty() ? 0.0f : head.front()->mProgressingRatio() * head.front()->Progress();
        _domainProcessingDirty = false;
    }
    return _domainComplateProgress + _domainProcessingProgress;
}

void PreloadingDomainItem::Update() {
    if (mProcessingTaskQueue.empty()) return;
    // A copy of the pointer, since pop_front drops the queue's own reference while the task is
    // still needed.
    auto head = mProcessingTaskQueue.front();
    if (head->mTaskState() == LoadingTaskState::STATE_TASK_DONE) {
        mProcessingTaskQueue.pop_front();
        _domainComplateProgress += head->mProgressingRatio();
        for (auto& v : head->getLoadingVisitors()) vistorHolders.push_back(v);
        // The new head is first checked on the next Update, so three EmptyTasks take three
        // updates.
        if (!mProcessingTaskQueue.empty()) mProcessingTaskQueue.front()->Start();
    }
    _domainProcessingDirty = true;
}

PreloadingDomainItem* PreloadingManager::Domain(const std::string& domainName) {
    auto it = mDomainItems.find(domainName);
    return it == mDomainItems.end() ? nullptr : it->second.get();
}

void PreloadingManager::PushLoadingTask(const std::string& domainName, const std::shared_ptr<ILoadingTask>& task) {
    auto& item = mDomainItems[domainName];
    if (!item) item = std::make_unique<PreloadingDomainItem>(domainName);
    item->PushTask(task);
}

void PreloadingManager::PushLoadingTask(const std::string& domainName, const std::vector<std::shared_ptr<ILoadingTask>>& tasks) {
    auto& item = mDomainItems[domainName];
    if (!item) item = std::make_unique<PreloadingDomainItem>(domainName);
    item->PushTask(tasks);
}

void PreloadingManager::Update() {
    for (auto& [name, item] : mDomainItems) item->Update();
}

float PreloadingManager::GetLoadingProcessing(const std::string& domainName) {
    auto* item = Domain(domainName);
    return item ? item->mDomainProcessing() : 0.0f;
}

bool PreloadingManager::IsLoadingDomainDone(const std::string& domainName) const {
    auto it = mDomainItems.find(domainName);
    // An unknown or cleared domain counts as done, although GetLoadingProcessing returns 0 for it.
    return it == mDomainItems.end() || it->second->mAllTaskDone();
}

// Also drops the domain's queued tasks and its hold on the visitors; pointers obtained from Domain
// become invalid.
void PreloadingManager::ClearLoadingTaskDomainName(const std::string& domainName) { mDomainItems.erase(domainName); }

}  // namespace GameFramework::Loading
