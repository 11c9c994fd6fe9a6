/*
 * Collects screenshot requests during a frame and writes them at its end. CaptureScreenshot checks
 * the name, starts headless drawing if nothing draws yet, and queues the full path. The first
 * accepted request also adds the service that runs WritePending.
 */
#include "engine/render/screen_capture.h"

#include <filesystem>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/render/render_system.h"

namespace Engine {
namespace {

namespace fs = std::filesystem;

struct Captures {
    std::string folder;
    std::vector<std::string> pending;
    int service = -1;
};
Captures& C() {
    static Captures captures;
    return captures;
}

void WritePending() {
    // Taken out of the shared list first, so a request that arrives while these are written waits
    // for the next run. One failed file is logged and the others are still written.
    auto pending = std::move(C().pending);
    C().pending.clear();
    for (const std::string& path : pending) {
        try {
            RenderSystem::WriteScreenshot(path);
            Debug::Log("velmora: wrote the screenshot " + path);
        } catch (const std::exception& e) {
            Debug::LogError(std::string("ScreenCapture: ") + e.what());
        }
    }
}

}  // namespace

void ScreenCapture::SetFolder(const std::string& folder) { C().folder = folder; }
const std::string& ScreenCapture::Folder() { return C().folder; }

void ScreenCapture::CaptureScreenshot(const std::string& filename) {
    const fs::path name(filename);
    bool climbs = false;
    // Compares whole path parts, so a..b.png passes while shots/../b.png is refused.
    for (const auto& part : name) climbs = climbs || part == "..";
    if (C().folder.empty()) {
        Debug::Log("ScreenCapture: no screenshot folder (--screenshot-dir), " + filename + " not written");
        return;
    }
    // Joining a folder with an absolute path drops the folder, so such names must be stopped here.
    if (filename.empty() || name.is_absolute() || climbs) {
        Debug::LogError("ScreenCapture: \"" + filename + "\" must be a file name inside the screenshot folder");
        return;
    }
    // Case counts, so A.PNG is refused; so is a bare .png, which has no extension.
    if (name.extension() != ".png") {
        // The file is PNG whatever its name says: a name that lies would mislead every viewer.
        Debug::LogError("ScreenCapture: \"" + filename + "\" must end in .png (screenshots are PNG files)");
        return;
    }
    if (!RenderSystem::IsDrawing()) {
        try {
            RenderSystem::StartHeadless();
        } catch (const std::exception& e) {
            Debug::LogError(std::string("ScreenCapture: ") + e.what());
            return;
        }
    }
    if (C().service < 0) {
        C().service = Runtime::AddService(FramePhase::EndOfFrame, WritePending);
        Runtime::AddResetHook([] { C().pending.clear(); });
    }
    C().pending.push_back((fs::path(C().folder) / name).string());
}

}  // namespace Engine
