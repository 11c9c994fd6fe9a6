#pragma once
// Constants and the installed resource version of the hot update.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace Game::Hotfix {

// Where patches come from. Set by the runner (--patch-root, --patch-key).
struct HotfixSettings {
    // Server root; the patch base URL is this followed by "/zorvakin/patch/test-2". Must be https,
    // or http to a loopback address. Empty: no update source.
    std::string patchRoot;
    // PEM text of the Ed25519 public key the version records must be signed with; empty: the
    // records are read unsigned.
    std::string publicKeyPem;
    // The whole version check (the version list, the file list, their signatures) ends within
    // this time (real time since start-up), or ends with Error.
    std::chrono::seconds checkDeadline{60};
    // Every transfer averages at least minBytesPerSecond over minSpeedWindow, or fails.
    long minBytesPerSecond = 1024;
    std::chrono::seconds minSpeedWindow{30};
    // A version record larger than this is refused; a file, larger than its listed size.
    std::int64_t maxRecordBytes = std::int64_t{4} << 20;
};

class AssetUpdaterConfig {
public:
    static constexpr std::string_view ResVersion = "220413.1141";
    static constexpr std::string_view ManifestFileName = "GameRes";
    static constexpr std::string_view DonwloadFileSaveDir = "velmora";
    static constexpr std::string_view VersionListFileName = "VersionList.json";
    static constexpr std::string_view VersionFileName = "VersionFile.json";
    static constexpr std::string_view ResVersionFileName = "ResVersion.json";
    static constexpr std::string_view BundleSuffix = ".abws";
    static constexpr std::string_view PatchPath = "/zorvakin/patch/test-2";
    // What a missing or unreadable record reads as: older than any real resource version.
    static constexpr std::string_view OldestResVersion = "220101.0000";

    static void Configure(HotfixSettings settings);
    static const HotfixSettings& Settings();
    static std::string GetResURL();

    // The installed resource version: the local record, unless the packaged one is newer.
    static std::string GetResVersion();
    static std::string GetLocalResVersionPath();
    static std::string GetPackagedResVersionPath();

    static std::string ReadVersionData(const std::string& path);
    // path is the update folder; the record goes next to it, in the writable data folder.
    static void WriteResVersion(const std::string& path, std::string_view version);

    // The record's content: the "version" member of a JSON object; throws Engine::FormatError.
    static std::string ParseResVersionRecord(std::string_view text);
    static std::string FormatResVersionRecord(std::string_view version);
};

}  // namespace Game::Hotfix
