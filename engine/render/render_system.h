#pragma once
// The frame's drawing. Started with a context, the render system draws every frame at the
// frame's render step: cameras by depth (each clears, draws what it sees, runs its post-render
// hooks and image effects), then the screen-space overlay passes. Not started, nothing is drawn
// and the render step costs nothing (the null renderer of headless runs).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/matrix4x4.h"
#include "engine/render/draw_list.h"

namespace Engine {

class Camera;
class Material;
class Texture2D;
class RenderTexture;

struct RenderFrameStats {
    uint32_t drawCalls = 0;
    uint32_t items = 0;
    uint32_t cameras = 0;
    uint32_t backdropBlurs = 0;  // images blurred for what lies behind a UI blur
};

class RenderSystem {
public:
    // Draws headless through EGL on Mesa's surfaceless platform. Throws IOError naming what was
    // tried when no context can be made.
    static void StartHeadless();
    // Draws with the GL ES context current on this thread (a window's); `present` shows a
    // finished frame and `drawableSize` tells the window's size in pixels.
    static void StartWithCurrentContext(std::function<void()> present, std::function<void(int&, int&)> drawableSize);
    // Frees the backend and its context; assets' GPU objects are dropped with it.
    static void Stop();
    static bool IsDrawing();
    // The backend, for logs ("llvmpipe ..., OpenGL ES 3.2 ...").
    static std::string Describe();

    // Draws one frame now (the frame's render step calls it).
    static void RenderFrame();
    // The last frame's pixels (RGBA, rows top to bottom) at the screen's size.
    static std::vector<uint8_t> ReadScreen(int& width, int& height);
    // Writes the last frame as a PNG; throws IOError when the file cannot be written.
    static void WriteScreenshot(const std::string& path);
    static RenderFrameStats LastFrame();
    // Waits for the GPU to finish the frame's work (benchmarks).
    static void Finish();
    // Off: every item is a draw of its own (tests compare both).
    static void SetBatching(bool on);

    // Drawing added by other engine modules (the UI's canvases). Called for every camera, and once
    // with a null camera for the screen-space overlay, whose coordinates are screen pixels.
    using Pass = std::function<void(DrawList& list, const Camera* camera)>;
    static int AddPass(Pass pass);
    static void RemovePass(int token);

    // Draws `source` over `destination` (null: the screen) through `material` (a copy when null);
    // the material's _MainTex is the source. For image effects.
    static void Blit(Texture2D& source, Texture2D* destination, Material* material = nullptr);
    // A render texture for this frame's work; give it back with ReleaseTemporary. Given back, it
    // waits in a small pool for the next frame's work; one that no frame takes again is freed
    // at the end of the next frame drawn.
    static std::shared_ptr<RenderTexture> GetTemporary(int width, int height);
    static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture);
};

// Immediate-mode lines, drawn at once into the camera that is rendering (call them from a post-
// render hook). Outside a camera's rendering they are dropped.
class Lines {
public:
    static void Draw(Vector3 from, Vector3 to, Color color, Material* material = nullptr);
};

// The default material of a built-in shader, shared by everything that has no material of its own.
std::shared_ptr<Material> DefaultMaterial(const std::string& shaderName);

}  // namespace Engine
