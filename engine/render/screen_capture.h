#pragma once
// Screenshots a game asks for: CaptureScreenshot("login.png") writes this frame, as drawn, at the
// end of the frame. A headless run that draws nothing starts drawing for it (EGL, off screen).
// Names are relative to the screenshot folder (the runner's --screenshot-dir) and may not leave
// it; without a folder a request is logged and skipped, so game CI neither draws nor writes.
#include <string>

namespace Engine {

class ScreenCapture {
public:
    // Logs an error and writes nothing for a name that is absolute or climbs out of the folder,
    // or when no drawing context can be made.
    static void CaptureScreenshot(const std::string& filename);
    static void SetFolder(const std::string& folder);
    static const std::string& Folder();
};

}  // namespace Engine
