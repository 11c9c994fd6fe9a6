/*
 * Publishes rendering to Lua: each Class or Enum chain ties a script name to a C++ type and lists
 * what scripts may use. BindRendering() is the one way in; it runs the core, asset and camera
 * bindings, then the local functions for enums, for materials and textures, and for renderers.
 * Members that fit are bound directly; elsewhere a small lambda converts arguments, picks an
 * overload or throws on bad input. The only state kept here is the flag that makes registration
 * happen once.
 */
#include "engine/render/render_lua.h"

#include "engine/bundle/bundle_lua.h"
#include "engine/lua/lua.h"
#include "engine/lua/lua_engine.h"
#include "engine/render/camera.h"
#include "engine/render/camera_lua.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_system.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderer.h"
#include "engine/render/shader.h"
#include "engine/render/sprite_renderer.h"

namespace Engine::Lua {

namespace {

// The strings are what scripts see and needn't match C++: WrapMode goes out as
// Engine.TextureWrapMode, ParticleSimulationSpace as Engine.ParticleSystemSimulationSpace. An
// enumerator added in C++ gets no script name until it has a Value() entry here.
void BindEnums() {
    Enum<CompareFunction>("Engine.Rendering.CompareFunction")
        .Value("Disabled", CompareFunction::Disabled)
        .Value("Never", CompareFunction::Never)
        .Value("Less", CompareFunction::Less)
        .Value("Equal", CompareFunction::Equal)
        .Value("LessEqual", CompareFunction::LessEqual)
        .Value("Greater", CompareFunction::Greater)
        .Value("NotEqual", CompareFunction::NotEqual)
        .Value("GreaterEqual", CompareFunction::GreaterEqual)
        .Value("Always", CompareFunction::Always);
    Enum<StencilOp>("Engine.Rendering.StencilOp")
        .Value("Keep", StencilOp::Keep)
        .Value("Zero", StencilOp::Zero)
        .Value("Replace", StencilOp::Replace)
        .Value("IncrementSaturate", StencilOp::IncrementSaturate)
        .Value("DecrementSaturate", StencilOp::DecrementSaturate)
        .Value("Invert", StencilOp::Invert)
        .Value("IncrementWrap", StencilOp::IncrementWrap)
        .Value("DecrementWrap", StencilOp::DecrementWrap);
    Enum<CameraClearFlags>("Engine.CameraClearFlags")
        .Value("SolidColor", CameraClearFlags::SolidColor)
        .Value("Depth", CameraClearFlags::Depth)
        .Value("Nothing", CameraClearFlags::Nothing);
    Enum<FilterMode>("Engine.FilterMode").Value("Point", FilterMode::Point).Value("Bilinear", FilterMode::Bilinear);
    Enum<WrapMode>("Engine.TextureWrapMode").Value("Clamp", WrapMode::Clamp).Value("Repeat", WrapMode::Repeat);
    Enum<ParticleSimulationSpace>("Engine.ParticleSystemSimulationSpace")
        .Value("Local", ParticleSimulationSpace::Local)
        .Value("World", ParticleSimulationSpace::World);
}

// Backs the script constructor that takes a shader. The shader's name serves as both constructor
// arguments, and SetShaderObject() then hands over the shader itself with its queue. Null is
// refused before it can be dereferenced.
std::shared_ptr<Material> NewMaterial(const std::shared_ptr<Shader>& shader) {
    if (!shader) throw ArgumentNullError("shader");
    auto m = std::make_shared<Material>(shader->ShaderName(), shader->ShaderName());
    m->SetShaderObject(shader, shader->Queue());
    return m;
}

void BindMaterials() {
    // Scripts can look a shader up and query it but not change it, as the properties have getters
    // only. HasProperty turns the pointer from FindProperty() into a bool.
    Class<Shader>("Engine.Shader")
        .Base<Asset>()
        .Static("Find", [](const std::string& name) { return Shader::Find(name); }, Names{"name"})
        .Property("name", [](const Shader& s) { return s.ShaderName(); })
        .Property("renderQueue", &Shader::Queue)
        .Property("keywords", [](const Shader& s) { return s.Keywords(); })
        .Method("HasProperty", [](const Shader& s, const std::string& name) { return s.FindProperty(name) != nullptr; }, Names{"name"});
    // Of the two factories one takes a shader, the other clones a material under the source's
    // name. Reading shader falls back to a lookup by name while no shader object is set.
    // shaderKeywords is read-only; EnableKeyword and DisableKeyword change the set.
    Class<Material>("Engine.Material")
        .Base<Asset>()
        .Factory(NewMaterial, Names{"shader"})
        .Factory([](const Material& source) { return source.Clone(source.GetName()); }, Names{"source"})
        .Property("shader", [](const Material& m) { return m.ShaderObject() ? m.ShaderObject() : Shader::Find(m.ShaderName()); },
                  [](Material& m, const std::shared_ptr<Shader>& shader) {
                      // Checked before anything is written, so a refused assignment leaves the
                      // material as it was.
                      if (!shader) throw ArgumentNullError("shader");
                      m.SetShaderName(shader->ShaderName());
                      m.SetShaderObject(shader, shader->Queue());
                  })
        .Property("renderQueue", &Material::RenderQueue, &Material::SetRenderQueue)
        .Property("shaderKeywords", [](const Material& m) { return m.Keywords(); })
        .Property("colorMask", &Material::ColorMask, &Material::SetColorMask)
        .Method("EnableKeyword", &Material::EnableKeyword, Names{"keyword"})
        .Method("DisableKeyword", &Material::DisableKeyword, Names{"keyword"})
        .Method("IsKeywordEnabled", &Material::IsKeywordEnabled, Names{"keyword"})
        .Method("HasProperty", &Material::HasProperty, Names{"name"})
        .Method("SetFloat", &Material::SetFloat, Names{"name", "value"})
        .Method("GetFloat", [](const Material& m, const std::string& name) { return m.GetFloat(name); }, Names{"name"})
        .Method("SetInt", &Material::SetInt, Names{"name", "value"})
        .Method("GetInt", [](const Material& m, const std::string& name) { return m.GetInt(name); }, Names{"name"})
        .Method("SetColor", [](Material& m, const std::string& name, Color c) { m.SetVector(name, c.r, c.g, c.b, c.a); }, Names{"name", "value"})
        .Method("GetColor",
                [](const Material& m, const std::string& name) {
                    // SetColor and SetVector both end in Material::SetVector, with r, g, b, a in
                    // the slots of x, y, z, w. A colour (1, 0.5, 0, 1) therefore reads through
                    // GetVector as the vector (1, 0.5, 0, 1).
                    const auto v = m.GetVector(name);
                    return Color(v[0], v[1], v[2], v[3]);
                },
                Names{"name"})
        .Method("SetVector", [](Material& m, const std::string& name, Vector4 v) { m.SetVector(name, v.x, v.y, v.z, v.w); }, Names{"name", "value"})
        .Method("GetVector",
                [](const Material& m, const std::string& name) {
                    const auto v = m.GetVector(name);
                    return Vector4(v[0], v[1], v[2], v[3]);
                },
                Names{"name"})
        .Method("SetTexture", &Material::SetTexture, Names{"name", "value"})
        .Method("GetTexture", &Material::GetTexture, Names{"name"})
        // The stencil state that overrides the shader's; comp Disabled turns the test off.
        .Method("SetStencil",
                [](Material& m, int ref, CompareFunction comp, StencilOp pass, int readMask, int writeMask) {
                    // Masks arrive as ints and are kept as bytes, so only the low eight bits
                    // count: 256 becomes 0 and -1 becomes 255. The leading true is the enabled
                    // flag; while that is off, stencilComp reads as Disabled whatever comparison
                    // is stored.
                    m.SetStencil({true, ref, comp, pass, static_cast<uint8_t>(readMask & 255), static_cast<uint8_t>(writeMask & 255)});
                },
                Defaults(255, 255), Names{"ref", "comp", "pass", "readMask", "writeMask"})
        .Method("ClearStencil", [](Material& m) { m.SetStencil({}); })
        .Property("stencilRef", [](const Material& m) { return m.Stencil().reference; })
        .Property("stencilComp", [](const Material& m) { return m.Stencil().enabled ? m.Stencil().comparison : CompareFunction::Disabled; })
        .Property("stencilPass", [](const Material& m) { return m.Stencil().passOperation; })
        .Property("stencilReadMask", [](const Material& m) { return static_cast<int>(m.Stencil().readMask); })
        .Property("stencilWriteMask", [](const Material& m) { return static_cast<int>(m.Stencil().writeMask); });
    // The size is read-only to scripts. filterMode and wrapMode are plain fields, so lambdas serve
    // as their getters and setters.
    Class<Texture2D>("Engine.Texture2D")
        .Base<Asset>()
        .Property("width", &Texture2D::Width)
        .Property("height", &Texture2D::Height)
        .Property("filterMode", [](const Texture2D& t) { return t.filterMode; }, [](Texture2D& t, FilterMode f) { t.filterMode = f; })
        .Property("wrapMode", [](const Texture2D& t) { return t.wrapMode; }, [](Texture2D& t, WrapMode w) { t.wrapMode = w; });
    Class<Font>("Engine.Font").Base<Asset>();
    Class<RenderTexture>("Engine.RenderTexture")
        .Base<Texture2D>()
        .Factory([](int width, int height) {
            // Thrown before the object is made, so asking for 0 by 64 gives the script an error
            // and no texture.
            if (width <= 0 || height <= 0) throw ArgumentOutOfRangeError("a render texture needs a positive size");
            return std::make_shared<RenderTexture>("RenderTexture", width, height);
        }, Names{"width", "height"})
        .Static("GetTemporary", &RenderSystem::GetTemporary, Names{"width", "height"})
        .Static("ReleaseTemporary", &RenderSystem::ReleaseTemporary, Names{"texture"});
}

void BindRenderers() {
    Class<SortingLayer>("Engine.SortingLayer")
        .Static("NameToID", &SortingLayer::NameToID, Names{"name"})
        .Static("IDToName", &SortingLayer::IDToName, Names{"id"})
        .Static("GetLayerValueFromID", &SortingLayer::GetLayerValueFromID, Names{"id"});
    // The sharedMaterial getter takes a const Renderer, the material getter doesn't, since
    // GetMaterial() may change the renderer. A script that only wants to look should read
    // sharedMaterial. The setters of both make the same SetSharedMaterial() call.
    Class<Renderer>("Engine.Renderer")
        .Base<Behaviour>()
        // One meaning per name, whatever a component's template calls its material: sharedMaterial
        // is what the renderer draws with (the one set, its template's, or its kind's default).
        .Property("sharedMaterial", [](const Renderer& r) { return r.DrawnMaterial(); },
                  [](Renderer& r, const std::shared_ptr<Material>& m) { r.SetSharedMaterial(m); })
        .Property("sharedMaterials", [](const Renderer& r) { return r.GetSharedMaterials(); },
                  [](Renderer& r, const std::vector<std::shared_ptr<Material>>& m) { r.SetSharedMaterials(m); })
        // Reading gives the renderer a copy of what it draws with, its own; writing sets the one it draws with.
        .Property("material", [](Renderer& r) { return r.GetMaterial(); },
                  [](Renderer& r, const std::shared_ptr<Material>& m) { r.SetSharedMaterial(m); })
        .Property("sortingLayerName", [](const Renderer& r) { return SortingLayer::IDToName(r.sortingLayerID); },
                  [](Renderer& r, const std::string& name) {
                      // A negative id means the name is unknown. Throwing before the assignment
                      // leaves the renderer on its old layer; 0 passes as a real id.
                      const int id = SortingLayer::NameToID(name);
                      if (id < 0) throw ArgumentError("no sorting layer named '" + name + "'");
                      r.sortingLayerID = id;
                  });
    Class<SpriteRenderer>("Engine.SpriteRenderer")
        .Base<Renderer>()
        .Property("sprite", [](const SpriteRenderer& r) { return r.GetSprite(); },
                  [](SpriteRenderer& r, const std::shared_ptr<Sprite>& s) { r.SetSprite(s); });
    // Emit names two functions, this one and the draw override taking a DrawList, so the cast has
    // to pick the int version. Stop repeats its default of false because a member pointer carries
    // no default arguments. Fields such as duration and rateOverTime aren't listed here;
    // particle_system.cpp declares them in its type registration.
    Class<ParticleSystem>("Engine.ParticleSystem")
        .Base<Renderer>()
        .Method("Play", &ParticleSystem::Play)
        .Method("Stop", &ParticleSystem::Stop, Defaults(false), Names{"clear"})
        .Method("Pause", &ParticleSystem::Pause)
        .Method("Clear", &ParticleSystem::Clear)
        .Method("Emit", static_cast<void (ParticleSystem::*)(int)>(&ParticleSystem::Emit), Names{"count"})
        .Method("Simulate", &ParticleSystem::Simulate, Names{"seconds"})
        .Property("isPlaying", &ParticleSystem::IsPlaying)
        .Property("isPaused", &ParticleSystem::IsPaused)
        .Property("isAlive", &ParticleSystem::IsAlive)
        .Property("particleCount", &ParticleSystem::ParticleCount)
        .Property("time", &ParticleSystem::GetTime);
    // Comes after BindCamera() in the registration order. SetViewport replaces the whole rect, so
    // a script has to give all four numbers even to change one.
    Class<Camera>("Engine.Camera")
        .Property("targetTexture", [](const Camera& c) { return c.targetTexture; },
                  [](Camera& c, const std::shared_ptr<RenderTexture>& t) { c.targetTexture = t; })
        .Method("SetViewport",
                [](Camera& c, float x, float y, float w, float h) { c.rect = Rect(x, y, w, h); },
                Names{"x", "y", "width", "height"});
    // The two Draw forms differ by the fourth argument. The material comes as a bare pointer, so
    // the binding itself takes no ownership of it.
    Class<Lines>("Engine.Lines")
        .Static("Draw", [](Vector3 from, Vector3 to, Color color) { Lines::Draw(from, to, color); }, Names{"from", "to", "color"})
        .Static("Draw", [](Vector3 from, Vector3 to, Color color, Material* m) { Lines::Draw(from, to, color, m); },
                Names{"from", "to", "color", "material"});
}

}  // namespace

void BindRendering() {
    // A function-local static runs its initialiser once, even with several threads calling. Should
    // a step throw, the static stays unset and the next call starts again from the top. Nothing
    // called in here may call BindRendering(), as re-entering the initialiser is undefined
    // behaviour.
    static const bool done = [] {
        // Core and assets come first: the later chains name Behaviour and Asset as their bases.
        BindEngineCore();
        BindAssets();
        BindCamera();
        BindEnums();
        BindMaterials();
        BindRenderers();
        return true;
    }();
    (void)done;
}

}  // namespace Engine::Lua
