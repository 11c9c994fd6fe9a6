#include "engine/render/shader.h"

#include <mutex>
#include <sstream>

#include "engine/core/errors.h"

namespace Engine {
namespace {

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The index found is cast straight to an enum by Parse, so each name table must list its words in
// the order of that enum's values.
template <size_t N>
int Named(const std::string& word, const char* const (&names)[N]) {
    for (size_t i = 0; i < N; ++i)
        if (word == names[i]) return static_cast<int>(i);
    return -1;
}

constexpr const char* kBlendNames[] = {"Zero", "One", "SrcColor", "OneMinusSrcColor", "SrcAlpha", "OneMinusSrcAlpha",
                                       "DstColor", "OneMinusDstColor", "DstAlpha", "OneMinusDstAlpha"};
constexpr const char* kCompareNames[] = {"Disabled", "Never", "Less", "Equal", "LessEqual", "Greater", "NotEqual", "GreaterEqual", "Always"};
constexpr const char* kStencilOpNames[] = {"Keep", "Zero", "Replace", "IncrementSaturate", "DecrementSaturate", "Invert", "IncrementWrap", "DecrementWrap"};
constexpr const char* kPropertyTypes[] = {"float", "int", "color", "vector", "texture"};

struct ShaderTable {
    std::mutex mutex;
    // Weak, so the table does not keep a bundle's shader alive; built-in shaders are held for
    // good.
    std::map<std::string, std::weak_ptr<Shader>> loaded;
    std::map<std::string, std::shared_ptr<Shader>> builtins;
};
ShaderTable& Table() {
    static ShaderTable* table = new ShaderTable();  // shaders alive at exit still unregister
    return *table;
}

// RGB gives the three colour bits without alpha. The order of letters does not matter, but lower
// case or any other letter gives -1, which Parse reports.
int ColorMaskOf(const std::string& word) {
    if (word == "0") return 0;
    int mask = 0;
    for (char c : word) {
        switch (c) {
            case 'R': mask |= kColorWriteRed; break;
            case 'G': mask |= kColorWriteGreen; break;
            case 'B': mask |= kColorWriteBlue; break;
            case 'A': mask |= kColorWriteAlpha; break;
            default: return -1;
        }
    }
    return mask;
}

// Shader assets in bundles: the source as text, parsed and made findable by name when loaded.
[[maybe_unused]] const bool g_registered = [] {
    AssetTypes::Register({Shader::kTypeTag, "Shader",
                          [](AssetDecodeContext& c) -> std::shared_ptr<Asset> {
                              auto shader = Shader::Parse(c.name, std::string(c.bytes.begin(), c.bytes.end()));
                              Shader::Register(shader);
                              return shader;
                          },
                          {}});
    return true;
}();

}  // namespace

std::shared_ptr<Shader> Shader::Parse(const std::string& assetName, const std::string& source) {
    std::shared_ptr<Shader> shader(new Shader(assetName));
    shader->m_shaderName = assetName;
    std::istringstream in(source);
    std::ostringstream body;
    int lineNumber = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNumber;
        // Throws, so the code after a call to it does not run. The line number is captured by
        // reference and is that of the current line.
        auto fail = [&](const std::string& why) {
            throw FormatError("shader " + assetName + ", line " + std::to_string(lineNumber) + ": " + why);
        };
        const auto words = Words(line);
        if (words.size() < 2 || words[0] != "#pragma" || Named(words[1], kPropertyTypes) >= 0) {
            body << line << '\n';
            continue;
        }
        body << '\n';  // keeps the compiler's line numbers those of the file
        const std::string& what = words[1];
        auto arg = [&](size_t i) -> const std::string& {
            if (i >= words.size()) fail("\"#pragma " + what + "\" needs more values");
            return words[i];
        };
        // A missing value still gets the right message: the handler calls arg again, which throws
        // its own error before the text about a bad number is complete. Text after a leading
        // number is ignored, as stof does.
        auto number = [&](size_t i) {
            try {
                return std::stof(arg(i));
            } catch (const std::exception&) {
                fail("\"" + arg(i) + "\" is not a number");
            }
            return 0.0f;
        };
        RenderState& st = shader->m_state;
        if (what == "shader") {
            // Cut from the raw line instead of the split words, so a name may contain spaces. It
            // runs from the first quote to the last one.
            std::string name = line.substr(line.find("shader") + 6);
            const auto first = name.find('"'), last = name.rfind('"');
            if (first == std::string::npos || last == first) fail("the shader's name goes in double quotes");
            shader->m_shaderName = name.substr(first + 1, last - first - 1);
        } else if (what == "property") {
            ShaderProperty p;
            p.name = arg(2);
            const int type = Named(arg(3), kPropertyTypes);
            if (type < 0) fail("unknown property type \"" + words[3] + "\" (float, int, color, vector, texture)");
            p.type = static_cast<ShaderPropertyType>(type);
            if (p.type == ShaderPropertyType::Texture) {
                if (words.size() > 4) p.defaultTexture = words[4];
                if (Named(p.defaultTexture, {"white", "black", "clear", "bump"}) < 0) fail("unknown default texture " + p.defaultTexture);
            } else {
                // Values start at word 4 and may stop early, leaving the rest at their defaults.
                const size_t n = (p.type == ShaderPropertyType::Float || p.type == ShaderPropertyType::Int) ? 1 : 4;
                for (size_t i = 0; i < n && 4 + i < words.size(); ++i) p.defaultValue[i] = number(4 + i);
                // A colour given as 1 0 0 makes seven words, so alpha becomes 1 instead of staying
                // at its default; with a fourth value there are eight and the given alpha stands.
                if (p.type == ShaderPropertyType::Color && words.size() < 8) p.defaultValue[3] = 1.0f;
            }
            // StageSource declares a uniform per property, so a repeated name would not compile.
            if (shader->FindProperty(p.name)) fail("property " + p.name + " is declared twice");
            shader->m_properties.push_back(std::move(p));
        } else if (what == "keywords") {
            // Several keywords lines add up. A keyword's place in this list is its bit in a
            // variant, so the order of declaration matters.
            for (size_t i = 2; i < words.size(); ++i) shader->m_keywords.push_back(words[i]);
            if (shader->m_keywords.size() > kMaxKeywords) fail("more than 16 keywords");
        } else if (what == "queue") {
            shader->m_queue = static_cast<int>(number(2));
        } else if (what == "blend") {
            if (arg(2) == "off") {
                st.blend = false;
            } else {
                const int src = Named(arg(2), kBlendNames), dst = Named(arg(3), kBlendNames);
                if (src < 0 || dst < 0) fail("unknown blend factor in \"" + line + "\"");
                st.blend = true;
                st.srcFactor = static_cast<BlendFactor>(src);
                st.dstFactor = static_cast<BlendFactor>(dst);
            }
        } else if (what == "zwrite") {
            st.zWrite = arg(2) == "on";
            if (arg(2) != "on" && arg(2) != "off") {
                // Lines are read once from top to bottom, so the property must be declared above
                // this one. zWrite is then false and the property's name is stored beside it.
                if (!shader->FindProperty(arg(2))) fail("zwrite is on, off or a declared float property");
                st.zWriteProperty = arg(2);
            }
        } else if (what == "ztest") {
            const int c = Named(arg(2), kCompareNames);
            if (c < 0) fail("unknown comparison " + arg(2));
            st.zTest = static_cast<CompareFunction>(c);
        } else if (what == "colormask") {
            st.colorMask = ColorMaskOf(arg(2));
            if (st.colorMask < 0) fail("colormask is 0 or letters of RGBA");
        } else if (what == "stencil") {
            st.stencil.enabled = true;
            // Settings come in pairs of key and value: in ref 1 comp Equal, the keys are words 2
            // and 4.
            for (size_t i = 2; i + 1 < words.size(); i += 2) {
                const std::string& key = words[i];
                const std::string& value = words[i + 1];
                // A declared property wins over a number, and it too must be declared further up.
                if (key == "ref" && shader->FindProperty(value)) st.stencilRefProperty = value;
                else if (key == "ref") st.stencil.reference = static_cast<int>(number(i + 1));
                else if (key == "readmask") st.stencil.readMask = static_cast<uint8_t>(number(i + 1));
                else if (key == "writemask") st.stencil.writeMask = static_cast<uint8_t>(number(i + 1));
                else if (key == "comp" && Named(value, kCompareNames) >= 0) st.stencil.comparison = static_cast<CompareFunction>(Named(value, kCompareNames));
                else if (key == "pass" && Named(value, kStencilOpNames) >= 0) st.stencil.passOperation = static_cast<StencilOp>(Named(value, kStencilOpNames));
                else fail("bad stencil setting \"" + key + " " + value + "\"");
            }
        } else {
            body.seekp(-1, std::ios_base::cur);
            body << line << '\n';  // a pragma of GLSL's own
        }
    }
    shader->m_body = body.str();
    // Looks only for the two words anywhere in the text; whether the sections are sound shows when
    // GLSL compiles them.
    if (shader->m_body.find("VERTEX") == std::string::npos || shader->m_body.find("FRAGMENT") == std::string::npos)
        throw FormatError("shader " + assetName + ": the source needs a VERTEX and a FRAGMENT section");
    return shader;
}

const ShaderProperty* Shader::FindProperty(const std::string& name) const {
    for (const auto& p : m_properties)
        if (p.name == name) return &p;
    return nullptr;
}

// Bit i stands for the i-th declared keyword. With FOG, CLIP and GRAY declared, enabling GRAY and
// FOG gives 4 | 1 = 5, whatever their order. Keywords the shader does not declare are ignored, so
// they make no extra variants.
uint32_t Shader::VariantOf(const std::vector<std::string>& enabledKeywords) const {
    uint32_t variant = 0;
    for (size_t i = 0; i < m_keywords.size(); ++i)
        for (const auto& k : enabledKeywords)
            if (k == m_keywords[i]) variant |= 1u << i;
    return variant;
}

// GLSL wants the version line before all else, and the defines must come before the body that
// tests them. The locations given here have to agree with the vertex layout the device sets up.
std::string Shader::StageSource(bool vertex, uint32_t variant) const {
    std::string s = "#version 300 es\nprecision highp float;\nprecision highp int;\n";
    s += vertex ? "#define VERTEX 1\n" : "#define FRAGMENT 1\n";
    for (size_t i = 0; i < m_keywords.size(); ++i)
        if (variant & (1u << i)) s += "#define " + m_keywords[i] + " 1\n";
    // The fixed interface: the vertex layout, the camera and time, and one uniform per property.
    if (vertex)
        s += "layout(location = 0) in vec3 a_position;\nlayout(location = 1) in vec4 a_color;\n"
             "layout(location = 2) in vec2 a_uv0;\nlayout(location = 3) in vec2 a_uv1;\n"
             "layout(location = 4) in vec2 a_uv2;\nlayout(location = 5) in vec2 a_uv3;\n";
    else
        s += "out vec4 fragColor;\n";
    s += "uniform mat4 u_ViewProjection;\nuniform vec4 _Time;\nuniform vec4 _ScreenParams;\n";
    for (const auto& p : m_properties) {
        switch (p.type) {
            // Each texture brings a second uniform, named after it with _TexelSize added.
            case ShaderPropertyType::Texture: s += "uniform sampler2D " + p.name + ";\nuniform vec4 " + p.name + "_TexelSize;\n"; break;
            case ShaderPropertyType::Float:
            // Int properties are floats in GLSL too, so a shader body must not use them as int
            // without a cast.
            case ShaderPropertyType::Int: s += "uniform float " + p.name + ";\n"; break;
            default: s += "uniform vec4 " + p.name + ";\n";
        }
    }
    // Restarts the line count after the generated header, so compile errors point at lines of the
    // shader's own source.
    s += "#line 1\n";
    s += m_body;
    return s;
}

void Shader::Register(const std::shared_ptr<Shader>& shader) {
    std::lock_guard lock(Table().mutex);
    // A later shader of the same name replaces the earlier one in the table.
    Table().loaded[shader->ShaderName()] = shader;
}

std::shared_ptr<Shader> Shader::Find(const std::string& name) {
    auto& table = Table();
    std::lock_guard lock(table.mutex);
    // Registered shaders come first, so one from a bundle overrides the built-in of the same name.
    // An entry whose shader is gone or unloaded is removed, and the search falls back to the
    // built-in.
    if (auto it = table.loaded.find(name); it != table.loaded.end()) {
        if (auto shader = it->second.lock(); shader && !shader->IsUnloaded()) return shader;
        table.loaded.erase(it);
    }
    if (auto it = table.builtins.find(name); it != table.builtins.end()) return it->second;
    const auto& sources = BuiltinShaderSources();
    auto src = sources.find(name);
    if (src == sources.end()) return nullptr;
    // Parsed with the mutex held, so two threads cannot both build the same shader; Parse must
    // therefore not call Find or Register. If it throws, nothing is stored and the next call tries
    // again.
    auto shader = Parse(name, src->second);
    table.builtins[name] = shader;
    return shader;
}

std::vector<std::string> Shader::BuiltinNames() {
    std::vector<std::string> names;
    for (const auto& [name, source] : BuiltinShaderSources()) names.push_back(name);
    return names;
}

}  // namespace Engine
