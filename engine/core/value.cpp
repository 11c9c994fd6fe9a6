/*
 * Converts stored values to plain numbers and names their kinds for messages. Both numeric reads
 * probe int, then float, then bool, and throw InvalidCastError naming the actual kind for
 * everything else.
 */
#include "engine/core/value.h"

#include "engine/core/errors.h"

namespace Engine {

const char* ValueKindName(ValueKind kind) noexcept {
    // Indexed by the enum's number, so the entries must stay in ValueKind's order.
    static const char* const names[] = {"null", "bool", "int", "float", "string", "Vector2",
                                        "Vector3", "Vector4", "Quaternion", "Color", "Object", "list"};
    return names[static_cast<int>(kind)];
}

double Value::AsNumber() const {
    if (auto* i = std::get_if<int64_t>(&data)) return static_cast<double>(*i);
    if (auto* d = std::get_if<double>(&data)) return *d;
    if (auto* b = std::get_if<bool>(&data)) return *b ? 1 : 0;
    throw InvalidCastError(std::string("expected a number, got ") + ValueKindName(Kind()));
}

int64_t Value::AsInteger() const {
    if (auto* i = std::get_if<int64_t>(&data)) return *i;
    // The cast drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
    if (auto* d = std::get_if<double>(&data)) return static_cast<int64_t>(*d);
    if (auto* b = std::get_if<bool>(&data)) return *b ? 1 : 0;
    throw InvalidCastError(std::string("expected an integer, got ") + ValueKindName(Kind()));
}

}  // namespace Engine
