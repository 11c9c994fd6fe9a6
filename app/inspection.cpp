/*
 * Builds text snapshots of live state: each report walks what the loaded scenes, the two asset
 * managers or the UI manager hold at that moment and returns one string, keeping nothing between
 * calls. The helpers in the unnamed namespace serve the reports: one recurses through transforms,
 * the others turn state values into words. In the asset reports a line without a mark means loaded
 * or ready.
 */
#include "app/inspection.h"

#include <fmt/format.h>

#include "engine/core/component.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "framework/assets/asset_bundle_manager.h"
#include "framework/assets/asset_manager.h"
#include "framework/ui/base_ui_context.h"
#include "framework/ui/base_ui_view.h"
#include "framework/ui/loading_ui_context.h"
#include "framework/ui/ui_manager.h"

namespace Velmora::Inspection {
namespace {

// Depth first: an object's own line comes before those of its children, which follow in transform
// order.
void Tree(const Engine::SceneObject& object, int depth, std::string& out) {
    std::string components;
    for (const auto& c : object.Components()) {
        // The child walk below relies on every object having a Transform, so listing it would tell
        // the reader nothing.
        if (c->GetType().name == "Transform") continue;
        components += (components.empty() ? "" : ", ") + c->GetType().name;
    }
    // The inner braces take the padding width from the next argument, so an inactive "Panel" with
    // an Image at depth 2 prints as "    Panel (inactive) [Image]".
    out += fmt::format("{:{}}{}{}{}\n", "", depth * 2, object.GetName(), object.ActiveSelf() ? "" : " (inactive)",
                       components.empty() ? "" : " [" + components + "]");
    const Engine::Transform* t = object.GetTransform();
    for (int i = 0; i < t->ChildCount(); ++i) Tree(*t->GetChild(i)->GetSceneObject(), depth + 1, out);
}

const char* ContextState(Game::UISystem::UIContextState s) {
    switch (s) {
        case Game::UISystem::UIContextState::STATE_SLEEPED: return "sleeping";
        case Game::UISystem::UIContextState::STATE_AWAKING: return "waking";
        case Game::UISystem::UIContextState::STATE_AWAKED: return "awake";
    }
    // Reached only by a value outside the enumerators; without a default case, compilers can warn
    // when a new state has no word here.
    return "?";
}

const char* ViewState(Game::UISystem::UIViewState s) {
    switch (s) {
        case Game::UISystem::UIViewState::STATE_DISMISSED: return "dismissed";
        case Game::UISystem::UIViewState::STATE_CLOSED: return "closed";
        case Game::UISystem::UIViewState::STATE_OPENING: return "opening";
        case Game::UISystem::UIViewState::STATE_OPENED: return "open";
        case Game::UISystem::UIViewState::STATE_CLOSING: return "closing";
    }
    return "?";
}

}  // namespace

std::string SceneTree() {
    std::string out;
    for (Engine::Scene* scene : Engine::SceneManager::LoadedScenes()) {
        out += "scene " + scene->Name() + "\n";
        for (Engine::SceneObject* root : scene->RootObjects()) Tree(*root, 1, out);
    }
    return out;
}

std::string Bundles() {
    std::string out;
    for (const auto& [name, entity] : GameFramework::AssetSystem::AssetBundleManager::GetInstance().Entities())
        out += fmt::format("{} refs {}{}\n", name, entity->m_ReferencedCount, entity->IsLoaded() ? "" : entity->IsFailed() ? " (failed)" : " (loading)");
    return out;
}

std::string Prototypes() {
    std::string out;
    // Failure is tested before readiness here, while Bundles tests loaded first; a failed
    // prototype is marked whatever IsReady says.
    for (const auto& [key, prototype] : GameFramework::AssetSystem::AssetManager::GetInstance().Prototypes())
        out += fmt::format("{} refs {}{}\n", key, prototype->m_ReferencedCount,
                           prototype->IsFailed() ? " (failed)" : prototype->IsReady() ? "" : " (loading)");
    return out;
}

std::string UI() {
    using namespace Game::UISystem;
    // Asked before Instance(), so a report taken without a UI manager is simply empty.
    if (!UIManager::HasInstance()) return "";
    std::string out;
    auto& ui = UIManager::Instance();
    std::vector<std::shared_ptr<IUIContext>> contexts = ui.AllContexts();
    // The list is a local copy, so putting the loading context first leaves the manager's own
    // order alone.
    if (ui.loadingContext()) contexts.insert(contexts.begin(), ui.loadingContext());
    for (const auto& context : contexts) {
        out += fmt::format("context {} {}\n", context->mKey(), ContextState(context->mState()));
        // A context of another kind still gets its line, but has no view list to print.
        if (auto base = std::dynamic_pointer_cast<BaseUIContext>(context))
            for (const auto& view : base->allViews()) out += fmt::format("  view {} {}\n", view->mKey(), ViewState(view->viewState()));
    }
    return out;
}

}  // namespace Velmora::Inspection
