/*
 * Opens bundles, loads their assets and keeps track of which bundles are loaded. Opening locates
 * the byte window, checks the header and table of contents, and sizes a cache with one slot per
 * entry. A load finds the entry, reads and expands its body, decodes it and lets Adopt put it in
 * the cache. Asynchronous loads do the reading on a worker and leave the rest to the main thread,
 * which runs it when the request is polled or completed. A mutex per bundle guards its cache and
 * file, and another guards the registry.
 */
#include "engine/bundle/asset_bundle.h"

#include <algorithm>
#include <map>
#include <utility>
#include <lz4.h>

#include "engine/core/errors.h"
#include "engine/io/ascii.h"
#include "engine/core/log.h"
#include "engine/core/threads.h"
#include "engine/platform/package_path.h"

namespace Engine {
namespace {

// Holds weak references, so being listed does not keep a bundle alive.
struct Registry {
    std::mutex mutex;
    PackageResolver resolver;
    // By registration number: opening order, and a bundle leaves in O(log n).
    std::map<uint64_t, std::weak_ptr<AssetBundle>> loaded;
    // Starts at 1 because 0 marks a bundle that is not registered.
    uint64_t next = 1;
};

// Never destroyed: bundles still open at exit unregister themselves from it.
Registry& TheRegistry() {
    static Registry* registry = new Registry();
    return *registry;
}

std::string BundleNameOf(const std::string& path) {
    // Takes what follows the last separator and cuts the last extension: "data/ui.main.bundle"
    // gives "ui.main". A dot in first place is no extension, so ".cache" stays whole.
    std::string name = path.substr(path.find_last_of("/!\\") == std::string::npos ? 0 : path.find_last_of("/!\\") + 1);
    const auto dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

void Forget(uint64_t registration) {
    // Happens for a bundle that was unloaded earlier, or opened asynchronously and never
    // collected.
    if (registration == 0) return;
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.loaded.erase(registration);
}

}  // namespace

// ---- requests ------------------------------------------------------------------------------

bool AssetBundleCreateRequest::IsDone() { return m_done.load(); }
float AssetBundleCreateRequest::Progress() { return m_done.load() ? 1.0f : m_progress.load(); }

std::shared_ptr<AssetBundle> AssetBundleCreateRequest::GetAssetBundle() {
    if (!m_done.load()) return nullptr;
    std::lock_guard lock(m_mutex);
    // Register does nothing the second time, so repeated calls are harmless. The registry mutex is
    // taken while the request's mutex is held; code that holds the registry mutex must not wait
    // for a request.
    if (m_bundle) AssetBundle::Register(*m_bundle);  // counted as loaded once the main thread has it
    return m_bundle;
}

void AssetBundleCreateRequest::Complete() {
    std::unique_lock lock(m_mutex);
    m_cv.wait(lock, [this] { return m_done.load(); });
}

void AssetBundleCreateRequest::Finish(std::shared_ptr<AssetBundle> bundle, std::string error) {
    {
        std::lock_guard lock(m_mutex);
        m_bundle = std::move(bundle);
        m_error = std::move(error);
        // Set last and under the mutex: whoever sees it finds the result in place, and a waiter
        // cannot miss the wakeup between testing the flag and going to sleep.
        m_done.store(true);
    }
    m_cv.notify_all();
}

bool AssetBundleRequest::IsDone() {
    if (m_finished) return true;
    if (!m_workerDone.load()) return false;
    // Polling does real work: the first call after the worker is done decodes and adopts the
    // assets, so it belongs on the main thread.
    return FinishOnMainThread();
}

float AssetBundleRequest::Progress() {
    if (m_finished) return 1.0f;
    // A request without slots would divide by zero below.
    if (m_slots.empty()) return m_workerDone.load() ? 1.0f : 0.0f;
    // Counts slots the worker has dealt with, so 3 of 4 gives 0.75. It can reach 1 before the main
    // thread half has run.
    return static_cast<float>(m_loaded.load()) / static_cast<float>(m_slots.size());
}

bool AssetBundleRequest::FinishOnMainThread() {
    for (auto& slot : m_slots) {
        // The worker only stored the text. A failed slot has neither decoded nor read set, so it
        // goes on to the cache lookup below.
        if (!slot.error.empty()) Debug::LogError(slot.error);
        if (slot.decoded) {
            // If another load cached the same entry in the meantime, Adopt returns that asset and
            // the worker's copy is dropped.
            slot.asset = m_bundle->Adopt(slot.entry, std::move(slot.asset));
            continue;
        }
        if (!slot.read) {
            slot.asset = m_bundle->Cached(slot.entry);  // already loaded (or failed: null)
            continue;
        }
        const auto& entry = m_bundle->GetToc().entries[slot.entry];
        try {
            // Siblings are decoded first, which puts them in the cache where the asset's decoder
            // can find them without reading the file. An exception from a sibling also skips the
            // asset itself.
            for (auto& [index, bytes] : slot.siblings)
                if (!m_bundle->Cached(index)) m_bundle->Decode(index, std::move(bytes));
            slot.asset = m_bundle->Decode(slot.entry, std::move(slot.bytes), std::move(slot.prepared));
        } catch (const std::exception& e) {
            Debug::LogError("Failed to load asset " + entry.name + " from bundle " + m_bundle->GetName() + ": " + e.what());
        }
        // The slot stays in the request, so its leftover buffers are let go here.
        slot.read = false;
        slot.siblings.clear();
        slot.prepared.reset();
    }
    for (auto& slot : m_slots)
        if (slot.asset) m_assets.push_back(slot.asset);
    m_finished = true;
    return true;
}

std::shared_ptr<Asset> AssetBundleRequest::GetAsset() {
    // Calling IsDone first may finish the request on the spot.
    if (!IsDone() || m_slots.empty()) return nullptr;
    return m_slots.front().asset;
}

const std::vector<std::shared_ptr<Asset>>& AssetBundleRequest::GetAllAssets() {
    static const std::vector<std::shared_ptr<Asset>> none;
    return IsDone() ? m_assets : none;
}

void AssetBundleRequest::Complete() {
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_workerDone.load(); });
    }
    // The worker is done, so this runs the main thread half; Complete must therefore be called on
    // the main thread.
    IsDone();
}

// ---- opening -------------------------------------------------------------------------------

void AssetBundle::SetPackageResolver(PackageResolver resolver) {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    r.resolver = std::move(resolver);
}

std::shared_ptr<AssetBundle> AssetBundle::OpenWith(const std::string& path, uint64_t offset, std::atomic<float>* progress) {
    // A size of -1 means up to the end of the file; a plain path keeps this window.
    FileWindow window{path, 0, -1};
    const auto split = SplitPackagePath(path);
    if (split) {
        PackageResolver resolver;
        {
            auto& r = TheRegistry();
            std::lock_guard lock(r.mutex);
            // Copied so that the resolver runs without the registry lock, and other threads are
            // not held up by its work.
            resolver = r.resolver;
        }
        if (!resolver) throw IOError("no package reader is set up for '" + path + "'");
        auto found = resolver(split->package, split->entry);
        if (!found) throw FileNotFoundError("package entry not found: '" + path + "'");
        window = *found;
    }
    auto file = ReadOnlyFile::Open(window.path);
    const int64_t fileSize = file->Size();
    const int64_t windowSize = window.size < 0 ? fileSize - window.offset : window.size;
    // Written with subtractions so that large values cannot overflow. In a file of 1000 bytes, a
    // window at 600 with size 500 fails because 500 exceeds the 400 left.
    if (window.offset < 0 || window.offset > fileSize || windowSize < 0 || windowSize > fileSize - window.offset)
        throw FormatError("'" + path + "': the entry lies outside its file");
    if (offset > static_cast<uint64_t>(windowSize)) throw FormatError("'" + path + "': offset beyond the end of the file");
    const uint64_t available = static_cast<uint64_t>(windowSize) - offset;
    // The caller's offset counts from the window's start, while base counts from the start of the
    // file. A window at 600 of size 400 with offset 100 gives base 700 and 300 bytes available.
    const uint64_t base = static_cast<uint64_t>(window.offset) + offset;
    if (progress) progress->store(0.1f);

    uint8_t head[kBundleHeaderSize];
    if (available < kBundleHeaderSize) throw FormatError("'" + path + "': bundle header truncated");
    file->ReadAt(static_cast<int64_t>(base), head, kBundleHeaderSize);
    const BundleHeader header = ParseBundleHeader(head, sizeof head);
    // Catches a cut-off file now, before an asset read runs into the missing part.
    if (header.bundleSize > available) throw FormatError("'" + path + "': bundle is larger than its file");
    if (progress) progress->store(0.3f);
    std::vector<uint8_t> toc(header.tocSize);
    file->ReadAt(static_cast<int64_t>(base + kBundleHeaderSize), toc.data(), static_cast<int64_t>(toc.size()));

    // It has to be owned by a shared pointer before Register, which takes a weak reference from
    // it.
    auto bundle = std::shared_ptr<AssetBundle>(new AssetBundle());
    bundle->m_toc = ParseBundleToc(header, toc.data(), toc.size(), available);
    // Inside a package the entry names the bundle; with no entry, the path itself does.
    bundle->m_name = BundleNameOf(!split || split->entry.empty() ? path : split->entry);
    bundle->m_path = path;
    bundle->m_offset = base;
    bundle->m_file = std::move(file);
    // Cache slots and table entries share one index, so the two sizes must stay equal.
    bundle->m_cache.resize(bundle->m_toc.entries.size());
    // A progress pointer also marks an asynchronous open. Such a bundle stays unregistered until
    // GetAssetBundle hands it out.
    if (progress) progress->store(0.9f);
    else Register(*bundle);
    return bundle;
}

void AssetBundle::Register(AssetBundle& bundle) {
    // A registered bundle keeps its number, and an unloaded one is not listed again.
    if (bundle.m_registration != 0 || bundle.m_unloaded.load()) return;
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    bundle.m_registration = r.next++;
    r.loaded.emplace(bundle.m_registration, bundle.weak_from_this());
}

std::shared_ptr<AssetBundle> AssetBundle::Open(const std::string& path, uint64_t offset) {
    return OpenWith(path, offset, nullptr);
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(const std::string& path, uint64_t offset) {
    try {
        return OpenWith(path, offset, nullptr);
    } catch (const std::exception& e) {
        Debug::LogError("Unable to open bundle '" + path + "': " + e.what());
        return nullptr;
    }
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::string& path, uint64_t offset) {
    auto request = std::make_shared<AssetBundleCreateRequest>();
    // The lambda shares ownership of the request, so it survives a caller who drops it. It is
    // mutable because it gives that reference away at its end.
    WorkerPool::Run([request, path, offset]() mutable {
        try {
            request->Finish(OpenWith(path, offset, &request->m_progress), {});
        } catch (const std::exception& e) {
            // The caller reports it (it knows the bundle by name), once.
            request->Finish(nullptr, std::string(ErrorTypeName(e)) + ": " + e.what());
        }
        // The bundle and its assets are released on the main thread.
        MainThread::Post([last = std::move(request)] {});
    });
    return request;
}

std::vector<std::shared_ptr<AssetBundle>> AssetBundle::GetAllLoadedAssetBundles() {
    auto& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    std::vector<std::shared_ptr<AssetBundle>> result;
    // The map is ordered by registration number, so the result follows opening order. A bundle
    // that is already being destroyed no longer locks and is left out.
    for (const auto& [registration, w] : r.loaded)
        if (auto b = w.lock()) result.push_back(std::move(b));
    return result;
}

size_t AssetBundle::UnloadUnusedAssets() {
    size_t freed = 0;
    // Freeing an asset can free what it held (a sprite's texture): repeat until nothing moves.
    for (bool again = true; again;) {
        again = false;
        for (const auto& bundle : GetAllLoadedAssetBundles()) {
            std::lock_guard lock(bundle->m_mutex);
            for (auto& slot : bundle->m_cache) {
                // A count of 1 means that only the cache holds the asset. Copies are handed out
                // from the cache under this same mutex, so the count cannot rise between the test
                // and the reset.
                if (slot && slot.use_count() == 1) {
                    slot.reset();
                    ++freed;
                    // With a texture stored before its sprite, the first pass frees the sprite,
                    // the second the texture, and a third finds nothing and ends the loop.
                    again = true;
                }
            }
        }
    }
    return freed;
}

// After Unload the number is 0 and this does nothing.
AssetBundle::~AssetBundle() { Forget(m_registration); }

std::shared_ptr<AssetBundle> AssetBundle::FindLoaded(const std::string& name) {
    // With several bundles of one name, the one registered first is returned.
    for (auto& bundle : GetAllLoadedAssetBundles())
        if (bundle->GetName() == name && !bundle->IsUnloaded()) return bundle;
    return nullptr;
}

// ---- assets --------------------------------------------------------------------------------

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
    std::vector<std::string> names;
    // An entry is compared only with the name just added: A, A, B gives A, B, but A, B, A gives
    // all three.
    for (const auto& e : m_toc.entries)
        if (names.empty() || names.back() != e.name) names.push_back(e.name);
    return names;
}

bool AssetBundle::Contains(const std::string& name) const { return FindEntry(name, 0).has_value(); }

std::optional<size_t> AssetBundle::FindEntry(const std::string& name, uint32_t typeTag) const {
    // An exact match anywhere beats a match that ignores case. With "Logo" and "logo" in the
    // table, "logo" finds the second and "LOGO" the first. A tag of 0 accepts any type.
    for (size_t i = 0; i < m_toc.entries.size(); ++i) {
        const auto& e = m_toc.entries[i];
        if ((typeTag == 0 || e.typeTag == typeTag) && e.name == name) return i;
    }
    // No exact match: compare ignoring case (the folded names are made on the first such lookup).
    std::call_once(m_lowerNamesMade, [this] {
        // Workers look up siblings while the main thread looks up assets, so the list is built
        // under call_once and only read afterwards.
        m_lowerNames.reserve(m_toc.entries.size());
        for (const auto& e : m_toc.entries) m_lowerNames.push_back(Engine::AsciiLower(e.name));
    });
    const std::string lower = Engine::AsciiLower(name);
    for (size_t i = 0; i < m_toc.entries.size(); ++i)
        if ((typeTag == 0 || m_toc.entries[i].typeTag == typeTag) && m_lowerNames[i] == lower) return i;
    return std::nullopt;
}

std::vector<size_t> AssetBundle::EntriesOf(uint32_t typeTag) const {
    std::vector<size_t> result;
    for (size_t i = 0; i < m_toc.entries.size(); ++i)
        if (typeTag == 0 || m_toc.entries[i].typeTag == typeTag) result.push_back(i);
    return result;
}

std::shared_ptr<ReadOnlyFile> AssetBundle::File() const {
    std::lock_guard lock(m_mutex);
    if (!m_file) throw InvalidOperationError("bundle " + m_name + " was unloaded");
    // The caller gets its own reference, so a read in progress keeps the file even if Unload drops
    // it meanwhile.
    return m_file;
}

std::vector<uint8_t> AssetBundle::Expand(size_t index, const uint8_t* stored) const {
    const auto& e = m_toc.entries[index];
    if (!(e.flags & kBundleAssetFlagLz4)) return std::vector<uint8_t>(stored, stored + e.storedSize);
    // LZ4 takes its sizes as int, so a larger value would not survive the cast below.
    if (e.storedSize > static_cast<uint64_t>(INT32_MAX)) throw FormatError("asset " + e.name + ": compressed body too large");
    std::vector<uint8_t> bytes(e.size);
    const int n = LZ4_decompress_safe(reinterpret_cast<const char*>(stored), reinterpret_cast<char*>(bytes.data()),
                                      static_cast<int>(e.storedSize), static_cast<int>(bytes.size()));
    // LZ4 returns the number of bytes written, or a negative value for malformed input. A body
    // that expands to fewer bytes than the table promises is rejected too.
    if (n < 0 || static_cast<uint64_t>(n) != e.size) throw FormatError("asset " + e.name + ": corrupt compressed body");
    return bytes;
}

std::vector<uint8_t> AssetBundle::ReadBody(size_t index) const {
    const auto file = File();
    const auto& e = m_toc.entries[index];
    std::vector<uint8_t> stored(e.storedSize);
    // Entry offsets count from the start of the bundle, and m_offset is where that lies in the
    // file.
    file->ReadAt(static_cast<int64_t>(m_offset + e.offset), stored.data(), static_cast<int64_t>(stored.size()));
    if (!(e.flags & kBundleAssetFlagLz4)) return stored;
    return Expand(index, stored.data());
}

std::shared_ptr<Asset> AssetBundle::Cached(size_t index) {
    std::lock_guard lock(m_mutex);
    // Null means not loaded yet, or that an earlier attempt failed; failures are not remembered.
    return m_cache[index];
}

std::shared_ptr<Asset> AssetBundle::Decode(size_t index, std::vector<uint8_t> bytes, std::shared_ptr<const void> prepared) {
    const auto& e = m_toc.entries[index];
    const AssetTypeInfo* info = AssetTypes::Find(e.typeTag);
    if (!info) throw FormatError("asset " + e.name + ": unknown type " + TypeTagText(e.typeTag));
    // An asynchronous load has done this on its worker already; a synchronous one does it here.
    if (!prepared && info->prepare) prepared = info->prepare(e.name, bytes);
    AssetDecodeContext ctx{e.name, bytes, *this, std::move(prepared)};
    // The bundle's mutex is not held here, so a decoder may load siblings from the same bundle,
    // which locks it.
    auto asset = info->decode(ctx);
    if (!asset) throw FormatError("asset " + e.name + ": decoder gave nothing");
    return Adopt(index, std::move(asset));
}

std::shared_ptr<Asset> AssetBundle::Adopt(size_t index, std::shared_ptr<Asset> asset) {
    std::lock_guard lock(m_mutex);
    if (!m_unloaded.load()) {
        // Two loads of one entry can both get this far. The first to arrive is kept and both
        // callers receive it, so an entry has one shared object while it is cached.
        if (m_cache[index]) return m_cache[index];
        m_cache[index] = asset;
    }
    // Reached by the asset that is kept, or by one that arrives after an unload; the latter is
    // handed out but not cached.
    asset->AssignInstanceID();
    return asset;
}

std::shared_ptr<Asset> AssetBundle::LoadAsset(const std::string& name, uint32_t typeTag) {
    const auto index = FindEntry(name, typeTag);
    // An unknown name returns null without a log entry, unlike a failed load.
    if (!index) return nullptr;
    if (auto cached = Cached(*index)) return cached;
    try {
        return Decode(*index, ReadBody(*index));
    } catch (const std::exception& e) {
        Debug::LogError("Failed to load asset " + name + " from bundle " + m_name + ": " + e.what());
        return nullptr;
    }
}

std::vector<std::shared_ptr<Asset>> AssetBundle::LoadAllAssets(uint32_t typeTag) {
    std::vector<std::shared_ptr<Asset>> result;
    for (size_t index : EntriesOf(typeTag)) {
        std::shared_ptr<Asset> asset = Cached(index);
        if (!asset) {
            try {
                asset = Decode(index, ReadBody(index));
            } catch (const std::exception& e) {
                // One bad asset is logged and left out, and the remaining ones still load.
                Debug::LogError("Failed to load asset " + m_toc.entries[index].name + " from bundle " + m_name + ": " + e.what());
            }
        }
        if (asset) result.push_back(std::move(asset));
    }
    return result;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::StartAsync(std::vector<size_t> entries) {
    auto request = std::make_shared<AssetBundleRequest>();
    // Keeps the bundle alive until the request is gone, even if the caller lets go of it.
    request->m_bundle = shared_from_this();
    request->m_slots.reserve(entries.size());
    // All slots exist before the worker starts. They then belong to the worker until m_workerDone
    // is set, and to the main thread afterwards.
    for (size_t index : entries) request->m_slots.emplace_back().entry = index;
    WorkerPool::Run([request]() mutable {
        auto& bundle = *request->m_bundle;
        // Bodies of the assets asked for lie side by side: one read covers a dense run of them.
        // Each worker keeps its buffer for runs of moderate size (allocating one per bundle would
        // cost about as much as the read).
        constexpr size_t kKeptSpan = 8 << 20;
        thread_local std::vector<uint8_t> kept;
        std::vector<uint8_t> large;
        const uint8_t* span = nullptr;
        uint64_t spanStart = 0, spanSize = 0;
        try {
            // These starting values leave hi below lo when no entry qualifies, which the test
            // below relies on.
            uint64_t lo = UINT64_MAX, hi = 0, wanted = 0;
            for (const auto& slot : request->m_slots) {
                const auto& e = bundle.m_toc.entries[slot.entry];
                // Stored bodies are read straight into their own buffers; only compressed ones share a read.
                if (!(e.flags & kBundleAssetFlagLz4) || bundle.Cached(slot.entry)) continue;
                lo = std::min(lo, e.offset);
                hi = std::max(hi, e.offset + e.storedSize);
                wanted += e.storedSize;
            }
            // One read pays off while the gaps stay small. For 10,000 wanted bytes the run may
            // span 24,096, so 24,000 is read at once and 25,000 is not. Testing hi > lo first
            // keeps the unsigned difference from wrapping.
            if (request->m_slots.size() > 1 && hi > lo && hi - lo <= 2 * wanted + 4096) {
                std::vector<uint8_t>& buffer = hi - lo <= kKeptSpan ? kept : large;
                // The kept buffer only grows, so it may be longer than this run; spanSize gives
                // the valid part.
                if (buffer.size() < hi - lo) buffer.resize(hi - lo);
                bundle.File()->ReadAt(static_cast<int64_t>(bundle.m_offset + lo), buffer.data(), static_cast<int64_t>(hi - lo));
                // Taken after the resize, which may move the storage.
                span = buffer.data();
                spanStart = lo;
                spanSize = hi - lo;
            }
        } catch (const std::exception&) {
            span = nullptr;  // each body is read on its own below, reporting its own error
        }
        for (auto& slot : request->m_slots) {
            const auto& entry = bundle.m_toc.entries[slot.entry];
            try {
                if (!bundle.Cached(slot.entry)) {
                    // The range is checked because the cache can change after the first pass: an
                    // entry skipped then as cached may have been freed since and lie outside the
                    // run. With the run starting at 4096, a body at 5000 begins 904 bytes into the
                    // buffer.
                    if (span && (entry.flags & kBundleAssetFlagLz4) && entry.offset >= spanStart &&
                        entry.offset + entry.storedSize <= spanStart + spanSize)
                        slot.bytes = bundle.Expand(slot.entry, span + (entry.offset - spanStart));
                    else
                        slot.bytes = bundle.ReadBody(slot.entry);
                    // Tells the main thread that bytes are waiting to be decoded.
                    slot.read = true;
                    const AssetTypeInfo* info = AssetTypes::Find(entry.typeTag);
                    if (info && info->anyThread) {
                        DeferredInstanceIds deferred;  // the main thread numbers it when it takes it
                        AssetDecodeContext ctx{entry.name, slot.bytes, bundle, nullptr};
                        slot.asset = info->decode(ctx);
                        if (!slot.asset) throw FormatError("asset " + entry.name + ": decoder gave nothing");
                        slot.decoded = true;
                        // Exactly one of the two flags stays set, and it decides whether the main
                        // thread adopts the asset or decodes bytes.
                        slot.read = false;
                        // Swapping with an empty vector gives the memory back, which clear() would
                        // not promise.
                        std::vector<uint8_t>().swap(slot.bytes);
                    } else if (info && info->prepare) {
                        slot.prepared = info->prepare(entry.name, slot.bytes);
                    }
                    if (info && !info->anyThread && info->siblings) {
                        for (const auto& sibling : info->siblings(slot.bytes)) {
                            const auto index = bundle.FindEntry(sibling.name, sibling.typeTag);
                            // Read in advance so that the main thread only decodes. A sibling that
                            // cannot be read fails the whole slot.
                            if (index && !bundle.Cached(*index)) slot.siblings.emplace_back(*index, bundle.ReadBody(*index));
                        }
                    }
                }
            } catch (const std::exception& e) {
                // Clearing both flags keeps the main thread from decoding a half-prepared slot.
                // The loop goes on with the next one.
                slot.read = slot.decoded = false;
                slot.error = "Failed to load asset " + entry.name + " from bundle " + bundle.m_name + ": " + e.what();
            }
            // Failed and cached slots count as well, so progress still reaches 1.
            request->m_loaded.fetch_add(1);
        }
        {
            std::lock_guard lock(request->m_mutex);
            // Set under the mutex so that Complete cannot miss the notification between its test
            // and its wait.
            request->m_workerDone.store(true);
        }
        request->m_cv.notify_all();
        // Engine objects must die on the main thread: the last reference may be this one.
        MainThread::Post([last = std::move(request)] {});
    });
    return request;
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(const std::string& name, uint32_t typeTag) {
    const auto index = FindEntry(name, typeTag);
    if (!index) {
        auto request = std::make_shared<AssetBundleRequest>();
        request->m_bundle = shared_from_this();
        // Nothing is left to wait for: the request has no slots, finishes at the first poll and
        // gives a null asset.
        request->m_workerDone.store(true);
        return request;
    }
    return StartAsync({*index});
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAllAssetsAsync(uint32_t typeTag) { return StartAsync(EntriesOf(typeTag)); }

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    std::vector<std::shared_ptr<Asset>> released;
    {
        std::lock_guard lock(m_mutex);
        m_unloaded.store(true);
        // The assets are moved out so that releasing and destroying them happens after the mutex
        // is free.
        released.swap(m_cache);
        // The empty cache keeps its length, so a request still running can index it without going
        // out of range.
        m_cache.assign(m_toc.entries.size(), nullptr);
        m_file.reset();
    }
    // With true, assets that others still hold lose their content too. With false, only the
    // cache's references go and those assets stay intact.
    if (unloadAllLoadedObjects)
        for (auto& asset : released)
            if (asset) asset->Release();
    // Zeroing the number keeps the destructor, or a second Unload, from removing the bundle again.
    Forget(std::exchange(m_registration, 0));
}

}  // namespace Engine
