#pragma once
// What the elements of one loaded configuration share. Internal.
//   CfgArena   the elements' memory: one bulk release, no per-element frees, no destructors
//   CfgContext an arena with the handle that keeps it (and the parsed tree) alive for scripts
#include <cstddef>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <simdjson.h>

namespace GameFramework::ConfigureSystem::detail {

// Typed views of an element whose type the caller has checked (no temporaries left dangling).
inline simdjson::dom::object AsObject(simdjson::dom::element e) {
    simdjson::dom::object o;
    if (e.get(o) != simdjson::SUCCESS) return {};
    return o;
}
inline simdjson::dom::array AsArray(simdjson::dom::element e) {
    simdjson::dom::array a;
    if (e.get(a) != simdjson::SUCCESS) return {};
    return a;
}
template <typename T>
inline T As(simdjson::dom::element e) {
    T value{};
    if (e.get(value) != simdjson::SUCCESS) return T{};
    return value;
}

// Objects made here are never destroyed one by one: they must own nothing outside the arena
// (Keep holds what they share with the outside).
class CfgArena {
public:
    explicit CfgArena(std::size_t firstChunk = 4096) : m_chunkSize(firstChunk) {}
    CfgArena(const CfgArena&) = delete;
    CfgArena& operator=(const CfgArena&) = delete;

    void* Allocate(std::size_t size, std::size_t align);
    template <typename T, typename... Args>
    T* New(Args&&... args) {
        return new (Allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
    }
    template <typename T>
    T* NewArray(std::size_t count) {
        static_assert(std::is_trivially_destructible_v<T>);
        T* items = static_cast<T*>(Allocate(sizeof(T) * (count ? count : 1), alignof(T)));
        for (std::size_t i = 0; i < count; ++i) new (items + i) T();
        return items;
    }
    std::string_view Copy(std::string_view text);
    void Keep(std::shared_ptr<const void> shared) { m_kept.push_back(std::move(shared)); }

private:
    std::vector<std::unique_ptr<std::byte[]>> m_chunks;
    std::byte* m_next = nullptr;
    std::size_t m_left = 0;
    std::size_t m_chunkSize;
    std::vector<std::shared_ptr<const void>> m_kept;
};

// A loaded configuration gives its parsed tree back for reuse when nothing else holds it.
class CfgDocumentOwner {
public:
    virtual ~CfgDocumentOwner() = default;
    virtual std::unique_ptr<simdjson::dom::document> ReleaseDocument() = 0;
};

struct CfgContext {
    explicit CfgContext(std::size_t firstChunk = 4096) : arena(firstChunk) {}
    CfgArena arena;
    std::weak_ptr<void> owner;  // whoever keeps this arena and the parsed tree alive

    // A shared handle to an element made in this context; null stays null.
    template <typename T>
    std::shared_ptr<T> Share(T* element) const {
        if (!element) return nullptr;
        return std::shared_ptr<T>(owner.lock(), element);
    }
};

}  // namespace GameFramework::ConfigureSystem::detail
