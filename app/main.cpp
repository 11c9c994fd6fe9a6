// velmora: the runner. Starts a game from an application package or a folder and runs its frame
// loop until the game quits or a frame limit is reached.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

#include "app/game_runner.h"
#include "engine/lua/lua_registry.h"
#include "framework/app/script_classes.h"

int main(int argc, char** argv) {
    CLI::App app{"velmora: runs a Velmora game"};
    app.require_subcommand(1);
    Velmora::RunOptions options;
    bool demo = false;
    auto* run = app.add_subcommand("run", "run a game from an application package or a packaged assets folder");
    run->add_option("target", options.target, "the application package (.apk) or the packaged assets folder");
    run->add_flag("--demo", demo, "run the built-in engine demo scene instead of a game");
    run->add_option("--data", options.dataFolder, "the read-only data folder (default: the target's folder)");
    run->add_option("--writable", options.writableFolder, "the writable data folder (default: ./velmora-data)");
    run->add_option("--patch-root", options.patchRoot,
                    "check this patch server root for a resource update first (https, or http to loopback)");
    run->add_flag("--accept-update", options.acceptUpdate, "install an offered resource update (otherwise declined)");
    run->add_option("--patch-key", options.patchKeyFile, "Ed25519 public key (PEM) the version records must be signed with");
    run->add_option("--ca-bundle", options.caBundle, "extra trusted certificates (PEM) for the patch server");
    run->add_option("--version-name", options.version, "the application version the platform reports")
        ->capture_default_str();
    run->add_option("--bundle-id", options.bundleId, "the application identifier")->capture_default_str();
    run->add_flag("--window", options.window, "show a desktop window (closing it quits the game)");
    run->add_option("--input", options.inputScript, "replay this input script (JSON lines, see docs/input-script.md)");
    run->add_option("--record-input", options.recordInput, "write the session's input to this file, in the input script form");
    run->add_option("--frames", options.frames, "stop after this many frames (default: until the game quits)")
        ->check(CLI::NonNegativeNumber);
    run->add_option("--fixed-step", options.fixedStep, "advance every frame by exactly this many seconds")
        ->check(CLI::NonNegativeNumber);
    std::string annotationsFolder;
    auto* annotations = app.add_subcommand("lua-annotations", "write Lua language-server annotation files for every bound class");
    annotations->add_option("folder", annotationsFolder, "where to write them (created when missing)")->required();
    CLI11_PARSE(app, argc, argv);
    if (*annotations) {
        GameFramework::RegisterScriptClasses();
        auto files = Engine::Lua::WriteAnnotations(annotationsFolder);
        std::printf("velmora: wrote %zu annotation files to %s\n", files.size(), annotationsFolder.c_str());
        return 0;
    }
    if (demo) return Velmora::RunDemo(options);
    if (options.target.empty()) {
        std::fprintf(stderr, "velmora run: give an application package or folder, or --demo\n");
        return 2;
    }
    return Velmora::RunGame(options);
}
