#pragma once
// The component that brings the installed resources up to date from the patch server: it checks
// the server's version list, reports the size of the changed files, and on request downloads,
// verifies and installs them. Every outcome is reported through OnStateUpdate.
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "framework/hotfix/update_event.h"
#include "framework/hotfix/version_records.h"

namespace Game::Hotfix {

class AssetUpdater : public Engine::Behaviour {
    VELMORA_TYPE(AssetUpdater, Engine::Behaviour)
public:
    StateUpdateCallback OnStateUpdate;

    void Awake() override;

    // Starts the version check; ends with exactly one of NoUpdate, NewAppVersion, NewResVersion,
    // Error.
    void CheckVersionFile();
    // After NewResVersion: downloads, verifies and installs the changed files.
    void UpdateResFiles();
    void OnUpdate(UpdateEvent e, const UpdatePayload& payload = {});

    const std::string& AppVersion() const { return m_CurrAppVersion; }
    const std::string& ResVersion() const { return m_CurrResVersion; }
    const std::string& ResURL() const { return m_ResURL; }

    int m_Platform = 11;
    std::string m_CurrAppVersion;
    std::string m_CurrResVersion;
    std::optional<AssetVersions> m_AssetVersions;
    std::optional<PlatformVersions> m_PlatformVersions;
    std::optional<PlatformAppVersion> m_PlatformAppVersion;
    std::string m_PlatformResVersion;
    std::optional<VersionFiles> m_VersionFiles;
    std::string m_DownloadTempDir;
    std::string m_DownloadSaveDir;

private:
    struct RecordFetch {
        bool ok = false;
        std::string text;
        std::string error;
    };

    Engine::Routine CheckVersionRoutine();
    Engine::Routine DownloadRoutine(std::vector<FileMD5Info> files);
    // One record, with its signature when a public key is configured, within the check's
    // deadline.
    Engine::Routine FetchRecord(std::string url, RecordFetch& out);
    bool CheckTimedOut() const;
    // Newer than the installed version, or an installed file to fetch again.
    bool IsSelected(const FileMD5Info& file) const;
    // Keeps in the download folder only what the files to download may resume from.
    void PruneDownloadFolder(const std::vector<FileMD5Info>& files);
    struct FileOutcome {
        bool received = false;  // the last transfer ended well
        bool verified = false;  // ... and its MD5 is the listed one
        std::string md5;
        std::int64_t resumedFrom = 0;
    };
    // One file into the download folder, resumed and retried; the failures of the transfer itself
    // are reported here.
    Engine::Routine DownloadFile(class DownloadQueue& queue, const FileMD5Info& file, FileOutcome& out);
    bool Install(const std::vector<FileMD5Info>& files);
    // Logs the error line (prefix + text) and raises Error with the text.
    void Fail(std::string_view logPrefix, const std::string& text);
    void Fail(const std::string& text) { Fail({}, text); }

    std::string m_ResURL;
    std::set<std::string> m_RefetchFiles;
    double m_CheckDeadline = 0;  // Engine::Time::RealtimeSinceStartup() by which the check ends
};

}  // namespace Game::Hotfix
