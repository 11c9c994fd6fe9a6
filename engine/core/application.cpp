/*
 * Forwards the static application queries: the identity strings come from Platform and the playing
 * state from Runtime, with nothing cached here.
 */
#include "engine/core/application.h"

#include "engine/core/runtime.h"
#include "engine/platform/platform.h"

namespace Engine {

const std::string& Application::PlatformName() { return Platform::PlatformCode(); }
const std::string& Application::Version() { return Platform::Version(); }
const std::string& Application::Identifier() { return Platform::BundleId(); }
bool Application::IsPlaying() { return Runtime::IsPlaying(); }

}  // namespace Engine
