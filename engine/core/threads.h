#pragma once
// Background work and the way its results come home. Workers do file reads, bundle opening,
// asset decoding and background writes; they never touch engine objects. Results reach the main
// thread as polled state or as messages delivered at a fixed point of the frame.
#include <cstddef>
#include <functional>

namespace Engine {

class WorkerPool {
public:
    // Runs job on a worker thread. Jobs start in submission order; several run at once. A job
    // handed over by the main thread is a background operation (BackgroundWork::Start).
    static void Run(std::function<void()> job);
    // Blocks until every submitted job has finished (shutdown, tests); settles held work first.
    static void WaitIdle();
    static std::size_t ThreadCount();
};

// Reproducible runs (the runner's --fixed-step, tests of frame-exact loading). In lockstep,
// background work never overlaps a frame: what the main thread hands over during frame N is held,
// and at the start of frame N+1 (step 2, before the messages) the held operations run one after
// another in the order they were handed over, each to its end, while the main thread waits. So
// every result is first seen in the same frame in every run, and the log lines and messages of
// the work come in the same order. Without lockstep work starts at once, its polled state turns
// whenever it ends, and its messages arrive in step 2 of the next frame.
class BackgroundWork {
public:
    // Main thread (it becomes the main thread).
    static void SetLockstep(bool on);
    static bool Lockstep();

    // Hands an operation over: `start` gives it to the thread that performs it. Held until the
    // next Settle in lockstep on the main thread; run at once otherwise.
    static void Start(std::function<void()> start);
    // Main thread: runs the held operations, each until the worker pool is idle and no ticket is
    // out. The frame calls this at its step 2; a blocking wait on the main thread calls it first,
    // so waiting for held work never deadlocks. Does nothing without lockstep.
    static void Settle();

    // Held by an operation that runs outside the worker pool (a web transfer) from its start until
    // it is over. Take it when the operation starts: Settle waits until no ticket is out.
    class Ticket {
    public:
        Ticket();
        ~Ticket();
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;
        // The operation is over (the destructor then does nothing).
        void Release();

    private:
        bool m_held = true;
    };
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
