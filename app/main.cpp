// velmora: the runner. Starts a game from an application package or a folder and runs its frame
// loop until the game quits or a frame limit is reached.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

#include "app/demo_scene.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace {

struct RunOptions {
    bool demo = false;
    int frames = 0;           // 0: run until the game quits
    double fixedStep = 0;     // 0: real clock
};

int Run(const RunOptions& options) {
    if (options.fixedStep > 0)
        Engine::Runtime::UseSimulatedClock(options.fixedStep);
    else
        Engine::Runtime::UseRealClock();
    if (!options.demo) {
        std::fprintf(stderr, "velmora: nothing to run (use --demo)\n");
        return 2;
    }
    Engine::Debug::Log("velmora: running the engine demo scene");
    Velmora::BuildDemoScene();
    int frames = 0;
    while (!Engine::Runtime::QuitRequested() && (options.frames == 0 || frames < options.frames)) {
        Engine::Runtime::Step();
        ++frames;
    }
    Engine::Debug::Log("velmora: stopped after " + std::to_string(frames) + " frames");
    Engine::Runtime::Reset();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"velmora: runs a Velmora game"};
    app.require_subcommand(1);
    RunOptions options;
    auto* run = app.add_subcommand("run", "run a game");
    run->add_flag("--demo", options.demo, "run the built-in engine demo scene");
    run->add_option("--frames", options.frames, "stop after this many frames (default: until the game quits)")
        ->check(CLI::NonNegativeNumber);
    run->add_option("--fixed-step", options.fixedStep, "advance every frame by exactly this many seconds")
        ->check(CLI::NonNegativeNumber);
    CLI11_PARSE(app, argc, argv);
    return Run(options);
}
