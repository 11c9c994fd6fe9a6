#pragma once
// The OpenGL ES 3.0 backend (internal to engine/render): the only code that calls GL. It works on
// whatever context is current when it is created (EGL headless or the window's) and draws into
// an off-screen "screen" target of the screen's size, which a window then presents and a
// screenshot reads.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/color.h"
#include "engine/math/matrix4x4.h"
#include "engine/render/draw_list.h"

namespace Engine {

class Material;
class Texture2D;
struct GpuCounts;

class GlDevice {
public:
    // Loads GL through the current context; throws IOError when it is no GL ES 3.0 context.
    GlDevice();
    ~GlDevice();

    std::string Describe() const;
    void SetScreenSize(int width, int height);
    // Null: the screen target.
    void BindTarget(Texture2D* target, int x, int y, int width, int height);
    void Clear(bool color, Color clearColor, bool depth);
    // Copies the (x, y, width, height) region of `from` (null: the screen target) to the whole of
    // the render target `to`; `smooth` filters when the sizes differ (a 2:1 copy averages 2x2).
    void CopyColor(Texture2D* from, int x, int y, int width, int height, Texture2D& to, bool smooth = false);
    // Asked for each batch that needs what lies behind it (DrawBatch::backdropBlur): returns the
    // texture it draws with, and leaves the list's target bound again as it found it.
    using BackdropSource = std::function<Texture2D*(const DrawBatch&)>;
    void Draw(const DrawList& list, const Matrix4x4& viewProjection, const BackdropSource* backdrop = nullptr);
    // One quad over the whole bound target through `material`, `mainTexture` as its _MainTex.
    void DrawFullTarget(Material& material, Texture2D* mainTexture);
    // The screen target's pixels, rows top to bottom.
    std::vector<uint8_t> ReadScreen();
    // Copies the screen target to the window's framebuffer (0) of the given size.
    void PresentToWindow(int width, int height);
    void Finish();

    uint32_t DrawCalls() const { return m_drawCalls; }
    void ResetDrawCalls() { m_drawCalls = 0; }

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    uint32_t m_drawCalls = 0;
};

}  // namespace Engine
