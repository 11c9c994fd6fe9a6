/*
 * Replaces the global allocation operators with versions built on malloc and free, and counts
 * requests on the way. The operator new forms go through Allocate, directly where null may be
 * returned and through AllocateOrThrow where failure must throw. Callers read the counter before
 * and after a piece of work and compare.
 */
#pragma once
// Counts every allocation through the global operator new of the program that includes this
// (once): the replacement covers all the standard forms so that allocation and release always
// match. Used by the allocation test and the configuration benchmark.
#include <atomic>
#include <cstdlib>
#include <new>

namespace AllocationCounter {
inline std::atomic<long> count{0};

inline void* Allocate(std::size_t size, std::size_t align = 0) noexcept {
    // Counted before the memory is obtained, so a request that fails is included too.
    count.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which AllocateOrThrow would take for a failure.
    if (size == 0) size = 1;
    if (align <= alignof(std::max_align_t)) return std::malloc(size);
    // The size is rounded up to a multiple of the alignment: 40 bytes at 32 become (40 + 31) / 32
    // * 32 = 64.
    return std::aligned_alloc(align, (size + align - 1) / align * align);
}
inline void* AllocateOrThrow(std::size_t size, std::size_t align = 0) {
    if (void* p = Allocate(size, align)) return p;
    throw std::bad_alloc();
}
}  // namespace AllocationCounter

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
// These definitions are not inline, so including the header in two source files of one program
// breaks the link.
void* operator new(std::size_t size) { return AllocationCounter::AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocationCounter::AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocationCounter::Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocationCounter::Allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) {
    return AllocationCounter::AllocateOrThrow(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a) {
    return AllocationCounter::AllocateOrThrow(size, static_cast<std::size_t>(a));
}
// free accepts memory from both malloc and aligned_alloc, so the release forms need neither size
// nor alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop
