#pragma once
// Golden-image checks: a drawn frame against a committed PNG under tests/golden/, with a small
// per-channel tolerance. On a mismatch the actual image and a difference image are written to
// the build's test output folder and the failure names both. VELMORA_UPDATE_GOLDEN=1 writes the
// golden instead (review the picture before committing it).
#include <gtest/gtest.h>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/render_system.h"
#include "engine/render/screenshot.h"

namespace VelmoraTest {

inline std::filesystem::path GoldenOutputFolder() {
    return std::filesystem::path(VELMORA_BIN_DIR).parent_path() / "test-output" / "golden";
}

inline ::testing::AssertionResult MatchesGolden(const std::string& name, int tolerance = 3) {
    int w = 0, h = 0;
    const std::vector<uint8_t> actual = Engine::RenderSystem::ReadScreen(w, h);
    const auto golden = std::filesystem::path(VELMORA_SOURCE_DIR) / "tests" / "golden" / (name + ".png");
    const char* update = std::getenv("VELMORA_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
        Engine::WritePng(golden.string(), w, h, actual);
        return ::testing::AssertionSuccess() << "wrote " << golden;
    }
    const auto out = GoldenOutputFolder();
    const std::string actualPath = (out / (name + ".actual.png")).string();
    const std::string diffPath = (out / (name + ".diff.png")).string();
    int gw = 0, gh = 0, channels = 0;
    stbi_uc* expected = stbi_load(golden.string().c_str(), &gw, &gh, &channels, 4);
    if (!expected) {
        Engine::WritePng(actualPath, w, h, actual);
        return ::testing::AssertionFailure() << "no golden image " << golden << "; the actual image is " << actualPath;
    }
    if (gw != w || gh != h) {
        stbi_image_free(expected);
        Engine::WritePng(actualPath, w, h, actual);
        return ::testing::AssertionFailure() << name << ": golden is " << gw << "x" << gh << ", drawn " << w << "x" << h
                                             << "; the actual image is " << actualPath;
    }
    std::vector<uint8_t> diff(actual.size());
    size_t bad = 0;
    int worst = 0;
    for (size_t i = 0; i < actual.size(); i += 4) {
        int d = 0;
        for (int c = 0; c < 4; ++c) d = std::max(d, std::abs(int(actual[i + c]) - int(expected[i + c])));
        worst = std::max(worst, d);
        const bool off = d > tolerance;
        bad += off;
        // Differences in red over a dimmed copy of the golden.
        diff[i] = off ? 255 : expected[i] / 4;
        diff[i + 1] = off ? 0 : expected[i + 1] / 4;
        diff[i + 2] = off ? 0 : expected[i + 2] / 4;
        diff[i + 3] = 255;
    }
    stbi_image_free(expected);
    if (bad == 0) return ::testing::AssertionSuccess();
    Engine::WritePng(actualPath, w, h, actual);
    Engine::WritePng(diffPath, w, h, diff);
    return ::testing::AssertionFailure() << name << ": " << bad << " pixels differ by more than " << tolerance
                                         << " (worst " << worst << "); actual " << actualPath << ", difference " << diffPath;
}

}  // namespace VelmoraTest
