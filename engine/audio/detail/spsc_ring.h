#pragma once
// A single-producer, single-consumer ring without locks: the main thread pushes whole batches,
// the audio thread pops them. A batch becomes visible at once (one release store of the tail).
#include <array>
#include <atomic>
#include <cstddef>
#include <span>

namespace Engine::AudioDetail {

template <typename T, std::size_t N>
class SpscRing {
    static_assert((N & (N - 1)) == 0, "N must be a power of two");

public:
    // Producer. False (nothing pushed) when the batch does not fit now.
    bool PushBatch(std::span<const T> items) {
        const std::size_t tail = m_tail.load(std::memory_order_relaxed);
        const std::size_t head = m_head.load(std::memory_order_acquire);
        if (items.size() > N - (tail - head)) return false;
        for (std::size_t i = 0; i < items.size(); ++i) m_items[(tail + i) & (N - 1)] = items[i];
        m_tail.store(tail + items.size(), std::memory_order_release);
        return true;
    }
    // Consumer.
    template <typename F>
    void PopAll(F&& take) {
        const std::size_t head = m_head.load(std::memory_order_relaxed);
        const std::size_t tail = m_tail.load(std::memory_order_acquire);
        for (std::size_t i = head; i != tail; ++i) take(m_items[i & (N - 1)]);
        m_head.store(tail, std::memory_order_release);
    }
    static constexpr std::size_t Capacity() { return N; }

private:
    std::array<T, N> m_items{};
    alignas(64) std::atomic<std::size_t> m_head{0};
    alignas(64) std::atomic<std::size_t> m_tail{0};
};

}  // namespace Engine::AudioDetail
