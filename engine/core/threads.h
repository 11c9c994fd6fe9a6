#pragma once
// Background work and the way its results come home. Workers do file reads, bundle opening,
// asset decoding and background writes; they never touch engine objects. Results reach the main
// thread as polled state or as messages delivered at a fixed point of the frame.
#include <cstddef>
#include <functional>

namespace Engine {

class WorkerPool {
public:
    // Runs job on a worker thread. Jobs start in submission order; several run at once.
    static void Run(std::function<void()> job);
    // Blocks until every submitted job has finished (shutdown, tests).
    static void WaitIdle();
    static std::size_t ThreadCount();
};

class MainThread {
public:
    // Any thread: queue a message for the main thread.
    static void Post(std::function<void()> message);
    // Main thread: run the queued messages (the frame loop calls this once per frame, right
    // after time and input). Messages posted while delivering wait for the next call.
    static std::size_t Deliver();
    static bool IsMainThread();
    // Marks the calling thread as the main thread (the first caller of Deliver is by default).
    static void BindToCurrentThread();
};

}  // namespace Engine
