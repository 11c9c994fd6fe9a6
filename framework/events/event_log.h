#pragma once
// The delivery failure line: "<event id> <failure type name> <message>".
#include <exception>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace GameFramework::EventSystem::detail {

void LogDeliveryFailure(std::string_view eventId, std::exception_ptr failure);

template <typename TEvent>
std::string EventIdText(const TEvent& id) {
    if constexpr (fmt::is_formattable<TEvent>::value) {
        return fmt::format("{}", id);
    } else {
        return "?";
    }
}

}  // namespace GameFramework::EventSystem::detail
