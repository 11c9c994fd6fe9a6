#pragma once
// A full-screen pass on a camera's image: components deriving from this on a camera's object run
// after the camera has rendered, in component order, each from the previous one's result.
#include "engine/core/component.h"

namespace Engine {

class RenderTexture;
class Texture2D;

class ImageEffect : public Behaviour {
    VELMORA_TYPE(ImageEffect, Behaviour)
public:
    // Draw `source` into `destination` (null: the screen), usually with RenderSystem::Blit.
    virtual void OnRenderImage(RenderTexture& source, Texture2D* destination);
};

}  // namespace Engine
