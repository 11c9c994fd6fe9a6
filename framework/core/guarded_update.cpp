/*
 * Writes a failed update to the log as one error entry: exception type, place and message, with
 * the stack trace passed separately.
 */
#include "framework/core/guarded_update.h"

namespace GameFramework {

void LogUpdateFailure(std::string_view kind, std::string_view name, const std::exception& e) {
    std::string where(kind);
    if (!where.empty()) where += ' ';
    where += name;
    Engine::Debug::Write(Engine::LogType::Error, std::string(Engine::ErrorTypeName(e)) + " in " + where + ".Update: " + e.what(),
                         Engine::ErrorStackTrace(e));
}

}  // namespace GameFramework
