/*
 * Loads assets out of bundles and shares each loaded prototype among everyone who asks for the
 * same type, bundle and name. A request finds or makes a pooled entity, which holds a bundle
 * visitor and moves from standby through waiting and loading to ready, either at once or one step
 * per Update. Asset visitors, and the quoter component on each created instance, count references
 * to the entity. When the count falls to zero a check is queued, and a later Update drops the
 * entity and its hold on the bundle. Update does nothing until Init has run.
 */
#include "framework/assets/asset_manager.h"

#include <filesystem>

#include <fmt/format.h>

#include "engine/core/errors.h"
#include "engine/io/ascii.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "framework/assets/android_asset_helper.h"
#include "framework/assets/obb_manager.h"
#include "framework/assets/path_util.h"

namespace GameFramework::AssetSystem {
namespace {

// Lives for the whole run; only tests replace it (no teardown at exit, when engine state is gone).
AssetManager*& Slot() {
    static AssetManager* instance = nullptr;
    return instance;
}

}  // namespace

const char* AssetPrototypeEntityTypeName(AssetPrototypeEntity_Type type) {
    switch (type) {
        case AssetPrototypeEntity_Type::TYPE_STANDBY: return "TYPE_STANDBY";
        case AssetPrototypeEntity_Type::TYPE_WAIT_ASSETBUNDLE: return "TYPE_WAIT_ASSETBUNDLE";
        case AssetPrototypeEntity_Type::TYPE_LOADING: return "TYPE_LOADING";
        case AssetPrototypeEntity_Type::TYPE_READY: return "TYPE_READY";
    }
    return "TYPE_UNKNOWN";
}

// ---- entity --------------------------------------------------------------------------------

AssetPrototypeEntityCommon::AssetPrototypeEntityCommon(std::string poolKey, std::string typeName, uint32_t typeTag,
                                                       std::shared_ptr<IAssetBundleVisitor> bundle, std::string assetName,
                                                       std::function<void(const std::string&)> onNoReferenced)
    : mAssetName(std::move(assetName)),
      mAssetBundleName(bundle->AssetBundleName()),
      mAssetBundleVisitor(std::move(bundle)),
      onNoReferenced(std::move(onNoReferenced)),
      m_poolKey(std::move(poolKey)),
      m_typeName(std::move(typeName)),
      m_typeTag(typeTag) {}

// Covers the asset request alone: it stays at 0 while the bundle is still loading, however far
// that has come. A failed entity is in TYPE_READY too and so reports 1.
float AssetPrototypeEntityCommon::Progress() const {
    switch (mEntityLoadType) {
        case AssetPrototypeEntity_Type::TYPE_STANDBY:
        case AssetPrototypeEntity_Type::TYPE_WAIT_ASSETBUNDLE: return 0.0f;
        case AssetPrototypeEntity_Type::TYPE_LOADING: return m_Request ? m_Request->Progress() : 0.0f;
        case AssetPrototypeEntity_Type::TYPE_READY: return 1.0f;
    }
    throw Engine::Exception("Impossible Error!");
}

// Call only with a visitor that is done and has not failed. A failed one gives a null request,
// which StepLoadAsync would go on to use.
void AssetPrototypeEntityCommon::StartRequest() {
    m_Request = mAssetBundleVisitor->LoadAssetAsync(mAssetName, m_typeTag);
    mEntityLoadType = AssetPrototypeEntity_Type::TYPE_LOADING;
}

// Failure also ends in TYPE_READY, with no asset, so that nobody waits for it forever. The
// m_failed flag tells it apart from a normal finish.
void AssetPrototypeEntityCommon::FinishFailed() {
    m_Request.reset();
    mAssetPrototype.reset();
    m_failed = true;
    mEntityLoadType = AssetPrototypeEntity_Type::TYPE_READY;
}

// A misspelt name or bundle gives no asset and, without this line, no word of why.
void AssetPrototypeEntityCommon::WarnIfMissing() const {
    if (mAssetPrototype) return;
    Engine::Debug::LogWarning(fmt::format(
        "Load Asset {0} of AssetBundle \"{1}\" gave nothing: the bundle holds no {2} of that name, or it failed to load (see above); "
        "velmora-pack list --assets shows what a bundle holds",
        mAssetName, mAssetBundleName, m_typeName.empty() ? std::string("asset") : m_typeName));
}

// A null asset is a normal finish with a warning, not a failure, so m_failed is left alone. A type
// tag of 0 accepts an asset of whatever type. A wrong type throws before any state changes, and
// StepLoadAsync turns that into a failed entity.
void AssetPrototypeEntityCommon::FinishRequest() {
    auto asset = m_Request->GetAsset();
    if (asset && m_typeTag != 0 && asset->GetTypeTag() != m_typeTag)
        throw Engine::InvalidCastError("asset " + mAssetName + " is a " + asset->GetTypeName() + ", not a " + m_typeName);
    mAssetPrototype = std::move(asset);
    m_Request.reset();
    mEntityLoadType = AssetPrototypeEntity_Type::TYPE_READY;
    WarnIfMissing();
}

void AssetPrototypeEntityCommon::StartLoadAsync() {
    if (mEntityLoadType != AssetPrototypeEntity_Type::TYPE_STANDBY) return;
    // A failed bundle is seen by the next step, so even a failure arrives in a later frame.
    if (mAssetBundleVisitor->IsDone() && !mAssetBundleVisitor->IsFailed()) StartRequest();
    else mEntityLoadType = AssetPrototypeEntity_Type::TYPE_WAIT_ASSETBUNDLE;
}

// Returns true when the entity needs no more steps, whether it succeeded or failed, and Update
// then takes its key off the loading queue. Standard exceptions are caught here so that one bad
// asset does not stop the stepping of the others.
bool AssetPrototypeEntityCommon::StepLoadAsync() {
    try {
        switch (mEntityLoadType) {
            case AssetPrototypeEntity_Type::TYPE_WAIT_ASSETBUNDLE:
                if (!mAssetBundleVisitor->IsDone()) return false;
                if (mAssetBundleVisitor->IsFailed()) {
                    FinishFailed();  // the bundle manager said why
                    return true;
                }
                StartRequest();
                // A request that is finished as soon as it is made completes in this step instead
                // of costing another frame.
                if (m_Request->IsDone()) {
                    FinishRequest();
                    return true;
                }
                return false;
            case AssetPrototypeEntity_Type::TYPE_LOADING:
                if (!m_Request->IsDone()) return false;
                FinishRequest();
                return true;
            // Reached, for example, when LoadImmediately finished the entity while its key was
            // still queued.
            default: return true;
        }
    } catch (const std::exception& e) {
        FinishFailed();
        Engine::Debug::LogError(fmt::format("Load Asset {0} of AssetBundle \"{1}\" faild: {2}: {3}", mAssetName, mAssetBundleName,
                                            Engine::ErrorTypeName(e), e.what()));
        return true;
    }
}

// Overtakes an asynchronous load in progress: the bundle is forced in, the asset is read directly
// and the pending request is dropped. If loading throws, the entity keeps its earlier state, since
// the fields change only after both calls have returned.
void AssetPrototypeEntityCommon::LoadImmediately() {
    if (IsReady()) return;
    // A failed visitor counts as done, so it is tested separately to give the bundle another try.
    if (!mAssetBundleVisitor->IsDone() || mAssetBundleVisitor->IsFailed()) mAssetBundleVisitor->LoadAssetBundleImmediately();
    mAssetPrototype = mAssetBundleVisitor->LoadAsset(mAssetName, m_typeTag);
    m_Request.reset();
    m_failed = false;
    mEntityLoadType = AssetPrototypeEntity_Type::TYPE_READY;
    WarnIfMissing();
}

// Throws before the entity is ready, but returns null when it is ready without a usable template:
// the load failed, the asset is missing or it is of another kind. Passing true does not force the
// instance active; it clones the template in whatever state it has.
Engine::SceneObject* AssetPrototypeEntityCommon::CreateSceneObjectInstance(bool isInstanceActive) {
    if (!IsReady())
        throw Engine::Exception(fmt::format("Cant Create Instance From a {0} Entity", AssetPrototypeEntityTypeName(mEntityLoadType)));
    auto prototype = std::dynamic_pointer_cast<Engine::SceneObjectTemplate>(mAssetPrototype);
    Engine::SceneObject* root = prototype ? prototype->GetRoot() : nullptr;
    if (!root) return nullptr;
    if (isInstanceActive || !root->ActiveSelf()) return Engine::SceneObject::Instantiate(*root);
    // Cloned from an inactive template, the instance starts inactive and its handlers wait.
    root->SetActive(false);
    Engine::SceneObject* clone = Engine::SceneObject::Instantiate(*root);
    // The template is shared by later instances, so its active state must be put back. This point
    // is reached only if it was active before.
    root->SetActive(true);
    return clone;
}

// Going from 2 to 1 does nothing; going from 1 to 0 reports the pool key. The entity is not
// removed here, so it can still be picked up again before the manager's check comes due.
void AssetPrototypeEntityCommon::ReleaseReference() {
    --m_ReferencedCount;
    if (m_ReferencedCount <= 0 && onNoReferenced) onNoReferenced(m_poolKey);
}

// ---- visitors and quoters ------------------------------------------------------------------

AssetVisitorBase::AssetVisitorBase(std::shared_ptr<AssetPrototypeEntityCommon> entity) : mPrototypeEntity(std::move(entity)) {
    // Paired with the release in the destructor, so a visitor holds exactly one reference for its
    // whole life.
    mPrototypeEntity->AddReference();
}

AssetVisitorBase::~AssetVisitorBase() { mPrototypeEntity->ReleaseReference(); }

void AssetVisitorBase::ForceLoadImmediately() {
    if (!IsDone()) mPrototypeEntity->LoadImmediately();
}

// Compares the requested type's name, not the asset, so it can answer before anything is loaded.
bool AssetVisitorBase::IsSceneObject() const { return mPrototypeEntity->TypeName() == AssetTypeName<Engine::SceneObjectTemplate>(); }

Engine::SceneObject* AssetVisitorBase::CreateSceneObjectInstance(bool isInstanceActive) {
    Engine::SceneObject* instance = mPrototypeEntity->CreateSceneObjectInstance(isInstanceActive);
    if (!instance) return nullptr;
    // The quoter takes a reference of its own, so the prototype can stay loaded for the instance
    // after this visitor is gone.
    instance->AddComponent<SceneObjectPrototypeQuoter>()->setVisitorKey(mPrototypeEntity->PoolKey());
    return instance;
}

VELMORA_DEFINE_TYPE(SceneObjectPrototypeQuoter, "GameFramework.AssetSystem.SceneObjectPrototypeQuoter") {
    type.Field("mVisitorKey", &SceneObjectPrototypeQuoter::mVisitorKey);
}

// Works with Awake in either order: if the component is already awake the visitor is taken now,
// otherwise the key is only stored and Awake takes it. The key by itself holds no reference.
void SceneObjectPrototypeQuoter::setVisitorKey(const std::string& key) {
    mVisitorKey = key;
    if (isAwake) theVisitor = AssetManager::GetInstance().GetSceneObjectVisitor(key);
}

void SceneObjectPrototypeQuoter::Awake() {
    isAwake = true;
    // An empty key means Awake came first; setVisitorKey then takes the visitor.
    if (!mVisitorKey.empty()) theVisitor = AssetManager::GetInstance().GetSceneObjectVisitor(mVisitorKey);
}

void SceneObjectPrototypeQuoter::OnDestroy() {
    isAwake = false;
    theVisitor.reset();
}

VELMORA_DEFINE_TYPE(AssertPrototypeQuoter, "GameFramework.AssetSystem.AssertPrototypeQuoter") {}

// ---- manager -------------------------------------------------------------------------------

AssetManager& AssetManager::GetInstance() {
    if (!Slot()) Slot() = new AssetManager();
    return *Slot();
}

void AssetManager::ResetInstance() {
    delete Slot();
    Slot() = nullptr;
}

// Runs before the members are destroyed, so entities released during or after teardown find the
// flag false, or gone, and leave the check queue alone.
AssetManager::~AssetManager() { *m_alive = false; }

void AssetManager::Init() {
    // Sets the clock before the first Update, because check times are computed from it.
    m_UpdateRealTime = Engine::Time::RealtimeSinceStartup();
    mPrototypePool.clear();
    mLoadingPrototypeQueue.clear();
    AssetBundleVisitorPool.clear();
    isInit = true;
}

// Only the bundle part is lower-cased. Type "T", bundle "UI/Icons" and asset "Gold" give
// "T_ui/icons_Gold"; with no bundle name, asset "Hero" gives "T_hero_Hero". The type is part of
// the key, so one asset requested as two types gets two entities.
std::string AssetManager::PoolKeyOf(const std::string& typeName, const std::string& assetBundleName, const std::string& assetName) {
    const std::string bundle = Engine::AsciiLower(assetBundleName.empty() ? assetName : assetBundleName);
    return typeName + "_" + bundle + "_" + assetName;
}

// Expects a lower-case name, which both callers here pass. The pool holds weak pointers, so it
// shares a visitor among entities without keeping the bundle loaded itself.
std::shared_ptr<IAssetBundleVisitor> AssetManager::BundleVisitor(const std::string& bundleName) {
    auto it = AssetBundleVisitorPool.find(bundleName);
    if (it != AssetBundleVisitorPool.end()) {
        // A failed bundle is asked for again: the new visitor opens it anew.
        if (auto alive = it->second.lock(); alive && !alive->IsFailed()) return alive;
        AssetBundleVisitorPool.erase(it);
    }
    auto visitor = AssetBundleManager::GetInstance().LoadAssetBundleAsync(bundleName);
    if (!visitor) throw Engine::InvalidOperationError(kManifestNotInitialized);
    AssetBundleVisitorPool[bundleName] = visitor;
    return visitor;
}

std::shared_ptr<AssetPrototypeEntityCommon> AssetManager::Prototype(const std::string& typeName, uint32_t typeTag, std::string bundleName,
                                                                    const std::string& assetName, bool isAsync) {
    if (bundleName.empty()) bundleName = assetName;
    bundleName = Engine::AsciiLower(bundleName);
    const std::string key = PoolKeyOf(typeName, bundleName, assetName);
    auto it = mPrototypePool.find(key);
    if (it != mPrototypePool.end() && !it->second->IsFailed()) {
        // A synchronous request cannot wait for an entity that is still loading asynchronously, so
        // it finishes it on the spot.
        if (!isAsync && !it->second->IsReady()) it->second->LoadImmediately();
        return it->second;
    }
    // New, or failed before: a failed entity stays with the visitors that saw it fail.
    std::weak_ptr<bool> alive = m_alive;
    auto entity = std::make_shared<AssetPrototypeEntityCommon>(key, typeName, typeTag, BundleVisitor(bundleName), assetName,
                                                               [this, alive](const std::string& k) {
                                                                   // With the last Update at 10.0, the check falls due
                                                                   // at 12.0. It stores the key and not the entity, so
                                                                   // it applies to whichever entity is pooled under
                                                                   // that key by then.
                                                                   if (auto a = alive.lock(); a && *a)
                                                                       mPrototypeNoReferencedCheckQueue.push_back({k, m_UpdateRealTime + 2.0});
                                                               });
    mPrototypePool[key] = entity;
    if (isAsync) {
        entity->StartLoadAsync();
        // Queued whatever state the entity is in; the next Update steps it and drops the key once
        // it has finished.
        mLoadingPrototypeQueue.push_back(key);
    } else {
        try {
            entity->LoadImmediately();
        } catch (...) {
            mPrototypePool.erase(key);  // nobody holds it; a later request starts over
            throw;
        }
    }
    return entity;
}

// Looks up an existing entity and never loads one, so the key must still be pooled. The new
// visitor adds a reference, which also makes a check already queued for that key pass over the
// entity.
std::shared_ptr<AssetVisitorBase> AssetManager::GetSceneObjectVisitor(const std::string& visitorPoolKey) {
    auto it = mPrototypePool.find(visitorPoolKey);
    if (it == mPrototypePool.end())
        throw Engine::KeyNotFoundError("The given key '" + visitorPoolKey + "' was not present in the dictionary.");
    return std::make_shared<AssetVisitor<Engine::SceneObjectTemplate>>(it->second);
}

Engine::SceneObject* AssetManager::LoadSceneObjectAsset(const std::string& assetName, const std::string& assetBundleName) {
    // The visitor is a temporary that gives its reference back when this statement ends, so the
    // caller receives the instance and no hold on the prototype.
    return GetSceneObjectVisitor(assetName, assetBundleName)->CreateAssetInstance(true);
}

Engine::SceneObject* AssetManager::LoadSceneObjectAsset(const std::string& assetName, const std::string& assetBundleName,
                                                        Engine::Transform* parent) {
    Engine::SceneObject* instance = LoadSceneObjectAsset(assetName, assetBundleName);
    if (instance && parent) instance->GetTransform()->SetParent(parent, false);
    return instance;
}

// Blocks until the bundle is loaded. No entity is pooled, so the bundle is referenced only for the
// length of this call unless something else uses it.
std::vector<std::string> AssetManager::ListAssets(const std::string& assetBundleName) {
    auto visitor = BundleVisitor(Engine::AsciiLower(assetBundleName));
    if (!visitor->IsDone()) visitor->LoadAssetBundleImmediately();
    return visitor->ListAssets();
}

bool AssetManager::CheckAssetBundleExist(const std::string& name) {
    // Rejected before the name is joined into a path.
    if (!PathUtil::IsSafeBundleName(name)) return false;
    std::error_code ec;
    // The error code overload makes a missing or unreadable path count as false instead of
    // throwing.
    if (std::filesystem::is_regular_file(PathUtil::SaveDataPath() + name + ".abws", ec)) return true;
    if (ObbManager::GetInstance().CheckAssetBundleInObb(name)) return true;
    return AndroidAssetHelper::IsInitialized() && AndroidAssetHelper::FileExists("GameRes/" + name + ".abws");
}

void AssetManager::Update() {
    if (!isInit) return;
    m_UpdateRealTime = Engine::Time::RealtimeSinceStartup();

    // The count is fixed before the loop, so a key put back at the end waits for the next frame
    // instead of being stepped again in this one.
    for (size_t n = mLoadingPrototypeQueue.size(); n > 0; --n) {
        const std::string key = mLoadingPrototypeQueue.front();
        mLoadingPrototypeQueue.pop_front();
        auto it = mPrototypePool.find(key);
        // The entity was removed while its key was queued, so the key is simply dropped.
        if (it == mPrototypePool.end()) continue;
        if (!it->second->StepLoadAsync()) mLoadingPrototypeQueue.push_back(key);
    }

    auto& checks = mPrototypeNoReferencedCheckQueue;
    // Each check is queued at the clock plus the same 2 seconds, so the front one is the earliest
    // and later ones need no look until it is due.
    if (!checks.empty() && m_UpdateRealTime > checks.front().CheckTime) {
        // (ReleaseUnreferenced does the same at once.)
        bool removed = false;
        do {
            const Check check = checks.front();
            checks.pop_front();
            auto it = mPrototypePool.find(check.CheckKey);
            // The count is tested again because the entity may have been requested since. Several
            // releases can queue the same key; once the entity is gone, the remaining checks find
            // nothing.
            if (it != mPrototypePool.end() && it->second->m_ReferencedCount <= 0) {
                Engine::Debug::LogWarning(fmt::format("===>> Remove Prototype : {0}", check.CheckKey));
                auto entity = std::move(it->second);
                mPrototypePool.erase(it);
                entity->mAssetBundleVisitor.reset();  // gives the bundle references back
                entity->mAssetPrototype.reset();
                removed = true;
            }
        } while (!checks.empty() && checks.front().CheckTime < m_UpdateRealTime);
        // Once for the whole batch, after the removed entities have let go of their assets.
        if (removed) Engine::AssetBundle::UnloadUnusedAssets();
    }
}

// Drops unreferenced entities without the delay and returns how many. Entities still loading are
// kept even with no references; failed ones count as ready and go. Checks already queued for the
// removed keys are harmless, as Update looks each key up again.
size_t AssetManager::ReleaseUnreferenced() {
    size_t released = 0;
    for (auto it = mPrototypePool.begin(); it != mPrototypePool.end();) {
        if (it->second->m_ReferencedCount > 0 || !it->second->IsReady()) {
            ++it;
            continue;
        }
        auto entity = std::move(it->second);
        // Erasing yields the next position, so the loop header must not advance the iterator
        // itself.
        it = mPrototypePool.erase(it);
        entity->mAssetBundleVisitor.reset();  // gives the bundle references back
        entity->mAssetPrototype.reset();
        ++released;
    }
    if (released) Engine::AssetBundle::UnloadUnusedAssets();
    return released;
}

}  // namespace GameFramework::AssetSystem
