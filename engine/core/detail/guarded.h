#pragma once
// Internal: runs a behaviour's handler so that a failure is logged and never escapes the frame.
#include <exception>

#include <fmt/format.h>

#include "engine/core/component.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"

namespace Engine::detail {

template <typename F>
void Guarded(Behaviour& b, const char* handler, F&& call) {
    try {
        call();
    } catch (const std::exception& e) {
        Debug::Write(LogType::Error,
                     fmt::format("{} in {}.{} on \"{}\": {}", ErrorTypeName(e), b.GetType().name, handler,
                                 b.GetSceneObject() ? b.GetSceneObject()->GetName() : "", e.what()),
                     ErrorStackTrace(e));
    }
}

}  // namespace Engine::detail
