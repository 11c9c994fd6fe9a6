#pragma once
// Argument errors that also name the offending parameter. The type name stays that of the
// wrapped error, so logs print "ArgumentError" and the like.
#include <string>
#include <utility>

#include "engine/core/errors.h"

namespace GameFramework::Base {

template <typename Error>
class WithParamName : public Error {
public:
    WithParamName(const std::string& message, std::string paramName)
        : Error(message), mParamName(std::move(paramName)) {}
    const std::string& ParamName() const noexcept { return mParamName; }

private:
    std::string mParamName;
};

using ArgumentParamError = WithParamName<Engine::ArgumentError>;
using ArgumentNullParamError = WithParamName<Engine::ArgumentNullError>;

}  // namespace GameFramework::Base
