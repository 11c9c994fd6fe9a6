/*
 * Draws a circular wipe as a post-process: a coroutine moves _radius frame by frame, and
 * OnRenderImage passes it to the shader with the centre, colour and aspect ratio. _isFading links
 * the two: FadeOut sets it and it stays set once the circle has closed, so the screen remains
 * covered until FadeIn has run to its end. Awake must come first, because it builds the material
 * and measures the screen.
 */
#include "framework/effects/circle_wipe.h"

#include <algorithm>

#include "engine/bundle/asset.h"
#include "engine/core/application.h"
#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/type_registry.h"
#include "engine/math/mathf.h"
#include "engine/render/render_system.h"
#include "engine/render/render_texture.h"
#include "engine/render/shader.h"

namespace Game::UI::Effects {

VELMORA_DEFINE_TYPE(CircleWipe, "Game.UI.Effects.CircleWipe") {
    type.Field("shader", &CircleWipe::shader)
        .Field("fadeDuration", &CircleWipe::fadeDuration)
        .Field("fadeColour", &CircleWipe::fadeColour);
}

namespace {

// Outside the circle of _Radius around the centre moved by _Offset (screen coordinates from -1
// to 1, x scaled by _Horizontal and y by _Vertical) the fade colour; inside, the image. The edge
// is a pixel or two wide.
const char* kWipeShader = R"(#pragma shader "Velk/CircleWipe"
#pragma property _MainTex texture white
#pragma property _Radius float 2
#pragma property _Horizontal float 1
#pragma property _Vertical float 1
#pragma property _RadiusSpeed float 1
#pragma property _FadeColour color 0 0 0 1
#pragma property _Offset vector 0 0 0 0
#pragma zwrite off
#pragma ztest Always
#ifdef VERTEX
out vec2 v_uv;
void main() { v_uv = a_uv0; gl_Position = u_ViewProjection * vec4(a_position, 1.0); }
#endif
#ifdef FRAGMENT
in vec2 v_uv;
void main() {
    vec2 p = (v_uv * 2.0 - 1.0 - _Offset.xy) * vec2(_Horizontal, _Vertical);
    float edge = 0.003 * _RadiusSpeed;
    float outside = smoothstep(_Radius - edge, _Radius + edge, length(p));
    vec4 c = texture(_MainTex, v_uv);
    fragColor = vec4(mix(c.rgb, _FadeColour.rgb, outside * _FadeColour.a), 1.0);
}
#endif
)";

}  // namespace

void RegisterCircleWipeShader() {
    // The shader table holds loaded shaders weakly: this one lives with the process.
    static const std::shared_ptr<Engine::Shader> shader = Engine::Shader::Parse("CircleWipe", kWipeShader);
    if (!Engine::Shader::Find(CircleWipe::kShaderName)) Engine::Shader::Register(shader);
}

void CircleWipe::Awake() {
    RegisterCircleWipeShader();
    // The assigned shader counts by name alone: the table's entry is what gets used, and a name
    // missing there falls back to the built-in wipe.
    std::shared_ptr<Engine::Shader> use = shader ? Engine::Shader::Find(shader->ShaderName()) : nullptr;
    if (!use) use = Engine::Shader::Find(kShaderName);
    if (use) {
        _material = std::make_shared<Engine::Material>("CircleWipe", use->ShaderName());
        _material->SetShaderObject(use, use->Queue());
    }
    // Scaling y by height/width makes the wipe round in pixels: 1920x1080 gives {1, 0.5625}, whose
    // corners lie about 1.15 from the centre, inside MaxRadius. The lower bound of 1 prevents a
    // division by zero.
    const float w = static_cast<float>(std::max(1, Engine::Screen::width));
    _screenRatio = {1, static_cast<float>(Engine::Screen::height) / w};
}

void CircleWipe::FadeOut(std::function<void()> onComplete, Engine::Vector2 wipeOffset, float wipeRadius) {
    // Still true after a finished FadeOut, so a second one is ignored, callback included, until
    // FadeIn completes or SetEnabled clears the flag.
    if (_isFading) return;
    _offset = wipeOffset;
    _isFading = true;
    StartRoutine(Fade(MaxRadius, wipeRadius, false, std::move(onComplete)));
}

void CircleWipe::FadeIn(std::function<void()> onComplete) {
    // Without a preceding FadeOut nothing happens and onComplete is not called. _offset is left
    // alone, so the circle opens around the centre it closed on.
    if (!_isFading) return;
    StartRoutine(Fade(0, MaxRadius, true, std::move(onComplete)));
}

Engine::Routine CircleWipe::Fade(float start, float end, bool endDrawing, std::function<void()> onComplete) {
    _radius = start;
    float t = 0;
    for (;;) {
        // The end value is assigned, not interpolated, so an overshooting last step cannot pass
        // it. With a duration of 1 s and 0.25 s frames, FadeOut to 0 goes 2, 1.5, 1, 0.5, 0.
        if (t >= 1) {
            _radius = end;
            // Cleared before the callback, which may therefore start a new FadeOut.
            if (endDrawing) _isFading = false;
            if (onComplete) {
                try {
                    onComplete();
                } catch (const std::exception& e) {
                    Engine::Debug::LogError(std::string(Engine::ErrorTypeName(e)) + " in CircleWipe completion: " + e.what());
                }
            }
            co_return;
        }
        _radius = Engine::Mathf::LerpUnclamped(start, end, t);
        // A zero or negative duration jumps to 1: the start radius is set first, and the next
        // resume finishes.
        t = fadeDuration > 0 ? t + Engine::Time::DeltaTime() / fadeDuration : 1;
        co_await Engine::NextFrame{};
    }
}

void CircleWipe::OnRenderImage(Engine::RenderTexture& source, Engine::Texture2D* destination) {
    if (!_isFading || !_material) {
        Engine::RenderSystem::Blit(source, destination);
        return;
    }
    _material->SetFloat("_Radius", _radius);
    _material->SetFloat("_Horizontal", _screenRatio.x);
    _material->SetFloat("_Vertical", _screenRatio.y);
    _material->SetFloat("_RadiusSpeed", std::max(_screenRatio.x, _screenRatio.y));
    _material->SetVector("_FadeColour", fadeColour.r, fadeColour.g, fadeColour.b, fadeColour.a);
    _material->SetVector("_Offset", _offset.x, _offset.y, 0, 0);
    Engine::RenderSystem::Blit(source, destination, _material.get());
}

}  // namespace Game::UI::Effects
