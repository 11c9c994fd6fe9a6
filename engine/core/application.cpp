#include "engine/core/application.h"

#include "engine/core/runtime.h"
#include "engine/platform/platform.h"

namespace Engine {

const std::string& Application::platform() { return Platform::PlatformCode(); }
const std::string& Application::version() { return Platform::Version(); }
const std::string& Application::identifier() { return Platform::BundleId(); }
bool Application::isPlaying() { return Runtime::IsPlaying(); }

}  // namespace Engine
