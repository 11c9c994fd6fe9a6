// velmora: the runner. Starts a game from an application package or a folder and runs its frame
// loop until the game quits or a frame limit is reached.
#include <CLI/CLI.hpp>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/game_runner.h"
#include "app/new_game.h"
#include "engine/lua/lua_registry.h"
#include "engine/core/errors.h"
#include "framework/app/script_classes.h"

namespace {

// CLI11's own number checks print the largest double as their range; these say it plainly.
CLI::Validator AtLeast(double least, const char* what) {
    // Builds a check that returns an empty text for a good value and the error message otherwise,
    // as CLI11 expects. With a least of 1, "0" gives "'0': the frames count from 1", and "abc" is
    // reported as not a number. The bound and the message are captured by value because the check
    // runs during parsing, long after this call has returned.
    return CLI::Validator(
        [least, what](const std::string& text) {
            double value = 0;
            try {
                value = std::stod(text);
            } catch (const std::exception&) {
                return "'" + text + "' is not a number";
            }
            return std::isfinite(value) && value >= least ? std::string() : "'" + text + "': " + what;
        },
        "NUMBER");
}

}  // namespace

// Declares the options, parses, then dispatches. The "new" and "lua-annotations" subcommands
// return before the checks that concern only "run", and what reaches the end starts the demo or
// the game, whose status becomes the process's own.
int main(int argc, char** argv) {
    CLI::App app{"velmora: runs a Velmora game"};
    // Exactly one subcommand must be given, so once "new" and "lua-annotations" are ruled out
    // below, it can only be "run".
    app.require_subcommand(1);
    // The options are bound to these fields by reference and written during the parse. They must
    // outlive it, and a field whose option is not given keeps its default.
    Velmora::RunOptions options;
    bool demo = false;
    auto* run = app.add_subcommand("run", "run a game from its source folder, an application package or a packaged assets folder");
    // Not marked as required, since --demo needs no target; the check comes after the parse
    // instead.
    run->add_option("target", options.target, "the game's source folder (what velmora-pack reads), the application package (.apk) or the packaged assets folder");
    run->add_flag("--demo", demo, "run the built-in engine demo scene instead of a game");
    run->add_option("--data", options.dataFolder, "the read-only data folder (default: the target's folder)");
    run->add_option("--writable", options.writableFolder,
                    "the writable data folder (default: $XDG_DATA_HOME/velmora/<bundle id>, else ~/.local/share/velmora/<bundle id>)");
    run->add_option("--patch-root", options.patchRoot,
                    "check this patch server root for a resource update first (https, or http to loopback)");
    run->add_flag("--accept-update", options.acceptUpdate,
                  "answer the update screen's prompt with its confirm button (otherwise cancel; in a window the player answers)");
    run->add_option("--patch-key", options.patchKeyFile, "Ed25519 public key (PEM) the version records must be signed with");
    run->add_option("--ca-bundle", options.caBundle, "extra trusted certificates (PEM) for the patch server");
    run->add_option("--version-name", options.version, "the application version the platform reports")
        ->capture_default_str();
    run->add_option("--bundle-id", options.bundleId, "the application identifier (default: the package's bin/app.json)");
    run->add_flag("--window", options.window, "show the game in a desktop window (closing it quits the game)");
    run->add_option("--input", options.inputScript, "replay this input script (JSON lines, see docs/input-script.md)");
    run->add_option("--record-input", options.recordInput, "write the session's input to this file, in the input script form");
    // CLI11 fills the two lists independently, so they do not show which frame belongs to which
    // file; the loop over the parse order below restores that.
    std::vector<std::string> shotFiles;
    std::vector<int> shotFrames;
    // One value for each use, with repeats gathered: in "--screenshot a.png mygame" the second
    // word stays free to be the target instead of becoming another file.
    auto* shotOption = run->add_option("--screenshot", shotFiles, "write the drawn frame to this PNG file (repeatable; headless without --window)")
                           ->expected(1)
                           ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    // The least of 1 matters beyond the message: the pairing below uses 0 to mean that no frame
    // was given.
    auto* frameOption = run->add_option("--screenshot-frame", shotFrames, "the frame of the --screenshot before it (default: the last frame)")
                            ->expected(1)
                            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
                            ->check(AtLeast(1, "the frames count from 1"));
    auto* shotDirOption =
        run->add_option("--screenshot-dir", options.screenshotDir, "where the game's own screenshots (CS.Engine.ScreenCapture) are written");
    // The parse itself fails when --screenshot-dir is absent, so the update pictures always come
    // with a folder option.
    run->add_flag("--update-screenshots", options.updateScreenshots,
                  "write update_prompt.png (the update prompt) and update_progress.png (mid-download) into --screenshot-dir")
        ->needs(shotDirOption);
    run->add_option("--dpi", options.dpi, "the screen's dpi where the platform reports none (default 160)")
        ->check(AtLeast(1, "the dpi is a positive number"));
    run->add_option("--frames", options.frames, "stop after this many frames (default: until the game quits)")
        ->check(AtLeast(0, "give 0 or more frames (0: until the game quits)"));
    run->add_option("--fixed-step", options.fixedStep,
                    "advance every frame by exactly this many seconds; background work completes at fixed frames")
        // "nan" and "inf" parse as numbers, but no frame can last them.
        ->check(AtLeast(0, "the step is a finite number of seconds, 0 or more (0: the real clock)"));
    run->add_flag("--fail-on-error", options.failOnError, "fail the run (exit 7) when an error is logged once the game runs");
    run->add_flag("--log-frames", options.logFrames, "start every log line with its frame number");
    run->add_option("--sdk", options.sdkSettings,
                    "the publisher SDK emulator's settings: accounts, answers, failures, delays (docs/sdk-emulator.md)");
    // The daily loop of a game team (docs/runner.md, docs/writing-a-game.md).
    run->add_flag("--watch", options.watch, "reload changed scripts, configuration and assets of the source folder in the running game");
    run->add_flag("--console", options.console, "a Lua prompt on standard input; chunks run between frames (:help)");
    run->add_flag("--report", options.report, "print what the game still holds, log counts, frames and time at exit");
    run->add_option("--log-level", options.log.level, "the least level shown on standard error")
        ->check(CLI::IsMember({"log", "warning", "error"}))
        ->capture_default_str();
    run->add_flag("--quiet", options.log.quiet, "leave out the lines every healthy start prints (listeners and --report still count them)");
    run->add_option("--color", options.log.colour, "level colours: auto (a terminal without NO_COLOR), always, never")
        ->check(CLI::IsMember({"auto", "always", "never"}))
        ->capture_default_str();
    std::string newFolder;
    auto* create = app.add_subcommand("new", "write a minimal working game to start from (docs/writing-a-game.md)");
    create->add_option("folder", newFolder, "the game's source folder (made; must be empty)")->required();
    std::string annotationsFolder;
    auto* annotations = app.add_subcommand("lua-annotations", "write Lua language-server annotation files for every bound class");
    annotations->add_option("folder", annotationsFolder, "where to write them (created when missing)")->required();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 prints the help or the error and returns its own code; every code but 0 becomes
        // 64, which keeps usage errors apart from the runner's other statuses.
        return app.exit(e) == 0 ? 0 : Velmora::kExitUsage;  // --help is not a failure
    }
    if (*create) return Velmora::NewGame(newFolder);
    if (*annotations) {
        // Comes before the writing: WriteAnnotations is handed only a folder, so the classes it
        // describes have to be registered already.
        GameFramework::RegisterScriptClasses();
        try {
            auto files = Engine::Lua::WriteAnnotations(annotationsFolder);
            std::printf("velmora: wrote %zu annotation files to %s\n", files.size(), annotationsFolder.c_str());
            return 0;
        } catch (const std::exception& e) {
            std::fprintf(stderr, "velmora lua-annotations: %s: %s (give a folder that can be written)\n", Engine::ErrorTypeName(e), e.what());
            return Velmora::kExitCannotStart;
        }
    }
    // Screenshots are PNG files: another name would hold PNG bytes under a misleading extension.
    for (const auto& file : shotFiles) {
        // Only the text from the last dot counts: "Shot.PNG" passes once lowered, "a.png.bak" is
        // refused, and a name without a dot gives an empty extension and is refused too.
        const auto dot = file.rfind('.');
        std::string extension = dot == std::string::npos ? std::string() : file.substr(dot);
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which the bytes of a non-ASCII name can be where char is signed.
        for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (extension != ".png") {
            std::fprintf(stderr, "velmora run: --screenshot %s: screenshots are PNG files, give a name ending in .png\n", file.c_str());
            return Velmora::kExitUsage;
        }
    }
    // Each --screenshot-frame belongs to the --screenshot just before it.
    size_t nextFile = 0, nextFrame = 0;
    // The parse order holds an entry for each use of an option, so the nth --screenshot met here
    // matches the nth file. For "--screenshot a.png --screenshot-frame 30 --screenshot b.png" the
    // result is files a.png and b.png with frames 30 and 0.
    for (const CLI::Option* o : run->parse_order()) {
        if (o == shotOption) {
            options.screenshots.push_back(shotFiles.at(nextFile++));
            // Pushed together with the file, so both vectors keep the same length and index; 0
            // stands for the last frame until a --screenshot-frame replaces it.
            options.screenshotFrames.push_back(0);
        } else if (o == frameOption) {
            // Refuses a frame given before any file, and a second frame for the same file, whose
            // entry is then no longer 0. The empty test has to come first, as back() needs an
            // element.
            if (options.screenshots.empty() || options.screenshotFrames.back() != 0) {
                std::fprintf(stderr, "velmora run: every --screenshot-frame follows its own --screenshot FILE\n");
                return Velmora::kExitUsage;
            }
            options.screenshotFrames.back() = shotFrames.at(nextFrame++);
        }
    }
    // Decided before the target check, because the demo runs without a package.
    if (demo) return Velmora::RunDemo(options);
    if (options.target.empty()) {
        std::fprintf(stderr, "velmora run: give an application package or folder, or --demo\n");
        return Velmora::kExitUsage;
    }
    return Velmora::RunGame(options);
}
