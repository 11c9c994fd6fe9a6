#pragma once
// The SDK manager against the emulated publisher side on its own UI thread, lockstep on the
// simulated clock, with the preferences in a temporary folder and every log line kept.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/android/sdk_emulator.h"
#include "engine/platform/platform.h"
#include "engine/prefs/preferences.h"
#include "framework/core/singleton.h"
#include "framework/sdk/korvan_sdk.h"
#include "framework/sdk/sdk_manager.h"
#include "tests/engine/android/bridge_fixture.h"
#include "tests/support/temp_dir.h"

namespace VelmoraTest {

class SdkTest : public BridgeTest {
protected:
    void SetUp() override {
        BridgeTest::SetUp();
        Engine::BackgroundWork::SetLockstep(true);
        Engine::PlatformSettings s;
        s.writableDataFolder = (m_dir.Path() / "data").string();
        s.version = "1.2.3";
        Engine::Platform::Configure(s);
        UseEmulator();
    }
    void TearDown() override {
        BridgeTest::TearDown();
        GameFramework::ResetSingletonsForTests();
        Engine::Preferences::Close();
        Engine::Platform::Configure({});
    }
    void UseEmulator(const std::string& settings = "{}") {
        m_emulator = std::make_shared<Engine::Android::SdkEmulator>(Engine::Android::SdkEmulatorSettings::Parse(settings));
        Engine::Android::Player::SetCurrentActivity(m_emulator);
    }
    Game::SDK::SDKManager& Sdk() { return Game::SDK::SDKManager::Instance(); }
    // Initialises and runs the frame the answer arrives in.
    void InitSdk() {
        Sdk().Init({});
        Engine::Runtime::Step();
        ASSERT_TRUE(Sdk().isInitilized());
    }
    // The reports the publisher's side received: (event key, JSON value).
    std::vector<std::pair<std::string, nlohmann::ordered_json>> Reports() {
        std::vector<std::pair<std::string, nlohmann::ordered_json>> out;
        for (const auto& c : m_emulator->Calls())
            if (c.method == "eventReport" && c.args[0] == "EncodeLogMonitor")
                out.emplace_back(c.args[1], nlohmann::ordered_json::parse(c.args[2]));
        return out;
    }
    std::vector<std::string> Methods() {
        std::vector<std::string> out;
        for (const auto& c : m_emulator->Calls()) out.push_back(c.method);
        return out;
    }

    TempDir m_dir;
    std::shared_ptr<Engine::Android::SdkEmulator> m_emulator;
};

}  // namespace VelmoraTest
