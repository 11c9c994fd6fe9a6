#pragma once
// Shader programs as assets: GLSL ES 3.00 source with a few "#pragma" lines in front that declare
// what the renderer needs to know (docs/shaders.md): the shader's name, its properties, the
// keywords compiled as variants, the render queue and the render state (blend, depth, stencil,
// colour mask). The source holds both stages, split by "#ifdef VERTEX" and "#ifdef FRAGMENT".
#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/bundle/asset.h"

namespace Engine {

enum class BlendFactor : int32_t {
    Zero, One, SrcColor, OneMinusSrcColor, SrcAlpha, OneMinusSrcAlpha, DstColor, OneMinusDstColor, DstAlpha, OneMinusDstAlpha
};

enum class ShaderPropertyType : int32_t { Float, Int, Color, Vector, Texture };

struct ShaderProperty {
    std::string name;
    ShaderPropertyType type = ShaderPropertyType::Float;
    std::array<float, 4> defaultValue{0, 0, 0, 0};
    std::string defaultTexture = "white";  // "white", "black", "clear" or "bump"
};

struct RenderState {
    bool blend = false;
    BlendFactor srcFactor = BlendFactor::One;
    BlendFactor dstFactor = BlendFactor::Zero;
    bool zWrite = true;
    std::string zWriteProperty;      // when set, the material's float decides (non-zero writes)
    std::string stencilRefProperty;  // when set, the material's value is the stencil reference
    CompareFunction zTest = CompareFunction::LessEqual;
    int colorMask = kColorWriteAll;
    StencilState stencil;
};

class Shader : public Asset {
public:
    static constexpr uint32_t kTypeTag = TypeTag("SHDR");
    // The most keywords one shader declares (each variant is one combination).
    static constexpr size_t kMaxKeywords = 16;

    // Reads the declarations; throws FormatError naming the asset and line for a bad one.
    static std::shared_ptr<Shader> Parse(const std::string& assetName, const std::string& source);
    // A loaded shader asset or a built-in one by its declared name; null when there is none.
    static std::shared_ptr<Shader> Find(const std::string& name);
    // Makes a parsed shader findable by name (the bundle decoder does it for shader assets).
    static void Register(const std::shared_ptr<Shader>& shader);
    // The built-in shaders' names.
    static std::vector<std::string> BuiltinNames();

    const std::string& ShaderName() const { return m_shaderName; }
    const std::vector<ShaderProperty>& Properties() const { return m_properties; }
    const ShaderProperty* FindProperty(const std::string& name) const;
    const std::vector<std::string>& Keywords() const { return m_keywords; }
    int Queue() const { return m_queue; }
    const RenderState& State() const { return m_state; }

    // The variant for a material's enabled keywords (undeclared ones are ignored).
    uint32_t VariantOf(const std::vector<std::string>& enabledKeywords) const;
    // The complete text handed to the compiler for one stage of one variant; compiler line numbers
    // are those of the asset's source.
    std::string StageSource(bool vertex, uint32_t variant) const;

    // Backend programs by variant; freed with the shader.
    std::map<uint32_t, std::unique_ptr<GpuResource>>& Programs() const { return m_programs; }

protected:
    void OnRelease() override { m_programs.clear(); }

private:
    Shader(const std::string& assetName) : Asset(assetName, kTypeTag) {}
    std::string m_shaderName;
    std::string m_body;
    std::vector<ShaderProperty> m_properties;
    std::vector<std::string> m_keywords;
    int m_queue = 2000;
    RenderState m_state;
    mutable std::map<uint32_t, std::unique_ptr<GpuResource>> m_programs;
};

// The built-in shaders' sources, by declared name.
const std::map<std::string, std::string>& BuiltinShaderSources();

}  // namespace Engine
