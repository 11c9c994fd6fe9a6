/*
 * Gives the preloading queue one interface over different kinds of work: a single asset load, a
 * group, an engine operation already under way, and a placeholder. The domain calls Start when a
 * task reaches the head of its queue, polls mTaskState on each update, and on completion adds the
 * task's ratio and takes its visitors. Until then it shows the ratio multiplied by Progress. A
 * task's ratio is fixed at construction.
 */
#pragma once
// Loading tasks: each knows whether it is done, how far it has come and which share of its
// domain's progress it stands for; finished tasks hand their asset visitors to the domain.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "framework/assets/asset_manager.h"

namespace GameFramework::Loading {

using AssetSystem::AssetVisitorBase;
using VisitorList = std::vector<std::shared_ptr<AssetVisitorBase>>;

// The domain moves on only at STATE_TASK_DONE; it treats the other two values alike.
enum class LoadingTaskState : int32_t { STATE_TASK_READLY = 0, STATE_TASK_RUNNING = 1, STATE_TASK_DONE = 2 };

class ILoadingTask {
public:
    virtual ~ILoadingTask() = default;
    virtual void Start() = 0;
    virtual LoadingTaskState mTaskState() const = 0;
    // The share of the domain's total, not the task's own progress. The domain sums these without
    // normalising, so its ratios should add up to 1 if a full bar is to read 1.
    virtual float mProgressingRatio() const = 0;
    // Empty when the task produced none.
    virtual VisitorList getLoadingVisitors() const = 0;
    virtual bool IsDone() const = 0;
    virtual float Progress() const = 0;
};

// The visitor doubles as the state: null until Start, then asked whether it is done. Holding it
// here also lets the domain take it over when the task leaves the queue.
template <typename T>
class AssetLoadTask : public ILoadingTask {
public:
    AssetLoadTask(std::string assetBundleName, std::string assetName, float progressingRatio)
        : mAssetBundleNameForLoad(std::move(assetBundleName)), mAssetNameForLoad(std::move(assetName)), m_ratio(progressingRatio) {}
    static std::shared_ptr<AssetLoadTask> Create(std::string assetBundleName, std::string assetName, float progressingRatio) {
        return std::make_shared<AssetLoadTask>(std::move(assetBundleName), std::move(assetName), progressingRatio);
    }

    void Start() override {
        // A repeated Start keeps the load already requested. Note the argument order: asset name
        // first, then bundle, the reverse of the constructor.
        if (!mResourceVisitor)
            mResourceVisitor = AssetSystem::AssetManager::GetInstance().LoadAssetAsync<T>(mAssetNameForLoad, mAssetBundleNameForLoad);
    }
    LoadingTaskState mTaskState() const override {
        if (!mResourceVisitor) return LoadingTaskState::STATE_TASK_READLY;
        return mResourceVisitor->IsDone() ? LoadingTaskState::STATE_TASK_DONE : LoadingTaskState::STATE_TASK_RUNNING;
    }
    float mProgressingRatio() const override { return m_ratio; }
    VisitorList getLoadingVisitors() const override {
        return mResourceVisitor ? VisitorList{mResourceVisitor} : VisitorList{};
    }
    bool IsDone() const override { return mResourceVisitor && mResourceVisitor->IsDone(); }
    float Progress() const override { return mResourceVisitor ? mResourceVisitor->Progress() : 0.0f; }

    std::string mAssetBundleNameForLoad;
    std::string mAssetNameForLoad;
    std::shared_ptr<AssetSystem::AssetVisitor<T>> mResourceVisitor;

private:
    float m_ratio;
};

// Runs its children side by side, where a domain runs its tasks one after another. To the domain
// the group is one task with one ratio; the children's own ratios are not used. Entries must not
// be null, since they are called without a check.
class AssetLoadTaskGroup : public ILoadingTask {
public:
    AssetLoadTaskGroup(std::vector<std::shared_ptr<ILoadingTask>> tasks, float progressingRatio)
        : mLoadingTasks(std::move(tasks)), m_ratio(progressingRatio) {}
    static std::shared_ptr<AssetLoadTaskGroup> Create(const std::vector<std::shared_ptr<ILoadingTask>>& tasks, float progressingRatio) {
        return std::make_shared<AssetLoadTaskGroup>(tasks, progressingRatio);
    }
    void Start() override {
        for (auto& t : mLoadingTasks) t->Start();
    }
    // Never reports STATE_TASK_READLY: a group that has not been started reads as running, or as
    // done if it is empty.
    LoadingTaskState mTaskState() const override {
        return IsDone() ? LoadingTaskState::STATE_TASK_DONE : LoadingTaskState::STATE_TASK_RUNNING;
    }
    float mProgressingRatio() const override { return m_ratio; }
    VisitorList getLoadingVisitors() const override {
        VisitorList all;
        for (auto& t : mLoadingTasks)
            for (auto& v : t->getLoadingVisitors()) all.push_back(v);
        return all;
    }
    bool IsDone() const override {
        for (auto& t : mLoadingTasks)
            if (!t->IsDone()) return false;
        return true;
    }
    float Progress() const override {
        // Agrees with IsDone, which is true for an empty group, and avoids dividing by zero.
        if (mLoadingTasks.empty()) return 1.0f;
        float sum = 0;
        for (auto& t : mLoadingTasks) sum += t->Progress();
        // A plain mean: children at 1, 0.5 and 0 give 0.5, however large each load is.
        return sum / static_cast<float>(mLoadingTasks.size());
    }
    std::vector<std::shared_ptr<ILoadingTask>> mLoadingTasks;

private:
    float m_ratio;
};

// An engine asynchronous operation that is already running (a scene or bundle load).
class AsyncOperationTask : public ILoadingTask {
public:
    AsyncOperationTask(std::function<bool()> isDone, std::function<float()> progress, float progressingRatio)
        : m_isDone(std::move(isDone)), m_progress(std::move(progress)), m_ratio(progressingRatio) {}
    // Accepts any type with IsDone() and Progress(). Both lambdas hold the shared_ptr, so the
    // operation lives at least as long as the task.
    template <typename Op>
    static std::shared_ptr<AsyncOperationTask> Create(std::shared_ptr<Op> op, float progressingRatio) {
        return std::make_shared<AsyncOperationTask>([op] { return op->IsDone(); }, [op] { return op->Progress(); }, progressingRatio);
    }
    // Nothing to start. The operation advances even while the task waits in the queue, so it may
    // already be done when its turn comes.
    void Start() override {}
    LoadingTaskState mTaskState() const override {
        return IsDone() ? LoadingTaskState::STATE_TASK_DONE : LoadingTaskState::STATE_TASK_RUNNING;
    }
    float mProgressingRatio() const override { return m_ratio; }
    VisitorList getLoadingVisitors() const override { return {}; }
    bool IsDone() const override { return m_isDone(); }
    float Progress() const override { return m_progress(); }

private:
    std::function<bool()> m_isDone;
    std::function<float()> m_progress;
    float m_ratio;
};

// Takes up a share of the progress without loading anything; Start alone completes it.
class EmptyTask : public ILoadingTask {
public:
    explicit EmptyTask(float progressingRatio) : m_ratio(progressingRatio) {}
    static std::shared_ptr<EmptyTask> Create(float progressingRatio) { return std::make_shared<EmptyTask>(progressingRatio); }
    void Start() override { m_done = true; }
    LoadingTaskState mTaskState() const override { return m_done ? LoadingTaskState::STATE_TASK_DONE : LoadingTaskState::STATE_TASK_READLY; }
    float mProgressingRatio() const override { return m_ratio; }
    VisitorList getLoadingVisitors() const override { return {}; }
    bool IsDone() const override { return m_done; }
    // Passing false after Start holds the queue at this task until true is passed. Passing false
    // earlier has no such effect, because Start sets the flag.
    void SetIsDone(bool done) { m_done = done; }
    float Progress() const override { return m_done ? 1.0f : 0.0f; }

private:
    bool m_done = false;
    float m_ratio;
};

}  // namespace GameFramework::Loading
