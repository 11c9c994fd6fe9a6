#pragma once
// The UI system's enumerations and its two interfaces: contexts (groups of screens that wake
// and sleep together) and views (one screen or panel each).
#include <any>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Engine {
class Transform;
}

namespace Game::UISystem {

enum class UIContextState : int32_t { STATE_SLEEPED = 0, STATE_AWAKING = 1, STATE_AWAKED = 2 };
enum class UIViewState : int32_t { STATE_DISMISSED = 0, STATE_CLOSED = 1, STATE_OPENING = 2, STATE_OPENED = 3, STATE_CLOSING = 4 };
enum class UIPreloadType : int32_t { TYPE_TEMPLATE = 0, TYPE_SPRITE = 1 };
enum class UIPreloadPriority : int32_t { PRIORITY_STANDARD = 0, PRIORITY_LOW = 1 };

class IUIContext;

class IUIView {
public:
    virtual ~IUIView() = default;
    virtual const std::string& mKey() const = 0;
    virtual void Init(IUIContext* _uiContext, Engine::Transform* _uiViewRoot) = 0;
    virtual void Open() = 0;
    virtual void Update() = 0;
    virtual void Close() = 0;
    virtual void Dismiss() = 0;
    virtual void DoPreload() = 0;
    virtual bool IsPreloadDone() = 0;
    // Script views take any Lua value as message.
    virtual void OnViewMsg(const std::any& _msg) = 0;
    virtual UIViewState viewState() const = 0;
};

class IUIContext {
public:
    virtual ~IUIContext() = default;
    virtual const std::string& mKey() const = 0;
    virtual UIContextState mState() const = 0;
    virtual void Init(Engine::Transform* uiRoot) = 0;
    virtual void Reset() = 0;
    virtual void Awake() = 0;
    virtual void Sleep() = 0;
    virtual void OpenView(const std::string& viewKey) = 0;
    virtual void CloseView(const std::string& viewKey) = 0;
    virtual void DismissAllView() = 0;
    virtual void Update() = 0;
};

class IUIFramework {
public:
    virtual ~IUIFramework() = default;
    virtual const std::string& frameKey() const = 0;
    virtual const std::vector<std::string>& mContentContexts() const = 0;
};

// The one framework kind: a key and its context keys (order and repeats kept as given).
class StandardUIFramework final : public IUIFramework {
public:
    StandardUIFramework(std::string _key, std::vector<std::string> contexts)
        : m_frameKey(std::move(_key)), m_contexts(std::move(contexts)) {}
    const std::string& frameKey() const override { return m_frameKey; }
    const std::vector<std::string>& mContentContexts() const override { return m_contexts; }

private:
    std::string m_frameKey;
    std::vector<std::string> m_contexts;
};

}  // namespace Game::UISystem
