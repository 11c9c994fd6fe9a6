#pragma once
// Headless drawing for render tests: one EGL context for the test program, a small screen, the
// simulated clock, and helpers that make textures, sprites and cameras in code.
#include <gtest/gtest.h>

#include <memory>

#include "engine/bundle/asset.h"
#include "engine/core/application.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/sprite_renderer.h"

namespace VelmoraTest {

class RenderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Engine::RenderSystem::StartHeadless();
    }
    static void TearDownTestSuite() { Engine::RenderSystem::Stop(); }
    void SetUp() override {
        Engine::Runtime::Reset();
        Engine::Runtime::UseSimulatedClock(1.0 / 30);
        Engine::Screen::width = 160;
        Engine::Screen::height = 120;
        Engine::RenderSystem::SetBatching(true);
    }
    void TearDown() override { Engine::Runtime::Reset(); }

public:
    // An orthographic camera at z = -10 looking at the xy plane: 2 * size world units high.
    static Engine::Camera* MakeCamera(float size = 6, Engine::Color background = {0.1f, 0.1f, 0.15f, 1}) {
        auto* camera = Engine::SceneObject::Create("Camera")->AddComponent<Engine::Camera>();
        camera->orthographic = true;
        camera->orthographicSize = size;
        camera->backgroundColor = background;
        camera->GetTransform()->SetPosition({0, 0, -10});
        return camera;
    }
    // A w x h texture of one colour, or a checker of two when `other` is given.
    static std::shared_ptr<Engine::Texture2D> Solid(Engine::Color32 c, int w = 4, int h = 4) {
        std::vector<uint8_t> px;
        for (int i = 0; i < w * h; ++i) px.insert(px.end(), {c.r, c.g, c.b, c.a});
        return std::make_shared<Engine::Texture2D>("solid", w, h, std::move(px));
    }
    // A sprite of the whole texture, `units` world units wide (pivot at the centre).
    static std::shared_ptr<Engine::Sprite> SpriteOf(std::shared_ptr<Engine::Texture2D> texture, float units = 4) {
        const float w = static_cast<float>(texture->Width()), h = static_cast<float>(texture->Height());
        auto s = std::make_shared<Engine::Sprite>("sprite", std::move(texture), Engine::SpriteRect{0, 0, w, h}, 0.5f, 0.5f);
        s->SetPixelsPerUnit(w / units);
        return s;
    }
    static Engine::SpriteRenderer* MakeSprite(const std::string& name, std::shared_ptr<Engine::Sprite> sprite, Engine::Vector3 at,
                                              int layer = 0, int order = 0) {
        auto* r = Engine::SceneObject::Create(name)->AddComponent<Engine::SpriteRenderer>();
        r->SetSprite(std::move(sprite));
        r->sortingLayerID = layer;
        r->sortingOrder = order;
        r->GetTransform()->SetPosition(at);
        return r;
    }
    // The pixel at (x, y) of the last frame, y from the top.
    static Engine::Color32 Pixel(int x, int y) {
        int w = 0, h = 0;
        const auto px = Engine::RenderSystem::ReadScreen(w, h);
        const size_t i = (static_cast<size_t>(y) * w + x) * 4;
        return {px[i], px[i + 1], px[i + 2], px[i + 3]};
    }
};

}  // namespace VelmoraTest
