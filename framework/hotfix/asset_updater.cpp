/*
 * Runs the resource update as two coroutines. CheckVersionRoutine reads the server's version list,
 * settles on the newest resource version for this platform and application version, and loads that
 * version's file list; DownloadRoutine fetches the files selected from it, and Install switches
 * over once all of them verified. The check leaves its findings in members such as
 * m_PlatformResVersion, m_VersionFiles and m_RefetchFiles, which UpdateResFiles and IsSelected
 * read later, so a check has to come before an update. Results reach the listeners through
 * OnUpdate, errors mostly by way of Fail.
 */
#include "framework/hotfix/asset_updater.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>

#include <fmt/format.h>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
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
    // Unsigned, because std::isalnum is undefined for negative values and the nibbles below index
    // kHex. Byte 0xC3 gives 12 and 3, so "%C3".
    for (unsigned char c : path) {
        // The slash passes so that a whole relative path can be escaped in one call. The percent
        // sign does not, so escaping twice would turn "%20" into "%2520".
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

// Built outside the routines: GCC 12 mis-destroys aggregates initialised inside a coroutine.
Engine::WebRequestOptions TransferOptions(std::int64_t maxBodyBytes) {
    const auto& settings = AssetUpdaterConfig::Settings();
    Engine::WebRequestOptions options;
    // FetchRecord passes the record limit here; DownloadRoutine passes 0 and gives each queue item
    // its listed size instead.
    options.maxBodyBytes = maxBodyBytes;
    options.minBytesPerSecond = settings.minBytesPerSecond;
    options.minSpeedWindow = settings.minSpeedWindow;
    return options;
}

}  // namespace

VELMORA_DEFINE_TYPE(AssetUpdater, "Game.Hotfix.AssetUpdater") {}

void AssetUpdater::Awake() {
    // The number GetPlatformFolder turns into "Android"; the check also compares it with the
    // platform of each version list entry.
    m_Platform = 11;
    m_CurrAppVersion = Engine::Platform::Version();
    // Read here so that ResVersion() has an answer before the first check; the check reads it
    // again.
    m_CurrResVersion = AssetUpdaterConfig::GetResVersion();
    m_ResURL = AssetUpdaterConfig::GetResURL();
    Debug::Log(fmt::format("Asset Updater start, app version: [{0}], res version: [{1}]", m_CurrAppVersion, m_CurrResVersion));
}

void AssetUpdater::OnUpdate(UpdateEvent e, const UpdatePayload& payload) {
    if (!OnStateUpdate.Empty()) OnStateUpdate.Invoke(e, payload);
}

// Error texts carry what servers said: escaped once here, for the log and for the listeners.
void AssetUpdater::Fail(std::string_view logPrefix, const std::string& text) {
    const auto safe = Debug::Escape(text);
    // The prefix is logged unescaped, so only fixed text belongs in it; whatever came from a
    // server goes into text.
    Debug::LogError(std::string(logPrefix) + safe);
    OnUpdate(UpdateEvent::Error, safe);
}

void AssetUpdater::CheckVersionFile() { StartRoutine(CheckVersionRoutine()); }

bool AssetUpdater::IsSelected(const FileMD5Info& file) const {
    return (AssetUtilities::IsResVersion(file.version) && AssetUtilities::CompareResVersion(m_CurrResVersion, file.version)) ||
           m_RefetchFiles.contains(file.name);
}

bool AssetUpdater::CheckTimedOut() const { return Engine::Time::RealtimeSinceStartup() >= m_CheckDeadline; }

// Requests the record and its signature side by side and hands the text out only after the
// signature held. out.ok is set at the very end, so each early co_return leaves it false with
// out.error filled. The URL is taken by value because the coroutine needs it after suspending; out
// refers to a local of the awaiting routine, which outlives this one.
Engine::Routine AssetUpdater::FetchRecord(std::string url, RecordFetch& out) {
    const auto& settings = AssetUpdaterConfig::Settings();
    const auto options = TransferOptions(settings.maxRecordBytes);
    auto request = Engine::WebRequest::Get(url, options);
    std::optional<Engine::WebRequest> signature;
    if (!settings.publicKeyPem.empty()) signature.emplace(Engine::WebRequest::Get(SignatureUrl(url), options));
    // The deadline is part of the condition, so a server that never answers cannot keep the
    // routine suspended.
    const Engine::WaitUntil done{[&] { return (request.IsDone() && (!signature || signature->IsDone())) || CheckTimedOut(); }};
    co_await done;
    // Asks the requests, not the clock: transfers that are complete when the deadline is noticed
    // still count.
    if (!request.IsDone() || (signature && !signature->IsDone())) {
        // The requests are aborted as they go out of scope.
        out.error = fmt::format("The update check did not end within {} s", settings.checkDeadline.count());
        co_return;
    }
    if (request.Result() != Engine::WebRequestResult::Success) {
        out.error = request.Error();
        co_return;
    }
    if (signature) {
        if (signature->Result() != Engine::WebRequestResult::Success) {
            out.error = "Missing signature " + SignatureUrl(url) + ": " + signature->Error();
            co_return;
        }
        bool valid = false;
        // An unusable key is a configuration error and gets its own message, apart from a
        // signature that does not match.
        try {
            valid = IsValidRecordSignature(settings.publicKeyPem, request.Text(), signature->Data());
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
    // Copied into out, since the request is destroyed together with this routine's frame.
    out.text = std::string(request.Text());
}

Engine::Routine AssetUpdater::CheckVersionRoutine() {
    // One deadline covers both FetchRecord calls: with 60 s configured, a version list that takes
    // 50 s leaves 10 s for the file list.
    m_CheckDeadline = Engine::Time::RealtimeSinceStartup() +
                      static_cast<double>(AssetUpdaterConfig::Settings().checkDeadline.count());
    // Comes before the version and the install record are read, so that both reads see the state
    // it leaves.
    ReconcileInstalledUpdate();
    m_CurrResVersion = AssetUpdaterConfig::GetResVersion();
    // Installed files dropped as damaged or missing are fetched again, even for the same version.
    m_RefetchFiles.clear();
    // A record of another version is passed over, because its refetch names do not describe the
    // version now in use.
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
    // There is no break, so if a platform is listed twice the last entry wins.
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
    // The lists are expected oldest first: the last entry is taken as the newest without
    // comparing. The same goes for resVersions below.
    m_PlatformAppVersion = m_PlatformVersions->appVersions.back();
    // Any difference counts, not just a higher number, so an application newer than the last
    // listed one ends here as well.
    if (m_PlatformAppVersion->version != m_CurrAppVersion) {
        Debug::Log("Discover a new app version.");
        OnUpdate(UpdateEvent::NewAppVersion, Debug::Escape(m_PlatformAppVersion->version));
        co_return;
    }
    if (m_PlatformAppVersion->resVersions.empty()) {
        Debug::LogError("The res version asset does not exist");
        OnUpdate(UpdateEvent::NoUpdate);
        co_return;
    }
    const std::string newest = m_PlatformAppVersion->resVersions.back();
    // Tested first because CompareResVersion below would throw on a malformed version, and nothing
    // around that call catches it.
    if (!AssetUtilities::IsResVersion(newest)) {
        Fail("Failed to load the version file. Error: ", "invalid resource version \"" + newest + "\"");
        co_return;
    }
    // Strictly older only; an equal version goes on to the next test.
    if (AssetUtilities::CompareResVersion(newest, m_CurrResVersion)) {
        Debug::LogWarning(fmt::format("HotFix::The server's newest resource version {0} is older than the installed {1}", newest,
                                      m_CurrResVersion));
        OnUpdate(UpdateEvent::NoUpdate);
        co_return;
    }
    // With the version unchanged, the check continues only to repair: names in m_RefetchFiles
    // still need the file list to be downloaded again.
    if (newest == m_CurrResVersion && m_RefetchFiles.empty()) {
        OnUpdate(UpdateEvent::NoUpdate);
        co_return;
    }
    m_PlatformResVersion = newest;

    // For platform 11, application 1.0 and version 220413.1200 the path after the base URL is
    // "/Android/1.0/220413.1200/VersionFile.json". It is escaped because both versions are text
    // from the server.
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
        // Kept in a local until CheckVersionFilesFor has accepted it, so a list meant for
        // something else does not get into m_VersionFiles. The mismatch is thrown as a FormatError
        // to share the handling of a parse failure.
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

    // A list that names no files is treated like a missing one.
    if (m_VersionFiles && !m_VersionFiles->fileList.empty()) {
        int64_t total = 0;
        for (const auto& file : m_VersionFiles->fileList)
            if (IsSelected(file)) total += file.size;
        // The payload is 32 bits wide, so the sum is built in 64 bits and capped: 3221225472 bytes
        // are reported as 2147483647, and a negative sum as 0.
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
    // Copies, since the download runs on over many frames while a new check may reset
    // m_VersionFiles.
    std::vector<FileMD5Info> selected;
    for (const auto& file : m_VersionFiles->fileList)
        if (IsSelected(file)) selected.push_back(file);
    // The number logged is the count of files, not bytes.
    Debug::Log("Update res size: " + std::to_string(selected.size()));
    StartRoutine(DownloadRoutine(std::move(selected)));
}

// Every selected file is downloaded and verified: stage them and switch to the new version in one
// step (see installed_update.h).
bool AssetUpdater::Install(const std::vector<FileMD5Info>& files) {
    try {
        // A check started while files were still arriving resets m_VersionFiles, and without the
        // list there is nothing to describe the new version with.
        if (!m_VersionFiles) throw Engine::InvalidOperationError("the file list was dropped by a check during the download");
        // fileList names every file of the new version, files only those just downloaded.
        InstallUpdate({m_PlatformResVersion, m_CurrAppVersion, m_VersionFiles->fileList, files, m_DownloadTempDir});
        // Follows the install on purpose: when InstallUpdate throws, this is skipped, and what the
        // folder still holds can serve the next attempt.
        AssetUtilities::DeleteDirectory(m_DownloadTempDir);
        return true;
    } catch (const std::exception& e) {
        Fail(std::string("HotFix::Update not installed: ") + e.what());
        return false;
    }
}

// Partial and complete files of an earlier attempt stay to be resumed and verified again; what
// the list no longer names, or what is longer than listed, goes. Links are removed, never followed.
void AssetUpdater::PruneDownloadFolder(const std::vector<FileMD5Info>& files) {
    // Keyed by the listed name, a path relative to the download folder with forward slashes, which
    // is the form generic_string produces below.
    std::map<std::string, std::int64_t> sizes;
    for (const auto& file : files) sizes[file.name] = file.size;
    const fs::path temp(m_DownloadTempDir);
    std::error_code ec;
    if (fs::is_symlink(temp, ec)) fs::remove(temp, ec);
    // On a first start, or once a link was removed above, there is no folder and nothing to prune.
    if (!fs::is_directory(fs::symlink_status(temp, ec))) return;
    // Paths are collected first and removed after the walk, because it is unspecified whether a
    // directory iterator notices entries removed under it.
    std::vector<fs::path> doomed, folders;
    // The iterator does not descend into linked folders by default; such a link shows up as an
    // entry that is neither folder nor regular file and is removed below.
    for (auto it = fs::recursive_directory_iterator(temp, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const auto status = it->symlink_status(ec);
        if (fs::is_directory(status)) {
            folders.push_back(it->path());
            continue;
        }
        const auto name = it->path().lexically_relative(temp).generic_string();
        const auto listed = sizes.find(name);
        // For a listed size of 1000, a file of 400 bytes stays to be resumed and one of 1000 stays
        // to be verified, while one of 1001 cannot be a beginning of the listed file and goes.
        if (!fs::is_regular_file(status) || listed == sizes.end() || static_cast<std::int64_t>(it->file_size(ec)) > listed->second)
            doomed.push_back(it->path());
    }
    for (const auto& path : doomed) {
        Debug::Log("HotFix::Drop stale download: " + Debug::Escape(path.string()));
        fs::remove(path, ec);
    }
    // The walk meets a folder before its subfolders, so going backwards removes "a/b" before "a"
    // and lets "a" become empty in turn.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it)
        if (fs::is_empty(*it, ec)) fs::remove(*it, ec);
    if (ec) Debug::LogError("HotFix::Cannot clear the download folder: " + ec.message());
}

// Makes up to three attempts at the queue's current item. Each round waits for the transfer,
// copies its result into out and then either calls queue.Retry or ends, so the caller sees the
// last attempt. The reference parameters are locals of DownloadRoutine, which stays suspended
// meanwhile.
Engine::Routine AssetUpdater::DownloadFile(DownloadQueue& queue, const FileMD5Info& file, FileOutcome& out) {
    const auto& url = queue.CurrentItem().url;
    const auto& path = queue.CurrentItem().file;
    constexpr int kAttempts = 3;
    for (int attempt = 1;; ++attempt) {
        const Engine::WaitUntil done{[&] { return queue.CurrentDone(); }};
        co_await done;
        const auto& request = *queue.Current();
        const auto result = request.Result();
        std::error_code ec;
        const bool more = attempt < kAttempts;
        out.received = result == Engine::WebRequestResult::Success;
        out.md5 = request.Md5Hex();
        out.resumedFrom = request.ResumedFrom();
        // A plain text comparison: the listed MD5 must have the same letter case as Md5Hex
        // returns.
        if (out.received && out.md5 == file.md5) {
            out.verified = true;
            co_return;
        }
        if (result == Engine::WebRequestResult::Success) {
            // Whatever was resumed from may have changed on the server: once more, whole.
            fs::remove(path, ec);
            // A file fetched whole from byte 0 with the wrong MD5 is not tried again. It ends
            // received but not verified, which DownloadRoutine reports as a mismatch.
            if (request.ResumedFrom() > 0 && more) {
                queue.Retry();
                continue;
            }
            co_return;
        }
        const auto size = fs::file_size(path, ec);
        // Tells whether this attempt added anything: resumed from byte 4000 with 9000 now on disk
        // is progress, still 4000 is not. Without progress a lost connection is not retried.
        const bool grew = !ec && static_cast<std::int64_t>(size) > request.ResumedFrom();
        if (result == Engine::WebRequestResult::ConnectionError && grew && more) {
            queue.Retry();  // cut off: continue where it stopped
            continue;
        }
        // Status 416 says that the requested range lies outside the server's file, so the next
        // attempt has to start from nothing.
        if (result == Engine::WebRequestResult::ProtocolError && request.ResponseCode() == 416 && request.ResumedFrom() > 0 && more) {
            fs::remove(path, ec);  // the kept part does not fit the server's file
            queue.Retry();
            continue;
        }
        // An interrupted file is kept for the next start; anything else cannot be resumed.
        if (result != Engine::WebRequestResult::ConnectionError || ec || size == 0) fs::remove(path, ec);
        const auto error = Debug::Escape(request.Error());
        Debug::LogError("Web request error: " + error);
        Debug::LogError("Web request file url " + Debug::Escape(url));
        // Raised directly because the text is already escaped; Fail would escape it a second time.
        OnUpdate(UpdateEvent::Error, error);
        co_return;
    }
}

// Owns the file list for as long as the downloads run. Files are handled one after the other, and
// a failed one does not stop the rest, so that as much as possible is on disk for the next
// attempt; Install is reached only when none failed.
Engine::Routine AssetUpdater::DownloadRoutine(std::vector<FileMD5Info> files) {
    m_DownloadTempDir = AssetUtilities::GetSaveTempDir();
    m_DownloadSaveDir = AssetUtilities::GetSaveDir();
    OnUpdate(UpdateEvent::DownloadProgress, 0.0f);
    // Has to precede the queue, because transfers resume from what they find in the folder.
    PruneDownloadFolder(files);

    const std::string appFolder =
        m_ResURL + "/" + EscapePath(AssetUtilities::GetPlatformFolder(m_Platform) + "/" + m_CurrAppVersion) + "/";
    // items, refusals and files share one index. A refused file therefore still gets an item, with
    // an empty URL as its mark, so that the positions stay aligned.
    std::vector<DownloadItem> items;
    std::vector<std::string> refusals;
    std::set<std::string> names;
    for (const auto& file : files) {
        // A name that would leave the update folder, a version that cannot name a folder, or a
        // second entry for one file (two downloads into one file) is not fetched.
        const bool safe = AssetUtilities::IsSafeRelativeName(file.name) && AssetUtilities::IsResVersion(file.version);
        // The name is inserted only if the entry passed the test above, so a refused entry does
        // not block a later good one of the same name.
        const bool fetchable = safe && names.insert(file.name).second;
        refusals.push_back(fetchable ? std::string()
                           : safe    ? "HotFix::Refused second entry for one file: " + file.name
                                     : "HotFix::Refused file name outside the update folder: " + file.name);
        const auto path = (fs::path(m_DownloadTempDir) / file.name).string();
        DownloadItem item;
        // Built with the file's own version, not the newest one: a file last changed in
        // 220413.1141 is fetched from that folder even when the update goes to 220413.1200.
        if (fetchable) item.url = appFolder + file.version + "/" + EscapePath(file.name);
        item.size = file.size;
        item.file = path;
        items.push_back(std::move(item));
        if (fetchable) {
            std::error_code ec;
            fs::create_directories(fs::path(path).parent_path(), ec);
        }
    }
    DownloadQueue queue(std::move(items), TransferOptions(0));
    const auto count = static_cast<float>(files.size());
    int failed = 0;
    // Advance sits in the loop header so that the continue for refused entries moves on too.
    for (; !queue.AtEnd(); queue.Advance()) {
        const auto i = queue.Index();
        const auto& file = files[i];
        const auto& url = queue.CurrentItem().url;
        if (url.empty()) {
            Fail(refusals[i]);
            ++failed;
            // Refused entries give up the frame as well, so a long run of them does not stall one
            // frame.
            co_await Engine::NextFrame{};
            continue;
        }
        Debug::Log("HotFix::Download file: " + Debug::Escape(url));
        FileOutcome outcome;
        co_await DownloadFile(queue, file, outcome);
        // Progress counts files, not bytes: the third of four gives 0.75. It also moves for a file
        // that arrived with the wrong MD5, but not for a failed transfer.
        if (outcome.received) OnUpdate(UpdateEvent::DownloadProgress, static_cast<float>(i + 1) / count);
        if (outcome.received && !outcome.verified)
            Fail(fmt::format("HotFix::MD5 mismatch, file: {0}, expected: {1}, actual: {2}", file.name, file.md5, outcome.md5));
        if (outcome.verified) {
            // Written while it arrived; logged once it is known to be right.
            Debug::Log("HotFix::Save file: " + Debug::Escape(queue.CurrentItem().file));
            Debug::Log(fmt::format("Asset-{0} downloaded succ.", Debug::Escape(file.name)));
            // Resuming at the full size means that nothing was left to transfer; the file was only
            // verified again.
            if (outcome.resumedFrom == file.size && file.size > 0)
                Debug::Log(fmt::format("HotFix::Kept file: {0}, downloaded before", Debug::Escape(file.name)));
            else if (outcome.resumedFrom > 0)
                Debug::Log(fmt::format("HotFix::Resumed file: {0} from byte {1}", Debug::Escape(file.name), outcome.resumedFrom));
        } else {
            ++failed;
        }
        co_await Engine::NextFrame{};
    }

    if (failed > 0) {
        // Nothing of a partial update is installed: the record keeps the old version, and the
        // next start resumes from the files kept in the download folder.
        Fail(fmt::format("HotFix::Update not installed: {0} of {1} files failed to download or verify", failed, files.size()));
        co_return;
    }
    // Install reports its own failure through Fail. An empty selection gets here too, with no
    // downloads and failed at 0, and still asks Install to switch the version.
    if (!Install(files)) co_return;
    OnUpdate(UpdateEvent::DownloadComplete);
}

}  // namespace Game::Hotfix
