// A fling through a 10,000-item list for 300 frames, drawn headless (EGL) with canvas rebuild
// and batching on: the recycling scroll view (ScrollViewExtension, its rows filled from Lua)
// against a plain scroll rectangle whose content holds all 10,000 rows instantiated. Each side
// builds its own scene, so a frame draws only that side's list. Goal: the recycling list at
// least 10x cheaper per frame, with no more instances than visible rows + 2.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/support/run_times.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/lua/lua.h"
#include "engine/render/render_system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/scroll_rect.h"
#include "engine/ui/text.h"
#include "framework/ui/scroll_view_extension.h"
#include "framework/ui/ui_lua.h"
#include "tests/support/system_font.h"

namespace {

using namespace Engine;
using Game::UISystem::ScrollViewExtension;

constexpr int kItems = 10000;
constexpr float kRow = 40;
// At 60 simulated frames a second this is 50 pixels a frame, so 300 frames cover about 15,000
// pixels, or 375 rows.
constexpr float kSpeed = 3000;  // pixels a second, kept up every frame

// Both anchors are set to one point, so sizeDelta is the full size and not a difference from the
// parent's. The position is the pivot's offset from that point.
RectTransform* Rect(SceneObject* o, Vector2 anchor, Vector2 pivot, Vector2 size, Vector2 pos) {
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = anchor;
    rt->pivot = pivot;
    rt->sizeDelta = size;
    rt->SetAnchoredPosition(pos);
    return rt;
}

// Starts each benchmark from an empty scene, so the other side's list is not drawn with it. The
// function hides the engine's class of the same name, which is why the lines below spell out
// Engine::Screen.
SceneObject* Screen() {
    Runtime::Reset();
    Runtime::UseSimulatedClock(1.0 / 60);
    Engine::Screen::width = 1280;
    Engine::Screen::height = 720;
    SceneObject* canvas = SceneObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    return canvas;
}

// A row: a background image and a label.
SceneObject* Row(const std::string& name, Transform* parent, const std::string& label) {
    // The row is 2 pixels lower than the kRow step, which leaves a gap between rows. It is created
    // at the parent's top left corner, and whoever lists it moves it from there.
    SceneObject* row = SceneObject::Create(name, parent);
    Rect(row, {0, 1}, {0, 1}, {600, kRow - 2}, {0, 0});
    row->AddComponent<Image>()->SetColor({0.2f, 0.2f, 0.3f, 1});
    SceneObject* text = SceneObject::Create("Label", row->GetTransform());
    Rect(text, {0.5f, 0.5f}, {0.5f, 0.5f}, {580, kRow - 4}, {0, 0});
    auto* t = text->AddComponent<Text>();
    t->fontSize = 20;
    t->SetText(label);
    return row;
}

// The view: 600 x 600 at the screen's centre.
SceneObject* View(SceneObject* canvas) {
    // The pivot is the top left corner, so an offset of (-300, 300) from the centre makes the view
    // reach 300 pixels to each side of it.
    SceneObject* view = SceneObject::Create("View", canvas->GetTransform());
    Rect(view, {0.5f, 0.5f}, {0, 1}, {600, 600}, {-300, 300});
    view->AddComponent<Image>()->SetColor({0, 0, 0, 0.3f});
    return view;
}

// One frame of the fling. The velocity is set again each time, so slowing down cannot make later
// frames cheaper. Near the end the content jumps back to the top: with 10,000 rows of 40 pixels
// the length is 400,000, so that happens past 398,000.
void Glide(ScrollRect& scroll, float length) {
    scroll.SetVelocity({0, kSpeed});
    if (scroll.Content()->AnchoredPosition().y > length - 2000) scroll.Content()->SetAnchoredPosition({0, 0});
    Runtime::Step();
}

void BM_RecyclingList(benchmark::State& state) {
    SceneObject* canvas = Screen();
    SceneObject* view = View(canvas);
    SceneObject* item = Row("Item", canvas->GetTransform(), "");
    auto env = std::make_unique<LuaEnv>();
    // The script reads both globals as it runs, so they must be set before DoString.
    env->Global().Set("viewGo", view);
    env->Global().Set("itemGo", item);
    // The first callback makes the table for an instance and counts it in made; the second writes
    // the label for item k. The item count is spliced into the script's text.
    env->DoString(R"(
made = 0
list = CS.Game.UISystem.ScrollViewExtension.Create(viewGo, itemGo,
  function(go, n) made = made + 1 return {label = go.Transform:Find('Label'):GetComponent('Engine.UI.Text')} end,
  function(t, k) t.label.text = 'Item ' .. k end)
list:InitRankInfo(true, )" + std::to_string(kItems) + R"()
)");
    Runtime::RunFrames(3);
    auto* list = view->GetComponent<ScrollViewExtension>();
    for (auto _ : state) Glide(*list, kItems * kRow);
    state.counters["instances"] = static_cast<double>(env->DoString("return made")[0].As<int64_t>());
    state.counters["visible+2"] = static_cast<double>(list->displayItemCounts + 2);
    // The count in made has to be read before this. The Lua environment goes first, while the
    // scene objects its callbacks refer to still exist.
    env.reset();
    Runtime::Reset();
}

void BM_PlainScrollRect(benchmark::State& state) {
    SceneObject* canvas = Screen();
    SceneObject* view = View(canvas);
    auto* scroll = view->AddComponent<ScrollRect>();
    scroll->horizontal = false;
    SceneObject* content = SceneObject::Create("Content", view->GetTransform());
    scroll->content = Rect(content, {0, 1}, {0, 1}, {600, kItems * kRow}, {0, 0});
    for (int i = 0; i < kItems; ++i) {
        SceneObject* row = Row("Row", content->GetTransform(), "Item " + std::to_string(i + 1));
        // Row i hangs 40 * i pixels below the content's top: row 3 at -120, the last one at
        // -399,960.
        row->GetComponent<RectTransform>()->SetAnchoredPosition({0, -kRow * static_cast<float>(i)});
    }
    Runtime::RunFrames(3);
    for (auto _ : state) Glide(*scroll, kItems * kRow);
    state.counters["instances"] = kItems;
    Runtime::Reset();
}

// A fixed iteration count makes both lists travel the same distance. Each repetition calls the
// function again and builds a new scene outside the timed loop.
BENCHMARK(BM_RecyclingList)->Unit(benchmark::kMicrosecond)->Iterations(300)->Repetitions(5);
BENCHMARK(BM_PlainScrollRect)->Unit(benchmark::kMicrosecond)->Iterations(300)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    // Has to be set before StartHeadless brings up the renderer. The Lua classes and the default
    // font likewise come before the benchmarks, whose scripts and labels use them.
    setenv("LP_NUM_THREADS", "2", 0);
    Debug::SetConsoleOutput(false);
    Game::UISystem::RegisterLuaClasses();
    Text::SetDefaultFont(VelmoraTest::SystemFont());
    RenderSystem::StartHeadless();
    benchmark::Initialize(&argc, argv);
    VelmoraBench::RunTimes times;
    benchmark::RunSpecifiedBenchmarks(&times);
    const auto ours = times.CpuSamples("BM_RecyclingList/iterations:300/repeats:5");
    const auto plain = times.CpuSamples("BM_PlainScrollRect/iterations:300/repeats:5");
    if (!ours.empty() && !plain.empty()) {
        // The ratio is plain over recycling, so higher is better: 5,000 us against 250 us prints
        // as 20.0x.
        const double o = VelmoraBench::RunTimes::Median(ours), p = VelmoraBench::RunTimes::Median(plain);
        std::printf("Fling through %d items, 300 frames drawn: recycling list %.1f us per frame (%.1f..%.1f) vs plain scroll rect "
                    "%.1f us (%.1f..%.1f): %.1fx cheaper (goal >= 10x)\n",
                    kItems, o, ours.front(), ours.back(), p, plain.front(), plain.back(), p / o);
    }
    RenderSystem::Stop();
    return 0;
}
