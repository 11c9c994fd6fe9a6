#pragma once
// Scene-object templates and scenes described as data: objects, their components and the
// components' serialized fields (through the type registry). A template is built once into a
// scene that is never loaded and instantiated by cloning; a scene asset is built into the scene
// being loaded. The JSON form is documented in docs/scene-description.md.
#include <memory>
#include <string>
#include <vector>

#include "engine/bundle/asset.h"

namespace Engine {

class Scene;
class SceneObject;

class SceneObjectTemplate : public Asset {
public:
    static constexpr uint32_t kTypeTag = TypeTag("TMPL");
    SceneObjectTemplate(std::string name, std::unique_ptr<Scene> scene, std::vector<std::shared_ptr<Asset>> references);
    ~SceneObjectTemplate() override;
    // The prototype; its handlers never run. Null once released.
    SceneObject* GetRoot() const;

protected:
    void OnRelease() override;

private:
    std::unique_ptr<Scene> m_scene;
    std::vector<std::shared_ptr<Asset>> m_references;  // assets its fields point at
};

class SceneAsset : public Asset {
public:
    static constexpr uint32_t kTypeTag = TypeTag("SCEN");
    SceneAsset(std::string name, std::string description) : Asset(std::move(name), kTypeTag), m_description(std::move(description)) {}
    // Builds the scene's root objects into `scene`; throws FormatError. The assets its fields
    // refer to stay referenced by this asset.
    void BuildInto(Scene& scene);

protected:
    void OnRelease() override { m_description.clear(); }

private:
    std::string m_description;
    std::vector<std::shared_ptr<Asset>> m_references;
};

}  // namespace Engine
