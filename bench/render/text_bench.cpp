// 2,000 lines of mixed Latin and CJK text, laid out and drawn every frame with only the glyph
// cache warm (every text's mesh is rebuilt each frame), against shaping the same lines with
// HarfBuzz and rendering their glyphs with FreeType without any cache. The cold first frame
// (empty glyph atlases) is printed too.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/run_times.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

namespace {

using namespace Engine;
// Times the engine's Text on generated lines at two depths, meshes only and whole frames, against
// direct HarfBuzz and FreeType calls on the same strings and font bytes. Build() makes the scene
// on first use and clocks its very first frame, which also fills the glyph cache for the
// benchmarks that follow. The cold time is therefore taken once per process and kept in World
// until main prints it.
constexpr int kLines = 2000;
const char* kFontPath = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

// Gives the same lines on every call, so Build() and the raw benchmark work on equal text.
std::vector<std::string> Lines() {
    static const char* latin[] = {"Wooden Sword", "Apple", "the brave hero", "gold coins", "Oak Shield", "market day", "level up"};
    static const char* cjk[] = {"欢迎来到", "维尔莫拉", "小镇商店", "今天有新货", "完成委托", "获得金币", "勇敢的冒险者"};
    std::vector<std::string> lines;
    for (int i = 0; i < kLines; ++i)
        lines.push_back(std::string(cjk[i % 7]) + " " + latin[(i * 3) % 7] + " " + cjk[(i * 5 + 1) % 7] + " #" + std::to_string(i));
    return lines;
}

struct World {
    std::shared_ptr<Font> font;
    std::vector<Text*> texts;
    double coldFrameMs = 0;
};

// Creates the scene on the first call and returns the same one afterwards.
World& Build() {
    static World* w = [] {
        auto* world = new World();
        setenv("LP_NUM_THREADS", "2", 0);
        Debug::SetConsoleOutput(false);
        Runtime::UseSimulatedClock(1.0 / 60);
        Screen::width = 1280;
        Screen::height = 720;
        RenderSystem::StartHeadless();
        std::ifstream in(kFontPath, std::ios::binary);
        // The stream iterators copy the file byte for byte, with no skipping of whitespace; the
        // empty braces are the end iterator.
        world->font = std::make_shared<Font>("wqy-microhei", std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
        // The Text objects below are given no font of their own, so the default must be set before
        // they are drawn.
        Text::SetDefaultFont(world->font);
        auto* camera = SceneObject::Create("Camera")->AddComponent<Camera>();
        (void)camera;
        SceneObject* root = SceneObject::Create("Canvas");
        root->AddComponent<RectTransform>();
        root->AddComponent<Canvas>();
        const auto lines = Lines();
        for (int i = 0; i < kLines; ++i) {
            SceneObject* o = SceneObject::Create("line", root->GetTransform());
            auto* rt = o->AddComponent<RectTransform>();
            rt->SetSizeDelta({600, 24});
            rt->SetAnchoredPosition({static_cast<float>((i / 30) % 2) * 600 - 300, static_cast<float>(i % 30) * 24 - 350});
            auto* t = o->AddComponent<Text>();
            t->fontSize = 18;
            t->SetText(lines[static_cast<size_t>(i)]);
            world->texts.push_back(t);
        }
        // The clock starts after the scene is made and before anything is drawn. An earlier frame
        // would warm the atlases and spoil the cold figure.
        const auto begin = std::chrono::steady_clock::now();
        RenderSystem::RenderFrame();
        RenderSystem::Finish();
        world->coldFrameMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        return world;
    }();
    return *w;
}

void BM_OursLayoutAndDraw(benchmark::State& state) {
    World& w = Build();
    for (auto _ : state) {
        for (Text* t : w.texts) t->SetVerticesDirty();  // no cached meshes: every line laid out again
        RenderSystem::RenderFrame();
        state.PauseTiming();
        RenderSystem::Finish();
        state.ResumeTiming();
    }
}

// Our CPU side of the same frame: layout and meshes, without llvmpipe's triangle work.
void BM_OursLayoutAndMesh(benchmark::State& state) {
    World& w = Build();
    size_t vertices = 0;
    for (auto _ : state) {
        for (Text* t : w.texts) {
            t->SetVerticesDirty();
            // Asking for the mesh right after marking it dirty forces the layout without drawing a
            // frame. The sum gives the loop a result that the compiler can't drop.
            vertices += static_cast<size_t>(t->Mesh().CurrentVertCount());
        }
    }
    benchmark::DoNotOptimize(vertices);
}

// Shapes each line and renders every glyph occurrence anew, keeping no bitmap, so a repeated
// character costs the full price each time.
void BM_RawShapeAndRender(benchmark::State& state) {
    World& w = Build();
    const auto lines = Lines();
    FT_Library library;
    FT_Init_FreeType(&library);
    FT_Face face;
    // FreeType doesn't copy the memory, so the bytes must outlive the face; the font in World
    // does. Index 0 picks the first face of the collection.
    FT_New_Memory_Face(library, w.font->Bytes().data(), static_cast<FT_Long>(w.font->Bytes().size()), 0, &face);
    // The same size as the Text objects' fontSize. It has to be set before the HarfBuzz font is
    // made, which takes its scale from the face.
    FT_Set_Pixel_Sizes(face, 0, 18);
    hb_font_t* font = hb_ft_font_create_referenced(face);
    hb_buffer_t* buffer = hb_buffer_create();
    long pixels = 0;
    for (auto _ : state) {
        for (const std::string& line : lines) {
            hb_buffer_clear_contents(buffer);
            hb_buffer_add_utf8(buffer, line.c_str(), static_cast<int>(line.size()), 0, static_cast<int>(line.size()));
            // Clearing the buffer also drops script, direction and language, so they are guessed
            // again for each line. The whole mixed line is shaped as one run.
            hb_buffer_guess_segment_properties(buffer);
            hb_shape(font, buffer, nullptr, 0);
            unsigned n = 0;
            const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &n);
            // After shaping, codepoint holds a glyph index rather than a Unicode value, which is
            // what FT_Load_Glyph expects. It returns 0 on success.
            for (unsigned i = 0; i < n; ++i)
                if (!FT_Load_Glyph(face, info[i].codepoint, FT_LOAD_RENDER | FT_LOAD_NO_HINTING)) pixels += face->glyph->bitmap.rows;
        }
    }
    benchmark::DoNotOptimize(pixels);
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

BENCHMARK(BM_OursLayoutAndDraw)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OursLayoutAndMesh)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_RawShapeAndRender)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    VelmoraBench::RunTimes times;
    benchmark::RunSpecifiedBenchmarks(&times);
    auto cpu = [&](const std::string& name) { return times.Cpu(name); };
    const double drawn = cpu("BM_OursLayoutAndDraw"), laidOut = cpu("BM_OursLayoutAndMesh"), anchor = cpu("BM_RawShapeAndRender");
    if (laidOut > 0 && anchor > 0) {
        std::printf("\ntext: 2000 mixed Latin/CJK lines, raw shaping + rendering without cache %.2f ms CPU\n", anchor);
        std::printf("text: ours, laid out and meshed every frame (glyph cache warm) %.2f ms: %.1fx faster (goal >= 5x)\n", laidOut, anchor / laidOut);
        std::printf("text: ours, laid out and drawn (with llvmpipe's work on the %s) %.2f ms: %.1fx faster\n", "submitting thread", drawn,
                    anchor / drawn);
        // The world already exists here, since the check above passes only after benchmarks have
        // run; this call just reads the stored time.
        std::printf("text: cold first frame (empty glyph atlases), laid out and drawn: %.1f ms\n", Build().coldFrameMs);
    }
    RenderSystem::Stop();
    return 0;
}
