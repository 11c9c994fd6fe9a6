/*
 * Holds what renderers share: the list of enabled ones, the sorting layer table and the count of
 * live hooks. OnEnable and OnDisable keep the list current, and the render system walks it for
 * each camera. KeyFor turns a renderer's layer, order and distance into the key its items are
 * sorted by. Materials are shared until GetMaterial puts a private copy in the first slot.
 */
#include "engine/render/renderer.h"

#include <algorithm>
#include <map>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"

namespace Engine {

VELMORA_DEFINE_TYPE(Renderer, "Engine.Renderer") {
    type.Field("sortingLayerID", &Renderer::sortingLayerID).Field("sortingOrder", &Renderer::sortingOrder);
}

namespace {
std::vector<Renderer*>& LiveRenderers() {
    static std::vector<Renderer*> renderers;
    return renderers;
}
struct Layers {
    std::vector<std::pair<std::string, int>> list{{"Default", 0}};  // name, id in value order
    // Indexed by layer id, giving the layer's place in the list.
    std::vector<int> valueById{0};                                  // -1: unnamed
    int nextId = 1;
};
Layers& LayerTable() {
    static Layers layers;
    return layers;
}
int g_hooks = 0;
}  // namespace

// Given Background and Default on a fresh table, Background gets id 1 and Default keeps 0, so
// valueById becomes {1, 0} and Background draws first. A name left out loses its id, and gets a
// new one if it comes back later.
void SortingLayer::SetLayers(const std::vector<std::string>& names) {
    Layers& t = LayerTable();
    std::vector<std::pair<std::string, int>> list;
    for (const auto& name : names) {
        int id = NameToID(name);
        if (id < 0) id = name == "Default" ? 0 : t.nextId++;
        list.emplace_back(name, id);
    }
    t.list = std::move(list);
    t.valueById.assign(static_cast<size_t>(t.nextId), -1);
    for (size_t i = 0; i < t.list.size(); ++i) t.valueById[static_cast<size_t>(t.list[i].second)] = static_cast<int>(i);
}

int SortingLayer::NameToID(const std::string& name) {
    for (const auto& [n, id] : LayerTable().list)
        if (n == name) return id;
    return name == "Default" ? 0 : -1;
}

std::string SortingLayer::IDToName(int id) {
    for (const auto& [n, i] : LayerTable().list)
        if (i == id) return n;
    return {};
}

int SortingLayer::GetLayerValueFromID(int id) {
    const auto& values = LayerTable().valueById;
    if (id >= 0 && static_cast<size_t>(id) < values.size() && values[static_cast<size_t>(id)] >= 0) return values[static_cast<size_t>(id)];
    // Unnamed ids stand for themselves: 7 sorts as 7, and -3 before every named layer.
    return id;
}

const std::vector<Renderer*>& Renderer::All() { return LiveRenderers(); }

void Renderer::OnEnable() {
    auto& all = LiveRenderers();
    // Inserting by instance ID keeps the list sorted, so a renderer that is switched off and on
    // returns to its old place. With 4, 9 and 12 enabled, 10 goes in before 12.
    auto at = std::upper_bound(all.begin(), all.end(), this,
                               [](const Renderer* a, const Renderer* b) { return a->GetInstanceID() < b->GetInstanceID(); });
    all.insert(at, this);
}

void Renderer::OnDisable() { std::erase(LiveRenderers(), this); }

// Catches a renderer destroyed while still listed, which would leave a dangling pointer.
Renderer::~Renderer() { std::erase(LiveRenderers(), this); }

Material* Renderer::GetSharedMaterial() const { return m_materials.empty() ? nullptr : m_materials.front().get(); }

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
    if (m_materials.empty()) m_materials.push_back(std::move(material));
    else m_materials.front() = std::move(material);
    // The new material is shared, so the next GetMaterial must copy it instead of handing it out
    // for changes.
    m_ownsFirst = false;
}

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
    m_materials = std::move(materials);
    m_ownsFirst = false;
}

Material* Renderer::DrawnMaterial() const {
    if (Material* m = GetSharedMaterial()) return m;
    return FallbackMaterial();
}

// Only the first slot becomes private; other slots stay shared. A null first slot is filled with a
// copy of the fallback.
Material* Renderer::GetMaterial() {
    if (m_ownsFirst && !m_materials.empty() && m_materials.front()) return m_materials.front().get();
    const Material* base = DrawnMaterial();
    if (!base) return nullptr;
    std::shared_ptr<Material> own = base->Clone(base->GetName() + " (Instance)");
    if (m_materials.empty()) m_materials.push_back(std::move(own));
    else m_materials.front() = std::move(own);
    m_ownsFirst = true;
    return m_materials.front().get();
}

DrawKey Renderer::KeyFor(Material* material, Texture2D* texture, const DrawList& list, Vector3 worldCenter) const {
    DrawKey key;
    key.material = material;
    key.texture = texture;
    key.queue = material ? material->RenderQueue() : 2000;
    // Stores the layer's place, not its id, so SetLayers can reorder drawing without touching the
    // renderers.
    key.layer = SortingLayer::GetLayerValueFromID(sortingLayerID);
    key.order = sortingOrder;
    key.distance = list.DistanceOf(worldCenter);
    return key;
}

RenderHooks::RenderHooks() { ++g_hooks; }
RenderHooks::~RenderHooks() { --g_hooks; }
int RenderHooks::LiveCount() { return g_hooks; }

}  // namespace Engine
