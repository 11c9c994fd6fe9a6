#pragma once
// Internal: the scheduler's record of one started routine.
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace Engine {

enum class RoutineWait { Running, NextFrame, Seconds, Until, EndOfFrame, Routine, Finished };

struct RoutineRecord {
    Routine::Handle handle;
    Behaviour* host = nullptr;
    RoutineWait wait = RoutineWait::Running;
    int64_t resumeFrame = 0;
    double resumeTime = 0;
    std::function<bool()> predicate;
    std::weak_ptr<RoutineRecord> awaiter;     // the routine waiting for this one to end
    std::shared_ptr<RoutineRecord> awaiting;  // the routine this one waits for
    std::exception_ptr error;
    bool finished = false;
    bool stopped = false;
    bool executing = false;
    bool counted = false;  // counted among its host's running routines
};

namespace detail {
// Scheduler entry points used by the awaitables.
std::shared_ptr<RoutineRecord> StartRecord(Behaviour* host, Routine::Handle handle);
void ResumeRecord(const std::shared_ptr<RoutineRecord>& record);
std::shared_ptr<RoutineRecord> SharedRecord(RoutineRecord* record);
}  // namespace detail

}  // namespace Engine
