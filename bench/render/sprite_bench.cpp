// 10,000 16-pixel sprites from one atlas in 8 sorting layers at 1280x720 on llvmpipe
// (LP_NUM_THREADS=2): our renderer (sort, batch, one draw per run) against the same sprites drawn
// with hand-written GL, one draw call each. Figures: the CPU time of submitting a frame (the
// main thread's CPU; llvmpipe rasterises on its own threads) and, separately, the time until the
// GPU has finished the frame.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <random>
#include <vector>

#include "bench/support/run_times.h"
#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_renderer.h"

namespace {

using namespace Engine;
// Draws one random sprite scene through the engine and through plain GL calls, and prints the CPU
// and wall times of both. Build() sets up everything on its first call: the GL context, the atlas,
// the scene objects and a sorted list of the same sprites for HandWrittenFrame. Both sides share
// that one context, so the context has to exist before any GL call here. Further benchmarks time
// parts of the work alone, the draw list and a single prepared draw, and main uses them to split
// up the submit time.
constexpr int kSprites = 10000, kLayers = 8, kCells = 64;

// One sprite as the plain GL side needs it. x and y are its centre in pixels, cell is 0 to 63,
// layer 0 to 7 and order 0 to 15.
struct SpriteData {
    float x, y;
    int cell, layer, order;
};

// The scene data and GL objects shared by the benchmarks. The GL names belong to the context that
// Build() starts and are of no use after RenderSystem::Stop().
struct World {
    std::shared_ptr<Texture2D> atlas;
    std::vector<std::shared_ptr<Sprite>> cells;
    std::vector<SpriteData> sprites;  // in the order the hand-written anchor draws them
    GLuint program = 0, vbo = 0, vao = 0, texture = 0, framebuffer = 0, target = 0;
    GLint offsetLoc = -1, uvLoc = -1, texLoc = -1;
};

// Returns the one world, made on the first call. It is never deleted, so the atlas and sprites it
// holds aren't released by static destruction after main has stopped the renderer.
World& Build() {
    static World* w = [] {
        auto* world = new World();
        // The last argument 0 keeps a value already set in the environment. This comes before the
        // renderer starts, since llvmpipe reads the variable when it is set up.
        setenv("LP_NUM_THREADS", "2", 0);
        Debug::SetConsoleOutput(false);
        Runtime::UseSimulatedClock(1.0 / 60);
        Screen::width = 1280;
        Screen::height = 720;
        // Gives this thread the GL context that the calls below need.
        RenderSystem::StartHeadless();
        // A 128 x 128 atlas of 64 cells of 16 x 16, each its own colour.
        std::vector<uint8_t> px(128 * 128 * 4);
        for (int y = 0; y < 128; ++y)
            for (int x = 0; x < 128; ++x) {
                // Cells count along x first: the pixel x = 37, y = 20 lies in cell 1 * 8 + 2 = 10.
                const int cell = (y / 16) * 8 + x / 16;
                uint8_t* p = &px[(y * 128 + x) * 4];
                // The values stay within a byte: cell 63 gets red 40 + 189 = 229 and green 255 -
                // 189 = 66. Red alone already differs from cell to cell.
                p[0] = static_cast<uint8_t>(40 + cell * 3), p[1] = static_cast<uint8_t>(255 - cell * 3), p[2] = static_cast<uint8_t>((cell * 37) % 255);
                // The first row and column of a cell are transparent, so blending has a visible
                // effect.
                p[3] = (x % 16 == 0 || y % 16 == 0) ? 0 : 255;
            }
        // The anchor's own copy of the atlas and its own 1280 x 720 target.
        glGenTextures(1, &world->texture);
        glBindTexture(GL_TEXTURE_2D, world->texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 128, 128, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        // The default minifying filter wants mipmaps; with level 0 alone the texture would be
        // incomplete and couldn't be sampled.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glGenTextures(1, &world->target);
        glBindTexture(GL_TEXTURE_2D, world->target);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1280, 720, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &world->framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, world->framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, world->target, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) std::fprintf(stderr, "the anchor's target is incomplete\n");
        // The pixels are moved away here, so the upload for the plain GL side has to come before
        // this line.
        world->atlas = std::make_shared<Texture2D>("atlas", 128, 128, std::move(px));
        for (int c = 0; c < kCells; ++c) {
            // Cell 10 gets the rectangle at x = 32, y = 16. The pivot of 0.5, 0.5 makes an
            // object's position the sprite's centre, as the hand-written vertex shader also
            // assumes.
            auto s = std::make_shared<Sprite>("cell", world->atlas, SpriteRect{static_cast<float>(c % 8) * 16, static_cast<float>(c / 8) * 16, 16, 16}, 0.5f, 0.5f);
            s->SetPixelsPerUnit(1);  // one world unit per pixel: the camera maps units to pixels
            world->cells.push_back(s);
        }
        std::vector<std::string> layers;
        // The list index is the layer number: SpriteData::layer picks its name from here, and the
        // sort below compares the same number.
        for (int l = 0; l < kLayers; ++l) layers.push_back(l == 0 ? "Default" : "L" + std::to_string(l));
        SortingLayer::SetLayers(layers);
        auto* camera = SceneObject::Create("Camera")->AddComponent<Camera>();
        camera->orthographic = true;
        // Half of the 720-pixel height. With the camera at 640, 360, world x runs from 0 to 1280
        // and y from 0 to 720, the same coordinates the plain GL shader takes.
        camera->orthographicSize = 360;
        camera->GetTransform()->SetPosition({640, 360, -10});
        // The fixed seed gives the same scene in every run. The raw generator output is used
        // because the standard fixes its sequence, unlike that of the distributions.
        std::mt19937 rng(42);
        for (int i = 0; i < kSprites; ++i) {
            // x falls in 8 to 1271 and y in 8 to 711, so a 16-pixel sprite around that centre
            // stays wholly on the 1280 x 720 target. Braces evaluate from left to right, which
            // keeps the order of the random draws fixed.
            SpriteData d{static_cast<float>(rng() % 1264 + 8), static_cast<float>(rng() % 704 + 8), static_cast<int>(rng() % kCells),
                         static_cast<int>(rng() % kLayers), static_cast<int>(rng() % 16)};
            auto* r = SceneObject::Create("s")->AddComponent<SpriteRenderer>();
            r->SetSprite(world->cells[static_cast<size_t>(d.cell)]);
            r->sortingLayerID = SortingLayer::NameToID(layers[static_cast<size_t>(d.layer)]);
            r->sortingOrder = d.order;
            r->GetTransform()->SetPosition({d.x, d.y, 0});
            world->sprites.push_back(d);
        }
        // Blended sprites must be painted from back to front: by layer, then by order. A stable
        // sort leaves sprites equal in both in the order they were created.
        std::stable_sort(world->sprites.begin(), world->sprites.end(),
                         [](const SpriteData& a, const SpriteData& b) { return a.layer != b.layer ? a.layer < b.layer : a.order < b.order; });

        // The anchor's GL: one quad in a buffer, moved and cut per sprite by uniforms.
        const char* vs = "#version 300 es\nlayout(location=0) in vec2 p;\nuniform vec4 u_offset;\nuniform vec4 u_uv;\nout vec2 v_uv;\n"
                         "void main() { v_uv = u_uv.xy + p * u_uv.zw; vec2 px = u_offset.xy + (p - 0.5) * 16.0;\n"
                         "gl_Position = vec4(px / vec2(640.0, 360.0) - 1.0, 0.0, 1.0); }\n";
        const char* fs = "#version 300 es\nprecision mediump float;\nin vec2 v_uv;\nuniform sampler2D tex;\nout vec4 o;\n"
                         "void main() { o = texture(tex, v_uv); }\n";
        auto compile = [](GLenum stage, const char* src) {
            GLuint s = glCreateShader(stage);
            glShaderSource(s, 1, &src, nullptr);
            glCompileShader(s);
            return s;
        };
        world->program = glCreateProgram();
        glAttachShader(world->program, compile(GL_VERTEX_SHADER, vs));
        glAttachShader(world->program, compile(GL_FRAGMENT_SHADER, fs));
        glLinkProgram(world->program);
        // Locations exist only after linking. They are looked up once, so the frame loop pays for
        // no name lookups.
        world->offsetLoc = glGetUniformLocation(world->program, "u_offset");
        world->uvLoc = glGetUniformLocation(world->program, "u_uv");
        world->texLoc = glGetUniformLocation(world->program, "tex");
        glGenVertexArrays(1, &world->vao);
        glGenBuffers(1, &world->vbo);
        // One frame ahead of the timed loops, so work done only on the first frame isn't measured.
        RenderSystem::RenderFrame();  // uploads the atlas; the anchor samples the same texture object
        return world;
    }();
    return *w;
}

// Submits a whole frame with two uniform calls and one draw per sprite. It sets all the state it
// depends on each time, because engine frames run in the same context between its calls.
void HandWrittenFrame(World& w) {
    glBindFramebuffer(GL_FRAMEBUFFER, w.framebuffer);
    glViewport(0, 0, 1280, 720);
    glClearColor(0.1f, 0.1f, 0.1f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Without a depth test the later draw covers the earlier one, so the order of w.sprites
    // decides what is on top.
    glDisable(GL_DEPTH_TEST);
    glUseProgram(w.program);
    glBindVertexArray(w.vao);
    glBindBuffer(GL_ARRAY_BUFFER, w.vbo);
    // Four corners in triangle-strip order; the vertex shader centres the quad and scales it to 16
    // pixels.
    static const float quad[] = {0, 0, 1, 0, 0, 1, 1, 1};
    glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, w.texture);
    // glUniform calls act on the program in use, so they must follow glUseProgram.
    glUniform1i(w.texLoc, 0);
    for (const SpriteData& s : w.sprites) {
        glUniform4f(w.offsetLoc, s.x, s.y, 0, 0);
        // Cell 10 starts at u = 2 / 8 = 0.25 and v = 1 / 8 = 0.125; each cell spans an eighth of
        // the atlas either way.
        glUniform4f(w.uvLoc, static_cast<float>(s.cell % 8) / 8, static_cast<float>(s.cell / 8) / 8, 1.0f / 8, 1.0f / 8);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    }
}

// Times RenderFrame() alone. The wait for the GPU happens with the clock paused, so unfinished
// work from one frame doesn't slow the submit of the next.
void BM_OursSubmit(benchmark::State& state) {
    World& w = Build();
    (void)w;
    for (auto _ : state) {
        RenderSystem::RenderFrame();
        state.PauseTiming();
        RenderSystem::Finish();
        state.ResumeTiming();
    }
    state.counters["draws"] = RenderSystem::LastFrame().drawCalls;
}

// Where our submit time goes: building and sorting the draw list alone, no GL.
void BM_OursListOnly(benchmark::State& state) {
    Build();
    Camera* camera = Camera::AllCameras().front();
    DrawList list;
    for (auto _ : state) {
        // The list is reused, so without this each pass would add the whole scene again.
        list.Clear();
        for (Renderer* r : Renderer::All()) r->Emit(list, *camera);
        list.Finish(true);
    }
}

// The driver's share: the same triangles as one prepared draw (no list, no upload).
void BM_DriverOneDraw(benchmark::State& state) {
    // The list is built before the loop and isn't timed; its geometry is copied into GL buffers
    // once.
    World& w = Build();
    Camera* camera = Camera::AllCameras().front();
    DrawList list;
    for (Renderer* r : Renderer::All()) r->Emit(list, *camera);
    list.Finish(true);
    // Static because the library may call this function several times with different iteration
    // counts. The scene doesn't change in between, so the buffers filled by the first call still
    // match the index count of a later list.
    static GLuint vao = 0, vbo = 0, ibo = 0, program = 0;
    if (!vao) {
        // Vertex positions are taken as world units, which are pixels here: 1280, 720 maps to the
        // corner 1, 1.
        const char* vs = "#version 300 es\nlayout(location=0) in vec3 p;\nlayout(location=2) in vec2 uv;\nout vec2 v_uv;\n"
                         "void main() { v_uv = uv; gl_Position = vec4(p.xy / vec2(640.0, 360.0) - 1.0, 0.0, 1.0); }\n";
        const char* fs = "#version 300 es\nprecision mediump float;\nin vec2 v_uv;\nuniform sampler2D tex;\nout vec4 o;\n"
                         "void main() { o = texture(tex, v_uv); }\n";
        auto compile = [](GLenum stage, const char* src) {
            GLuint sh = glCreateShader(stage);
            glShaderSource(sh, 1, &src, nullptr);
            glCompileShader(sh);
            return sh;
        };
        program = glCreateProgram();
        glAttachShader(program, compile(GL_VERTEX_SHADER, vs));
        glAttachShader(program, compile(GL_FRAGMENT_SHADER, fs));
        glLinkProgram(program);
        glGenVertexArrays(1, &vao);
        // Bound before the buffers, because a vertex array records the index buffer and attribute
        // setup. The loop then needs to bind only the array.
        glBindVertexArray(vao);
        glGenBuffers(1, &vbo);
        glGenBuffers(1, &ibo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.Vertices().size() * sizeof(RenderVertex)), list.Vertices().data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        // Four bytes per index, matching GL_UNSIGNED_INT in the draw call.
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list.Indices().size() * 4), list.Indices().data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(RenderVertex), nullptr);
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(RenderVertex), reinterpret_cast<void*>(offsetof(RenderVertex, uv0)));
    }
    for (auto _ : state) {
        glBindFramebuffer(GL_FRAMEBUFFER, w.framebuffer);
        glViewport(0, 0, 1280, 720);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_BLEND);
        glUseProgram(program);
        glBindVertexArray(vao);
        glBindTexture(GL_TEXTURE_2D, w.texture);
        // One call can cover all layers because every cell is in the same texture and the index
        // order already is the paint order.
        glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(list.Indices().size()), GL_UNSIGNED_INT, nullptr);
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
}

void BM_HandWrittenSubmit(benchmark::State& state) {
    World& w = Build();
    for (auto _ : state) {
        HandWrittenFrame(w);
        state.PauseTiming();
        glFinish();
        state.ResumeTiming();
    }
    state.counters["draws"] = kSprites;
}

// Keeps the wait inside the timed part, unlike the submit benchmark.
void BM_OursToGpuFinish(benchmark::State& state) {
    Build();
    for (auto _ : state) {
        RenderSystem::RenderFrame();
        RenderSystem::Finish();
    }
}

void BM_HandWrittenToGpuFinish(benchmark::State& state) {
    World& w = Build();
    for (auto _ : state) {
        HandWrittenFrame(w);
        glFinish();
    }
}

BENCHMARK(BM_OursSubmit)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_OursListOnly)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_DriverOneDraw)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_HandWrittenSubmit)->Unit(benchmark::kMillisecond)->MinTime(1.0);
// Measured in real time: llvmpipe's threads do the rasterising, and the main thread uses little
// CPU while it waits for them.
BENCHMARK(BM_OursToGpuFinish)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_HandWrittenToGpuFinish)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    VelmoraBench::RunTimes times;
    benchmark::RunSpecifiedBenchmarks(&times);
    // Submit figures are read as CPU time, figures up to the GPU's finish as wall time.
    auto cpu = [&](const std::string& name) { return times.Cpu(name); };
    auto real = [&](const std::string& name) { return times[name]; };
    const double ours = cpu("BM_OursSubmit"), anchor = cpu("BM_HandWrittenSubmit");
    const uint32_t draws = RenderSystem::LastFrame().drawCalls;
    if (ours > 0 && anchor > 0) {
        // Both sides pay the geometry cost, so it is subtracted from each below. With ours 5 ms,
        // the anchor 20 ms and geometry 3 ms, the ratio goes from 4x to 17 / 2 = 8.5x. The floor
        // of 0.01 keeps the divisor positive when noise puts ours below geometry.
        const double geometry = cpu("BM_DriverOneDraw"), list = cpu("BM_OursListOnly");
        std::printf("sprites: 10000 in 8 layers: %u draw call(s) per frame (limit: one per material, texture and layer run = 8)\n", draws);
        std::printf("sprites: main-thread CPU per frame: ours %.2f ms (list %.2f ms) vs one draw per sprite %.2f ms: %.1fx lower (goal >= 3x)\n",
                    ours, list, anchor, anchor / ours);
        // llvmpipe transforms and sets up every triangle on the submitting thread (a phone's GPU does
        // that): the same triangles as one prepared draw cost both sides alike.
        std::printf("sprites: without llvmpipe's geometry work (%.2f ms for these triangles): ours %.2f ms vs %.2f ms: %.1fx lower\n",
                    geometry, ours - geometry, anchor - geometry, (anchor - geometry) / std::max(ours - geometry, 0.01));
        // Even a submit that cost nothing of its own would pay llvmpipe's geometry work.
        std::printf("sprites: the most any renderer can reach here: %.2f ms / %.2f ms = %.1fx\n", anchor, geometry, anchor / geometry);
        std::printf("sprites: until the GPU finished: ours %.2f ms, one draw per sprite %.2f ms\n", real("BM_OursToGpuFinish"),
                    real("BM_HandWrittenToGpuFinish"));
    }
    RenderSystem::Stop();
    return 0;
}
