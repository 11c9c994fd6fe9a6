#pragma once
// A patch server process on loopback serving a tree this fixture writes, a platform profile in
// a temporary folder, and an AssetUpdater on the simulated clock whose events are recorded.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <thread>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/crypto/digest.h"
#include "engine/crypto/signature.h"
#include "engine/platform/platform.h"
#include "engine/web/web_request.h"
#include "framework/assets/asset_bundle_shell_header.h"
#include "framework/hotfix/asset_updater.h"
#include "framework/hotfix/asset_updater_config.h"
#include "framework/hotfix/asset_utilities.h"
#include "framework/hotfix/version_records.h"
#include "tests/support/http_test_server.h"

namespace HotfixTest {

namespace fs = std::filesystem;
using namespace Game::Hotfix;

struct Recorded {
    UpdateEvent event;
    UpdatePayload payload;
};

struct PatchFile {
    std::string name, content, version;
    std::string md5{};  // empty: the content's
};

inline std::string Md5(const std::string& s) {
    return Engine::Crypto::Md5Hex({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()});
}

// A bundle file as the packer writes it: the 256-byte header with the payload's SHA-256, then the
// payload (standing in for the engine bundle).
inline std::string BundleFile(const std::string& name, const std::string& payload) {
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size());
    const auto header = GameFramework::AssetSystem::AssetBundleShellHeader::For(name, bytes).Encode();
    return std::string(header.begin(), header.end()) + payload;
}

inline bool IsIntactBundle(const fs::path& path) {
    return GameFramework::AssetSystem::AssetBundleShellHeader::IsIntactFile(path.string());
}

class UpdaterTest : public ::testing::Test {
protected:
    static constexpr const char* kInstalled = "220413.1141";

    void SetUp() override {
        Engine::Runtime::Reset();
        Engine::Runtime::UseSimulatedClock(1.0 / 60);
        Engine::PlatformSettings platform;
        platform.writableDataFolder = (dir.Path() / "data").string();
        platform.assetsFolder = (dir.Path() / "assets").string();
        platform.version = "1.0.0";
        Engine::Platform::Configure(platform);
        fs::create_directories(platform.writableDataFolder);
        VelmoraTest::WriteFile(platform.assetsFolder + "/ResVersion.json", AssetUpdaterConfig::FormatResVersionRecord(kInstalled));
        Engine::WebSettings web;
        web.connectTimeout = std::chrono::milliseconds(2000);
        web.lowSpeedTime = std::chrono::seconds(1);
        Engine::WebSettingsStore::Configure(web);
        server = std::make_unique<VelmoraTest::HttpTestServer>(dir.Path() / "www");
        ConfigureHotfix(server->BaseUrl());
        Engine::Debug::SetConsoleOutput(false);
        logToken = Engine::Debug::AddLogListener(
            [this](const std::string& m, const std::string&, Engine::LogType type) { logs.push_back({type, m}); });
    }

    void TearDown() override {
        Engine::Debug::RemoveLogListener(logToken);
        Engine::Debug::SetConsoleOutput(true);
        Engine::Runtime::Reset();
        AssetUpdaterConfig::Configure({});
        Engine::WebSettingsStore::Configure({});
    }

    // The updater's limits made small, so that every hostile case ends within seconds.
    static void ConfigureHotfix(const std::string& root, const std::string& publicKeyPem = "") {
        HotfixSettings settings;
        settings.patchRoot = root;
        settings.publicKeyPem = publicKeyPem;
        // Simulated time runs ahead of real time here: the deadline keeps its default, so the
        // transfers' real-time speed rule is what ends a slow transfer.
        settings.minBytesPerSecond = 1000;
        settings.minSpeedWindow = std::chrono::seconds(1);
        settings.maxRecordBytes = 64 << 10;
        AssetUpdaterConfig::Configure(settings);
    }

    fs::path Base() const { return server->Root() / "zorvakin/patch/test-2"; }
    fs::path Temp() const { return Data() / "Temp/velmora"; }
    fs::path Data() const { return dir.Path() / "data"; }

    // VersionList.json for platform 11 with one application version, and (when files are given)
    // the VersionFile.json of the newest resource version with the files under their versions,
    // naming what it is for (unless bound is false: the older form).
    void Publish(const std::string& appVersion, const std::vector<std::string>& resVersions,
                 const std::vector<PatchFile>& files = {}, bool bound = true) {
        AssetVersions list{{{11, {{"", appVersion, resVersions}}}}};
        WriteRecord(Base() / "VersionList.json", ToJson(list));
        if (files.empty()) return;
        VersionFiles versionFiles;
        if (bound) {
            versionFiles.platform = 11;
            versionFiles.appVersion = appVersion;
            versionFiles.resVersion = resVersions.back();
        }
        for (const auto& f : files) {
            versionFiles.fileList.push_back({f.name, static_cast<int32_t>(f.content.size()), f.md5.empty() ? Md5(f.content) : f.md5, f.version});
            if (AssetUtilities::IsSafeRelativeName(f.name))
                VelmoraTest::WriteFile((Base() / "Android" / appVersion / f.version / f.name).string(), f.content);
        }
        WriteRecord(Base() / "Android" / appVersion / resVersions.back() / "VersionFile.json", ToJson(versionFiles));
    }

    // Publishes the resources in <temp>/<build> as a resource version with the velmora-patch tool.
    int PublishBuild(const std::string& build, const std::string& version) {
        return VelmoraTest::Run(std::string(VELMORA_BIN_DIR) + "/velmora-patch --quiet --tree '" + Base().string() +
                                "' --resources '" + (dir.Path() / build).string() + "' --res-version " + version +
                                " --app-version 1.0.0 >/dev/null");
    }

    void WriteRecord(const fs::path& path, const std::string& text) {
        VelmoraTest::WriteFile(path.string(), text);
        if (!signingKey.empty()) {
            auto sig = Engine::Crypto::SignEd25519(signingKey, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
            VelmoraTest::WriteFile(path.string() + ".sig", std::string(sig.begin(), sig.end()));
        }
    }

    AssetUpdater* MakeUpdater() {
        auto* object = Engine::SceneObject::Create("AssetUpdater");
        auto* updater = object->AddComponent<AssetUpdater>();
        updater->OnStateUpdate.Add([this](UpdateEvent e, const UpdatePayload& p) { events.push_back({e, p}); });
        return updater;
    }

    // Runs frames until the predicate holds (or 20 s of real time pass).
    bool RunUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            Engine::Runtime::Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Runs frames until an event of one of the kinds arrives.
    bool RunUntilEvent(std::initializer_list<UpdateEvent> kinds, std::size_t from = 0) {
        return RunUntil([&] {
            for (std::size_t i = from; i < events.size(); ++i)
                for (auto k : kinds)
                    if (events[i].event == k) return true;
            return false;
        });
    }

    // Check, then (on NewResVersion) download; returns when the routine has ended.
    void CheckAndDownload(AssetUpdater* updater) {
        updater->CheckVersionFile();
        ASSERT_TRUE(RunUntilEvent({UpdateEvent::NewResVersion, UpdateEvent::Error, UpdateEvent::NoUpdate, UpdateEvent::NewAppVersion}));
        ASSERT_EQ(events.back().event, UpdateEvent::NewResVersion) << ErrorsText();
        const auto from = events.size();
        updater->UpdateResFiles();
        ASSERT_TRUE(RunUntil([&] { return HasEvent(UpdateEvent::DownloadComplete, from) || HasFinalError(from); }));
    }

    bool HasEvent(UpdateEvent kind, std::size_t from) const {
        for (std::size_t i = from; i < events.size(); ++i)
            if (events[i].event == kind) return true;
        return false;
    }

    bool HasFinalError(std::size_t from) const {
        for (std::size_t i = from; i < events.size(); ++i)
            if (events[i].event == UpdateEvent::Error && std::get<std::string>(events[i].payload).find("not installed") != std::string::npos)
                return true;
        return false;
    }

    std::vector<UpdateEvent> Kinds() const {
        std::vector<UpdateEvent> out;
        for (auto& e : events) out.push_back(e.event);
        return out;
    }

    std::string ErrorsText() const {
        std::string out;
        for (auto& e : events)
            if (e.event == UpdateEvent::Error && std::holds_alternative<std::string>(e.payload))
                out += std::get<std::string>(e.payload) + "\n";
        return out;
    }

    bool Logged(Engine::LogType type, const std::string& line) const {
        for (auto& [t, m] : logs)
            if (t == type && m == line) return true;
        return false;
    }

    VelmoraTest::TempDir dir;
    std::unique_ptr<VelmoraTest::HttpTestServer> server;
    std::vector<Recorded> events;
    std::vector<std::pair<Engine::LogType, std::string>> logs;
    std::string signingKey;
    int logToken = 0;
};

}  // namespace HotfixTest
