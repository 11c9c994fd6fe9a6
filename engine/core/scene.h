#pragma once
// Scenes and scene loading. The active scene is replaced by LoadScene; objects marked with
// DontDestroyOnLoad live in a scene of their own that is never unloaded.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

class SceneObject;

class Scene {
public:
    explicit Scene(std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& Name() const noexcept { return m_name; }
    // A loaded scene runs its objects' handlers; an unloaded one (templates) never does.
    bool IsLoaded() const noexcept { return m_loaded; }
    std::vector<SceneObject*> RootObjects() const;
    int RootCount() const noexcept { return static_cast<int>(m_roots.size()); }
    // Marks the scene loaded and activates its objects (Awake/OnEnable, Start next frame).
    void SetLoaded();
    // Destroys every object of the scene at once.
    void Clear();

private:
    friend class SceneObject;
    friend class Transform;
    friend class SceneManager;
    std::string m_name;
    std::vector<std::unique_ptr<SceneObject>> m_roots;
    bool m_loaded = false;
};

// Something that can load a scene (a request made by LoadSceneAsync).
class SceneLoadOperation {
public:
    bool IsDone() const noexcept { return m_done; }
    float Progress() const noexcept { return m_done ? 1.0f : 0.0f; }
    bool Failed() const noexcept { return m_failed; }

private:
    friend class SceneManager;
    bool m_done = false;
    bool m_failed = false;
};

class SceneManager {
public:
    // Fills `scene` with the content of the scene called `name`; returns false when it has none.
    using Provider = std::function<bool(std::string_view name, Scene& scene)>;

    // Providers are asked newest first (the bundle system registers one).
    static int AddSceneProvider(Provider provider);
    static void RemoveSceneProvider(int token);

    // Replaces the active scene at the end of the current frame (at once outside the frame
    // loop). An unknown name logs an error and keeps the current scene.
    static void LoadScene(std::string_view name);
    static std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view name);

    static Scene& GetActiveScene();
    // The active scene and the scene of objects that survive scene changes.
    static std::vector<Scene*> LoadedScenes();
    static void DontDestroyOnLoad(SceneObject* object);
    static Scene& PersistentScene();

    // Engine internals.
    static void ProcessPendingLoad();
    static void ResetAll();
};

}  // namespace Engine
