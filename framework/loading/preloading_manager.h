#pragma once
// Preloading domains: named queues of loading tasks run one after another, one progress value
// per domain, and the visitors of finished tasks kept for as long as the domain exists.
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/singleton.h"
#include "framework/loading/loading_task.h"

namespace GameFramework::Loading {

class PreloadingDomainItem {
public:
    explicit PreloadingDomainItem(std::string name) : mDomainName(std::move(name)) {}
    void PushTask(const std::shared_ptr<ILoadingTask>& task);
    void PushTask(const std::vector<std::shared_ptr<ILoadingTask>>& tasks);
    bool mAllTaskDone() const { return mProcessingTaskQueue.empty(); }
    float mDomainProcessing();
    void Update();

    std::string mDomainName;
    std::deque<std::shared_ptr<ILoadingTask>> mProcessingTaskQueue;
    VisitorList vistorHolders;

private:
    float _domainComplateProgress = 0;
    float _domainProcessingProgress = 0;
    bool _domainProcessingDirty = true;
};

class PreloadingManager : public SingletonClass<PreloadingManager> {
public:
    void PushLoadingTask(const std::string& domainName, const std::shared_ptr<ILoadingTask>& task);
    void PushLoadingTask(const std::string& domainName, const std::vector<std::shared_ptr<ILoadingTask>>& tasks);
    void Update();
    float GetLoadingProcessing(const std::string& domainName);
    bool IsLoadingDomainDone(const std::string& domainName) const;
    void ClearLoadingTaskDomainName(const std::string& domainName);
    PreloadingDomainItem* Domain(const std::string& domainName);

private:
    std::map<std::string, std::unique_ptr<PreloadingDomainItem>> mDomainItems;
};

}  // namespace GameFramework::Loading
