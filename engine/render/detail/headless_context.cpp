/*
 * Creates an OpenGL ES 3.0 context that has no window or surface and keeps it current until the
 * object is destroyed. The constructor goes from extension check to display, API, config, context
 * and make-current, each step relying on the one before, and a failed step becomes an IOError
 * naming it. One initialised display is shared by successive contexts, while each object owns its
 * own context.
 */
#include "engine/render/detail/headless_context.h"

#include <epoxy/egl.h>

#include <string>

#include "engine/core/errors.h"

namespace Engine {
namespace {

// eglGetError also resets the stored code, so a failure can be read only once. Codes not listed
// here come out as the generic text.
std::string EglError() {
    switch (eglGetError()) {
        case EGL_NOT_INITIALIZED: return "EGL_NOT_INITIALIZED";
        case EGL_BAD_ACCESS: return "EGL_BAD_ACCESS";
        case EGL_BAD_ALLOC: return "EGL_BAD_ALLOC";
        case EGL_BAD_ATTRIBUTE: return "EGL_BAD_ATTRIBUTE";
        case EGL_BAD_CONFIG: return "EGL_BAD_CONFIG";
        case EGL_BAD_CONTEXT: return "EGL_BAD_CONTEXT";
        case EGL_BAD_DISPLAY: return "EGL_BAD_DISPLAY";
        case EGL_BAD_MATCH: return "EGL_BAD_MATCH";
        case EGL_BAD_PARAMETER: return "EGL_BAD_PARAMETER";
        default: return "EGL error";
    }
}

}  // namespace

namespace {
// The display stays initialised for the life of the process: a later context reuses it, and the
// driver stays loaded (terminating it unloads the driver while allocations it made still exist).
EGLDisplay g_display = EGL_NO_DISPLAY;
}  // namespace

HeadlessContext::HeadlessContext() {
    const std::string tried = "tried EGL on Mesa's surfaceless platform for an OpenGL ES 3.0 context";
    auto fail = [&](const std::string& step) {
        throw IOError("cannot create a headless drawing context (" + tried + "): " + step + " failed: " + EglError() +
                      " (is Mesa's EGL installed? scripts/setup.sh installs libegl-mesa0 and libgl1-mesa-dri)");
    };
    // Client extensions are queried without a display, since they tell which platforms a display
    // can be requested for; a null result means EGL cannot report them.
    const char* extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    if (!extensions || !epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless"))
        throw IOError("cannot create a headless drawing context (" + tried +
                      "): this EGL has no surfaceless platform (is Mesa's EGL installed? scripts/setup.sh installs libegl-mesa0)");
    if (g_display == EGL_NO_DISPLAY) {
        EGLDisplay display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        if (display == EGL_NO_DISPLAY) fail("eglGetPlatformDisplay");
        EGLint major = 0, minor = 0;
        if (!eglInitialize(display, &major, &minor)) fail("eglInitialize");
        // Stored only once eglInitialize has succeeded, so after a failure the next constructor
        // call starts again from EGL_NO_DISPLAY.
        g_display = display;
    }
    EGLDisplay display = g_display;
    m_display = display;
    // The bound API decides which kind of context eglCreateContext makes, so this has to come
    // first.
    if (!eglBindAPI(EGL_OPENGL_ES_API)) fail("eglBindAPI(OpenGL ES)");
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_ES3_BIT, EGL_NONE};
    EGLConfig config = nullptr;
    // Stays 0 when no config matches; the context is then created with EGL_NO_CONFIG_KHR, which
    // suits a context made current without surfaces.
    EGLint count = 0;
    eglChooseConfig(display, configAttributes, &config, 1, &count);
    const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 0, EGL_NONE};
    EGLContext context = eglCreateContext(display, count > 0 ? config : EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, contextAttributes);
    if (context == EGL_NO_CONTEXT) fail("eglCreateContext(OpenGL ES 3.0)");
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        eglDestroyContext(display, context);
        fail("eglMakeCurrent");
    }
    m_context = context;
}

HeadlessContext::~HeadlessContext() {
    auto display = static_cast<EGLDisplay>(m_display);
    // A context that is still current is only marked for deletion, so it is released first to let
    // the destroy take effect.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, static_cast<EGLContext>(m_context));
}

}  // namespace Engine
