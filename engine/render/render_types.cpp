/*
 * Asks each concrete render component type for its type object and drops the result, since the
 * call itself is what counts.
 */
#include "engine/render/render_types.h"

#include "engine/render/camera.h"
#include "engine/render/image_effect.h"
#include "engine/render/particle_system.h"
#include "engine/render/sprite_renderer.h"

namespace Engine {

void RegisterRenderTypes() {
    (void)Camera::StaticType();
    (void)SpriteRenderer::StaticType();
    (void)ImageEffect::StaticType();
    (void)ParticleSystem::StaticType();
}

}  // namespace Engine
