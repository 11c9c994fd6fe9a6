// Tween nodes in 64-byte aligned blocks, packed into slabs and reused through a free list per
// block size: consecutive tweens lie next to each other and a block is never split across more
// cache lines than its size needs. Slabs live as long as the process (the peak number of tweens
// a game reaches stays ready). Tweens are main-thread objects, so the pool takes no lock. Under
// AddressSanitizer blocks come from the heap, so that a use after free is still caught.
#include <cstddef>
#include <memory>
#include <new>
#include <vector>

#include "engine/tween/detail/tween_node.h"

#if defined(__SANITIZE_ADDRESS__)
#define VELMORA_TWEEN_POOL 0
#else
#define VELMORA_TWEEN_POOL 1
#endif

namespace Engine::detail {
namespace {

constexpr std::size_t kLine = 64;
constexpr std::size_t kSlab = 64 * 1024;
constexpr std::size_t kClasses = 16;  // blocks up to 1 KB; larger nodes use the heap

std::size_t Rounded(std::size_t size) { return (size + kLine - 1) / kLine * kLine; }

#if VELMORA_TWEEN_POOL
struct FreeBlock {
    FreeBlock* next;
};

struct Pool {
    FreeBlock* free[kClasses + 1] = {};
    std::byte* cursor = nullptr;
    std::size_t left = 0;
    std::vector<std::unique_ptr<std::byte[], void (*)(std::byte*)>> slabs;

    void* Take(std::size_t bytes) {
        if (left < bytes) {
            auto* slab = static_cast<std::byte*>(::operator new(kSlab, std::align_val_t(kLine)));
            slabs.emplace_back(slab, [](std::byte* p) { ::operator delete(p, std::align_val_t(kLine)); });
            cursor = slab;
            left = kSlab;
        }
        void* p = cursor;
        cursor += bytes;
        left -= bytes;
        return p;
    }
};

Pool& ThePool() {
    static Pool pool;
    return pool;
}
#endif

}  // namespace

void* AllocateNode(std::size_t size) {
    const std::size_t bytes = Rounded(size);
#if VELMORA_TWEEN_POOL
    const std::size_t cls = bytes / kLine;
    if (cls <= kClasses) {
        Pool& pool = ThePool();
        if (FreeBlock* b = pool.free[cls]) {
            pool.free[cls] = b->next;
            return b;
        }
        return pool.Take(bytes);
    }
#endif
    return ::operator new(bytes, std::align_val_t(kLine));
}

void FreeNode(void* p, [[maybe_unused]] std::size_t size) noexcept {
    if (!p) return;
#if VELMORA_TWEEN_POOL
    const std::size_t cls = Rounded(size) / kLine;
    if (cls <= kClasses) {
        Pool& pool = ThePool();
        pool.free[cls] = new (p) FreeBlock{pool.free[cls]};
        return;
    }
#endif
    ::operator delete(p, std::align_val_t(kLine));
}

}  // namespace Engine::detail
