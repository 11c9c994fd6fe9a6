// Size classes of 16 bytes up to 512; larger blocks come from the heap. Each thread carves its
// own slabs, so that taking and returning a block needs no lock; only adding a slab to the
// process's list does. Under AddressSanitizer every block comes from the heap, so that a use
// after free is still caught.
#include "engine/lua/lua_pool.h"

#include <mutex>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_LUA_POOL 0
#else
#define VELMORA_LUA_POOL 1
#endif

namespace Engine::Lua::Detail {
namespace {

constexpr std::size_t kGrain = 16;
constexpr std::size_t kClasses = 32;
constexpr std::size_t kSlab = 64 * 1024;

std::size_t ClassOf(std::size_t bytes) { return (bytes + kGrain - 1) / kGrain; }

#if VELMORA_LUA_POOL
struct FreeBlock {
    FreeBlock* next;
};

// Slabs are never returned: a block a thread still holds may come from another thread's slab.
std::byte* NewSlab() {
    static std::mutex mutex;
    static std::vector<std::byte*>* slabs = new std::vector<std::byte*>();
    auto* slab = static_cast<std::byte*>(::operator new(kSlab, std::align_val_t(kGrain)));
    std::lock_guard<std::mutex> lock(mutex);
    slabs->push_back(slab);
    return slab;
}

struct ThreadPool {
    FreeBlock* free[kClasses + 1] = {};
    std::byte* cursor = nullptr;
    std::size_t left = 0;

    void* Take(std::size_t bytes) {
        if (left < bytes) {
            cursor = NewSlab();
            left = kSlab;
        }
        void* p = cursor;
        cursor += bytes;
        left -= bytes;
        return p;
    }
};

thread_local ThreadPool tPool;
#endif

}  // namespace

void* PoolAllocate(std::size_t bytes) {
#if VELMORA_LUA_POOL
    const std::size_t cls = ClassOf(bytes);
    if (cls <= kClasses) {
        ThreadPool& pool = tPool;
        if (FreeBlock* b = pool.free[cls]) {
            pool.free[cls] = b->next;
            return b;
        }
        return pool.Take(cls * kGrain);
    }
#endif
    return ::operator new(ClassOf(bytes) * kGrain, std::align_val_t(kGrain));
}

void PoolFree(void* p, [[maybe_unused]] std::size_t bytes) noexcept {
    if (!p) return;
#if VELMORA_LUA_POOL
    const std::size_t cls = ClassOf(bytes);
    if (cls <= kClasses) {
        ThreadPool& pool = tPool;
        pool.free[cls] = new (p) FreeBlock{pool.free[cls]};
        return;
    }
#endif
    ::operator delete(p, std::align_val_t(kGrain));
}

}  // namespace Engine::Lua::Detail
