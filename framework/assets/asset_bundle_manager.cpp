/*
 * Loads asset bundles and keeps them in a pool keyed by name, one entity per bundle. Callers
 * receive visitors, which hold counted references to the main bundle and, unless independent, to
 * its dependencies as listed in the manifest. The manifest bundle therefore has to be loaded and
 * set before any dependent load. Asynchronous loads advance only while the manager's Update runs,
 * which polls the entities first and the visitors after them. When the last reference goes, the
 * entity is queued for a delayed check that unloads it if it is still unused.
 */
#include "framework/assets/asset_bundle_manager.h"

#include <filesystem>

#include <fmt/format.h>

#include "engine/bundle/scene_description.h"
#include "engine/core/errors.h"
#include "engine/io/ascii.h"
#include "engine/core/log.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"
#include "framework/assets/asset_bundle_shell_header.h"
#include "framework/assets/obb_manager.h"
#include "framework/assets/path_util.h"

namespace GameFramework::AssetSystem {
namespace {

[[noreturn]] void LoadFailed(const std::string& name) { throw Engine::Exception(fmt::format("Load AssetBundle \"{0}\" faild", name)); }

// Lives for the whole run; only tests replace it (no teardown at exit, when engine state is gone).
AssetBundleManager*& Slot() {
    static AssetBundleManager* instance = nullptr;
    return instance;
}

}  // namespace

// ---- entity --------------------------------------------------------------------------------

float AssetBundleEntity::LoadProgress() const {
    switch (m_EntityType) {
        case AssetBundleEntityType::TYPE_STANDBY: return 0.0f;
        case AssetBundleEntityType::TYPE_LOADING: return m_Request ? m_Request->Progress() : 0.0f;
        case AssetBundleEntityType::TYPE_LOADED: return 1.0f;
    }
    throw Engine::Exception("Impossible Exception");
}

// Starts only from standby, so a call while loading or loaded changes nothing. Clearing the old
// error first means a retry after a failure does not start out marked with it.
void AssetBundleEntity::LoadAsync() {
    if (m_EntityType != AssetBundleEntityType::TYPE_STANDBY) return;
    m_LoadError.clear();
    const BundleLocation where = AssetBundleManager::Locate(m_AssetBundleName);
    m_Request = Engine::AssetBundle::LoadFromFileAsync(where.path, where.offset);
    m_EntityType = AssetBundleEntityType::TYPE_LOADING;
}

// Returns to standby so that a later load can try again. m_LoadError is given a text even when the
// reason is empty, so a failure leaves something to report. reason is taken by value because
// callers pass the request's error text, and the request is released in the first line.
void AssetBundleEntity::Fail(std::string reason) {
    m_Request.reset();
    m_AssetBundle.reset();
    m_EntityType = AssetBundleEntityType::TYPE_STANDBY;
    m_LoadError = reason.empty() ? std::string("the bundle cannot be opened") : std::move(reason);
}

void AssetBundleEntity::Loaded(std::shared_ptr<Engine::AssetBundle> bundle) {
    bundle->SetName(m_AssetBundleName);
    m_AssetBundle = std::move(bundle);
    m_Request.reset();
    m_LoadError.clear();
    m_EntityType = AssetBundleEntityType::TYPE_LOADED;
}

// Polled by the manager while the entity is loading. A failure is logged and kept in the entity,
// not thrown, because no caller is waiting here.
void AssetBundleEntity::Update() {
    if (m_EntityType != AssetBundleEntityType::TYPE_LOADING || !m_Request || !m_Request->IsDone()) return;
    if (auto bundle = m_Request->GetAssetBundle()) return Loaded(std::move(bundle));
    Fail(m_Request->Error());
    Engine::Debug::LogError(fmt::format("Load AssetBundle \"{0}\" faild: {1}", m_AssetBundleName, m_LoadError));
}

// Ends with the bundle loaded or throws; on failure the entity is back in standby with its error
// set. A background request that has already finished is used as it is, and one still running is
// completed and its bundle discarded before the file is opened again.
void AssetBundleEntity::LoadImmediately() {
    if (m_EntityType == AssetBundleEntityType::TYPE_LOADED) return;
    std::shared_ptr<Engine::AssetBundle> bundle;
    if (m_EntityType == AssetBundleEntityType::TYPE_LOADING && m_Request && m_Request->IsDone()) {
        bundle = m_Request->GetAssetBundle();
        if (!bundle) {
            Fail(m_Request->Error());
            LoadFailed(m_AssetBundleName);
        }
    } else {
        if (m_Request) {
            // The background open is overtaken: let it finish, then drop what it made.
            m_Request->Complete();
            // Nothing else refers to the discarded bundle, so it has to be unloaded here before
            // the request that produced it is released.
            if (auto stale = m_Request->GetAssetBundle()) stale->Unload(true);
            m_Request.reset();
        }
        const BundleLocation where = AssetBundleManager::Locate(m_AssetBundleName);
        bundle = Engine::AssetBundle::LoadFromFile(where.path, where.offset);
        if (!bundle) {
            Fail({});
            LoadFailed(m_AssetBundleName);
        }
    }
    Loaded(std::move(bundle));
}

void AssetBundleEntity::Unload() {
    if (m_AssetBundle) m_AssetBundle->Unload(true);
    m_AssetBundle.reset();
    // A bundle still opening is dropped once it arrives; nothing else holds the request.
    m_Request.reset();
    m_LoadError.clear();
    m_EntityType = AssetBundleEntityType::TYPE_STANDBY;
}

// Reaching zero only notifies the manager; the bundle stays loaded, so a new visitor can pick it
// up again during the delay without another open.
void AssetBundleEntity::ReleaseReference() {
    --m_ReferencedCount;
    if (m_ReferencedCount <= 0 && onNoReferenced) onNoReferenced(m_AssetBundleName);
}

// ---- visitors ------------------------------------------------------------------------------

AssetBundleVisitor::AssetBundleVisitor(std::shared_ptr<AssetBundleEntity> main) : m_main(std::move(main)) { m_main->AddReference(); }
// The visitor's shared pointer keeps the entity object alive up to this call, even if the manager
// has already removed it from the pool.
AssetBundleVisitor::~AssetBundleVisitor() { m_main->ReleaseReference(); }

void AssetBundleVisitor::RequireDone() const {
    if (!m_IsDone) throw Engine::Exception("AssetBundle is not Done!");
}

// Also throws for a visitor that is done but whose entity has no bundle, as after a failed load or
// once the manager has unloaded it.
Engine::AssetBundle& AssetBundleVisitor::GetAssetBundle() const {
    if (!m_IsDone || !m_main->m_AssetBundle) throw Engine::Exception("AssetBundleVisitor is not Ready");
    return *m_main->m_AssetBundle;
}

// Asking too early is an error and throws, while a failed load gives null, so callers must check
// the result. The two methods below follow the same split, the last one with an empty list.
std::shared_ptr<Engine::Asset> AssetBundleVisitor::LoadAsset(const std::string& name, uint32_t typeTag) {
    RequireDone();
    if (m_IsFailed) return nullptr;
    return GetAssetBundle().LoadAsset(name, typeTag);
}

std::shared_ptr<Engine::AssetBundleRequest> AssetBundleVisitor::LoadAssetAsync(const std::string& name, uint32_t typeTag) {
    RequireDone();
    if (m_IsFailed) return nullptr;
    return GetAssetBundle().LoadAssetAsync(name, typeTag);
}

std::vector<std::shared_ptr<Engine::Asset>> AssetBundleVisitor::LoadAllAsset() {
    RequireDone();
    if (m_IsFailed) return {};
    return GetAssetBundle().LoadAllAssets();
}

// The Update at the end refreshes the flags at once, so assets can be requested right after this
// call without waiting for the manager's next frame.
void AssetBundleIndependentVisitor::LoadAssetBundleImmediately() {
    if (!m_main->IsLoaded()) m_main->LoadImmediately();
    Update();
}

// Opens the bundle itself if necessary, unlike the version with dependencies, which requires a
// finished visitor. A failed open throws from LoadImmediately.
std::vector<std::string> AssetBundleIndependentVisitor::ListAssets() {
    LoadAssetBundleImmediately();
    RequireDone();
    return GetAssetBundle().GetAllAssetNames();
}

void AssetBundleIndependentVisitor::Update() {
    const auto type = m_main->m_EntityType;
    if (type != AssetBundleEntityType::TYPE_STANDBY && type != AssetBundleEntityType::TYPE_LOADING && type != AssetBundleEntityType::TYPE_LOADED)
        throw Engine::Exception(fmt::format("Error m_EntityType : {0}", static_cast<int>(type)));
    m_IsDone = m_main->IsSettled();
    m_IsFailed = m_main->IsFailed();
    m_Progress = m_IsDone ? 1.0f : m_main->LoadProgress();
}

AssetBundleWithDependesVisitor::AssetBundleWithDependesVisitor(std::shared_ptr<AssetBundleEntity> main,
                                                               std::vector<std::shared_ptr<AssetBundleEntity>> dependencies)
    : AssetBundleVisitor(std::move(main)), mDependesAssetBundleEntitys(std::move(dependencies)) {
    // One reference is taken per list element and the destructor releases the same list, so the
    // counts balance even if a bundle is listed twice.
    for (auto& d : mDependesAssetBundleEntitys) d->AddReference();
}

AssetBundleWithDependesVisitor::~AssetBundleWithDependesVisitor() {
    for (auto& d : mDependesAssetBundleEntitys) d->ReleaseReference();
}

// Dependencies are opened before the main bundle. The first failure throws, which leaves the
// remaining bundles unopened and the visitor's flags as they were.
void AssetBundleWithDependesVisitor::LoadAssetBundleImmediately() {
    for (auto& d : mDependesAssetBundleEntitys)
        if (!d->IsLoaded()) d->LoadImmediately();
    if (!m_main->IsLoaded()) m_main->LoadImmediately();
    Update();
}

std::vector<std::string> AssetBundleWithDependesVisitor::ListAssets() {
    RequireDone();
    if (m_IsFailed) return {};
    return GetAssetBundle().GetAllAssetNames();
}

void AssetBundleWithDependesVisitor::Update() {
    // A failed bundle has come as far as it will: it counts as finished.
    auto progress = [](const AssetBundleEntity& e) { return e.IsFailed() ? 1.0f : e.LoadProgress(); };
    bool done = m_main->IsSettled(), failed = m_main->IsFailed();
    float sum = progress(*m_main);
    for (auto& d : mDependesAssetBundleEntitys) {
        done = done && d->IsSettled();
        failed = failed || d->IsFailed();
        sum += progress(*d);
    }
    // A failed dependency fails the visitor, but only once nothing is loading any more.
    m_IsDone = done;
    m_IsFailed = done && failed;
    // This is the plain average over all bundles: a main bundle at 0.5 with dependencies at 1.0
    // and 0.0 gives 1.5 / 3 = 0.5. Bundle sizes play no part.
    m_Progress = done ? 1.0f : sum / static_cast<float>(1 + mDependesAssetBundleEntitys.size());
}

// Covers only a failed load. If the bundle is still loading this passes, and the GetAssetBundle
// call that follows throws instead.
void AssetBundleManifestVisitor::RequireBundle() const {
    if (m_IsFailed)
        throw Engine::IOError("the manifest bundle \"" + AssetBundleName() + "\" cannot be loaded: " + m_main->m_LoadError);
}

// Only starts the request; IsAssetBundleManifestReady has to be polled afterwards to collect the
// result.
void AssetBundleManifestVisitor::LoadAssetBundleManifestAsync() {
    RequireBundle();
    m_manifestRequest = GetAssetBundle().LoadAssetAsync(manifestAssetBundleName, Engine::AssetBundleManifest::kTypeTag);
}

// Loads the manifest within the call and drops a pending request, whose result is no longer
// needed.
void AssetBundleManifestVisitor::LoadAssetBundleManifest() {
    RequireBundle();
    m_manifest = GetAssetBundle().LoadAsset<Engine::AssetBundleManifest>(manifestAssetBundleName);
    m_manifestRequest.reset();
}

// Besides answering, this moves the finished request's asset into m_manifest. The cast gives null
// for a missing asset or one of another type, and because callers poll, the flag limits the error
// to one log line.
bool AssetBundleManifestVisitor::IsAssetBundleManifestReady() {
    if (m_manifest) return true;
    if (!m_manifestRequest || !m_manifestRequest->IsDone()) return false;
    m_manifest = std::dynamic_pointer_cast<Engine::AssetBundleManifest>(m_manifestRequest->GetAsset());
    if (!m_manifest && !m_reportedMissing) {
        m_reportedMissing = true;
        Engine::Debug::LogError(std::string("Bundle ") + AssetBundleName() + " holds no " + manifestAssetBundleName);
    }
    return m_manifest != nullptr;
}

// No value means that no failure is known so far, not that the manifest is ready. A missing
// manifest shows up here only after IsAssetBundleManifestReady has noticed it.
std::optional<std::string> AssetBundleManifestVisitor::LoadFailure() const {
    if (m_main->IsFailed()) return m_main->m_LoadError;
    if (m_reportedMissing) return std::string("it holds no ") + manifestAssetBundleName;
    return std::nullopt;
}

void AssetBundleManifestVisitor::DoSetAssetBundleManifest() {
    if (!IsAssetBundleManifestReady()) {
        Engine::Debug::LogError("IsAssetBundleManifest Not Ready");
        return;
    }
    AssetBundleManager::GetInstance().SetAssetBundleManifest(m_manifest);
}

// ---- manager -------------------------------------------------------------------------------

AssetBundleManager& AssetBundleManager::GetInstance() {
    if (!Slot()) Slot() = new AssetBundleManager();
    return *Slot();
}

void AssetBundleManager::ResetInstance() {
    delete Slot();
    Slot() = nullptr;
}

// m_alive is cleared first to silence the callbacks made in GetEntity, both for the scene visitor
// released here and for visitors that outlive the manager. Bundles are unloaded even if still
// referenced, so a surviving visitor's GetAssetBundle throws afterwards.
AssetBundleManager::~AssetBundleManager() {
    *m_alive = false;
    if (m_sceneProvider >= 0) Engine::SceneManager::RemoveSceneProvider(m_sceneProvider);
    m_sceneVisitor.reset();
    for (auto& [name, entity] : m_AssetBundleEntityPool) entity->Unload();
}

// Looks in three places, first match wins: the save folder, so an updated file overrides the
// shipped one, then the OBB file, then the application's own content. The last is returned without
// checking that it exists, and a missing file shows up when the open fails. Loose files start with
// a shell header that the offset skips, while the OBB offset is used as the OBB manager gives it.
BundleLocation AssetBundleManager::Locate(const std::string& name) {
    if (!PathUtil::IsSafeBundleName(name)) {
        // A name that would leave the bundle folders opens nothing (and fails as a missing bundle).
        Engine::Debug::LogError("Refusing bundle name \"" + name + "\"");
        return {"", 0};
    }
    const std::string file = name + ".abws";
    const std::string updated = PathUtil::SaveDataPath() + file;
    std::error_code ec;
    // The overload with an error code does not throw; a path that cannot be examined counts as
    // absent and the search goes on.
    if (std::filesystem::is_regular_file(updated, ec)) return {updated, AssetBundleShellHeader::kSize};
    auto& obb = ObbManager::GetInstance();
    if (obb.CheckAssetBundleInObb(name)) return {obb.ObbFilePath, static_cast<uint64_t>(obb.getAssetBundleOffset(name))};
    return {PathUtil::AppContentPath() + "GameRes/" + file, AssetBundleShellHeader::kSize};
}

std::shared_ptr<AssetBundleEntity> AssetBundleManager::FindEntity(const std::string& name) const {
    auto it = m_AssetBundleEntityPool.find(name);
    return it == m_AssetBundleEntityPool.end() ? nullptr : it->second;
}

// The time base is that of the last Update: a release after a frame at 12.0 is checked once time
// has passed 17.0. As the delay is constant, the queue stays ordered by CheckTime and Update needs
// to look only at its front.
void AssetBundleManager::OnNoReferenced(const std::string& name) {
    mAssetBundleEntityNoReferencedCheckQueue.push_back({name, m_UpdateRealTime + 5.0});
}

// Returns the pooled entity for the name, creating it if necessary, but takes no reference; the
// visitor built from it does. An asynchronous call returns at once in whatever state the entity
// has, while a synchronous one returns it loaded or throws.
std::shared_ptr<AssetBundleEntity> AssetBundleManager::GetEntity(const std::string& name, bool async) {
    auto entity = FindEntity(name);
    if (!entity) {
        // Entities can outlive the manager through their visitors, so the callback holds a weak
        // pointer to the flag and touches this only while the flag is alive and true.
        std::weak_ptr<bool> alive = m_alive;
        entity = std::make_shared<AssetBundleEntity>(name, [this, alive](const std::string& n) {
            if (auto a = alive.lock(); a && *a) OnNoReferenced(n);
        });
        m_AssetBundleEntityPool[name] = entity;
    }
    if (async) {
        if (entity->m_EntityType != AssetBundleEntityType::TYPE_STANDBY) return entity;  // loading or loaded already
        entity->LoadAsync();  // a failed one opens again
        // Queued by name, not by pointer, so an entity removed from the pool in the meantime is
        // simply not found by Update.
        m_InProgressAssetBundleEntitys.push_back(name);
    } else if (!entity->IsLoaded()) {
        try {
            entity->LoadImmediately();
        } catch (...) {
            // Nobody will hold it: let the unload check take it out of the pool.
            if (entity->m_ReferencedCount <= 0) OnNoReferenced(name);
            throw;
        }
    }
    return entity;
}

void AssetBundleManager::Track(const std::shared_ptr<IAssetBundleVisitor>& visitor) {
    // Updating at once lets a visitor whose bundles are already loaded be done on return, without
    // entering the queue. The queue holds weak pointers, so a caller that drops its visitor also
    // ends the tracking.
    visitor->Update();
    if (!visitor->IsDone()) m_InProgressAssetBundleVisitors.push_back(visitor);
}

// Opens the manifest bundle in the background and needs no manifest itself. The caller must keep
// the visitor, load the manifest asset through it and hand that to SetAssetBundleManifest before
// loading bundles with dependencies.
std::shared_ptr<AssetBundleManifestVisitor> AssetBundleManager::Initialize(const std::string& manifestAssetBundleName) {
    auto visitor = std::make_shared<AssetBundleManifestVisitor>(GetEntity(manifestAssetBundleName, true));
    Track(visitor);
    return visitor;
}

std::shared_ptr<IAssetBundleVisitor> AssetBundleManager::LoadAssetBundle(const std::string& rawName, bool InDependent) {
    // Pool keys from both load methods are lower case, so requests that differ only in ASCII case
    // share one entity.
    const std::string name = Engine::AsciiLower(rawName);
    if (!InDependent && !m_AssetBundleManifest) throw Engine::Exception(kManifestNotInitialized);
    return NewTrackedVisitor(name, InDependent, false);
}

std::shared_ptr<IAssetBundleVisitor> AssetBundleManager::LoadAssetBundleAsync(const std::string& rawName, bool InDependent) {
    const std::string name = Engine::AsciiLower(rawName);
    // The synchronous method throws in this case; here the error is logged and the caller gets
    // null, which it has to check.
    if (!InDependent && !m_AssetBundleManifest) {
        Engine::Debug::LogError(kManifestNotInitialized);
        return nullptr;
    }
    return NewTrackedVisitor(name, InDependent, true);
}

std::shared_ptr<IAssetBundleVisitor> AssetBundleManager::NewTrackedVisitor(const std::string& name, bool InDependent, bool async) {
    std::shared_ptr<IAssetBundleVisitor> visitor;
    if (InDependent) {
        visitor = std::make_shared<AssetBundleIndependentVisitor>(GetEntity(name, async));
    } else {
        // These entities carry no reference from this visitor until its constructor runs.
        // Unloading happens in Update and UnloadUnreferenced, neither of which is called in
        // between.
        std::vector<std::shared_ptr<AssetBundleEntity>> deps;
        std::shared_ptr<AssetBundleEntity> main;
        try {
            // Dependencies first, so their loads start first.
            for (const auto& d : GetAssetBundleAllDependenciesWithRemap(name)) deps.push_back(GetEntity(d, async));
            main = GetEntity(name, async);
        } catch (...) {
            // A synchronous open failed: what was opened for this visitor is nobody's, so it may go.
            for (auto& d : deps)
                if (d->m_ReferencedCount <= 0) OnNoReferenced(d->m_AssetBundleName);
            throw;
        }
        visitor = std::make_shared<AssetBundleWithDependesVisitor>(std::move(main), std::move(deps));
    }
    Track(visitor);
    return visitor;
}

// The names pass through RemapVariantName before use, so GetEntity opens and pools the remapped
// bundle and not the one written in the manifest.
std::vector<std::string> AssetBundleManager::GetAssetBundleAllDependenciesWithRemap(const std::string& name) const {
    if (!m_AssetBundleManifest) throw Engine::Exception(kManifestNotInitialized);
    std::vector<std::string> out;
    for (const auto& d : m_AssetBundleManifest->GetAllDependencies(name)) out.push_back(RemapVariantName(d));
    return out;
}

std::vector<std::string> AssetBundleManager::GetAssetBundleDirectDependenciesWithRemap(const std::string& name) const {
    if (!m_AssetBundleManifest) throw Engine::Exception(kManifestNotInitialized);
    std::vector<std::string> out;
    for (const auto& d : m_AssetBundleManifest->GetDirectDependencies(name)) out.push_back(RemapVariantName(d));
    return out;
}

// Walks the whole list even after finding a bundle that is not loaded, so a name absent from the
// pool throws wherever it stands. An empty list counts as loaded.
bool AssetBundleManager::checkDependensLoaded(const std::vector<std::string>& names) const {
    bool all = true;
    for (const auto& n : names) {
        auto entity = FindEntity(n);
        if (!entity) throw Engine::Exception(fmt::format("Dependens {0} is not In AssetBundleEntityPool", n));
        all = all && entity->IsLoaded();
    }
    return all;
}

void AssetBundleManager::SetAssetBundleManifest(std::shared_ptr<Engine::AssetBundleManifest> manifest) {
    // The scene provider is registered once and reads this member on each call, so a later
    // manifest takes effect without registering again. It captures this, which is why the
    // destructor removes it.
    m_AssetBundleManifest = std::move(manifest);
    // Scenes listed in the manifest load from their bundles: LoadScene("Main") and the like.
    if (m_sceneProvider < 0)
        m_sceneProvider = Engine::SceneManager::AddSceneProvider(
            [this](std::string_view name, Engine::Scene& scene) { return ProvideScene(std::string(name), scene); });
}

// Returning false means the scene does not come from a bundle. Exceptions are logged and also
// become false, so they do not reach the scene manager.
bool AssetBundleManager::ProvideScene(const std::string& name, Engine::Scene& scene) {
    if (!m_AssetBundleManifest) return false;
    auto it = m_AssetBundleManifest->Scenes().find(name);
    if (it == m_AssetBundleManifest->Scenes().end()) return false;
    try {
        auto visitor = LoadAssetBundle(it->second);
        auto asset = visitor->LoadAsset<Engine::SceneAsset>(name);
        if (!asset) return false;
        asset->BuildInto(scene);
        // Assigned only after the scene is built. The new visitor already holds its references
        // when the previous one is released, so bundles used by both scenes do not drop to zero in
        // between.
        m_sceneVisitor = std::move(visitor);  // the scene's bundle stays while the scene is shown
        return true;
    } catch (const std::exception& e) {
        Engine::Debug::LogError("Scene " + name + ": " + Engine::ErrorTypeName(e) + ": " + e.what());
        return false;
    }
}

// Unloads without the usual delay and returns the number of bundles removed. Entities still
// loading or in standby after a failure stay in the pool, and checks still queued for removed
// names find nothing later.
size_t AssetBundleManager::UnloadUnreferenced() {
    size_t unloaded = 0;
    for (auto it = m_AssetBundleEntityPool.begin(); it != m_AssetBundleEntityPool.end();) {
        if (it->second->m_ReferencedCount > 0 || !it->second->IsLoaded()) {
            ++it;
            continue;
        }
        it->second->Unload();
        it = m_AssetBundleEntityPool.erase(it);
        ++unloaded;
    }
    return unloaded;
}

// The order matters: the clock is refreshed before it is compared with check times, and entities
// advance before visitors so that a bundle finishing in this frame can complete its visitors in
// the same frame.
void AssetBundleManager::Update() {
    m_UpdateRealTime = Engine::Time::RealtimeSinceStartup();

    // Delayed unload: at most one entry per frame.
    auto& checks = mAssetBundleEntityNoReferencedCheckQueue;
    if (!checks.empty() && m_UpdateRealTime > checks.front().CheckTime) {
        // Copied because pop_front destroys the entry that front() refers to.
        const Check check = checks.front();
        checks.pop_front();
        auto entity = FindEntity(check.CheckKey);
        // A bundle picked up again during the delay survives: released at 10.0 and referenced at
        // 12.0, its check after 15.0 finds a count of 1 and just drops the entry. The next release
        // to zero queues a new one.
        if (entity && entity->m_ReferencedCount <= 0) {
            entity->Unload();
            m_AssetBundleEntityPool.erase(check.CheckKey);
            Engine::Debug::LogWarning(fmt::format("==============>>> Remove AssetBundle {0} <<==============", check.CheckKey));
        }
    }

    // The count is fixed before the loop, so names pushed back at the end wait for the next frame
    // instead of being polled again in this one.
    for (size_t n = m_InProgressAssetBundleEntitys.size(); n > 0; --n) {
        const std::string name = m_InProgressAssetBundleEntitys.front();
        m_InProgressAssetBundleEntitys.pop_front();
        auto entity = FindEntity(name);
        if (!entity) continue;
        entity->Update();  // a failed open marks the entity failed: it leaves the queue
        if (entity->m_EntityType == AssetBundleEntityType::TYPE_LOADING) m_InProgressAssetBundleEntitys.push_back(name);
    }

    for (size_t n = m_InProgressAssetBundleVisitors.size(); n > 0; --n) {
        auto visitor = m_InProgressAssetBundleVisitors.front().lock();
        m_InProgressAssetBundleVisitors.pop_front();
        // A visitor can be done already through LoadAssetBundleImmediately, and one its owner has
        // dropped no longer locks; both leave the queue here.
        if (!visitor || visitor->IsDone()) continue;
        visitor->Update();
        if (!visitor->IsDone()) m_InProgressAssetBundleVisitors.push_back(visitor);
    }
}

}  // namespace GameFramework::AssetSystem
