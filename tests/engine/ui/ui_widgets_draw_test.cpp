// Widgets and effects as a person sees them: golden images through the real backend.
#include "tests/engine/render/render_fixture.h"
#include "tests/support/golden_image.h"
#include "tests/support/system_font.h"

#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/mesh_effects.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"

using namespace Engine;
using VelmoraTest::MatchesGolden;

namespace {

class UIWidgetsDraw : public VelmoraTest::RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        Screen::width = 200;
        Screen::height = 120;
        Text::SetDefaultFont(VelmoraTest::SystemFont());
        MakeCamera(6, {0.3f, 0.45f, 0.6f, 1});
        canvasObject = SceneObject::Create("Canvas");
        canvasObject->AddComponent<RectTransform>();
        canvasObject->AddComponent<Canvas>();
    }
    template <typename T>
    T* Add(const char* name, Vector2 position, Vector2 size, Transform* parent = nullptr) {
        SceneObject* o = SceneObject::Create(name, parent ? parent : canvasObject->GetTransform());
        auto* rt = o->AddComponent<RectTransform>();
        rt->SetSizeDelta(size);
        rt->SetAnchoredPosition(position);
        return o->AddComponent<T>();
    }
    SceneObject* canvasObject = nullptr;
};

TEST_F(UIWidgetsDraw, ShadowAndOutlineDrawUnderTheirGraphic) {
    auto* box = Add<Image>("Box", {-50, 20}, {50, 30});
    box->SetColor({1, 0.8f, 0.2f, 1});
    auto* shadow = box->GetSceneObject()->AddComponent<Shadow>();
    shadow->SetEffectDistance({5, -5});
    shadow->SetEffectColor({0, 0, 0, 0.8f});
    auto* label = Add<Text>("Label", {40, 20}, {110, 40});
    label->fontSize = 22;
    label->SetText("Outline");
    label->SetColor({1, 1, 1, 1});
    auto* outline = label->GetSceneObject()->AddComponent<Outline>();
    outline->SetEffectColor({0.6f, 0, 0, 1});
    outline->SetEffectDistance({2, 2});
    auto* plain = Add<Text>("Plain", {40, -30}, {110, 40});
    plain->fontSize = 22;
    plain->SetText("Plain");
    auto* off = plain->GetSceneObject()->AddComponent<Outline>();
    off->SetEnabled(false);
    Runtime::Step();
    EXPECT_TRUE(MatchesGolden("ui_mesh_effects"));
    // The copies come first and the graphic last: 1 + 1 shadow, 4 + 1 outline quads per glyph.
    EXPECT_EQ(box->Mesh().CurrentVertCount(), 8);
    EXPECT_EQ(label->Mesh().CurrentVertCount() % 5, 0);
    EXPECT_EQ(plain->Mesh().CurrentVertCount(), 4 * 5) << "a disabled outline adds nothing";
    const UIVertex last = box->Mesh().Vertices().back();
    EXPECT_EQ(last.color.g, 204);
    EXPECT_EQ(box->Mesh().Vertices().front().color.a, 204);
}

}  // namespace
