#include "engine/render/detail/backdrop_blur.h"

#include <algorithm>

#include "engine/render/detail/gl_device.h"
#include "engine/render/render_system.h"
#include "engine/render/render_texture.h"
#include "engine/render/shader.h"

namespace Engine {
namespace {

// Halvings before the blur: an eighth of the size keeps the blur passes cheap on a software
// rasteriser (a few thousand pixels of a 720-line screen) and lets a short kernel reach far.
constexpr int kHalvings = 3;
// Two rounds of the 9-tap Gaussian at full strength: a reach of about 2.4 texels of the small image
// (some 19 pixels of a 720-line screen, the same share of any screen).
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
    // Each smoothing 2:1 copy averages 2x2 texels: together a box filter before the blur.
    std::shared_ptr<RenderTexture> image;
    Texture2D* from = target;
    int w = width, h = height;
    for (int i = 0; i < kHalvings; ++i) {
        const int halfW = std::max(w / 2, 1), halfH = std::max(h / 2, 1);
        auto half = RenderSystem::GetTemporary(halfW, halfH);
        device.CopyColor(from, 0, 0, w, h, *half, true);
        RenderSystem::ReleaseTemporary(image);
        image = std::move(half);
        from = image.get();
        w = halfW;
        h = halfH;
    }
    const float spread = std::clamp(strength, 0.0f, 1.0f);
    if (spread > 0) {
        auto across = RenderSystem::GetTemporary(w, h);
        for (int i = 0; i < kRounds; ++i) {
            Pass(device, *image, *across, spread, 0);
            Pass(device, *across, *image, 0, spread);
        }
        RenderSystem::ReleaseTemporary(across);
    }
    return image;
}

}  // namespace Engine
