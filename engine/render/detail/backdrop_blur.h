#pragma once
// What a UI blur shows (internal to engine/render): the image a target holds, reduced to an
// eighth of its size by three smoothing 2:1 copies, then blurred by two rounds of a separable
// Gaussian whose reach grows with the strength. The textures come from the render system's pool.
#include <memory>

namespace Engine {

class GlDevice;
class RenderTexture;
class Texture2D;

// The blurred image of the whole of `target` (null: the screen), `width` x `height` pixels;
// `strength` 0 to 1. Leaves another target bound. Give the result back with ReleaseTemporary
// once the draws that read it are issued.
std::shared_ptr<RenderTexture> BlurBackdrop(GlDevice& device, Texture2D* target, int width, int height, float strength);

}  // namespace Engine
