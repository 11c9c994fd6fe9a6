#pragma once
// Runs a packaged game: configures the platform profile, goes through the update phase, loads
// the built-in scene "Main" (whose application root boots every manager) and runs the frame
// loop until the game quits or the frame limit is reached.
#include <string>

namespace Velmora {

struct RunOptions {
    std::string target;          // an application package (.apk) or a packaged assets folder
    std::string dataFolder;      // read-only data folder (default: beside the target)
    std::string writableFolder;  // the app's writable data folder
    int frames = 0;              // 0: until the game quits
    double fixedStep = 0;        // 0: the real clock
    bool window = false;
    std::string inputScript;     // replay this input script (JSON lines)
    std::string recordInput;     // write the session's input to this file
    std::string patchRoot;       // the patch server root; empty: no update phase
    std::string patchKeyFile;    // PEM Ed25519 public key the version records must be signed with
    std::string caBundle;        // extra trusted certificates (PEM)
    bool acceptUpdate = false;   // take a resource update without asking (no update screen yet)
    std::string version = "1.0.0";
    std::string bundleId = "com.velmora.sample";
};

// Returns the process exit status: 0 on a clean end, 2 when the game cannot start.
int RunGame(const RunOptions& options);
// Runs the engine-only demo scene (no package) on the same loop.
int RunDemo(const RunOptions& options);

}  // namespace Velmora
