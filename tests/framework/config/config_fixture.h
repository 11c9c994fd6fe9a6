/*
 * Gives a test its own temporary folder of JSON files and makes the configuration manager load
 * from there. A test writes files with Write, asks Manager() for them, and can look at loads and
 * lastBundle to see what was requested. Singletons are reset on both sides of a test, so cached
 * configurations do not pass from one to the next.
 */
#pragma once
// Configuration files in a temporary folder, served through the manager's text-asset source.
#include <unistd.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "framework/config/configure_manager.h"
#include "framework/core/singleton.h"

namespace ConfigTest {

namespace fs = std::filesystem;

class ConfigFixture : public ::testing::Test {
protected:
    void SetUp() override {
        GameFramework::ResetSingletonsForTests();
        // Process id and test name are part of the path, so test programs running side by side do
        // not share a folder.
        m_dir = fs::temp_directory_path() /
                ("velmora-config-" + std::to_string(::getpid()) + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        GameFramework::ConfigureSystem::ConfigureManager::SetTextAssetSource(
            [this](const std::string& asset, const std::string& bundle,
                   const GameFramework::ConfigureSystem::ConfigureManager::TextConsumer& use) {
                // Counted before the file is opened, so requests for missing files show up too.
                ++loads[asset];
                lastBundle = bundle;
                std::ifstream in(m_dir / (asset + ".json"), std::ios::binary);
                // A missing file is reported by returning false, without calling the consumer.
                if (!in) return false;
                use(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
                return true;
            });
    }
    void TearDown() override {
        // The source captures this fixture, so it is taken out before the fixture is destroyed.
        GameFramework::ConfigureSystem::ConfigureManager::SetTextAssetSource(nullptr);
        GameFramework::ResetSingletonsForTests();
        fs::remove_all(m_dir);
    }
    void Write(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of this statement, so the text can be read back
        // as soon as Write returns.
        std::ofstream(m_dir / (name + ".json"), std::ios::binary) << text;
    }
    GameFramework::ConfigureSystem::ConfigureManager& Manager() {
        return GameFramework::ConfigureSystem::ConfigureManager::Instance();
    }

    // Requests per asset name, without the .json ending.
    std::map<std::string, int> loads;
    std::string lastBundle;

private:
    fs::path m_dir;
};

// A record description with one member of each kind, shared by several tests.
inline const char* kItemMeta = R"({"KeyType":0,"MemberMeta":{"MemberMetas":[
  {"Key":"id","MetaType":0},{"Key":"speed","MetaType":1},{"Key":"rare","MetaType":2},{"Key":"name","MetaType":3},
  {"Key":"born","MetaType":4},
  {"Key":"tags","MetaType":21,"MemberMetas":[{"MetaType":3}]},
  {"Key":"pos","MetaType":31,"MemberMetas":[{"Key":"x","MetaType":0},{"Key":"y","MetaType":0}]},
  {"Key":"extra","MetaType":41}]}})";

}  // namespace ConfigTest
