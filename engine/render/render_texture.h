#pragma once
// A texture that cameras draw into (colour plus depth and stencil). Its pixels live on the GPU
// only; material properties and raw images show it like any texture.
#include "engine/bundle/asset.h"

namespace Engine {

class RenderTexture : public Texture2D {
public:
    RenderTexture(std::string name, int width, int height) : Texture2D(std::move(name), width, height, {}) {}
    bool IsRenderTarget() const override { return true; }
};

}  // namespace Engine
