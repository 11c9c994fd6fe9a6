/*
 * Keeps a list of screenshots still to write and saves each one once. AfterFrame writes those
 * whose frame has just ended; entries with frame 0 match no frame there and wait for Finish, which
 * writes them and names the ones still missing. AfterFrame must therefore run for each frame, and
 * Finish once at the end.
 */
#include "app/screenshots.h"

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/render/render_system.h"

namespace Velmora {

ScreenshotPlan::ScreenshotPlan(const std::vector<std::string>& files, const std::vector<int>& frames) {
    if (frames.size() != files.size()) throw Engine::ArgumentError("every screenshot needs its frame (0: the last)");
    for (size_t i = 0; i < files.size(); ++i) {
        if (frames[i] < 0) throw Engine::ArgumentError("--screenshot-frame counts from 1");
        m_shots.push_back({files[i], frames[i]});
    }
}

void ScreenshotPlan::Write(Shot& shot, int frame) {
    Engine::RenderSystem::WriteScreenshot(shot.file);
    shot.written = true;
    Engine::Debug::Log("velmora: wrote the screenshot " + shot.file + " (frame " + std::to_string(frame) + ")");
}

void ScreenshotPlan::AfterFrame(int frame) {
    for (Shot& s : m_shots)
        if (!s.written && s.frame == frame) Write(s, frame);
}

std::string ScreenshotPlan::Finish(int lastFrame) {
    std::string missed;
    for (Shot& s : m_shots) {
        if (s.written) continue;
        // A run of no frames has nothing to save, so a file with frame 0 is then reported as
        // missed too.
        if (s.frame == 0 && lastFrame > 0) Write(s, lastFrame);
        else missed += (missed.empty() ? "" : "; ") + s.file + " (frame " + std::to_string(s.frame) + ", the run ended after frame " +
                       std::to_string(lastFrame) + ")";
    }
    return missed.empty() ? missed : "screenshots not written: " + missed;
}

}  // namespace Velmora
