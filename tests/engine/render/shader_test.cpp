// Shader assets: the declared interface, variants, errors that name asset and line, and the
// built-in shaders by name.
#include "tests/engine/render/render_fixture.h"

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/render/gpu_counts.h"
#include "engine/render/shader.h"

using namespace Engine;

namespace {

// Collects the text of each message logged at Error level while a test runs, so a test can check
// both that a shader failure is reported and that a good shader reports nothing.
class ShaderTest : public VelmoraTest::RenderTest {
protected:
    // The base set-up comes first, so errors logged during the runtime reset are not collected.
    void SetUp() override {
        RenderTest::SetUp();
        m_token = Debug::AddLogListener([this](const std::string& m, const std::string&, LogType t) {
            if (t == LogType::Error) errors.push_back(m);
        });
    }
    // The listener captures this fixture, so it must be gone before the fixture is destroyed.
    // Removing it ahead of the base tear-down also keeps the closing reset out of the list.
    void TearDown() override {
        Debug::RemoveLogListener(m_token);
        RenderTest::TearDown();
    }
    std::vector<std::string> errors;

private:
    int m_token = 0;
};

// HALF_MODE comes after RED_MODE in the fragment stage, so with both on the colour is first
// replaced by red and then halved. RED_MODE discards _Tint and _Gain altogether.
const char* kTinted = R"(#pragma shader "Tests/Tinted"
#pragma property _Tint color 0 1 0
#pragma property _Gain float 1
#pragma keywords RED_MODE HALF_MODE
#pragma queue 2450
#pragma blend SrcAlpha OneMinusSrcAlpha
#pragma zwrite off
#pragma ztest Always
#pragma colormask RGB
#pragma stencil ref 2 comp Equal pass Keep readmask 3 writemask 0
#ifdef VERTEX
void main() { gl_Position = u_ViewProjection * vec4(a_position, 1.0); }
#endif
#ifdef FRAGMENT
void main() {
    vec4 c = vec4(_Tint.rgb * _Gain, _Tint.a);
#ifdef RED_MODE
    c = vec4(1.0, 0.0, 0.0, 1.0);
#endif
#ifdef HALF_MODE
    c.rgb *= 0.5;
#endif
    fragColor = c;
}
#endif
)";

TEST_F(ShaderTest, DeclarationsGiveTheInterfaceAndRenderState) {
    auto s = Shader::Parse("tinted", kTinted);
    EXPECT_EQ(s->ShaderName(), "Tests/Tinted");
    ASSERT_EQ(s->Properties().size(), 2u);
    EXPECT_EQ(s->Properties()[0].type, ShaderPropertyType::Color);
    EXPECT_EQ(s->Properties()[0].defaultValue[3], 1.0f);  // a colour of three values is opaque
    EXPECT_EQ(s->Keywords(), (std::vector<std::string>{"RED_MODE", "HALF_MODE"}));
    EXPECT_EQ(s->Queue(), 2450);
    const RenderState& st = s->State();
    EXPECT_TRUE(st.blend);
    EXPECT_FALSE(st.zWrite);
    EXPECT_EQ(st.zTest, CompareFunction::Always);
    EXPECT_EQ(st.colorMask, kColorWriteRed | kColorWriteGreen | kColorWriteBlue);
    EXPECT_EQ(st.stencil.reference, 2);
    EXPECT_EQ(st.stencil.comparison, CompareFunction::Equal);
    EXPECT_EQ(st.stencil.readMask, 3);
    // A variant is a bit mask in the order of the keywords line: RED_MODE is 1, HALF_MODE is 2,
    // both together 3. OTHER is not declared and adds no bit, so the result is 2.
    EXPECT_EQ(s->VariantOf({"HALF_MODE", "OTHER"}), 2u);
    // Compiler lines are the file's: the prelude ends with "#line 1".
    EXPECT_NE(s->StageSource(false, 1).find("#define RED_MODE 1\n"), std::string::npos);
}

TEST_F(ShaderTest, BadDeclarationsNameAssetAndLine) {
    struct Case {
        const char* source;
        const char* message;
    };
    const Case cases[] = {
        {"#pragma property _A colour\n#ifdef VERTEX\n#endif\n#ifdef FRAGMENT\n#endif\n", "shader bad, line 1: unknown property type"},
        {"\n#pragma blend SrcAlpha Sideways\n", "shader bad, line 2: unknown blend factor"},
        {"\n\n#pragma stencil ref 1 comp Maybe\n", "shader bad, line 3: bad stencil setting"},
        {"#pragma zwrite sometimes\n", "shader bad, line 1: zwrite is on, off or a declared float property"},
        {"void main() {}\n", "shader bad: the source needs a VERTEX and a FRAGMENT section"},
    };
    for (const Case& c : cases) {
        try {
            Shader::Parse("bad", c.source);
            // Reached only when Parse accepts the bad source. An exception other than FormatError
            // leaves the loop and fails the test through the framework.
            ADD_FAILURE() << c.source;
        } catch (const FormatError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST_F(ShaderTest, KeywordsSelectVariantsAndPropertiesReachTheShader) {
    auto shader = Shader::Parse("tinted", kTinted);
    MakeCamera(6, Color::Black());
    auto material = std::make_shared<Material>("m", "Tests/Tinted");
    material->SetShaderObject(shader, shader->Queue());
    EXPECT_EQ(material->RenderQueue(), 2450);  // the shader's, until the material sets one
    // The shader's own stencil test passes only where the low two bits hold 2, and nothing in this
    // scene writes that. The material's state replaces it with one that always passes, so the
    // square shows.
    material->SetStencil({true, 0, CompareFunction::Always, StencilOp::Keep, 255, 0});
    auto* r = MakeSprite("s", SpriteOf(Solid({255, 255, 255, 255}), 12), {0, 0, 0});
    r->SetSharedMaterial(material);
    Runtime::Step();
    EXPECT_EQ(Pixel(80, 60).g, 255);  // _Tint's default
    // The default green of 1 times 0.5 is 127.5 in eight bits, hence 128 with a tolerance of 1.
    material->SetFloat("_Gain", 0.5f);
    Runtime::Step();
    EXPECT_NEAR(Pixel(80, 60).g, 128, 1);
    // _Gain is still 0.5 here, yet red reads 255, because this variant overwrites the tinted
    // colour.
    material->EnableKeyword("RED_MODE");
    Runtime::Step();
    EXPECT_EQ(Pixel(80, 60).r, 255);
    material->EnableKeyword("HALF_MODE");
    Runtime::Step();
    EXPECT_NEAR(Pixel(80, 60).r, 128, 1);
    // Variants 0, 1 and 3 were drawn. Variant 2, HALF_MODE alone, never was and so has no program,
    // and changing _Gain needed no new one.
    EXPECT_EQ(shader->Programs().size(), 3u);  // one program per variant used
    EXPECT_TRUE(errors.empty());
}

TEST_F(ShaderTest, SourceThatDoesNotCompileLogsAssetAndLineAndDrawsInTheErrorColour) {
    auto shader = Shader::Parse("broken_asset", R"(#pragma shader "Tests/Broken"
#pragma property _Color color 1 1 1 1
#ifdef VERTEX
void main() { gl_Position = u_ViewProjection * vec4(a_position, 1.0); }
#endif
#ifdef FRAGMENT
void main() { fragColor = _Color * undefinedThing; }
#endif
)");
    MakeCamera(6, Color::Black());
    auto material = std::make_shared<Material>("m", "Tests/Broken");
    material->SetShaderObject(shader, shader->Queue());
    MakeSprite("s", SpriteOf(Solid({255, 255, 255, 255}), 4), {0, 0, 0})->SetSharedMaterial(material);
    // A second frame draws the broken material again, so an error logged per frame would show up
    // as two entries.
    Runtime::RunFrames(2);
    ASSERT_EQ(errors.size(), 1u);  // once, not every frame
    EXPECT_NE(errors[0].find("\"Tests/Broken\" (asset broken_asset)"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("fragment stage, line 7:"), std::string::npos) << errors[0];
    // The error colour is magenta. Red and blue at 255 tell it from the black background, and
    // green at 0 from the white texture.
    const Color32 c = Pixel(80, 60);
    EXPECT_EQ(c.r, 255);
    EXPECT_EQ(c.g, 0);
    EXPECT_EQ(c.b, 255);
}

TEST_F(ShaderTest, AMaterialOnAnUnknownShaderDrawsInTheErrorColour) {
    MakeCamera(6, Color::Black());
    MakeSprite("s", SpriteOf(Solid({255, 255, 255, 255}), 4), {0, 0, 0})
        ->SetSharedMaterial(std::make_shared<Material>("m", "No/Such/Shader"));
    Runtime::Step();
    EXPECT_EQ(Pixel(80, 60).g, 0);
    // This stops the test when the list is empty, since the next line reads its first element.
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find("no shader named \"No/Such/Shader\""), std::string::npos);
}

TEST_F(ShaderTest, EveryBuiltinShaderIsFoundByNameAndBuilds) {
    for (const char* name : {"Sprites/Default", "Standard", "UI/Default", "Velk/UI/Common", "Velk/UI/ImageModifer", "Unlit/Texture",
                             "Hidden/Lines", "Particles/Alpha Blended", "Hidden/Blit"})
        EXPECT_NE(Shader::Find(name), nullptr) << name;
    EXPECT_EQ(Shader::Find("UI/Default")->Keywords(), std::vector<std::string>{"UI_ALPHACLIP"});
    const auto common = Shader::Find("Velk/UI/Common");
    for (const char* p : {"_ZWrite", "_Brightness", "_Contrast", "_Saturation"}) EXPECT_NE(common->FindProperty(p), nullptr) << p;
    EXPECT_NE(Shader::Find("Velk/UI/ImageModifer")->FindProperty("_StencilRef"), nullptr);
    MakeCamera();
    float x = -7;
    for (const auto& name : Shader::BuiltinNames()) {
        auto m = std::make_shared<Material>(name, name);
        // Turning on every declared keyword makes the draw build the variant that includes all the
        // optional code.
        for (const auto& k : Shader::Find(name)->Keywords()) m->EnableKeyword(k);
        // x grows before it is used, so the sprites stand at -5.5, -4, -2.5 and so on. They are
        // one unit wide and leave gaps of half a unit; a ninth would be at 6.5, still inside the
        // view, which ends at 8.
        MakeSprite(name, SpriteOf(Solid({200, 200, 200, 255}), 1), {x += 1.5f, 0, 0})->SetSharedMaterial(m);
    }
    Runtime::Step();
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
}

}  // namespace
