#pragma once
// Description texts attached to enumeration values (C++ has no attributes to read them from,
// so each enumeration registers its texts once, next to its definition).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>

namespace GameFramework::Base {

class DescriptionHelper {
public:
    template <typename E>
        requires std::is_enum_v<E>
    static void SetDescription(E value, std::string description) {
        Set(typeid(E), static_cast<int64_t>(value), std::move(description));
    }

    // The registered text of the value, or nullopt.
    template <typename E>
        requires std::is_enum_v<E>
    static std::optional<std::string> GetDescription(E value) {
        return Get(typeid(E), static_cast<int64_t>(value));
    }

private:
    static void Set(std::type_index type, int64_t value, std::string description);
    static std::optional<std::string> Get(std::type_index type, int64_t value);
};

}  // namespace GameFramework::Base
