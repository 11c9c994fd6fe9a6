/*
 * Registers the camera and screenshot classes with the scripting layer, so that scripts can reach
 * the camera list, the point conversions and the capture call.
 */
#include "engine/render/camera_lua.h"

#include <fmt/format.h>

#include "engine/lua/lua.h"
#include "engine/lua/lua_engine.h"
#include "engine/render/camera.h"
#include "engine/render/screen_capture.h"

namespace Engine::Lua {

void BindCamera() {
    // The initialiser of a local static runs once, even with several threads calling, and that
    // makes repeated calls harmless.
    static const bool done = [] {
        // Has to come first, because the Camera class below names Behaviour as its base.
        BindEngineCore();  // the bases
        // The projection settings are registry fields (orthographic, orthographicSize, ...).
        Class<Camera>("Engine.Camera")
            .Base<Behaviour>()
            .StaticProperty("Main", [] { return Camera::Main(); })
            .Static("AllCameras", [] { return Camera::AllCameras(); })
            .Property("Aspect", [](const Camera&) { return Camera::Aspect(); })
            .Method("WorldToScreenPoint", &Camera::WorldToScreenPoint, Names{"position"})
            .Method("ScreenToWorldPoint", &Camera::ScreenToWorldPoint, Names{"position"})
            .Method("ScreenPointToRay", &Camera::ScreenPointToRay, Names{"position"});
        Class<ScreenCapture>("Engine.ScreenCapture").Static("CaptureScreenshot", &ScreenCapture::CaptureScreenshot, Names{"filename"});
        return true;
    }();
    (void)done;
}

}  // namespace Engine::Lua
