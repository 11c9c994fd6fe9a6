// UI materials and masking on the packed fixture game (its "ui/materials" bundle holds
// "StandardCommonUI"): the helper's material cache and slots, the colour values' rules, groups
// and loaded subtrees, the stencil masks' depth rule, masked world renderers, the image modifier
// and the skeleton material helper.
#include "tests/framework/ui/ui_materials_fixture.h"

#include "engine/core/application.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/skeleton_graphic.h"
#include "framework/ui/maskable_effect.h"
#include "framework/ui/stencil_mask.h"
#include "framework/ui/ui_image_modifer.h"
#include "framework/ui/ui_material_helper.h"
#include "framework/ui/ui_skeleton_material_helper.h"

namespace UITest {
namespace {

using Engine::Material;

// Builds images under the root canvas, puts helpers, masks and modifiers on them, and checks the
// material each one ends up drawing with: its shader, queue, keywords, floats and stencil state.
// Most tests follow one path: create the element, attach the component, set its public fields,
// then ask for the rendering material, which is where those settings show. The material cache is
// static, so the base fixture empties it before and after a test; sharing and material counts
// therefore depend only on what that test creates. The last test goes through the same groups and
// helpers from Lua, after booting the script side.
class UIMaterialsTest : public UIMaterialsBase {
protected:
    static Engine::Image* Element(const std::string& name, Engine::Transform* parent) {
        Engine::SceneObject* o = Engine::SceneObject::Create(name, parent);
        o->AddComponent<Engine::RectTransform>();
        return o->AddComponent<Engine::Image>();
    }
    // Parents the element to the root canvas that SetUp creates, so it can be used only from a
    // test body.
    Engine::Image* Element(const std::string& name) { return Element(name, canvas->GetTransform()); }
    // Mode and queue are plain field writes made after the component is added, and nothing here
    // asks for a refresh. Call it before the element's material is first read; a test that changes
    // the mode after a read has to mark the graphic dirty itself.
    static UIMaterialHelper* Helper(Engine::Image* image, uint8_t mode, int queue = 3000) {
        auto* h = image->GetSceneObject()->AddComponent<UIMaterialHelper>();
        h->mMode = mode;
        h->mCustomRenderQueue = queue;
        return h;
    }
};

// The mode bits are greyscale 1, depth writing 2 and colour 4, so a combined mode such as 1 | 2 =
// 3 can fall into the slot of one of its parts. Elements share a material only if base material,
// queue and slot all agree.
TEST_F(UIMaterialsTest, ElementsShareOneMaterialPerBaseQueueAndSlot) {
    // mode, queue -> which element's material it must share (-1: a material of its own).
    struct Case {
        uint8_t mode;
        int queue;
        int sharesWith;
    };
    const Case cases[] = {
        {MODE_GRAYSCALE, 3000, -1},
        {MODE_GRAYSCALE, 3000, 0},                   // same base, queue and mode
        {MODE_GRAYSCALE, 3100, -1},                  // another queue
        {MODE_ZWRITE, 3000, -1},
        {MODE_GRAYSCALE | MODE_ZWRITE, 3000, 3},     // mode 3 uses the slot of MODE_ZWRITE
        {MODE_COLOR, 3000, -1},
        {MODE_GRAYSCALE | MODE_COLOR, 3000, 5},      // mode 5 uses the slot of MODE_COLOR
        {MODE_ALL, 3000, -1},                        // its own slot
        {NONE, 3000, -1},
    };
    // All nine materials are collected before any are compared, so the elements exist side by side
    // when sharing is judged. The index into this list is the case number that sharesWith refers
    // to.
    std::vector<Material*> got;
    for (size_t i = 0; i < std::size(cases); ++i) {
        Engine::Image* e = Element("E" + std::to_string(i));
        Helper(e, cases[i].mode, cases[i].queue);
        got.push_back(e->MaterialForRendering());
    }
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        if (cases[i].sharesWith >= 0) {
            EXPECT_EQ(got[i], got[static_cast<size_t>(cases[i].sharesWith)]);
        } else {
            // Looking back at earlier cases is enough: case 2 is compared with 0 and 1, and case 3
            // then compares itself with 0 to 2, so each pair is covered once.
            for (size_t j = 0; j < i; ++j) EXPECT_NE(got[i], got[j]) << "shares with " << j;
        }
        EXPECT_EQ(got[i]->ShaderName(), "Velk/UI/Common");
        EXPECT_EQ(got[i]->RenderQueue(), cases[i].queue);
    }
    // Six is the number of cases marked -1: 0, 2, 3, 5, 7 and 8. The check has to come before the
    // "Other" element below, whose base material adds one more cache entry.
    EXPECT_EQ(UIMaterialHelper::CreatedMaterialCount(), 6);
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());  // "StandardCommonUI" came from its bundle
    // What the slot's first material was made with: keywords and depth writing by mode.
    EXPECT_TRUE(got[0]->IsKeywordEnabled("GRAYSCALE_MODE"));
    EXPECT_FALSE(got[0]->IsKeywordEnabled("COLOR_MODE"));
    EXPECT_TRUE(got[3]->IsKeywordEnabled("UI_ALPHACLIP"));
    EXPECT_EQ(got[3]->GetFloat("_ZWrite"), 1.0f);
    EXPECT_EQ(got[0]->GetFloat("_ZWrite"), 0.0f);
    EXPECT_TRUE(got[7]->IsKeywordEnabled("GRAYSCALE_MODE") && got[7]->IsKeywordEnabled("COLOR_MODE") && got[7]->IsKeywordEnabled("UI_ALPHACLIP"));
    // Another base material is another cache entry.
    Engine::Image* other = Element("Other");
    auto base = std::make_shared<Material>("mine", "UI/Default");
    other->SetMaterial(base);
    // Greyscale and the default queue 3000 are the same as in case 0, so only the base material
    // can make the two results differ.
    Helper(other, MODE_GRAYSCALE);
    EXPECT_NE(other->MaterialForRendering(), got[0]);
    EXPECT_EQ(MaterialSlotOf(NONE), 0);
    // Colour and depth writing together are 4 | 2 = 6, which maps to slot 3: the slot number is
    // not the mode value.
    EXPECT_EQ(MaterialSlotOf(MODE_COLOR | MODE_ZWRITE), 3);
}

TEST_F(UIMaterialsTest, ColourValuesFollowTheModeAndShowAtTheNextRefresh) {
    Engine::Image* e = Element("E");
    UIMaterialHelper* h = Helper(e, NONE);
    h->SetBrightness(0.5f);  // ignored outside colour mode
    EXPECT_EQ(h->COLOR_MODE_Brightness, 1.0f);
    // Switching colour mode on takes brightness, contrast and saturation in that order. The
    // material read right after it already has them, with no RefreshMaterial call in between.
    h->SetColorModel(true, 1.5f, 0.8f, 0.2f);
    Material* m = e->MaterialForRendering();
    EXPECT_EQ(m->GetFloat("_Brightness"), 1.5f);
    EXPECT_EQ(m->GetFloat("_Saturation"), 0.2f);
    // The whole call is dropped, its new brightness included: the field stays at 1.5 rather than
    // going to 0.5. A value is changed inside colour mode through its setter, as in the next step.
    h->SetColorModel(true, 0.5f);  // already in colour mode: nothing changes
    EXPECT_EQ(h->COLOR_MODE_Brightness, 1.5f);
    h->SetBrightness(0.5f);
    EXPECT_EQ(e->MaterialForRendering()->GetFloat("_Brightness"), 1.5f);  // not refreshed yet
    h->RefreshMaterial();
    EXPECT_EQ(e->MaterialForRendering()->GetFloat("_Brightness"), 0.5f);
    // Leaving colour mode puts brightness back to the neutral 1.0 as well as clearing the mode
    // bit, so the 0.5 set above does not come back when the material is read.
    h->SetColorModel(false);
    EXPECT_EQ(h->COLOR_MODE_Brightness, 1.0f);
    EXPECT_FALSE(h->mMode & MODE_COLOR);
    EXPECT_EQ(e->MaterialForRendering()->GetFloat("_Brightness"), 1.0f);
    // Greyscale on and off; every helper below with _setAllChildren.
    Engine::Image* child = Element("Child", e->GetTransform());
    UIMaterialHelper* ch = Helper(child, NONE);
    // The second argument carries the change to helpers further down, here to ch, which had mode
    // NONE until now.
    h->SetGrayModel(true, true);
    EXPECT_TRUE(ch->mMode & MODE_GRAYSCALE);
    EXPECT_TRUE(child->MaterialForRendering()->IsKeywordEnabled("GRAYSCALE_MODE"));
    // Without the second argument only this helper changes, so the child keeps the greyscale bit
    // it was given above.
    h->SetGrayModel(false);
    EXPECT_FALSE(h->mMode & MODE_GRAYSCALE);
    EXPECT_TRUE(ch->mMode & MODE_GRAYSCALE);
}

TEST_F(UIMaterialsTest, DepthModeWritesTheElementsDepthIntoEveryVertex) {
    Engine::Image* e = Element("E");
    UIMaterialHelper* h = Helper(e, NONE);
    h->customZDepth = 42;
    // Besides setting the depth bit, this call leaves canvasInit true. The 42 and the 7 differ on
    // purpose, so the vertex check below shows which of them was used.
    h->SetZDepth(7);  // the argument is not stored: customZDepth is what is written
    EXPECT_TRUE(h->mMode & MODE_ZWRITE);
    EXPECT_TRUE(h->canvasInit);
    const auto& verts = e->Mesh().Vertices();
    // An empty mesh would let the loop below pass without checking anything, so the test stops
    // here in that case.
    ASSERT_FALSE(verts.empty());
    for (const auto& v : verts) EXPECT_EQ(v.uv2.x, 42.0f);
    EXPECT_EQ(e->MaterialForRendering()->GetFloat("_ZWrite"), 1.0f);
}

TEST_F(UIMaterialsTest, AGroupManagesItsDrawablesAndLaterSubtreesOnlyThroughTheViewHook) {
    Engine::SceneObject* root = Engine::SceneObject::Create("Panel", canvas->GetTransform());
    root->AddComponent<Engine::RectTransform>();
    Engine::Image* a = Element("A", root->GetTransform());
    Engine::Image* masked = Element("MaskHolder", root->GetTransform());
    // The mask has to be on the element before the group is created, because the group decides
    // which drawables get a helper when it collects them.
    masked->GetSceneObject()->AddComponent<StencilMask>();
    Engine::SceneObject* plain = Engine::SceneObject::Create("NoGraphic", root->GetTransform());
    // Get creates the group when the object has none, and gives A its helper with depth 5 straight
    // away. The second Get passes no depth, returns the same group and leaves the 5 in place.
    UIMaterialHelperEx* group = UIMaterialHelperEx::Get(root, 5);
    EXPECT_EQ(UIMaterialHelperEx::Get(root), group);
    EXPECT_EQ(group->customZDepth, 5);
    EXPECT_EQ(a->GetSceneObject()->GetComponent<UIMaterialHelper>()->customZDepth, 5);
    group->mCustomRenderQueue = 3200;
    group->COLOR_MODE_Contrast = 0.7f;
    // Init copies the group's current queue and colour values into its helpers, so fields written
    // on the group after Get reach A here. A already has a helper and is still listed once, giving
    // a size of 1 for the three children.
    group->Init();
    ASSERT_EQ(group->mCustomHelper.size(), 1u);
    UIMaterialHelper* h = a->GetSceneObject()->GetComponent<UIMaterialHelper>();
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->mCustomRenderQueue, 3200);
    EXPECT_EQ(h->customZDepth, 5);
    EXPECT_EQ(h->COLOR_MODE_Contrast, 0.7f);
    EXPECT_EQ(masked->GetSceneObject()->GetComponent<UIMaterialHelper>(), nullptr);  // masks keep their own
    EXPECT_EQ(plain->GetComponent<UIMaterialHelper>(), nullptr);

    // A subtree that arrives later gets helpers from the view hook, not by itself.
    Engine::Image* later = Element("Later", root->GetTransform());
    EXPECT_EQ(later->GetSceneObject()->GetComponent<UIMaterialHelper>(), nullptr);
    ASSERT_TRUE(UIMaterialSeam::OnLoadSceneObjectOnUI);
    // The group sits on Panel, while the parent passed in is its child NoGraphic, so the hook has
    // to walk up from the given parent to find it.
    UIMaterialSeam::OnLoadSceneObjectOnUI(plain->GetTransform(), later->GetTransform());  // found on an ancestor
    EXPECT_NE(later->GetSceneObject()->GetComponent<UIMaterialHelper>(), nullptr);
    EXPECT_EQ(group->mCustomHelper.size(), 2u);

    group->SetGrayMode(true, false);
    EXPECT_TRUE(later->MaterialForRendering()->IsKeywordEnabled("GRAYSCALE_MODE"));
    // The values are stored on the group and also passed on: brightness is checked on the group
    // itself, contrast on A's material.
    group->SetColorMode(true, 1.2f, 1.1f, 0.9f);
    EXPECT_EQ(group->COLOR_MODE_Brightness, 1.2f);
    EXPECT_EQ(a->MaterialForRendering()->GetFloat("_Contrast"), 1.1f);
    group->SetModel(NONE);  // modes only, no refresh
    EXPECT_EQ(h->mMode, NONE);
    root->SetActive(false);  // disabled: the group forgets its helpers
    EXPECT_TRUE(group->mCustomHelper.empty());
}

TEST_F(UIMaterialsTest, StencilMasksNestEightDeepAndLeaveTheirBitsSet) {
    // Nine nested masks: the eighth (depth 7) still masks, the ninth logs and does not.
    Engine::Transform* parent = canvas->GetTransform();
    std::vector<StencilMask*> masks;
    std::vector<Engine::Image*> images;
    // Each image becomes the parent of the next, so M0 has depth 0 and M8, the ninth, has depth 8.
    for (int i = 0; i < 9; ++i) {
        Engine::Image* img = Element("M" + std::to_string(i), parent);
        masks.push_back(img->GetSceneObject()->AddComponent<StencilMask>());
        images.push_back(img);
        parent = img->GetTransform();
    }
    Material* base = Engine::Graphic::DefaultGraphicMaterial();
    for (int d = 0; d < 8; ++d) {
        SCOPED_TRACE("depth " + std::to_string(d));
        Material* m = masks[static_cast<size_t>(d)]->GetModifiedMaterial(base);
        ASSERT_NE(m, base);
        // Each depth owns one stencil bit, and a mask draws only where the bits of all its
        // ancestors are set. At depth 2, b is 4: the read mask 3 tests bits 0 and 1, and reference
        // 7 with write mask 7 then adds bit 2. Depth 7 reaches 255, which fills an eight-bit
        // stencil, so depth 8 has no bit left.
        const int b = 1 << d;
        const Engine::StencilState& s = m->Stencil();
        EXPECT_EQ(s.reference, d == 0 ? 1 : (b | (b - 1)));
        EXPECT_EQ(s.comparison, d == 0 ? Engine::CompareFunction::Always : Engine::CompareFunction::Equal);
        EXPECT_EQ(s.passOperation, Engine::StencilOp::Replace);
        if (d > 0) {
            EXPECT_EQ(s.readMask, b - 1);
            EXPECT_EQ(s.writeMask, b | (b - 1));
        }
        // A null unmask material means that nothing clears the bits after the children are drawn;
        // they stay in the stencil buffer until something such as StencilCleaner zeroes them.
        EXPECT_EQ(masks[static_cast<size_t>(d)]->UnmaskMaterial(), nullptr);  // no pop
    }
    // Drops whatever was logged so far, so that the single message expected below can only come
    // from the ninth mask.
    errors.clear();
    // Past the limit the base material comes back unchanged, so the element still draws but masks
    // nothing.
    EXPECT_EQ(masks[8]->GetModifiedMaterial(base), base);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Attempting to use a stencil mask with depth > 8");
}

TEST_F(UIMaterialsTest, TheCleanerZeroesTheStencilAfterTheHelpersOwnStep) {
    Engine::SceneObject* o = Engine::SceneObject::Create("Cleaner", canvas->GetTransform());
    o->AddComponent<Engine::RectTransform>();
    auto* cleaner = o->AddComponent<StencilCleaner>();
    Material* plain = cleaner->MaterialForRendering();
    // Always with Zero resets the stencil wherever the cleaner draws, and colour mask 0 keeps it
    // from showing on screen.
    EXPECT_EQ(plain->Stencil().passOperation, Engine::StencilOp::Zero);
    EXPECT_EQ(plain->Stencil().comparison, Engine::CompareFunction::Always);
    EXPECT_EQ(plain->ColorMask(), 0);
    // A helper added after the cleaner: its UI material still ends up cleaning.
    auto* h = o->AddComponent<UIMaterialHelper>();
    h->mMode = MODE_GRAYSCALE;
    // The material was already read once above and the mode is a plain field, so the graphic is
    // marked dirty to have its material worked out again.
    cleaner->SetMaterialDirty();
    Material* m = cleaner->MaterialForRendering();
    EXPECT_EQ(m->ShaderName(), "Velk/UI/Common");
    EXPECT_TRUE(m->IsKeywordEnabled("GRAYSCALE_MODE"));
    // The shader and keyword come from the helper while the stencil state comes from the cleaner,
    // so the cleaner's change must be applied to the helper's result and not the other way round.
    EXPECT_EQ(m->Stencil().passOperation, Engine::StencilOp::Zero);
    EXPECT_EQ(m->Stencil().reference, 0);
    o->SetActive(false);
    EXPECT_EQ(cleaner->mMaskMaterial(), nullptr);  // released when disabled
}

TEST_F(UIMaterialsTest, MaskedElementsWithAHelperKeepTheirMask) {
    Engine::Image* mask = Element("Mask");
    mask->GetSceneObject()->AddComponent<StencilMask>();
    Engine::Image* inner = Element("Inner", mask->GetTransform());
    Helper(inner, MODE_GRAYSCALE);
    Material* m = inner->MaterialForRendering();
    EXPECT_TRUE(m->IsKeywordEnabled("GRAYSCALE_MODE"));
    EXPECT_TRUE(m->Stencil().enabled);
    EXPECT_EQ(m->Stencil().comparison, Engine::CompareFunction::Equal);
    // The enclosing mask has depth 0 and writes 1, so the inner element draws where that bit is
    // set. Write mask 0 keeps it from altering the stencil that later siblings test against.
    EXPECT_EQ(m->Stencil().reference, 1);
    EXPECT_EQ(m->Stencil().writeMask, 0);
}

TEST_F(UIMaterialsTest, WorldRenderersInsideMasksDrawOnlyInsideThem) {
    Engine::Image* outer = Element("Outer");
    outer->GetSceneObject()->AddComponent<StencilMask>();
    Engine::Image* inner = Element("Inner", outer->GetTransform());
    inner->GetSceneObject()->AddComponent<StencilMask>();
    Engine::SceneObject* fx = Engine::SceneObject::Create("Fx", inner->GetTransform());
    auto* sprite = Engine::SceneObject::Create("Spark", fx->GetTransform())->AddComponent<Engine::SpriteRenderer>();
    // Spark already exists below Fx at this point; adding MaskableObject to Fx puts a
    // MaskableEffect on the renderer underneath it.
    fx->AddComponent<MaskableObject>();
    auto* effect = sprite->GetSceneObject()->GetComponent<MaskableEffect>();
    ASSERT_NE(effect, nullptr);
    Engine::Runtime::SetPlaying(true);
    // The render callback is called by hand, as no frame is drawn here; it is what puts the masked
    // material on the sprite.
    effect->OnWillRenderObject();
    ASSERT_EQ(sprite->GetSharedMaterials().size(), 1u);
    const Engine::StencilState& s = sprite->GetSharedMaterial()->Stencil();
    // Two masks lie above the sprite, the outer with bit 1 and the inner with bit 2, so it must
    // find both: 1 | 2 = 3. Keep and write mask 0 leave the stencil as it was.
    EXPECT_EQ(s.reference, 3);
    EXPECT_EQ(s.readMask, 3);
    EXPECT_EQ(s.writeMask, 0);
    EXPECT_EQ(s.comparison, Engine::CompareFunction::Equal);
    EXPECT_EQ(s.passOperation, Engine::StencilOp::Keep);
    EXPECT_EQ(sprite->GetSharedMaterial()->ShaderName(), "Sprites/Default");
    // Moved out from under the inner mask: one bit.
    fx->GetTransform()->SetParent(outer->GetTransform());
    // The mask depth is worked out again in this callback, so a new parent takes effect at the
    // next one.
    effect->OnWillRenderObject();
    EXPECT_EQ(sprite->GetSharedMaterial()->Stencil().reference, 1);
    Engine::Object::DestroyImmediate(effect);  // the renderer gets its own material back
    // No material was ever set on this sprite, so what it gets back is an empty list.
    EXPECT_TRUE(sprite->GetSharedMaterials().empty());
}

TEST_F(UIMaterialsTest, TheImageModifierOwnsAMaterialWhileEnabled) {
    Engine::Image* e = Element("Badge");
    auto* mod = e->GetSceneObject()->AddComponent<UIImageModifer>();
    // The material exists as soon as the component is added, without a frame in between, and is
    // named after its object.
    ASSERT_NE(mod->m_tempMat, nullptr);
    EXPECT_EQ(mod->m_tempMat->GetName(), "Badge_TempMat");
    EXPECT_EQ(mod->m_tempMat->ShaderName(), "Velk/UI/ImageModifer");
    EXPECT_EQ(e->GetMaterial(), mod->m_tempMat.get());
    mod->m_stencilRef = StencilRefType::acceptCull;
    // Writing the field alone does not touch the material; the value is copied to _StencilRef
    // during the frame, where acceptCull arrives as 1.
    Frame();
    EXPECT_EQ(mod->m_tempMat->GetInt("_StencilRef"), 1);
    const uint32_t revision = mod->m_tempMat->Revision();
    Frame();  // the same value again costs no change
    EXPECT_EQ(mod->m_tempMat->Revision(), revision);
    mod->SetEnabled(false);
    EXPECT_EQ(mod->m_tempMat, nullptr);
    EXPECT_EQ(e->GetMaterial(), Engine::Graphic::DefaultGraphicMaterial());
}

TEST_F(UIMaterialsTest, SkeletonGraphicsBelowTheHelperGetItsMaterial) {
    Engine::SceneObject* holder = Engine::SceneObject::Create("Skeletons", canvas->GetTransform());
    auto* first = Engine::SceneObject::Create("Hero", holder->GetTransform())->AddComponent<Engine::SkeletonGraphic>();
    auto* helper = holder->AddComponent<UISkeletonMaterialHelper>();
    auto material = std::make_shared<Material>("grey", "Velk/UI/Common");
    // Graphics already below the helper get the material during this call; Pet, created
    // afterwards, has to wait for the next frame.
    helper->SetUseMaterial(material);
    EXPECT_EQ(first->GetMaterial(), material.get());
    auto* second = Engine::SceneObject::Create("Pet", holder->GetTransform())->AddComponent<Engine::SkeletonGraphic>();
    EXPECT_NE(second->GetMaterial(), material.get());
    Frame();  // children changed: given in the late update
    EXPECT_EQ(second->GetMaterial(), material.get());
}

}  // namespace
}  // namespace UITest

namespace UITest {
namespace {

TEST_F(UIMaterialsTest, ScriptsDriveGroupsAndHelpers) {
    Script("LoadingCtx", "Loading()");
    Boot(kPrelude + "UIConfig = {Contexts = {'LoadingCtx'}, Frameworks = {}} ModelConfig = {}");
    // Icon must exist before the script asks for the group, because the script expects to find its
    // helper in the list at once.
    Element("Icon");
    // The canvas object has no graphic of its own, so Icon's helper is the only one in the group.
    // Greyscale sets mode 1, and SetColorModel adds 4 without clearing it, which gives the 5
    // compared in the script.
    Lua(R"(
        local UI = CS.Game.UISystem
        local canvas = CS.Engine.SceneObject.Find("Canvas")
        local group = UI.UIMaterialHelperEx.Get(canvas)
        assert(#group.mCustomHelper == 1)
        group:SetGrayMode(true)
        local icon = canvas.Transform:Find("Icon")
        local helper = icon:GetComponent(typeof(UI.UIMaterialHelper))
        assert(helper.mMode == UI.UIMaterialMode.MODE_GRAYSCALE)
        helper:SetColorModel(true, 1.5)
        assert(helper.COLOR_MODE_Brightness == 1.5 and helper.mMode == 5)
        local image = icon:GetComponent(typeof(CS.Engine.UI.Image))
        assert(image.materialForRendering:IsKeywordEnabled("GRAYSCALE_MODE"))
        assert(image.materialForRendering:GetFloat("_Brightness") == 1.5)
    )");
    EXPECT_TRUE(errors.empty()) << (errors.empty() ? "" : errors.front());
}

}  // namespace
}  // namespace UITest
