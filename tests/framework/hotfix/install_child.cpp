// The client side of the install kill test, as its own process so it can be killed for real:
//   hotfix_install_child <writable folder> <assets folder> <patch root>
// Starts as the runner does (the start-up check, then an accepted update phase). Prints
// "STAGING" when the install begins, "INSTALLED" when it has switched and "DONE <outcome>" at the
// end, each line flushed.
#include <cstdio>
#include <string>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/threads.h"
#include "engine/platform/platform.h"
#include "framework/assets/asset_bundle_shell_header.h"
#include "framework/hotfix/asset_updater_config.h"
#include "framework/hotfix/installed_update.h"
#include "framework/hotfix/update_phase.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: hotfix_install_child <writable folder> <assets folder> <patch root>\n");
        return 2;
    }
    Engine::PlatformSettings platform;
    platform.writableDataFolder = argv[1];
    platform.assetsFolder = argv[2];
    platform.version = "1.0.0";
    Engine::Platform::Configure(platform);
    Engine::Runtime::UseSimulatedClock(1.0 / 60);
    Engine::MainThread::BindToCurrentThread();
    Engine::Debug::SetConsoleOutput(false);
    Engine::Debug::AddLogListener([](const std::string& message, const std::string&, Engine::LogType) {
        const char* line = message.starts_with("HotFix::Staging")     ? "STAGING\n"
                           : message.starts_with("HotFix::Installed ") ? "INSTALLED\n"
                                                                       : nullptr;
        if (line) {
            std::fputs(line, stdout);
            std::fflush(stdout);
        }
    });

    Game::Hotfix::ReconcileInstalledUpdate(
        [](const std::filesystem::path& bundle) { return GameFramework::AssetSystem::AssetBundleShellHeader::IsIntactFile(bundle.string()); });
    Game::Hotfix::AssetUpdaterConfig::Configure({argv[3], ""});
    const auto result = Game::Hotfix::RunUpdatePhase({.acceptResUpdate = true});
    std::printf("DONE %s\n", Game::Hotfix::UpdatePhaseOutcomeName(result.outcome));
    std::fflush(stdout);
    return 0;
}
