#pragma once
// Renderers: components that put meshes into a camera's draw list. Each has materials, a sorting
// layer and an order in it; the object's layer decides which cameras see it.
#include <memory>
#include <string>
#include <vector>

#include "engine/bundle/asset.h"
#include "engine/core/component.h"
#include "engine/render/draw_list.h"

namespace Engine {

class Camera;

// Named sorting layers; a layer's value (its place in the list) orders the draws. "Default" is
// id 0. Ids that were never named sort by the id itself.
class SortingLayer {
public:
    // Replaces the list; the first name gets value 0. Ids are kept for names already known.
    static void SetLayers(const std::vector<std::string>& names);
    static int NameToID(const std::string& name);  // -1 when unknown
    static std::string IDToName(int id);
    static int GetLayerValueFromID(int id);
};

class Renderer : public Behaviour {
    VELMORA_TYPE(Renderer, Behaviour)
public:
    // Live renderers in creation order.
    static const std::vector<Renderer*>& All();

    int sortingLayerID = 0;
    int sortingOrder = 0;

    // The first material set on it (none: it draws with FallbackMaterial()).
    Material* GetSharedMaterial() const;
    // What it draws with: the first material, else its fallback.
    Material* DrawnMaterial() const;
    void SetSharedMaterial(std::shared_ptr<Material> material);
    const std::vector<std::shared_ptr<Material>>& GetSharedMaterials() const { return m_materials; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
    // A copy of what it draws with that belongs to this renderer, made on first use and drawn
    // with from then on (its template's material included); none when it has nothing to copy.
    Material* GetMaterial();
    // What it draws with while it has no shared material (its template's material, or its
    // kind's default).
    virtual Material* FallbackMaterial() const { return nullptr; }

    // Adds what this renderer draws for the camera.
    virtual void Emit(DrawList& list, const Camera& camera) = 0;

    ~Renderer() override;
    void OnEnable() override;
    void OnDisable() override;

protected:
    DrawKey KeyFor(Material* material, Texture2D* texture, const DrawList& list, Vector3 worldCenter) const;

private:
    std::vector<std::shared_ptr<Material>> m_materials;
    bool m_ownsFirst = false;
};

// Components that want to know when their object's renderers are about to draw, or when their
// camera has rendered, derive from this as well as from Behaviour.
class RenderHooks {
public:
    RenderHooks();
    RenderHooks(const RenderHooks&) = delete;
    RenderHooks& operator=(const RenderHooks&) = delete;
    virtual ~RenderHooks();
    // Just before a renderer on the same object draws (once per camera).
    virtual void OnWillRenderObject() {}
    // After the camera on the same object has rendered; immediate-mode lines drawn here show.
    virtual void OnPostRender(Camera& /*camera*/) {}
    // Whether any exist (the renderer skips the search when none does).
    static int LiveCount();
};

}  // namespace Engine
