#pragma once
// An opened engine bundle. A bundle opens from a file at an offset (so it can live inside an
// expansion container or a stored package entry) synchronously or on the worker pool; its
// assets load by name and type, both ways. Asynchronous work is polled from the main thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/bundle/asset.h"
#include "engine/bundle/bundle_format.h"
#include "engine/io/file_stream.h"

namespace Engine {

class AssetBundle;

// A stretch of a file: where a package entry's bytes are.
struct FileWindow {
    std::string path;
    int64_t offset = 0;
    int64_t size = -1;  // -1: to the end of the file
};

// Maps "jar:file://<package>!/<entry>" to the entry's bytes. The package reader installs one.
using PackageResolver = std::function<std::optional<FileWindow>(const std::string& packagePath, const std::string& entry)>;

class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;
    // Main thread: polled each frame. Finishing work that must run on the main thread happens here.
    virtual bool IsDone() = 0;
    virtual float Progress() = 0;
};

class AssetBundleCreateRequest final : public AsyncOperation {
public:
    bool IsDone() override;
    float Progress() override;
    // The bundle once done; null when the open failed or while running. A failed open is not
    // logged: Error() says why ("<type name>: <message>").
    std::shared_ptr<AssetBundle> GetAssetBundle();
    const std::string& Error() const { return m_error; }
    // Blocks until the worker has finished (a synchronous load that overtakes this request).
    void Complete();

private:
    friend class AssetBundle;
    void Finish(std::shared_ptr<AssetBundle> bundle, std::string error);
    std::atomic<float> m_progress{0.0f};
    std::atomic<bool> m_done{false};
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::shared_ptr<AssetBundle> m_bundle;
    std::string m_error;
};

class AssetBundleRequest final : public AsyncOperation {
public:
    bool IsDone() override;
    float Progress() override;
    // The first asset (null when absent or failed), and every asset loaded.
    std::shared_ptr<Asset> GetAsset();
    const std::vector<std::shared_ptr<Asset>>& GetAllAssets();
    void Complete();

private:
    friend class AssetBundle;
    struct Slot {
        size_t entry = 0;
        bool read = false;     // bytes hold the body (read by the worker)
        bool decoded = false;  // asset was made by the worker (a type that decodes on any thread)
        std::vector<uint8_t> bytes;
        std::vector<std::pair<size_t, std::vector<uint8_t>>> siblings;  // read ahead for the decoder
        std::shared_ptr<Asset> asset;
        std::shared_ptr<const void> prepared = nullptr;  // the type's prepare step, done on the worker
        std::string error;  // the worker's failure, logged on the main thread
    };
    bool FinishOnMainThread();
    std::shared_ptr<AssetBundle> m_bundle;
    std::vector<Slot> m_slots;
    std::vector<std::shared_ptr<Asset>> m_assets;
    std::atomic<size_t> m_loaded{0};
    std::atomic<bool> m_workerDone{false};
    bool m_finished = false;
    std::mutex m_mutex;
    std::condition_variable m_cv;
};

class AssetBundle : public std::enable_shared_from_this<AssetBundle> {
public:
    // Opens the bundle that starts at `offset` in the file (a plain path or a "jar:file://" path
    // into the application package). Returns null and logs the reason when it cannot.
    static std::shared_ptr<AssetBundle> LoadFromFile(const std::string& path, uint64_t offset = 0);
    static std::shared_ptr<AssetBundleCreateRequest> LoadFromFileAsync(const std::string& path, uint64_t offset = 0);
    // Opens and validates, throwing IOError / FormatError with the reason.
    static std::shared_ptr<AssetBundle> Open(const std::string& path, uint64_t offset = 0);

    static void SetPackageResolver(PackageResolver resolver);
    static std::vector<std::shared_ptr<AssetBundle>> GetAllLoadedAssetBundles();
    // Frees the loaded assets that nothing outside the bundles references; returns how many.
    static size_t UnloadUnusedAssets();

    ~AssetBundle();
    // The file name without folders and extension.
    const std::string& GetName() const { return m_name; }
    // The name the bundle system knows it by (names may hold "/"; the file name does not).
    void SetName(std::string name) { m_name = std::move(name); }
    // A loaded bundle by name; null when none.
    static std::shared_ptr<AssetBundle> FindLoaded(const std::string& name);
    const std::string& GetPath() const { return m_path; }
    uint64_t GetOffset() const { return m_offset; }
    const BundleToc& GetToc() const { return m_toc; }
    bool IsUnloaded() const { return m_unloaded.load(); }

    // Names in table order, each once.
    std::vector<std::string> GetAllAssetNames() const;
    bool Contains(const std::string& name) const;
    // typeTag 0 means any type. Names match ignoring ASCII case. Null when absent; a body that
    // cannot be read or decoded logs the error and gives null.
    std::shared_ptr<Asset> LoadAsset(const std::string& name, uint32_t typeTag = 0);
    template <typename T>
    std::shared_ptr<T> LoadAsset(const std::string& name) {
        return std::dynamic_pointer_cast<T>(LoadAsset(name, T::kTypeTag));
    }
    std::shared_ptr<AssetBundleRequest> LoadAssetAsync(const std::string& name, uint32_t typeTag = 0);
    std::vector<std::shared_ptr<Asset>> LoadAllAssets(uint32_t typeTag = 0);
    std::shared_ptr<AssetBundleRequest> LoadAllAssetsAsync(uint32_t typeTag = 0);
    // Closes the bundle; with true, every asset loaded from it is released too.
    void Unload(bool unloadAllLoadedObjects);

private:
    AssetBundle() = default;
    // With `progress` (a worker's open) the bundle joins the loaded ones only when the main
    // thread takes it (Register): the workers never wait on each other for the registry.
    static std::shared_ptr<AssetBundle> OpenWith(const std::string& path, uint64_t offset, std::atomic<float>* progress);
    static void Register(AssetBundle& bundle);
    std::optional<size_t> FindEntry(const std::string& name, uint32_t typeTag) const;
    std::vector<size_t> EntriesOf(uint32_t typeTag) const;
    // Worker-safe: reads and decompresses one body.
    std::vector<uint8_t> ReadBody(size_t entry) const;
    // Decodes one stored body (LZ4 or plain) that is already in memory.
    std::vector<uint8_t> Expand(size_t entry, const uint8_t* stored) const;
    std::shared_ptr<ReadOnlyFile> File() const;
    // Decodes (caller's thread) and caches; the cached object wins when one exists.
    std::shared_ptr<Asset> Decode(size_t entry, std::vector<uint8_t> bytes, std::shared_ptr<const void> prepared = nullptr);
    // Main thread: caches an asset made from this entry (gives it its id); the cached object wins
    // when one exists.
    std::shared_ptr<Asset> Adopt(size_t entry, std::shared_ptr<Asset> asset);
    std::shared_ptr<Asset> Cached(size_t entry);
    std::shared_ptr<AssetBundleRequest> StartAsync(std::vector<size_t> entries);

    std::string m_name;
    std::string m_path;
    uint64_t m_offset = 0;      // of the bundle inside the file
    std::shared_ptr<ReadOnlyFile> m_file;
    BundleToc m_toc;
    mutable std::once_flag m_lowerNamesMade;
    mutable std::vector<std::string> m_lowerNames;
    mutable std::mutex m_mutex;  // guards m_cache and m_file
    std::vector<std::shared_ptr<Asset>> m_cache;
    std::atomic<bool> m_unloaded{false};
    uint64_t m_registration = 0;  // in the registry of loaded bundles; 0 while not (yet, or any more)
    friend class AssetBundleRequest;
    friend class AssetBundleCreateRequest;
};

}  // namespace Engine
