/*
 * Turns a captured exception into one error log line that names the event.
 */
#include "framework/events/event_log.h"

#include "engine/core/errors.h"
#include "engine/core/log.h"

namespace GameFramework::EventSystem::detail {

void LogDeliveryFailure(std::string_view eventId, std::exception_ptr failure) {
    std::string typeName = "Exception", message = "unknown failure";
    try {
        // Rethrowing recovers the type; failure must not be null. Exceptions outside
        // std::exception keep the defaults above.
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        typeName = Engine::ErrorTypeName(e);
        message = e.what();
    } catch (...) {
    }
    Engine::Debug::LogError(fmt::format("{} {} {}", eventId, typeName, message));
}

}  // namespace GameFramework::EventSystem::detail
