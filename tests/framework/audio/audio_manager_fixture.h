#pragma once
// The audio manager on the silent device and the simulated clock, with the preferences in a
// temporary writable folder and every log line kept.
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "engine/prefs/preferences.h"
#include "engine/resources/resources.h"
#include "framework/audio/audio_manager.h"
#include "framework/core/singleton.h"
#include "tests/engine/audio/audio_fixture.h"
#include "tests/support/log_lines.h"

namespace VelmoraTest {

class AudioManagerTest : public AudioTest {
protected:
    void SetUp() override {
        AudioTest::SetUp();
        UsePlatform();
        m_log = std::make_unique<LogLines>();
    }
    void TearDown() override {
        m_log.reset();
        AudioTest::TearDown();
        GameFramework::ResetSingletonsForTests();
        Engine::Preferences::Close();
        Engine::Resources::Close();
        Engine::Platform::Configure({});
    }
    // A fresh platform set-up over the same writable folder: what a second run sees.
    void UsePlatform(const std::string& assets = {}) {
        Engine::PlatformSettings s;
        s.writableDataFolder = (m_dir.Path() / "data").string();
        s.dataFolder = (m_dir.Path() / "app").string();
        s.assetsFolder = assets;
        Engine::Platform::Configure(s);
    }
    GameFramework::Audios::AudioManager& Manager() {
        auto* m = GameFramework::Audios::AudioManager::Instance();
        EXPECT_TRUE(m);
        return *m;
    }
    bool Logged(const std::string& line) const { return m_log->Has(line); }

    std::unique_ptr<LogLines> m_log;
};

}  // namespace VelmoraTest
