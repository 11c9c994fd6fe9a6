/*
 * Keeps timers in one process-wide list and fires the due ones once per frame from a runtime
 * service, which the first timer added registers. Cancelling or finishing a timer only marks its
 * entry, and the sweep at the end of the firing pass removes it. Callbacks may therefore add or
 * cancel timers while that pass runs.
 */
#include "engine/timer/timer.h"

#include <algorithm>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/time.h"

namespace Engine {
namespace {

struct Entry {
    Timer::Id id;
    double due;
    double interval;
    int remaining;  // -1: forever
    int64_t armedFrame;
    std::function<void()> fn;
    bool cancelled = false;
};

struct Timers {
    std::vector<Entry> entries;
    Timer::Id nextId = 1;
    int service = 0;
};

Timers& T() {
    static Timers timers;
    return timers;
}

void Fire() {
    auto& t = T();
    const double now = Time::GameTime();
    const int64_t frame = Time::FrameCount();
    // Due timers in due order; timers armed by callbacks wait for a later frame.
    std::vector<Timer::Id> due;
    // Ids are collected instead of pointers because a callback can grow the list and move its
    // entries.
    std::vector<std::pair<double, Timer::Id>> order;
    for (auto& e : t.entries)
        if (!e.cancelled && e.armedFrame < frame && e.due <= now + 1e-9) order.emplace_back(e.due, e.id);
    std::stable_sort(order.begin(), order.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [when, id] : order) {
        // Looked up again for each timer, since an earlier callback in this pass may have
        // cancelled it or cleared the list.
        auto it = std::find_if(t.entries.begin(), t.entries.end(), [id = id](const Entry& e) { return e.id == id; });
        if (it == t.entries.end() || it->cancelled) continue;
        // A copy, so the running function survives if its callback adds a timer and the vector
        // reallocates.
        auto fn = it->fn;
        if (it->remaining > 0) --it->remaining;
        if (it->remaining == 0)
            it->cancelled = true;
        else
            it->due += it->interval;
        try {
            fn();
        } catch (const std::exception& e) {
            Debug::Write(LogType::Error, std::string(ErrorTypeName(e)) + " in timer callback: " + e.what(), ErrorStackTrace(e));
        }
    }
    std::erase_if(t.entries, [](const Entry& e) { return e.cancelled; });
}

Timer::Id Add(double first, double interval, int count, std::function<void()> fn) {
    auto& t = T();
    if (!t.service) {
        t.service = Runtime::AddService(FramePhase::AfterRoutines, Fire);
        // The reset empties the list but keeps nextId, so an id held from before the reset never
        // matches a newer timer.
        Runtime::AddResetHook([] { T().entries.clear(); });
    }
    if (!fn) throw ArgumentNullError("fn");
    Timer::Id id = t.nextId++;
    t.entries.push_back(Entry{id, Time::GameTime() + std::max(0.0, first), std::max(0.0, interval), count,
                              Time::FrameCount(), std::move(fn)});
    return id;
}

}  // namespace

Timer::Id Timer::Once(double seconds, std::function<void()> fn) { return Add(seconds, 0, 1, std::move(fn)); }

Timer::Id Timer::Repeat(double interval, std::function<void()> fn, int count) {
    if (interval <= 0) throw ArgumentOutOfRangeError("a repeating timer needs a positive interval");
    if (count == 0) throw ArgumentOutOfRangeError("a repeating timer needs a count other than 0");
    return Add(interval, interval, count, std::move(fn));
}

bool Timer::Cancel(Id id) {
    // Only marks the entry, because Fire may be on the stack. A second cancel of the same id
    // returns false.
    for (auto& e : T().entries)
        if (e.id == id && !e.cancelled) return e.cancelled = true;
    return false;
}

bool Timer::IsActive(Id id) {
    for (auto& e : T().entries)
        if (e.id == id) return !e.cancelled;
    return false;
}

int Timer::ActiveCount() {
    return static_cast<int>(std::count_if(T().entries.begin(), T().entries.end(), [](const Entry& e) { return !e.cancelled; }));
}

}  // namespace Engine
