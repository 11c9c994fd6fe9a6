#pragma once
// Runs a packaged game: configures the platform profile, runs the update scene (or, for a game
// without one, the headless update phase) when a patch server is given, then the built-in scene
// "Main" (whose application root boots every manager), in one frame loop until the game quits
// or the frame limit is reached.
#include <string>
#include <vector>

#include "app/log_options.h"

namespace Velmora {

// The runner's exit statuses (docs/runner.md): a game team's CI tells the failures apart by them.
enum ExitStatus : int {
    kExitClean = 0,           // the game quit, or the frame limit came after the game started
    kExitScreenshotMissing = 1, // a screenshot asked for could not be written
    kExitCannotStart = 2,     // no target, damaged package, no "Main" scene or root, a manager failed
    kExitScriptError = 3,     // the entry module (or a module it requires) failed to compile or run
    kExitMissingModule = 4,   // a required script module does not exist
    kExitGameStartFailed = 5, // Game.Start raised an error, or the scripts define no Game.Start
    kExitNotStarted = 6,      // the frame limit came before the game started
    kExitErrorsLogged = 7,    // --fail-on-error: errors were logged once the game was running
    kExitUsage = 64,          // the command line is wrong
};

struct RunOptions {
    std::string target;          // an application package (.apk), a packaged assets folder or a game's source folder
    std::string dataFolder;      // read-only data folder (default: beside the target)
    std::string writableFolder;  // the app's writable data folder (default: one per bundle id)
    int frames = 0;              // 0: until the game quits
    double fixedStep = 0;        // 0: the real clock
    bool window = false;
    std::string inputScript;     // replay this input script (JSON lines)
    std::string recordInput;     // write the session's input to this file
    std::vector<std::string> screenshots;  // PNG files; drawing headless unless there is a window
    std::vector<int> screenshotFrames;     // the frame of each file (0: the last)
    std::string screenshotDir;             // where the game's own CaptureScreenshot calls write
    float dpi = 0;                         // the screen's dpi where the platform reports none; 0: 160
    std::string patchRoot;       // the patch server root; empty: no update phase
    std::string patchKeyFile;    // PEM Ed25519 public key the version records must be signed with
    std::string caBundle;        // extra trusted certificates (PEM)
    bool acceptUpdate = false;   // answer the update prompt with "BtnConfirm" (else "BtnCancel"; a window's player answers)
    bool updateScreenshots = false;  // the update scene's prompt and mid-download frames into screenshotDir
    std::string version = "1.0.0";
    std::string bundleId;        // empty: the package's own ("bin/app.json")
    bool failOnError = false;    // an error logged once the game runs fails the run
    bool logFrames = false;      // every log line starts with its frame number
    std::string sdkSettings;     // the SDK emulator's settings file (docs/sdk-emulator.md); empty: its defaults
    // The daily loop: a source folder watched for changes, a Lua prompt on standard input, an
    // inspection report at exit, and what the terminal shows of the log.
    bool watch = false;
    bool console = false;
    bool report = false;
    LogOptions log;
};

// Returns the process exit status (ExitStatus).
int RunGame(const RunOptions& options);
// Runs the engine-only demo scene (no package) on the same loop.
int RunDemo(const RunOptions& options);

}  // namespace Velmora
