#include "framework/hotfix/asset_updater.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include <fmt/format.h>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/files/atomic_file.h"
#include "engine/platform/platform.h"
#include "engine/web/web_request.h"
#include "framework/hotfix/asset_updater_config.h"
#include "framework/hotfix/asset_utilities.h"
#include "framework/hotfix/download_queue.h"
#include "framework/hotfix/installed_update.h"
#include "framework/hotfix/patch_source.h"

namespace Game::Hotfix {
namespace fs = std::filesystem;
using Engine::Debug;

namespace {

// Percent-encodes what a URL path segment cannot carry as is; names made of the usual file-name
// characters come out unchanged.
std::string EscapePath(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

}  // namespace

VELMORA_DEFINE_TYPE(AssetUpdater, "Game.Hotfix.AssetUpdater") {}

void AssetUpdater::Awake() {
    m_Platform = 11;
    m_CurrAppVersion = Engine::Platform::Version();
    m_CurrResVersion = AssetUpdaterConfig::GetResVersion();
    m_ResURL = AssetUpdaterConfig::GetResURL();
    Debug::Log(fmt::format("Asset Updater start, app version: [{0}], res version: [{1}]", m_CurrAppVersion, m_CurrResVersion));
}

void AssetUpdater::OnUpdate(UpdateEvent e, const UpdatePayload& payload) {
    if (!OnStateUpdate.Empty()) OnStateUpdate.Invoke(e, payload);
}

void AssetUpdater::Fail(std::string_view logPrefix, const std::string& text) {
    Debug::LogError(std::string(logPrefix) + text);
    OnUpdate(UpdateEvent::Error, text);
}

void AssetUpdater::CheckVersionFile() { StartRoutine(CheckVersionRoutine()); }

bool AssetUpdater::IsSelected(const FileMD5Info& file) const {
    return (AssetUtilities::IsResVersion(file.version) && AssetUtilities::CompareResVersion(m_CurrResVersion, file.version)) ||
           m_RefetchFiles.contains(file.name);
}

Engine::Routine AssetUpdater::FetchRecord(std::string url, RecordFetch& out) {
    const auto& key = AssetUpdaterConfig::Settings().publicKeyPem;
    auto request = Engine::WebRequest::Get(url);
    std::optional<Engine::WebRequest> signature;
    if (!key.empty()) signature.emplace(Engine::WebRequest::Get(SignatureUrl(url)));
    co_await Engine::WaitUntil{[&] { return request.IsDone() && (!signature || signature->IsDone()); }};
    if (request.Result() != Engine::WebRequestResult::Success) {
        out.error = request.Error();
        co_return;
    }
    if (!IsAllowedPatchUrl(request.FinalUrl())) {
        out.error = "Refused redirect to a plain http address: " + request.FinalUrl();
        co_return;
    }
    if (signature) {
        if (signature->Result() != Engine::WebRequestResult::Success) {
            out.error = "Missing signature " + SignatureUrl(url) + ": " + signature->Error();
            co_return;
        }
        bool valid = false;
        try {
            valid = IsValidRecordSignature(key, request.Text(), signature->Data());
        } catch (const Engine::ArgumentError& e) {
            out.error = std::string("The configured patch public key is unusable: ") + e.what();
            co_return;
        }
        if (!valid) {
            out.error = "Invalid signature of " + url;
            co_return;
        }
    }
    out.ok = true;
    out.text = std::string(request.Text());
}

Engine::Routine AssetUpdater::CheckVersionRoutine() {
    ReconcileInstalledUpdate();
    m_CurrResVersion = AssetUpdaterConfig::GetResVersion();
    // Installed files dropped as damaged or missing are fetched again, even for the same version.
    m_RefetchFiles.clear();
    if (auto record = ReadInstallRecord(); record && record->version == m_CurrResVersion)
        m_RefetchFiles.insert(record->refetch.begin(), record->refetch.end());

    // Patches carry Lua code: never take them over plain http from another machine.
    if (!IsAllowedPatchUrl(m_ResURL)) {
        Fail("HotFix::Refused patch URL (https, or http to a loopback address only): " + m_ResURL);
        co_return;
    }

    const std::string listUrl = m_ResURL + "/" + std::string(AssetUpdaterConfig::VersionListFileName);
    Debug::Log("HotFix::LoadVersionListFile: " + listUrl);
    RecordFetch list;
    co_await FetchRecord(listUrl, list);
    if (!list.ok) {
        Fail("Failed to load the version file. Error: ", list.error);
        co_return;
    }
    try {
        m_AssetVersions = ParseAssetVersions(list.text);
    } catch (const Engine::FormatError& e) {
        Fail("Failed to load the version file. Error: ", e.what());
        co_return;
    }

    m_PlatformVersions.reset();
    for (const auto& entry : m_AssetVersions->versionList)
        if (entry.platform == m_Platform) m_PlatformVersions = entry;
    if (!m_PlatformVersions) {
        Debug::LogError("The current platform version file was not found! platform: " + AssetUtilities::GetPlatformFolder(m_Platform));
        OnUpdate(UpdateEvent::NoUpdate);
        co_return;
    }
    if (m_PlatformVersions->appVersions.empty()) {
        Debug::LogError("The application version was not found!");
        OnUpdate(UpdateEvent::NoUpdate);
        co_return;
    }
    m_PlatformAppVersion = m_PlatformVersions->appVersions.back();
    if (m_PlatformAppVersion->version != m_CurrAppVersion) {
        Debug::Log("Discover a new app version.");
        OnUpdate(UpdateEvent::NewAppVersion, m_PlatformAppVersion->version);
        co_return;
    }
    if (m_PlatformAppVersion->resVersions.empty()) {
        Debug::LogError("The res version asset does not exist");
        OnUpdate(UpdateEvent::NoUpdate);
        co_return;
    }
    const std::string newest = m_PlatformAppVersion->resVersions.back();
    if (!AssetUtilities::IsResVersion(newest)) {
        Fail("Failed to load the version file. Error: ", "invalid resource version \"" + newest + "\"");
        co_return;
    }
    if (AssetUtilities::CompareResVersion(newest, m_CurrResVersion)) {
        Debug::LogWarning(fmt::format("HotFix::The server's newest resource version {0} is older than the installed {1}", newest,
                                      m_CurrResVersion));
        OnUpdate(UpdateEvent::NoUpdate);
        co_return;
    }
    if (newest == m_CurrResVersion && m_RefetchFiles.empty()) {
        OnUpdate(UpdateEvent::NoUpdate);
        co_return;
    }
    m_PlatformResVersion = newest;

    const std::string fileUrl = m_ResURL + "/" +
                                EscapePath(AssetUtilities::GetVersionFilePath(m_Platform, m_PlatformAppVersion->version, newest)) +
                                "/" + std::string(AssetUpdaterConfig::VersionFileName);
    Debug::Log("Hotfix::LoadVersionFile: " + fileUrl);
    RecordFetch files;
    co_await FetchRecord(fileUrl, files);
    if (!files.ok) {
        Fail("Web request error: ", files.error);
        co_return;
    }
    // A refused file list is not replaced by an older one: the check ends with the "not found" error.
    m_VersionFiles.reset();
    try {
        auto parsed = ParseVersionFiles(files.text);
        // Signed trees must say what the file is for, so a signed file of another version, platform
        // or application cannot be replayed here.
        const auto mismatch = CheckVersionFilesFor(parsed, m_Platform, m_PlatformAppVersion->version, newest,
                                                   !AssetUpdaterConfig::Settings().publicKeyPem.empty());
        if (!mismatch.empty()) throw Engine::FormatError(mismatch);
        m_VersionFiles = std::move(parsed);
    } catch (const Engine::FormatError& e) {
        Fail("The res version file parse error: ", e.what());
    }

    if (m_VersionFiles && !m_VersionFiles->fileList.empty()) {
        int64_t total = 0;
        for (const auto& file : m_VersionFiles->fileList)
            if (IsSelected(file)) total += file.size;
        OnUpdate(UpdateEvent::NewResVersion, static_cast<int32_t>(std::clamp<int64_t>(total, 0, INT32_MAX)));
    } else {
        OnUpdate(UpdateEvent::Error, fmt::format("The res version file was not found, app version: {0}, res version: {1}",
                                                 m_PlatformAppVersion->version, newest));
    }
}

void AssetUpdater::UpdateResFiles() {
    if (!m_VersionFiles) {
        // Without a checked file list, installing would record a version none of whose files came.
        Fail("HotFix::Update not installed: no resource update was offered");
        return;
    }
    std::vector<FileMD5Info> selected;
    for (const auto& file : m_VersionFiles->fileList)
        if (IsSelected(file)) selected.push_back(file);
    Debug::Log("Update res size: " + std::to_string(selected.size()));
    StartRoutine(DownloadRoutine(std::move(selected)));
}

bool AssetUpdater::SaveDownloadedFile(const FileMD5Info& file, std::span<const std::uint8_t> bytes) {
    const fs::path path = fs::path(m_DownloadTempDir) / file.name;
    Debug::Log("HotFix::Save file: " + path.string());
    try {
        fs::create_directories(path.parent_path());
        Engine::Files::WriteAllBytesAtomic(path, bytes);
        Debug::Log(fmt::format("Asset-{0} downloaded succ.", file.name));
        return true;
    } catch (const std::exception& e) {
        Debug::LogError(fmt::format("Write download file to disk exception, file: {0}, error: {1} ", file.name,
                                    std::string(Engine::ErrorTypeName(e)) + ": " + e.what()));
        return false;
    }
}

// Every selected file is downloaded and verified: stage them and switch to the new version in one
// step (see installed_update.h).
bool AssetUpdater::Install(const std::vector<FileMD5Info>& files) {
    try {
        if (!m_VersionFiles) throw Engine::InvalidOperationError("the file list was dropped by a check during the download");
        InstallUpdate({m_PlatformResVersion, m_CurrAppVersion, m_VersionFiles->fileList, files, m_DownloadTempDir});
        AssetUtilities::DeleteDirectory(m_DownloadTempDir);
        return true;
    } catch (const std::exception& e) {
        Fail(std::string("HotFix::Update not installed: ") + e.what());
        return false;
    }
}

Engine::Routine AssetUpdater::DownloadRoutine(std::vector<FileMD5Info> files) {
    m_DownloadTempDir = AssetUtilities::GetSaveTempDir();
    m_DownloadSaveDir = AssetUtilities::GetSaveDir();
    OnUpdate(UpdateEvent::DownloadProgress, 0.0f);
    try {
        AssetUtilities::DeleteDirectory(m_DownloadTempDir);
    } catch (const std::exception& e) {
        Debug::LogError(std::string("HotFix::Cannot clear the download folder: ") + e.what());
    }

    const std::string appFolder =
        m_ResURL + "/" + EscapePath(AssetUtilities::GetPlatformFolder(m_Platform) + "/" + m_CurrAppVersion) + "/";
    std::vector<DownloadItem> items;
    for (const auto& file : files) {
        const bool fetchable = AssetUtilities::IsSafeRelativeName(file.name) && AssetUtilities::IsResVersion(file.version);
        items.push_back({fetchable ? appFolder + file.version + "/" + EscapePath(file.name) : std::string(), file.size});
    }
    DownloadQueue queue(std::move(items));
    const auto count = static_cast<float>(files.size());
    int failed = 0;
    for (; !queue.AtEnd(); queue.Advance()) {
        const auto i = queue.Index();
        const auto& file = files[i];
        const auto& url = queue.CurrentItem().url;
        if (url.empty()) {
            // A name that would leave the update folder (or a version that cannot name a folder).
            Fail("HotFix::Refused file name outside the update folder: " + file.name);
            ++failed;
            co_await Engine::NextFrame{};
            continue;
        }
        Debug::Log("HotFix::Download file: " + url);
        co_await Engine::WaitUntil{[&] { return queue.CurrentDone(); }};
        const auto& request = *queue.Current();
        const bool redirectedAway = request.Result() == Engine::WebRequestResult::Success && !IsAllowedPatchUrl(request.FinalUrl());
        if (request.Result() == Engine::WebRequestResult::Success && !redirectedAway) {
            OnUpdate(UpdateEvent::DownloadProgress, static_cast<float>(i + 1) / count);
            if (request.Md5Hex() != file.md5) {
                Fail(fmt::format("HotFix::MD5 mismatch, file: {0}, expected: {1}, actual: {2}", file.name, file.md5, request.Md5Hex()));
                ++failed;
            } else if (!SaveDownloadedFile(file, request.Data())) {
                ++failed;
            }
        } else {
            const std::string error =
                redirectedAway ? "Refused redirect to a plain http address: " + request.FinalUrl() : request.Error();
            Debug::LogError("Web request error: " + error);
            Debug::LogError("Web request file url " + url);
            OnUpdate(UpdateEvent::Error, error);
            ++failed;
        }
        co_await Engine::NextFrame{};
    }

    if (failed > 0) {
        // Nothing of a partial update is installed: the record keeps the old version, so the next
        // start tries again.
        try {
            AssetUtilities::DeleteDirectory(m_DownloadTempDir);
        } catch (const std::exception&) {
        }
        Fail(fmt::format("HotFix::Update not installed: {0} of {1} files failed to download or verify", failed, files.size()));
        co_return;
    }
    if (!Install(files)) co_return;
    OnUpdate(UpdateEvent::DownloadComplete);
}

}  // namespace Game::Hotfix
