#pragma once
// The engine's error hierarchy. TypeName() is what log lines print as "the failure's type name".
#include <stdexcept>
#include <string>

namespace Engine {

class Exception : public std::runtime_error {
public:
    explicit Exception(const std::string& message) : std::runtime_error(message) {}
    virtual const char* TypeName() const noexcept { return "Exception"; }
    // Where it was raised, when the error knows (a Lua error's traceback); empty otherwise.
    virtual std::string StackTrace() const { return {}; }
};

#define VELMORA_DECLARE_ERROR(Name, Base)                                          \
    class Name : public Base {                                                     \
    public:                                                                        \
        explicit Name(const std::string& message) : Base(message) {}               \
        const char* TypeName() const noexcept override { return #Name; }           \
    };

VELMORA_DECLARE_ERROR(ArgumentError, Exception)
VELMORA_DECLARE_ERROR(ArgumentNullError, ArgumentError)
VELMORA_DECLARE_ERROR(ArgumentOutOfRangeError, ArgumentError)
VELMORA_DECLARE_ERROR(InvalidOperationError, Exception)
VELMORA_DECLARE_ERROR(ObjectDisposedError, InvalidOperationError)
VELMORA_DECLARE_ERROR(KeyNotFoundError, Exception)
VELMORA_DECLARE_ERROR(IOError, Exception)
VELMORA_DECLARE_ERROR(FileNotFoundError, IOError)
VELMORA_DECLARE_ERROR(DirectoryNotFoundError, IOError)
VELMORA_DECLARE_ERROR(EndOfStreamError, IOError)
VELMORA_DECLARE_ERROR(NotSupportedError, Exception)
VELMORA_DECLARE_ERROR(NotImplementedError, Exception)
VELMORA_DECLARE_ERROR(NullReferenceError, Exception)
VELMORA_DECLARE_ERROR(InvalidCastError, Exception)
VELMORA_DECLARE_ERROR(ZipArchiveError, Exception)
VELMORA_DECLARE_ERROR(FormatError, Exception)

#undef VELMORA_DECLARE_ERROR

// The type name of any exception: ours by TypeName(), others by a fixed word.
inline const char* ErrorTypeName(const std::exception& e) noexcept {
    if (auto* ours = dynamic_cast<const Exception*>(&e)) return ours->TypeName();
    if (dynamic_cast<const std::bad_alloc*>(&e)) return "OutOfMemoryError";
    return "Exception";
}

// The stack trace an error carries (see Exception::StackTrace), for the log line's trace.
inline std::string ErrorStackTrace(const std::exception& e) {
    if (auto* ours = dynamic_cast<const Exception*>(&e)) return ours->StackTrace();
    return {};
}

}  // namespace Engine
