#include "engine/render/detail/backdrop_blur.h"

#include <algorithm>

#include "engine/render/detail/gl_device.h"
#include "engine/render/render_system.h"
#include "engine/render/render_texture.h"
#include "engine/render/shader.h"

namespace Engine {
namespace {

// The Gaussian's tap spacing at full strength, in quarter-size texels: with two rounds, about 17
// screen pixels of reach at 720 lines, and the same share of any screen.
constexpr float kSpread = 2.0f;
constexpr int kRounds = 2;

Material& PassMaterial() {
    static const std::shared_ptr<Material> material = DefaultMaterial("Hidden/BackdropBlur");
    return *material;
}

void Pass(GlDevice& device, RenderTexture& from, RenderTexture& to, float dx, float dy) {
    device.BindTarget(&to, 0, 0, to.Width(), to.Height());
    PassMaterial().SetVector("_Direction", dx, dy, 0, 0);
    device.DrawFullTarget(PassMaterial(), &from);
}

}  // namespace

std::shared_ptr<RenderTexture> BlurBackdrop(GlDevice& device, Texture2D* target, int width, int height, float strength) {
    const int halfW = std::max(width / 2, 1), halfH = std::max(height / 2, 1);
    const int quarterW = std::max(width / 4, 1), quarterH = std::max(height / 4, 1);
    auto half = RenderSystem::GetTemporary(halfW, halfH);
    device.CopyColor(target, 0, 0, width, height, *half, true);
    auto image = RenderSystem::GetTemporary(quarterW, quarterH);
    device.CopyColor(half.get(), 0, 0, halfW, halfH, *image, true);
    RenderSystem::ReleaseTemporary(half);
    const float spread = std::clamp(strength, 0.0f, 1.0f) * kSpread;
    if (spread > 0) {
        auto across = RenderSystem::GetTemporary(quarterW, quarterH);
        for (int i = 0; i < kRounds; ++i) {
            Pass(device, *image, *across, spread, 0);
            Pass(device, *across, *image, 0, spread);
        }
        RenderSystem::ReleaseTemporary(across);
    }
    return image;
}

}  // namespace Engine
