/*
 * Keeps one active scene and a persistent one made on demand, and swaps the active one on request.
 * A load request is stored in a shared state and carried out by ProcessPendingLoad, at once when
 * not playing. The new scene is filled by a provider while still unloaded, then takes the active
 * place, the old one is cleared, and SetLoaded wakes the new objects. Scenes own their root
 * objects, and moving a root between scenes moves that ownership.
 */
#include "engine/core/scene.h"

#include <algorithm>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"

namespace Engine {

Scene::Scene(std::string name) : m_name(std::move(name)) {}
Scene::~Scene() { Clear(); }

std::vector<SceneObject*> Scene::RootObjects() const {
    std::vector<SceneObject*> out;
    out.reserve(m_roots.size());
    for (auto& r : m_roots) out.push_back(r.get());
    return out;
}

void Scene::SetLoaded() {
    if (m_loaded) return;
    m_loaded = true;
    // A root may leave the scene in its Awake (to survive scene changes) or destroy another: walk
    // the roots as they were, each still alive.
    std::vector<Ref<SceneObject>> roots;
    roots.reserve(m_roots.size());
    for (const auto& root : m_roots) roots.emplace_back(root.get());
    for (const auto& root : roots)
        if (SceneObject* object = root.Get()) object->RefreshActive(true);
}

// Reads the list afresh on each turn, so roots added by handlers during the teardown go too. The
// loop ends because destroying a root takes it out of m_roots.
void Scene::Clear() {
    while (!m_roots.empty()) Object::DestroyImmediate(m_roots.back().get());
}

namespace {

struct SceneState {
    std::unique_ptr<Scene> active = std::make_unique<Scene>("Untitled");
    std::unique_ptr<Scene> persistent;
    std::vector<std::pair<int, SceneManager::Provider>> providers;
    int nextToken = 1;
    std::string pendingName;
    std::shared_ptr<SceneLoadOperation> pendingOp;
    bool pending = false;

    // The first scene counts as loaded from the start, so objects created before any load can
    // become active. It has no roots yet, so no handler runs here.
    SceneState() { active->SetLoaded(); }
};

SceneState& State() {
    static SceneState state;
    return state;
}

// With tokens 1, 2 and 3 registered, 3 is asked first and the walk stops at the first true. A
// provider must not add or remove providers while it runs, since that would invalidate the
// iterators.
bool Fill(std::string_view name, Scene& scene) {
    auto& providers = State().providers;
    for (auto it = providers.rbegin(); it != providers.rend(); ++it)
        if (it->second(name, scene)) return true;
    return false;
}

}  // namespace

int SceneManager::AddSceneProvider(Provider provider) {
    auto& s = State();
    s.providers.emplace_back(s.nextToken, std::move(provider));
    return s.nextToken++;
}

void SceneManager::RemoveSceneProvider(int token) {
    std::erase_if(State().providers, [token](const auto& p) { return p.first == token; });
}

void SceneManager::LoadScene(std::string_view name) { LoadSceneAsync(name); }

// Holds one request at a time. Asking for A and then B before the load is processed marks A's
// operation done and failed, and B is loaded.
std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(std::string_view name) {
    auto& s = State();
    if (s.pendingOp) {
        s.pendingOp->m_done = true;  // superseded by the newer request
        s.pendingOp->m_failed = true;
    }
    s.pendingName = std::string(name);
    s.pendingOp = std::make_shared<SceneLoadOperation>();
    s.pending = true;
    // ProcessPendingLoad moves pendingOp out of the state, so the caller's copy has to be taken
    // first.
    auto op = s.pendingOp;
    if (!Runtime::IsPlaying()) ProcessPendingLoad();
    return op;
}

void SceneManager::ProcessPendingLoad() {
    auto& s = State();
    if (!s.pending) return;
    // The request is taken out of the state before providers and handlers run, so a load they ask
    // for is stored as a new request and doesn't mark this one as superseded.
    s.pending = false;
    std::string name = std::move(s.pendingName);
    auto op = std::move(s.pendingOp);
    auto next = std::make_unique<Scene>(name);
    bool filled = false;
    try {
        filled = Fill(name, *next);
    } catch (const std::exception& e) {
        Debug::LogError(fmt::format("Scene '{}' couldn't be loaded: {}: {}", name, ErrorTypeName(e), e.what()));
        if (op) op->m_done = op->m_failed = true;
        return;
    }
    if (!filled) {
        Debug::LogError("Scene '" + name + "' couldn't be loaded because it has no scene data.");
        if (op) op->m_done = op->m_failed = true;
        return;
    }
    // The new scene is active before the old one is cleared, so GetActiveScene stays valid in the
    // old objects' OnDestroy. The new objects wake after that teardown.
    std::unique_ptr<Scene> old = std::move(s.active);
    s.active = std::move(next);
    old->Clear();
    s.active->SetLoaded();
    if (op) op->m_done = true;
}

Scene& SceneManager::GetActiveScene() { return *State().active; }

Scene& SceneManager::PersistentScene() {
    auto& s = State();
    if (!s.persistent) {
        s.persistent = std::make_unique<Scene>("DontDestroyOnLoad");
        s.persistent->SetLoaded();
    }
    return *s.persistent;
}

std::vector<Scene*> SceneManager::LoadedScenes() {
    auto& s = State();
    std::vector<Scene*> out{s.active.get()};
    if (s.persistent) out.push_back(s.persistent.get());
    return out;
}

// Moves the whole hierarchy: for A/B/C, passing C moves root A with everything below it.
void SceneManager::DontDestroyOnLoad(SceneObject* object) {
    if (!object) return;
    Transform* root = object->GetTransform()->Root();
    SceneObject* rootObject = root->GetSceneObject();
    Scene& persistent = PersistentScene();
    if (rootObject->GetScene() == &persistent) return;
    Scene* from = rootObject->GetScene();
    auto it = std::find_if(from->m_roots.begin(), from->m_roots.end(),
                           [&](const auto& o) { return o.get() == rootObject; });
    if (it == from->m_roots.end()) return;
    // Ownership leaves the slot before the erase, which would otherwise destroy the object.
    std::unique_ptr<SceneObject> owned = std::move(*it);
    from->m_roots.erase(it);
    persistent.m_roots.push_back(std::move(owned));
    rootObject->SetSceneOfSubtree(&persistent);
    // Wakes objects that came from an unloaded scene; for a root whose state is unchanged it
    // returns at once.
    rootObject->RefreshActive(true);
}

// Providers and their tokens stay registered, and the persistent scene is emptied but kept for
// reuse.
void SceneManager::ResetAll() {
    auto& s = State();
    s.pending = false;
    s.pendingOp.reset();
    if (s.persistent) s.persistent->Clear();
    s.active->Clear();
    s.active = std::make_unique<Scene>("Untitled");
    s.active->SetLoaded();
}

}  // namespace Engine
