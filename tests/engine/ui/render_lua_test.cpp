// The render and UI graphic classes as scripts use them: materials and their stencil, shaders by
// name, renderers and sorting layers, particle systems, render textures and the UI graphics.
#include <gtest/gtest.h>

#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/lua/lua.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/graphic.h"
#include "engine/ui/image.h"
#include "engine/ui/ui_lua.h"

using namespace Engine;

namespace {

// Runs Lua snippets against live engine objects and checks the result from both sides. A failed
// assert or a refused call inside a script comes out of Run as a C++ exception, so it fails the
// test unless ErrorOf catches it to look at the message. Globals set by one Run stay for the next
// within the same test, and C++ reaches the same objects by name or by pointer. Each test gets its
// own Lua environment and a reset runtime.
class RenderLuaTest : public ::testing::Test {
protected:
    void SetUp() override {
        Runtime::Reset();
        // Every Step advances the game clock by the same thirtieth of a second, so particle counts
        // do not depend on how fast the machine runs.
        Runtime::UseSimulatedClock(1.0 / 30);
        Lua::BindUIGraphics();
        env = std::make_unique<LuaEnv>();
    }
    void TearDown() override {
        // The environment goes first, so that scripts let go of their engine objects while the
        // runtime that holds them is still there.
        env.reset();
        Runtime::Reset();
    }
    // Gives the chunk's first result, or an empty value when it returns nothing, as most of these
    // snippets do.
    LuaValue Run(const std::string& code) {
        auto r = env->DoString(code);
        return r.empty() ? LuaValue() : r[0];
    }
    // An empty string means the code ran without an error, so comparing against "" is enough to
    // show that a call was refused.
    std::string ErrorOf(const std::string& code) {
        try {
            Run(code);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }
    std::unique_ptr<LuaEnv> env;
};

TEST_F(RenderLuaTest, MaterialsCarryPropertiesKeywordsQueueAndStencil) {
    // The stencil comparison goes in as the name "Equal" and reads back as the enum value, so
    // scripts may use either form. An unknown shader name gives nil instead of an error.
    Run(R"(
        local shader = CS.Engine.Shader.Find("Velk/UI/Common")
        assert(shader and shader.name == "Velk/UI/Common")
        assert(CS.Engine.Shader.Find("No/Such") == nil)
        local m = CS.Engine.Material(shader)
        m:SetFloat("_Brightness", 1.5)
        m:SetColor("_Tint", CS.Engine.Color(1, 0.5, 0, 1))
        m:EnableKeyword("GRAYSCALE_MODE")
        m.renderQueue = 3100
        m:SetStencil(3, "Equal", CS.Engine.Rendering.StencilOp.Keep, 7, 0)
        assert(m:GetFloat("_Brightness") == 1.5 and m:GetColor("_Tint").g == 0.5)
        assert(m:IsKeywordEnabled("GRAYSCALE_MODE") and m.renderQueue == 3100)
        assert(m.stencilRef == 3 and m.stencilComp == CS.Engine.Rendering.CompareFunction.Equal)
        assert(m.stencilReadMask == 7 and m.stencilWriteMask == 0)
        local copy = CS.Engine.Material(m)        -- a copy with its own values
        copy:DisableKeyword("GRAYSCALE_MODE")
        copy:SetFloat("_Brightness", 1)
        assert(m:IsKeywordEnabled("GRAYSCALE_MODE") and m:GetFloat("_Brightness") == 1.5)
        m:ClearStencil()
        assert(m.stencilComp == CS.Engine.Rendering.CompareFunction.Disabled)
    )");
    EXPECT_NE(ErrorOf("CS.Engine.Material(nil)"), "");
    // One side of zero is enough to be refused, even though the other is positive.
    EXPECT_NE(ErrorOf("CS.Engine.RenderTexture(0, 10)").find("positive size"), std::string::npos);
}

TEST_F(RenderLuaTest, RenderersParticlesAndSortingLayersFromScripts) {
    // The layers have to exist before the script names one, because assigning an unknown layer
    // name is an error.
    SortingLayer::SetLayers({"Default", "Effects"});
    // With the steady rate at 0, the single burst of 6 at time 0 is the only source of particles,
    // which makes the count exact. The global `Sparks` keeps the component for the later snippets.
    Run(R"(
        local go = CS.Engine.SceneObject("Sparks")
        local ps = go:AddComponent(typeof(CS.Engine.ParticleSystem))
        ps.rateOverTime = 0
        ps.bursts = {{0, 6}}
        ps.colorOverLifetime = {{0, 1, 1, 0, 1}, {1, 1, 0, 0, 0}}
        ps.sortingLayerName = "Effects"
        ps.sharedMaterial = CS.Engine.Material(CS.Engine.Shader.Find("Particles/Alpha Blended"))
        Sparks = ps
    )");
    auto* ps = SceneObject::Find("Sparks")->GetComponent<ParticleSystem>();
    ASSERT_NE(ps, nullptr);
    Runtime::Step();
    EXPECT_EQ(ps->ParticleCount(), 6);
    EXPECT_EQ(ps->colorOverLifetime.Keys().size(), 2u);
    EXPECT_EQ(ps->sortingLayerID, SortingLayer::NameToID("Effects"));
    EXPECT_EQ(ps->GetSharedMaterial()->ShaderName(), "Particles/Alpha Blended");
    // Lua counts from 1, so bursts[1][2] is the first burst's count. Stop(true) removes the
    // particles already alive, and Emit adds its 2 even after the stop. Reading `material` also
    // changes what `sharedMaterial` returns: from then on both give the renderer's own copy.
    Run(R"(
        assert(Sparks.particleCount == 6 and Sparks.isPlaying and Sparks.bursts[1][2] == 6)
        Sparks:Stop(true)
        assert(Sparks.particleCount == 0 and not Sparks.isAlive)
        Sparks:Emit(2)
        assert(Sparks.particleCount == 2)
        local own = Sparks.material                 -- a copy of the shared one, the renderer's own
        assert(own.Name:find("Instance", 1, true) and Sparks.sharedMaterial.Name == own.Name)
        Sparks.material = CS.Engine.Material(CS.Engine.Shader.Find("Sprites/Default"))
        assert(Sparks.sharedMaterial.shader.name == "Sprites/Default")
    )");
    EXPECT_NE(ErrorOf("Sparks.sortingLayerName = 'Nowhere'").find("no sorting layer named 'Nowhere'"), std::string::npos);
}

// Guards against a template's material (the registry field "material") being invisible to
// scripts behind the renderer's properties: both names mean what the renderer draws with.
TEST_F(RenderLuaTest, ARenderersTemplateMaterialIsWhatItsMaterialPropertiesShow) {
    // The test keeps its own hold on the template's material, so its name can still be checked
    // after the script has made a copy.
    const auto fromTemplate = std::make_shared<Material>("Leaves", "Sprites/Default");
    auto* templated = SceneObject::Create("Tree")->AddComponent<SpriteRenderer>();
    templated->material = Ref<Material>(fromTemplate.get());
    auto* plain = SceneObject::Create("Rock")->AddComponent<SpriteRenderer>();
    env->Global().Set("tree", templated);
    env->Global().Set("rock", plain);
    // The order matters: `sharedMaterial` is checked first because reading `material` makes the
    // renderer's own copy. Reading it again must return that same copy. The rock has no template
    // material and falls back to the default sprite shader.
    Run(R"lua(
        assert(tree.sharedMaterial.Name == "Leaves", tostring(tree.sharedMaterial))
        assert(rock.sharedMaterial.shader.name == "Sprites/Default")
        local own = tree.material
        assert(own.Name == "Leaves (Instance)" and tree.sharedMaterial == own and tree.material == own)
        assert(rock.material.Name:find("(Instance)", 1, true))
    )lua");
    EXPECT_EQ(templated->DrawnMaterial()->GetName(), "Leaves (Instance)");
    EXPECT_EQ(fromTemplate->GetName(), "Leaves");  // the template's own is left alone
}

TEST_F(RenderLuaTest, GraphicsMarkThemselvesDirtyWhenScriptsChangeThem) {
    auto* image = SceneObject::Create("Icon")->AddComponent<Image>();
    image->Mesh();  // built: nothing dirty
    // If the mesh were already dirty here, the check after the script would pass without proving
    // anything.
    ASSERT_FALSE(image->IsVerticesDirty());
    Run(R"(
        local img = CS.Engine.SceneObject.Find("Icon"):GetComponent(typeof(CS.Engine.UI.Image))
        img.fillAmount = 0.25
        assert(img.material == img.defaultMaterial and img.fillAmount == 0.25)
    )");
    EXPECT_TRUE(image->IsVerticesDirty());
    EXPECT_FLOAT_EQ(image->fillAmount, 0.25f);
    // Building the mesh again clears the mark left by fillAmount, so the next check answers for
    // `type` alone.
    image->Mesh();
    Run(R"(CS.Engine.SceneObject.Find("Icon"):GetComponent(typeof(CS.Engine.UI.Image)).type = CS.Engine.UI.ImageType.Filled)");
    EXPECT_TRUE(image->IsVerticesDirty());  // a plain registry field marks it too
}

}  // namespace
