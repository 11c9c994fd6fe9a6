#pragma once
// One per-frame update that may fail without stopping the loop it is part of: the failure is
// logged as "<type> in <kind> <name>.Update: <message>" (with its trace, when it has one; no kind
// for a manager) and the caller goes on with the next item of the frame. The name is only put
// together on failure: a frame's updates allocate nothing for it.
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/errors.h"
#include "engine/core/log.h"

namespace GameFramework {

void LogUpdateFailure(std::string_view kind, std::string_view name, const std::exception& e);

template <typename F>
void GuardedUpdate(std::string_view kind, std::string_view name, F&& update) {
    try {
        update();
    } catch (const std::exception& e) {
        LogUpdateFailure(kind, name, e);
    }
}

template <typename F>
void GuardedUpdate(std::string_view name, F&& update) {
    GuardedUpdate({}, name, std::forward<F>(update));
}

}  // namespace GameFramework
