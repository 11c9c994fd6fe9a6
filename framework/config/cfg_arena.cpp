/*
 * Hands out memory by advancing a pointer through chunks that stay put until the arena dies, so
 * earlier pointers and text views remain valid as it grows.
 */
#include <algorithm>
#include <cstring>

#include "framework/config/cfg_document.h"

namespace GameFramework::ConfigureSystem::detail {

void* CfgArena::Allocate(std::size_t size, std::size_t align) {
    const std::size_t pad = (align - reinterpret_cast<std::uintptr_t>(m_next) % align) % align;
    if (!m_next || pad + size > m_left) {
        // The extra align bytes cover the worst padding, so the retry below fits even an oversized
        // request and recurses only once. The old chunk's unused tail is abandoned.
        const std::size_t chunk = std::max(m_chunkSize, size + align);
        m_chunks.push_back(std::make_unique_for_overwrite<std::byte[]>(chunk));
        m_next = m_chunks.back().get();
        m_left = chunk;
        m_chunkSize = std::min<std::size_t>(m_chunkSize * 2, 1024 * 1024);
        return Allocate(size, align);
    }
    std::byte* result = m_next + pad;
    m_next = result + size;
    m_left -= pad + size;
    return result;
}

std::string_view CfgArena::Copy(std::string_view text) {
    char* copy = static_cast<char*>(Allocate(text.size() + 1, 1));
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    return {copy, text.size()};
}

}  // namespace GameFramework::ConfigureSystem::detail
