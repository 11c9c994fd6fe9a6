#pragma once
// A standard allocator over a pool's pair of block functions, for std::allocate_shared and the
// standard containers: the pools differ in how they keep blocks, not in how they are asked.
#include <cstddef>

namespace Engine {

template <typename T, void* (*Allocate)(std::size_t), void (*Free)(void*, std::size_t) noexcept, std::size_t Alignment>
struct BlockAllocator {
    using value_type = T;
    template <typename U>
    struct rebind {
        using other = BlockAllocator<U, Allocate, Free, Alignment>;
    };
    static_assert(alignof(T) <= Alignment, "the pool's blocks are not aligned for this type");
    BlockAllocator() = default;
    template <typename U>
    BlockAllocator(const BlockAllocator<U, Allocate, Free, Alignment>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(Allocate(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { Free(p, n * sizeof(T)); }
    template <typename U>
    bool operator==(const BlockAllocator<U, Allocate, Free, Alignment>&) const noexcept { return true; }
};

}  // namespace Engine
