/*
 * Holds the shared behaviour of assets and the table that maps type tags to decoders. Readers take
 * the current table through one atomic pointer, while a registration copies that table under a
 * mutex, changes the copy and publishes it. Material setters edit their own state and then call
 * Changed, some of them only when the value differs. The manifest answers dependency queries from
 * its maps and writes the same data as JSON.
 */
#include "engine/bundle/asset.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/errors.h"

namespace Engine {

std::vector<AssetTypeInfo> BuiltinAssetTypes();

namespace {

// Every asset load asks for its type, on every worker at once: lookups take no lock. A
// registration publishes a new table; tables are never freed, so what Find returned stays valid
// (types are registered a handful of times per run).
using TypeMap = std::map<uint32_t, AssetTypeInfo>;

struct TypeTable {
    TypeTable() {
        auto builtins = std::make_unique<TypeMap>();
        for (auto& info : BuiltinAssetTypes()) (*builtins)[info.tag] = std::move(info);
        Publish(std::move(builtins));
    }
    // Under `writing` (or in the constructor).
    void Publish(std::unique_ptr<TypeMap> next) {
        // The release store pairs with the acquire load in the lookups: a reader that sees the new
        // pointer also sees the finished map behind it.
        current.store(next.get(), std::memory_order_release);
        tables.push_back(std::move(next));
    }
    std::mutex writing;
    std::atomic<const TypeMap*> current{nullptr};
    std::vector<std::unique_ptr<const TypeMap>> tables;  // every table published, the current one last
};

// Never destroyed: assets alive at exit still ask for their type names.
TypeTable& Types() {
    static TypeTable* table = new TypeTable();
    return *table;
}

}  // namespace

std::string Asset::GetTypeName() const {
    const AssetTypeInfo* info = AssetTypes::Find(m_typeTag);
    // A tag nobody registered still gives readable text, made from the tag itself.
    return info ? info->name : TypeTagText(m_typeTag);
}

void Asset::Release() {
    if (m_unloaded) return;
    // Set before OnRelease runs, so the content is released once even if Release is called again
    // from inside it.
    m_unloaded = true;
    OnRelease();
}

void Texture2D::Resize(int width, int height) {
    // The new image starts as zero bytes and keeps the overlapping top left part. Going from 4x2
    // to 2x3 copies two pixels (8 bytes) of rows 0 and 1 and leaves row 2 transparent black. The
    // old width is still needed to step through the source rows, so the members change only after
    // the copy.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    for (int y = 0; y < std::min(height, m_height); ++y)
        std::copy_n(m_pixels.begin() + static_cast<long>(y) * m_width * 4, std::min(width, m_width) * 4,
                    pixels.begin() + static_cast<long>(y) * width * 4);
    m_pixels = std::move(pixels);
    m_width = width;
    m_height = height;
    Apply();
}

std::shared_ptr<Material> Material::Clone(std::string name) const {
    // Textures and the shader object are shared with the original, while keywords and properties
    // are copies that can then differ. State added to Material has to be copied here as well.
    auto copy = std::make_shared<Material>(std::move(name), m_shader);
    copy->m_shaderObject = m_shaderObject;
    copy->m_keywords = m_keywords;
    copy->m_properties = m_properties;
    copy->m_textures = m_textures;
    copy->m_renderQueue = m_renderQueue;
    copy->m_shaderQueue = m_shaderQueue;
    copy->m_stencil = m_stencil;
    copy->m_colorMask = m_colorMask;
    return copy;
}

void Material::SetShaderName(std::string shader) {
    m_shader = std::move(shader);
    // The resolved object belonged to the previous name, so it is dropped.
    m_shaderObject.reset();
    Changed();
}

void Material::SetShaderObject(std::shared_ptr<Shader> shader, int shaderQueue) {
    // The shader name stays as it was; only the object and its queue are replaced.
    m_shaderObject = std::move(shader);
    m_shaderQueue = shaderQueue;
    Changed();
}

void Material::EnableKeyword(const std::string& keyword) {
    // Keeps the list free of duplicates and avoids reporting a change that did not happen.
    if (IsKeywordEnabled(keyword)) return;
    m_keywords.push_back(keyword);
    Changed();
}

void Material::DisableKeyword(const std::string& keyword) {
    // std::erase returns how many entries it removed, so an absent keyword causes no change.
    if (std::erase(m_keywords, keyword)) Changed();
}

bool Material::IsKeywordEnabled(const std::string& keyword) const {
    return std::find(m_keywords.begin(), m_keywords.end(), keyword) != m_keywords.end();
}

// Setting a value a property already has is no change: materials derived from this one (stencil
// variants, say) stay valid, and a value written every frame costs no rebuild.
void Material::SetFloat(const std::string& name, float value) {
    auto [it, added] = m_properties.try_emplace(name, value);
    if (!added) {
        // A property that holds another kind of value fails get_if and is overwritten as a float.
        // NaN never equals itself, so writing it counts as a change each time.
        if (const float* f = std::get_if<float>(&it->second); f && *f == value) return;
        it->second = value;
    }
    Changed();
}

void Material::SetVector(const std::string& name, float x, float y, float z, float w) {
    std::vector<float> value{x, y, z, w};
    auto it = m_properties.find(name);
    if (it != m_properties.end()) {
        // The sizes are compared too: a stored three-component value differs from these four and
        // is replaced.
        if (const auto* v = std::get_if<std::vector<float>>(&it->second); v && *v == value) return;
        it->second = std::move(value);
    } else {
        m_properties.emplace(name, std::move(value));
    }
    Changed();
}

float Material::GetFloat(const std::string& name, float fallback) const {
    auto it = m_properties.find(name);
    if (it == m_properties.end()) return fallback;
    // Vectors and strings are not converted; they give the fallback.
    if (const float* f = std::get_if<float>(&it->second)) return *f;
    return fallback;
}

std::vector<float> Material::GetVector(const std::string& name, std::vector<float> fallback) const {
    auto it = m_properties.find(name);
    if (it == m_properties.end()) return fallback;
    if (const auto* v = std::get_if<std::vector<float>>(&it->second)) {
        std::vector<float> out = *v;
        // {1, 0.5, 0} becomes {1, 0.5, 0, 1}, {2, 3} becomes {2, 3, 0, 0}, and anything past four
        // components is cut off.
        out.resize(4, out.size() == 3 ? 1.0f : 0.0f);  // a colour written as [r, g, b] is opaque
        return out;
    }
    // A single float fills all four components: 0.5 gives {0.5, 0.5, 0.5, 0.5}.
    if (const float* f = std::get_if<float>(&it->second)) return {*f, *f, *f, *f};
    return fallback;
}

void Material::SetTexture(const std::string& name, std::shared_ptr<Texture2D> texture) {
    m_textures[name] = std::move(texture);
    Changed();
}

std::shared_ptr<Texture2D> Material::GetTexture(const std::string& name) const {
    auto it = m_textures.find(name);
    return it == m_textures.end() ? nullptr : it->second;
}

void Material::SetRenderQueue(int queue) {
    m_renderQueue = queue;
    Changed();
}

void Material::SetStencil(const StencilState& stencil) {
    if (m_stencil == stencil) return;
    m_stencil = stencil;
    Changed();
}

void Material::SetColorMask(int mask) {
    m_colorMask = mask;
    Changed();
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
    std::vector<std::string> names;
    for (const auto& [name, info] : m_bundles) names.push_back(name);
    return names;
}

std::vector<std::string> AssetBundleManifest::GetAllDependencies(const std::string& bundle) const {
    auto it = m_bundles.find(bundle);
    return it == m_bundles.end() ? std::vector<std::string>{} : it->second.all;
}

std::vector<std::string> AssetBundleManifest::GetDirectDependencies(const std::string& bundle) const {
    auto it = m_bundles.find(bundle);
    return it == m_bundles.end() ? std::vector<std::string>{} : it->second.direct;
}

std::string AssetBundleManifest::Serialize(const std::map<std::string, BundleInfo>& bundles,
                                           const std::map<std::string, std::string>& scenes) {
    nlohmann::ordered_json j;
    // Created up front so that an empty map is written as {} and the key is still present. The
    // input maps are sorted and ordered_json keeps insertion order, so equal input gives equal
    // text.
    j["bundles"] = nlohmann::ordered_json::object();
    for (const auto& [name, info] : bundles) j["bundles"][name] = {{"dependencies", info.direct}, {"all", info.all}};
    j["scenes"] = nlohmann::ordered_json::object();
    for (const auto& [scene, bundle] : scenes) j["scenes"][scene] = bundle;
    return j.dump(1, '\t');
}

void AssetTypes::Register(AssetTypeInfo info) {
    auto& table = Types();
    std::lock_guard lock(table.writing);
    // The copy is made under the lock; otherwise two registrations could start from the same table
    // and one would lose its type.
    auto next = std::make_unique<TypeMap>(*table.current.load());
    // Read first, because the next statement moves from info. A tag already in the table gets its
    // entry replaced in the new copy only.
    const uint32_t tag = info.tag;
    (*next)[tag] = std::move(info);
    table.Publish(std::move(next));
}

const AssetTypeInfo* AssetTypes::Find(uint32_t tag) {
    const TypeMap& types = *Types().current.load(std::memory_order_acquire);
    auto it = types.find(tag);
    // The pointer stays usable after later registrations, but goes on describing the type as it
    // was in this table.
    return it == types.end() ? nullptr : &it->second;
}

const AssetTypeInfo* AssetTypes::FindByName(const std::string& name) {
    // A linear scan in tag order; if two types share a name, the lower tag wins.
    for (const auto& [tag, info] : *Types().current.load(std::memory_order_acquire))
        if (info.name == name) return &info;
    return nullptr;
}

}  // namespace Engine
