// The shaders every game has without shipping them. Each is the same asset format a game's own
// shaders use (docs/shaders.md).
#include "engine/render/shader.h"

namespace Engine {
namespace {

// Vertex stage shared by the textured shaders: world-space vertices, colour and uv0 passed on.
#define VELMORA_TEXTURED_VERTEX                                     \
    "#ifdef VERTEX\n"                                               \
    "out vec4 v_color;\nout vec2 v_uv;\n"                           \
    "void main() {\n"                                               \
    "    v_color = a_color;\n    v_uv = a_uv0;\n"                   \
    "    gl_Position = u_ViewProjection * vec4(a_position, 1.0);\n" \
    "}\n#endif\n"

const char* kSpritesDefault = R"(#pragma shader "Sprites/Default"
#pragma property _MainTex texture white
#pragma property _Color color 1 1 1 1
#pragma queue 3000
#pragma blend SrcAlpha OneMinusSrcAlpha
#pragma zwrite off
)" VELMORA_TEXTURED_VERTEX R"(
#ifdef FRAGMENT
in vec4 v_color;
in vec2 v_uv;
void main() { fragColor = texture(_MainTex, v_uv) * v_color * _Color; }
#endif
)";

const char* kStandard = R"(#pragma shader "Standard"
#pragma property _MainTex texture white
#pragma property _Color color 1 1 1 1
#pragma queue 2000
)" VELMORA_TEXTURED_VERTEX R"(
#ifdef FRAGMENT
in vec4 v_color;
in vec2 v_uv;
void main() { fragColor = texture(_MainTex, v_uv) * v_color * _Color; }
#endif
)";

const char* kUnlitTexture = R"(#pragma shader "Unlit/Texture"
#pragma property _MainTex texture white
#pragma queue 2000
)" VELMORA_TEXTURED_VERTEX R"(
#ifdef FRAGMENT
in vec4 v_color;
in vec2 v_uv;
void main() { fragColor = vec4(texture(_MainTex, v_uv).rgb, 1.0); }
#endif
)";

// The default UI shader: vertex colour times texture; UI_ALPHACLIP drops nearly clear pixels
// (for UI that writes depth or stencil).
const char* kUIDefault = R"(#pragma shader "UI/Default"
#pragma property _MainTex texture white
#pragma property _Color color 1 1 1 1
#pragma keywords UI_ALPHACLIP
#pragma queue 3000
#pragma blend SrcAlpha OneMinusSrcAlpha
#pragma zwrite off
#pragma ztest Always
)" VELMORA_TEXTURED_VERTEX R"(
#ifdef FRAGMENT
in vec4 v_color;
in vec2 v_uv;
void main() {
    vec4 c = texture(_MainTex, v_uv) * v_color * _Color;
#ifdef UI_ALPHACLIP
    if (c.a < 0.001) discard;
#endif
    fragColor = c;
}
#endif
)";

// The shared UI material's shader: greyscale, colour grading and per-element depth (uv2.x).
const char* kUICommon = R"(#pragma shader "Velk/UI/Common"
#pragma property _MainTex texture white
#pragma property _Color color 1 1 1 1
#pragma property _ZWrite float 0
#pragma property _Brightness float 1
#pragma property _Contrast float 1
#pragma property _Saturation float 1
#pragma keywords GRAYSCALE_MODE COLOR_MODE UI_ALPHACLIP
#pragma queue 3000
#pragma blend SrcAlpha OneMinusSrcAlpha
#pragma zwrite _ZWrite
#pragma ztest LessEqual
#ifdef VERTEX
out vec4 v_color;
out vec2 v_uv;
void main() {
    v_color = a_color;
    v_uv = a_uv0;
    gl_Position = u_ViewProjection * vec4(a_position, 1.0);
    if (_ZWrite > 0.5) gl_Position.z = clamp(a_uv2.x * 0.001, -1.0, 1.0) * gl_Position.w;
}
#endif
#ifdef FRAGMENT
in vec4 v_color;
in vec2 v_uv;
void main() {
    vec4 c = texture(_MainTex, v_uv) * v_color * _Color;
#ifdef UI_ALPHACLIP
    if (c.a < 0.001) discard;
#endif
#ifdef COLOR_MODE
    c.rgb *= _Brightness;
    float l = dot(c.rgb, vec3(0.2125, 0.7154, 0.0721));
    c.rgb = mix(vec3(l), c.rgb, _Saturation);
    c.rgb = (c.rgb - 0.5) * _Contrast + 0.5;
#endif
#ifdef GRAYSCALE_MODE
    c.rgb = vec3(dot(c.rgb, vec3(0.299, 0.587, 0.114)));
#endif
    fragColor = c;
}
#endif
)";

// An image drawn only where the stencil holds _StencilRef.
const char* kImageModifer = R"(#pragma shader "Velk/UI/ImageModifer"
#pragma property _MainTex texture white
#pragma property _Color color 1 1 1 1
#pragma property _StencilRef int 0
#pragma queue 3000
#pragma blend SrcAlpha OneMinusSrcAlpha
#pragma zwrite off
#pragma ztest Always
#pragma stencil ref _StencilRef comp Equal pass Keep
)" VELMORA_TEXTURED_VERTEX R"(
#ifdef FRAGMENT
in vec4 v_color;
in vec2 v_uv;
void main() { fragColor = texture(_MainTex, v_uv) * v_color * _Color; }
#endif
)";

// Immediate-mode lines: vertex colour times _Color.
const char* kLines = R"(#pragma shader "Hidden/Lines"
#pragma property _Color color 1 1 1 1
#pragma queue 3000
#pragma blend SrcAlpha OneMinusSrcAlpha
#pragma zwrite off
#pragma ztest Always
#ifdef VERTEX
out vec4 v_color;
void main() {
    v_color = a_color;
    gl_Position = u_ViewProjection * vec4(a_position, 1.0);
}
#endif
#ifdef FRAGMENT
in vec4 v_color;
void main() { fragColor = v_color * _Color; }
#endif
)";

const char* kParticles = R"(#pragma shader "Particles/Alpha Blended"
#pragma property _MainTex texture white
#pragma property _TintColor color 1 1 1 1
#pragma queue 3000
#pragma blend SrcAlpha OneMinusSrcAlpha
#pragma zwrite off
)" VELMORA_TEXTURED_VERTEX R"(
#ifdef FRAGMENT
in vec4 v_color;
in vec2 v_uv;
void main() { fragColor = texture(_MainTex, v_uv) * v_color * _TintColor; }
#endif
)";

// Copies an image (image effects, render textures shown on screen).
const char* kBlit = R"(#pragma shader "Hidden/Blit"
#pragma property _MainTex texture white
#pragma zwrite off
#pragma ztest Always
)" VELMORA_TEXTURED_VERTEX R"(
#ifdef FRAGMENT
in vec4 v_color;
in vec2 v_uv;
void main() { fragColor = texture(_MainTex, v_uv); }
#endif
)";

// One direction of a separable Gaussian (9 taps in 5 filtered reads), _Direction in texels.
const char* kBackdropBlurPass = R"(#pragma shader "Hidden/BackdropBlur"
#pragma property _MainTex texture white
#pragma property _Direction vector 1 0 0 0
#pragma zwrite off
#pragma ztest Always
)" VELMORA_TEXTURED_VERTEX R"(
#ifdef FRAGMENT
in vec4 v_color;
in vec2 v_uv;
void main() {
    vec2 d = _Direction.xy * _MainTex_TexelSize.xy;
    vec4 c = texture(_MainTex, v_uv) * 0.2270270270;
    c += (texture(_MainTex, v_uv + d * 1.3846153846) + texture(_MainTex, v_uv - d * 1.3846153846)) * 0.3162162162;
    c += (texture(_MainTex, v_uv + d * 3.2307692308) + texture(_MainTex, v_uv - d * 3.2307692308)) * 0.0702702703;
    fragColor = c;
}
#endif
)";

// A UI blur's rectangle: the blurred image of its whole target, read where the fragment lies,
// tinted by the vertex colour (whose alpha mixes it over the sharp image).
const char* kUIBlur = R"(#pragma shader "UI/Blur"
#pragma property _MainTex texture white
#pragma property _Color color 1 1 1 1
#pragma queue 3000
#pragma blend SrcAlpha OneMinusSrcAlpha
#pragma zwrite off
#pragma ztest Always
)" VELMORA_TEXTURED_VERTEX R"(
#ifdef FRAGMENT
in vec4 v_color;
in vec2 v_uv;
void main() {
    vec4 tint = v_color * _Color;
    fragColor = vec4(texture(_MainTex, gl_FragCoord.xy / _ScreenParams.xy).rgb * tint.rgb, tint.a);
}
#endif
)";

}  // namespace

const std::map<std::string, std::string>& BuiltinShaderSources() {
    static const std::map<std::string, std::string> sources = {
        {"Sprites/Default", kSpritesDefault}, {"Standard", kStandard},         {"Unlit/Texture", kUnlitTexture},
        {"UI/Default", kUIDefault},           {"Velk/UI/Common", kUICommon},   {"Velk/UI/ImageModifer", kImageModifer},
        {"Hidden/Lines", kLines},             {"Particles/Alpha Blended", kParticles}, {"Hidden/Blit", kBlit},
        {"Hidden/BackdropBlur", kBackdropBlurPass}, {"UI/Blur", kUIBlur},
    };
    return sources;
}

}  // namespace Engine
