#pragma once
// The runner's --screenshot files: each is written after its frame, or after the run's last
// frame when its frame is 0.
#include <string>
#include <vector>

namespace Velmora {

class ScreenshotPlan {
public:
    // `frames` go with `files` one to one (0: the last frame). Throws Engine::ArgumentError when
    // the lists differ in length or a frame is negative.
    ScreenshotPlan(const std::vector<std::string>& files, const std::vector<int>& frames);
    bool Empty() const { return m_shots.empty(); }
    // Writes the files due after frame `frame` (1 = the first frame of the run).
    void AfterFrame(int frame);
    // After the last frame: writes the files without a frame; returns why one with a frame the
    // run never reached was not written (empty when every file was written).
    std::string Finish(int lastFrame);

private:
    struct Shot {
        std::string file;
        int frame;  // 0: the last frame
        bool written = false;
    };
    void Write(Shot& shot, int frame);
    std::vector<Shot> m_shots;
};

}  // namespace Velmora
