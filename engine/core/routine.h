#pragma once
// Resumable routines on C++20 coroutines. A routine is hosted by a behaviour and resumed by the
// frame loop after the updates. Awaitables:
//   co_await NextFrame{};            resume in the next frame
//   co_await WaitForSeconds{s};      resume once s seconds of game time have passed
//   co_await WaitUntil{predicate};   resume in the first later frame the predicate holds
//   co_await EndOfFrame{};           resume at the end of this frame
//   co_await SomeRoutine();          run it to its end; continue in the frame it ends
//   co_await handle;                 wait for an already started routine to end
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace Engine {

class Behaviour;
struct RoutineRecord;

class Routine {
public:
    struct promise_type {
        RoutineRecord* record = nullptr;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            void await_suspend(std::coroutine_handle<promise_type> handle) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& other) noexcept : m_handle(std::exchange(other.m_handle, {})) {}
    Routine& operator=(Routine&& other) noexcept {
        if (this != &other) {
            Reset();
            m_handle = std::exchange(other.m_handle, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool Valid() const noexcept { return static_cast<bool>(m_handle); }
    Handle Release() noexcept { return std::exchange(m_handle, {}); }

    // Awaiting a routine from inside another one starts it on the same host.
    struct Awaiter {
        Handle inner;
        std::shared_ptr<RoutineRecord> started;
        bool await_ready();
        bool await_suspend(std::coroutine_handle<promise_type> outer);
        void await_resume();
    };
    Awaiter operator co_await() && { return Awaiter{Release(), nullptr}; }

private:
    explicit Routine(Handle handle) : m_handle(handle) {}
    void Reset() noexcept {
        if (m_handle) m_handle.destroy();
        m_handle = {};
    }
    Handle m_handle;
};

// A weak reference to a started routine.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::weak_ptr<RoutineRecord> record) : m_record(std::move(record)) {}
    // True while the routine has neither ended nor been stopped.
    bool IsRunning() const;
    bool Valid() const { return !m_record.expired(); }

    struct Awaiter {
        std::shared_ptr<RoutineRecord> target;
        bool await_ready() const;
        bool await_suspend(std::coroutine_handle<Routine::promise_type> outer);
        void await_resume();
    };
    Awaiter operator co_await() const { return Awaiter{m_record.lock()}; }

private:
    friend class Behaviour;
    friend class Runtime;
    std::weak_ptr<RoutineRecord> m_record;
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> handle) const;
    void await_resume() const noexcept {}
};

struct WaitForSeconds {
    double seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> handle) const;
    void await_resume() const noexcept {}
};

// GCC 12 destroys a braced temporary awaiter of `co_await WaitUntil{...}` twice, which frees a
// predicate too large for std::function's inline buffer (more than two captured references)
// twice: name the awaiter (`const WaitUntil ready{...}; co_await ready;`).
struct WaitUntil {
    std::function<bool()> predicate;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> handle) const;
    void await_resume() const noexcept {}
};

struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<Routine::promise_type> handle) const;
    void await_resume() const noexcept {}
};

}  // namespace Engine
