/*
 * Stores a value of any copyable type behind a type-erased interface and gives it back only under
 * the exact type it was stored as. SetValue wraps the value in a typed implementation on the heap,
 * and GetValue recovers it with a dynamic_cast. Copying a holder clones the implementation, so
 * copies never share a value, while moving just hands over the pointer. Text output goes through
 * one compile-time chain of type checks.
 */
#pragma once
// A holder of one value whose type is chosen when it is set.
#include <memory>
#include <ostream>
#include <ranges>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <utility>

#include <fmt/format.h>

#include "engine/core/errors.h"

namespace GameFramework::Base {

namespace detail {

template <typename T>
concept Streamable = requires(std::ostream& os, const T& v) { os << v; };

// The text of a value: strings as themselves, sequences as "[\n" elements joined by ",\n" "]".
template <typename T>
std::string ValueText(const T& v) {
    // The order of the branches matters: bool is also arithmetic and would print in lower case,
    // and a string is also a range and would be printed character by character.
    if constexpr (std::is_same_v<T, bool>) {
        return v ? "True" : "False";
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return std::string(std::string_view(v));
    } else if constexpr (std::is_arithmetic_v<T>) {
        return fmt::format("{}", v);
    } else if constexpr (std::ranges::input_range<const T>) {
        // Elements recurse, so nested sequences nest their brackets; the values 1 and 2 give
        // "[\n1,\n2]", and an empty sequence gives "[\n]".
        std::string out = "[\n";
        bool first = true;
        for (const auto& e : v) {
            if (!first) out += ",\n";
            out += ValueText(e);
            first = false;
        }
        return out + "]";
    } else if constexpr (Streamable<T>) {
        std::ostringstream os;
        os << v;
        return os.str();
    } else {
        return typeid(T).name();
    }
}

}  // namespace detail

class IMixedValueImpl {
public:
    virtual ~IMixedValueImpl() = default;
    virtual const std::type_info& GetValueType() const = 0;
    virtual std::string ToString() const = 0;
    // Copies the value without the caller knowing its type; this is why T must be
    // copy-constructible.
    virtual std::unique_ptr<IMixedValueImpl> Clone() const = 0;
};

template <typename T>
class MixedValueImpl final : public IMixedValueImpl {
public:
    explicit MixedValueImpl(T value) : Value(std::move(value)) {}
    const std::type_info& GetValueType() const override { return typeid(T); }
    std::string ToString() const override { return detail::ValueText(Value); }
    std::unique_ptr<IMixedValueImpl> Clone() const override { return std::make_unique<MixedValueImpl<T>>(Value); }

    T Value;
};

class MixedValue {
public:
    MixedValue() = default;
    MixedValue(const MixedValue& o) : mValue(o.mValue ? o.mValue->Clone() : nullptr) {}
    MixedValue(MixedValue&&) noexcept = default;
    MixedValue& operator=(const MixedValue& o) {
        // The clone is finished before the old value is released, so a throwing copy leaves this
        // holder unchanged.
        if (this != &o) mValue = o.mValue ? o.mValue->Clone() : nullptr;
        return *this;
    }
    MixedValue& operator=(MixedValue&&) noexcept = default;

    template <typename T>
    static MixedValue New(T value) {
        MixedValue m;
        m.SetValue<T>(std::move(value));
        return m;
    }

    // T becomes the lookup key: a string literal deduces const char*, which GetValue<std::string>
    // will not find.
    template <typename T>
    void SetValue(T value) {
        mValue = std::make_unique<MixedValueImpl<T>>(std::move(value));
    }

    // InvalidCastError when another type (or nothing) is held.
    template <typename T>
    const T& GetValue() const {
        // No conversions happen here: a stored int cannot be read as int64_t. An empty holder
        // casts a null pointer, which also yields null and throws below. The returned reference
        // lasts until the holder is set, assigned or destroyed.
        auto* impl = dynamic_cast<const MixedValueImpl<T>*>(mValue.get());
        if (impl == nullptr)
            throw Engine::InvalidCastError(std::string("MixedValue holds ") +
                                           (mValue ? mValue->GetValueType().name() : "nothing") + ", not " +
                                           typeid(T).name());
        return impl->Value;
    }

    bool HasValue() const { return mValue != nullptr; }
    // typeid(void) when empty.
    std::type_index GetValueType() const { return mValue ? std::type_index(mValue->GetValueType()) : typeid(void); }
    std::string ToString() const { return mValue ? mValue->ToString() : std::string(); }

private:
    std::unique_ptr<IMixedValueImpl> mValue;
};

}  // namespace GameFramework::Base
