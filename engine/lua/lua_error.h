#pragma once
// A Lua error seen from C++: the error message and the Lua traceback at the point it was raised.
#include <string>

#include "engine/core/errors.h"

namespace Engine {

class LuaError : public Exception {
public:
    LuaError(const std::string& message, std::string traceback)
        : Exception(message), traceback_(std::move(traceback)) {}
    const char* TypeName() const noexcept override { return "LuaError"; }
    std::string Message() const { return what(); }
    const std::string& Traceback() const noexcept { return traceback_; }
    std::string StackTrace() const override { return traceback_; }

private:
    std::string traceback_;
};

}  // namespace Engine
