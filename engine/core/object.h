#pragma once
// Engine objects: a process-unique instance id that is never reused, a name, and a weak-handle
// life block so that code keeping an object beyond the current call can tell it was destroyed.
#include <cstdint>
#include <string>
#include <utility>

namespace Engine {

class Object;

namespace detail {
// Shared between an object and its weak handles; main thread only, so no atomics.
struct LifeBlock {
    Object* object;
    uint32_t handles;
};
}  // namespace detail

class Object {
public:
    Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    uint32_t GetInstanceID() const noexcept { return m_instanceId; }
    // Main thread: gives an object made under DeferredInstanceIds its id (nothing otherwise).
    void AssignInstanceID() noexcept;
    const std::string& GetName() const noexcept { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }

    // While the game runs the object goes at the end of the frame; otherwise at once.
    static void Destroy(Object* object);
    static void DestroyImmediate(Object* object);

    // True once Destroy was asked for (the object still exists until the end of the frame).
    bool IsDestroyRequested() const noexcept { return m_destroyRequested; }

protected:
    // Removes the object from its owner and deletes it (scene objects, components, assets).
    virtual void DestroyNow();

private:
    template <typename T> friend class Ref;
    friend class Runtime;
    detail::LifeBlock* Life() const;

    uint32_t m_instanceId;
    std::string m_name;
    mutable detail::LifeBlock* m_life = nullptr;
    bool m_destroyRequested = false;
};

// While one lives on a thread, objects made there (assets decoded on a worker) take no id yet: the
// main thread assigns it when it takes them over, so ids follow main-thread order in every run.
class DeferredInstanceIds {
public:
    DeferredInstanceIds();
    ~DeferredInstanceIds();
    DeferredInstanceIds(const DeferredInstanceIds&) = delete;
    DeferredInstanceIds& operator=(const DeferredInstanceIds&) = delete;
};

// A weak handle: reads as null once the object is destroyed.
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : m_life(object ? static_cast<const Object*>(object)->Life() : nullptr), m_id(object ? object->GetInstanceID() : 0) {
        if (m_life) ++m_life->handles;
    }
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}
    Ref(const Ref& other) : m_life(other.m_life), m_id(other.m_id) {
        if (m_life) ++m_life->handles;
    }
    Ref(Ref&& other) noexcept : m_life(std::exchange(other.m_life, nullptr)), m_id(std::exchange(other.m_id, 0)) {}
    Ref& operator=(Ref other) noexcept {
        std::swap(m_life, other.m_life);
        std::swap(m_id, other.m_id);
        return *this;
    }
    ~Ref() { Release(); }

    T* Get() const noexcept { return m_life && m_life->object ? static_cast<T*>(m_life->object) : nullptr; }
    T* operator->() const noexcept { return Get(); }
    T& operator*() const noexcept { return *Get(); }
    explicit operator bool() const noexcept { return Get() != nullptr; }
    // The id of the object this handle was made for (kept after destruction).
    uint32_t InstanceID() const noexcept { return m_id; }

    friend bool operator==(const Ref& a, const Ref& b) noexcept { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, std::nullptr_t) noexcept { return a.Get() == nullptr; }

private:
    void Release() noexcept {
        if (m_life && --m_life->handles == 0 && !m_life->object) delete m_life;
        m_life = nullptr;
    }
    detail::LifeBlock* m_life = nullptr;
    uint32_t m_id = 0;
};

// The engine's object test: a handle to nothing or to a destroyed object is null.
template <typename T>
bool IsNull(const Ref<T>& ref) noexcept { return !ref; }

}  // namespace Engine
