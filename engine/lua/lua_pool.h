#pragma once
// Small blocks for what the binding layer makes on every bound call and drops soon after (the
// slots of Lua references, a script operation's captured values): reused through free lists per
// size, so that a call in steady state allocates nothing. Blocks freed on any thread go to that
// thread's list; slabs live as long as the process.
#include <cstddef>
#include <memory>
#include <utility>

#include "engine/core/block_allocator.h"

namespace Engine::Lua {

namespace Detail {
void* PoolAllocate(std::size_t bytes);
void PoolFree(void* p, std::size_t bytes) noexcept;
}  // namespace Detail

// An allocator on those blocks (16-byte aligned), for std::allocate_shared and the standard containers.
template <typename T>
using PoolAllocator = BlockAllocator<T, Detail::PoolAllocate, Detail::PoolFree, 16>;

// A shared object whose object and control block are one pooled block.
template <typename T, typename... A>
std::shared_ptr<T> MakePooled(A&&... args) {
    return std::allocate_shared<T>(PoolAllocator<T>(), std::forward<A>(args)...);
}

}  // namespace Engine::Lua
