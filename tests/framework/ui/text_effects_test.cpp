// Text effects and localization: keys resolved against configuration tables (malformed keys,
// missing tables, records and fields), composite formatting, the localized text components, no-
// break spaces, and the glyph reveal's mesh step by step on the simulated clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/lua/lua.h"
#include "engine/ui/content_fitters.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/text.h"
#include "framework/base/string_extention.h"
#include "framework/config/configure_manager.h"
#include "framework/core/singleton.h"
#include "framework/ui/localization.h"
#include "framework/ui/text_helpers.h"
#include "framework/ui/text_show_alpha.h"
#include "framework/ui/ui_lua.h"
#include "tests/support/system_font.h"

namespace {

using ::testing::HasSubstr;
using GameFramework::Localization::LocalizationManager;
using GameFramework::Localization::LocalizationText;
using GameFramework::Localization::LocalizationTextExtension;
using Game::UISystem::TextShowAlpha;
using Game::UISystem::TextShowType;
namespace Config = GameFramework::ConfigureSystem;

// Rows picked for their edge cases: a key containing a slash, an empty zh_cn, a row with no zh_cn
// field at all, a format with two arguments, and one whose brace is left open. The tests below
// name these rows, so changing a value here changes what they expect.
constexpr const char* kItemTable = R"({"_meta":{"KeyType":3,"MemberMeta":{"MemberMetas":[
  {"Key":"zh_cn","MetaType":3},{"Key":"en","MetaType":3}]}},
  "_data":{"sword_01":{"zh_cn":"剑","en":"Sword"},"ui/title":{"zh_cn":"标题","en":"Title"},
           "blank":{"zh_cn":"","en":"Blank"},"english_only":{"en":"Only"},
           "reward":{"zh_cn":"获得{0}个{1}","en":"Got {0} {1}"},"broken":{"zh_cn":"坏{0","en":"x"}}})";

// Replaces the configuration assets with an in-memory map and collects logged errors, so a test
// can compare both the returned string and whether the lookup complained.
class TextEffects : public ::testing::Test {
protected:
    // Clears what an earlier test may have left in the runtime and the singletons before anything
    // is installed. The log listener and the asset source both capture this fixture, so TearDown
    // has to take them out again.
    void SetUp() override {
        Engine::Runtime::Reset();
        GameFramework::ResetSingletonsForTests();
        // Timed expectations count in these 0.05 s steps: a delay of 0.2 s, for example, is four
        // calls of Step.
        Engine::Runtime::UseSimulatedClock(0.05);
        Engine::Debug::SetConsoleOutput(false);
        // Messages below Error level are dropped here, so the error counts in the tests are not
        // disturbed by warnings or plain output.
        token = Engine::Debug::AddLogListener([this](const std::string& m, const std::string&, Engine::LogType t) {
            if (t == Engine::LogType::Error) errors.push_back(m);
        });
        tables["LC_ITEM"] = kItemTable;
        // The map is searched at the time of the call, which lets a test add a table halfway
        // through. Returning false reports an absent asset; otherwise the consumer gets the text
        // before the function returns.
        Config::ConfigureManager::SetTextAssetSource(
            [this](const std::string& asset, const std::string&, const Config::ConfigureManager::TextConsumer& use) {
                auto it = tables.find(asset);
                if (it == tables.end()) return false;
                use(it->second);
                return true;
            });
        Engine::Text::SetDefaultFont(VelmoraTest::SystemFont());
    }
    // The source goes first because its lambda points into this fixture. The listener stays until
    // after the resets, so errors raised by them still land in a live vector, and the console
    // comes back last to keep the teardown quiet.
    void TearDown() override {
        Config::ConfigureManager::SetTextAssetSource(nullptr);
        GameFramework::ResetSingletonsForTests();
        Engine::Runtime::Reset();
        Engine::Debug::RemoveLogListener(token);
        Engine::Debug::SetConsoleOutput(true);
    }
    static LocalizationManager& L10n() { return LocalizationManager::Instance(); }
    Engine::Text* NewText(const std::string& name, const std::string& content) {
        Engine::SceneObject* o = Engine::SceneObject::Create(name);
        o->AddComponent<Engine::RectTransform>()->SetSizeDelta({400, 40});
        auto* t = o->AddComponent<Engine::Text>();
        t->SetText(content);
        return t;
    }

    // Keyed by the full asset name with its LC_ prefix, such as LC_ITEM, not by the part after it.
    std::map<std::string, std::string> tables;
    std::vector<std::string> errors;
    int token = 0;
};

TEST_F(TextEffects, KeysResolveAgainstTheirTableOrComeBackUnchanged) {
    struct Case {
        const char* key;
        const char* expected;
        // Whether the lookup should log an error. A missing row or field is silent; a missing
        // table is not.
        bool logged;
    };
    const Case cases[] = {
        {"LC_ITEM_sword_01", "剑", false},
        {"LC_ITEM_ui/title", "标题", false},
        {"see LC_ITEM_sword_01!", "剑", false},  // the first match anywhere in the key
        {"LC_ITEM_missing", "LC_ITEM_missing", false},
        {"LC_ITEM_blank", "LC_ITEM_blank", false},          // empty field
        {"LC_ITEM_english_only", "LC_ITEM_english_only", false},  // no field of the language
        {"LC_item_sword_01", "LC_item_sword_01", false},    // the table part is upper case
        {"LC_ITEM_", "LC_ITEM_", false},
        {"LC__sword", "LC__sword", false},
        {"", "", false},
        {"plain text", "plain text", false},
        {"LC_NOPE_x", "LC_NOPE_x", true},  // no such table: logged
    };
    for (const Case& c : cases) {
        // Cleared per key, so that the error from one case cannot satisfy or spoil the check of
        // the next.
        errors.clear();
        EXPECT_EQ(L10n().GetString(c.key), c.expected) << c.key;
        EXPECT_EQ(!errors.empty(), c.logged) << c.key;
    }
    // No test here sets a language, so this default is why the expected strings are the zh_cn
    // ones.
    EXPECT_EQ(L10n().language(), "zh_cn");

    tables["LC_BAD"] = R"({"_meta": {"KeyType": 0,)";  // a broken table is logged, not raised
    errors.clear();
    EXPECT_EQ(L10n().GetString("LC_BAD_1"), "LC_BAD_1");
    EXPECT_EQ(errors.size(), 1u);
    // This table parses, unlike LC_BAD, but cannot be searched with a string key. The matcher
    // below accepts exactly one error, and it must mention KeyType.
    tables["LC_INTS"] = R"({"_meta":{"KeyType":0,"MemberMeta":{"MemberMetas":[{"Key":"zh_cn","MetaType":3}]}},"_data":{}})";
    errors.clear();
    EXPECT_EQ(L10n().GetString("LC_INTS_1"), "LC_INTS_1");  // integer keys: the wrong kind of table
    EXPECT_THAT(errors, ::testing::ElementsAre(HasSubstr("KeyType")));
}

TEST_F(TextEffects, FormattedStringsAndTheCompositeFormat) {
    // The key is resolved first and the arguments go into the result: {0} takes 3 and {1} takes
    // the second string.
    EXPECT_EQ(L10n().GetAndFormatString("LC_ITEM_reward", {"3", "剑"}), "获得3个剑");
    EXPECT_EQ(L10n().GetAndFormatString("LC_ITEM_nothing", {"3"}), "LC_ITEM_nothing");  // the key itself, formatted
    errors.clear();
    EXPECT_EQ(L10n().GetAndFormatString("LC_ITEM_broken", {"3"}), "坏{0");  // a bad format is logged, text kept
    EXPECT_EQ(errors.size(), 1u);

    using GameFramework::Base::StringExtention::FormatComposite;
    // The formatter called directly, without a table lookup. Here a bad format throws, while
    // GetAndFormatString above logs it and returns the text unformatted.
    EXPECT_EQ(FormatComposite("{0}MB/{1}MB", {"2.50", "5.00"}), "2.50MB/5.00MB");
    // Doubled braces give literal ones, so the first part becomes {a}. Width 4 pads b on the left
    // with three spaces, which with the literal space makes four; width -4 pads on the right. The
    // F2 specifier leaves a string argument as it is.
    EXPECT_EQ(FormatComposite("{{{0}}} {1,4}|{1,-4}|{0:F2}", {"a", "b"}), "{a}    b|b   |a");
    // With two arguments the valid indexes are 0 and 1, so {2} is out of range. The others are a
    // lone brace, a name, an unclosed item and a negative index.
    for (const char* bad : {"{", "}", "{x}", "{2}", "{0", "{-1}"})
        EXPECT_THROW(FormatComposite(bad, {"a", "b"}), Engine::FormatError) << bad;
}

TEST_F(TextEffects, LocalizedTextsFollowTheirKey) {
    auto* o = Engine::SceneObject::Create("title");
    o->AddComponent<Engine::RectTransform>();
    auto* text = o->AddComponent<LocalizationText>();
    text->SetLocalizationTextKey("LC_ITEM_sword_01");
    EXPECT_EQ(text->GetText(), "剑");
    // An empty key clears the text instead of keeping the previous one.
    text->SetLocalizationTextKey("");
    EXPECT_EQ(text->GetText(), "");

    Engine::Text* plain = NewText("label", "old");
    // Unlike LocalizationText, which is a text itself, this component sits beside an existing text
    // and overwrites its content.
    auto* ext = plain->GetSceneObject()->AddComponent<LocalizationTextExtension>();
    ext->SetLocalizationTextKey("LC_ITEM_ui/title");
    EXPECT_EQ(plain->GetText(), "标题");
    // An unresolved key is displayed as it stands, so the title from the previous key does not
    // linger.
    ext->SetLocalizationTextKey("LC_ITEM_gone");
    EXPECT_EQ(plain->GetText(), "LC_ITEM_gone");

    // A copy (as a template instance is made) takes the key and shows it once enabled.
    ext->SetLocalizationTextKey("LC_ITEM_sword_01");
    Engine::SceneObject* copy = Engine::SceneObject::Instantiate(*plain->GetSceneObject());
    EXPECT_EQ(copy->GetComponent<LocalizationTextExtension>()->LocalizationTextKey(), "LC_ITEM_sword_01");
    EXPECT_EQ(copy->GetComponent<Engine::Text>()->GetText(), "剑");
    // Set while disabled: shown when enabled again.
    ext->SetEnabled(false);
    // The key is stored at once but not shown; the text changes when the component is enabled
    // again.
    ext->SetLocalizationTextKey("LC_ITEM_ui/title");
    EXPECT_EQ(plain->GetText(), "剑");
    ext->SetEnabled(true);
    EXPECT_EQ(plain->GetText(), "标题");

    // From a script.
    Game::UISystem::RegisterLuaClasses();
    Engine::LuaEnv env;
    // The Lua list counts from 1 while the placeholders count from 0, so 2.5 fills {0} and 'x'
    // fills {1}. The number arrives as the text 2.5.
    const auto r = env.DoString(
        "local L = CS.GameFramework.Localization.LocalizationManager.Instance"
        " return L:GetString('LC_ITEM_sword_01'), L:GetAndFormatString('LC_ITEM_reward', {2.5, 'x'}), L:GetString('nope')");
    EXPECT_EQ(r.at(0).As<std::string>(), "剑");
    EXPECT_EQ(r.at(1).As<std::string>(), "获得2.5个x");
    EXPECT_EQ(r.at(2).As<std::string>(), "nope");
}

TEST_F(TextEffects, NoBreakingSpacesReplaceEverySpace) {
    Engine::Text* text = NewText("words", "one two three");
    auto* nb = text->GetSceneObject()->AddComponent<Game::UISystem::NoBreakingSpaceText>();
    // The component works on the text assigned here, even though both sit on the same object.
    nb->text = text;
    Engine::Runtime::Step();
    EXPECT_EQ(text->GetText(), "one\u00A0two\u00A0three");
    text->SetText("a b");  // later changes too
    // SetText brought back an ordinary space; the replacement happens during the step, so the
    // check must come after it.
    Engine::Runtime::Step();
    EXPECT_EQ(text->GetText(), "a\u00A0b");
}

TEST_F(TextEffects, AutoWrapHandsTheWidthOverPastTheMaximum) {
    auto* row = Engine::SceneObject::Create("row");
    // The row is far wider than the 120 limit set below, so the switch comes from MaxWidth and not
    // from a lack of room.
    row->AddComponent<Engine::RectTransform>()->SetSizeDelta({600, 40});
    auto* group = row->AddComponent<Engine::HorizontalLayoutGroup>();
    Engine::Text* text = NewText("label", "short");
    text->GetTransform()->SetParent(row->GetTransform(), false);
    auto* wrap = row->AddComponent<Game::UISystem::AutoWrapEx>();
    wrap->MaxWidth = 120;
    wrap->text = text;
    Engine::Runtime::Step();
    EXPECT_TRUE(group->childControlWidth);
    text->SetText("a sentence much longer than one hundred and twenty units");
    Engine::Runtime::Step();
    // Past the limit the group gives up control of the width and the text is held at 120. A short
    // text later hands control back, so the change works in both directions.
    EXPECT_FALSE(group->childControlWidth);
    EXPECT_FLOAT_EQ(text->GetRectTransform()->Size().x, 120);
    text->SetText("tiny");
    Engine::Runtime::Step();
    EXPECT_TRUE(group->childControlWidth);
}

TEST_F(TextEffects, TextMeasures) {
    Engine::Text* text = NewText("measure", "");
    const int a = Game::UISystem::TextHelper::CalculateLengthOfText("A", *text);
    const int w = Game::UISystem::TextHelper::CalculateLengthOfText("W", *text);
    EXPECT_GT(a, 0);
    EXPECT_EQ(Game::UISystem::TextHelper::CalculateLengthOfText("AWA", *text), 2 * a + w);  // advances, no kerning
    const Engine::Vector2 plain = Game::UISystem::TextHelper::CalculateWidthAndHeightOfText("Hello", *text);
    // Measuring leaves the measured string in the text, which was empty before. The width
    // comparison on the next line relies on that.
    EXPECT_EQ(text->GetText(), "Hello");
    EXPECT_FLOAT_EQ(plain.x, text->PreferredWidth());
    auto* fitter = text->GetSceneObject()->AddComponent<Engine::ContentSizeFitter>();
    // The fitter changes what the same call reports: the width now follows the minimum size, while
    // the height stays the preferred one.
    fitter->horizontalFit = Engine::ContentSizeFitter::FitMode::MinSize;
    fitter->verticalFit = Engine::ContentSizeFitter::FitMode::PreferredSize;
    const Engine::Vector2 fitted = Game::UISystem::TextHelper::CalculateWidthAndHeightOfText("Hello", *text);
    EXPECT_FLOAT_EQ(fitted.x, 0);  // a text's minimum width
    EXPECT_FLOAT_EQ(fitted.y, plain.y);
}

// The reveal: the mesh as the canvas would build it each frame.
class Reveal : public TextEffects {
protected:
    // Mode and listener are set before the first mesh is built, because that build starts the
    // reveal. A mode set later would miss the first glyph.
    TextShowAlpha* Setup(const std::string& content, TextShowType mode) {
        text = NewText("reveal", content);
        auto* reveal = text->GetSceneObject()->AddComponent<TextShowAlpha>();
        reveal->TextShowMode = mode;
        reveal->AddCompleteListener([this] { ++completed; });
        Engine::Runtime::Step();
        (void)text->Mesh();  // the first build starts the reveal
        return reveal;
    }
    // One frame and the rebuild it asked for.
    const Engine::VertexHelper& Frame() {
        // The step comes first so that the mesh is built from the advanced state. The result is a
        // reference, so read it before asking for another frame.
        Engine::Runtime::Step();
        return text->Mesh();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // Lists alphas in mesh order. A whole glyph has four vertices, so the length of the list also
    // tells how many glyphs are drawn so far.
    static std::vector<int> Alphas(const Engine::VertexHelper& vh) {
        std::vector<int> a;
        for (const Engine::UIVertex& v : vh.Vertices()) a.push_back(v.color.a);
        return a;
    }
    // Null until Setup has run.
    Engine::Text* text = nullptr;
    int completed = 0;
};

TEST_F(Reveal, WholeWordFadesEachGlyphInTwoStepsThenCompletes) {
    TextShowAlpha* reveal = Setup("abc", TextShowType::WHOLE_WORD);
    // Two updates per glyph at 0.5 each give alphas of 0, 128 and 255 for steps 0, 1 and 2.
    EXPECT_EQ(reveal->_wordUpdateTimes, 2);
    EXPECT_FLOAT_EQ(reveal->_alphaOffset, 0.5f);
    EXPECT_TRUE(reveal->IsRunning());
    // Counts the full text, three glyphs of four vertices, although the mesh holds just the first
    // glyph at this point.
    EXPECT_EQ(reveal->initVertexCount, 12);
    EXPECT_EQ(Alphas(text->Mesh()), (std::vector<int>{0, 0, 0, 0}));  // glyph 1 at step 0
    // (glyph, step) per frame: (1,1) (1,2) (2,1) (2,2) (3,1) (3,2), then the end.
    const std::vector<std::vector<int>> frames = {
        {128, 128, 128, 128},
        {255, 255, 255, 255},
        {255, 255, 255, 255, 128, 128, 128, 128},
        {255, 255, 255, 255, 255, 255, 255, 255},
        {255, 255, 255, 255, 255, 255, 255, 255, 128, 128, 128, 128},
        {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255},
    };
    // Three glyphs of two steps make six frames. In frame 3, for example, glyph 1 stays at 255 and
    // glyph 2 enters at 128, while glyph 3 has no vertices yet.
    for (size_t f = 0; f < frames.size(); ++f) EXPECT_EQ(Alphas(Frame()), frames[f]) << "frame " << f + 1;
    EXPECT_EQ(completed, 0);
    // The sixth frame already shows the whole text, but completion is reported one frame later.
    Frame();
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(reveal->IsRunning());
    EXPECT_EQ(text->Mesh().CurrentVertCount(), 12);
    // Three quads of two triangles with three indices each.
    EXPECT_EQ(text->Mesh().CurrentIndexCount(), 18);
    // Further frames must not call the listener again.
    Frames(3);
    EXPECT_EQ(completed, 1);

    // A new text restarts from the first glyph.
    text->SetText("de");
    // Read without a step in between: the rebuilt mesh has the first of the two new glyphs and
    // nothing of the old text.
    EXPECT_EQ(text->Mesh().CurrentVertCount(), 4);
    EXPECT_TRUE(reveal->IsRunning());
    // The glyph index counts from 1.
    EXPECT_EQ(reveal->_currentWordIndex, 1);
}

TEST_F(Reveal, LeftToRightSplitsTheGlyphAndFadesAcrossIt) {
    TextShowAlpha* reveal = Setup("ab", TextShowType::LEFT_TO_RIGHT);
    const Engine::VertexHelper& first = Frame();  // glyph 1, step 1: left 2*1*0.5 = 1, right (2-2)*0.5 = 0
    // The four corners plus two vertices in the middle of the glyph, forming four triangles.
    ASSERT_EQ(first.CurrentVertCount(), 6);
    EXPECT_EQ(first.CurrentIndexCount(), 12);
    // TL, TR, BL, BR, top middle, bottom middle.
    EXPECT_EQ(Alphas(first), (std::vector<int>{255, 0, 255, 0, 127, 127}));
    // The added vertices lie halfway between the corners in position and in texture coordinates.
    // Their alpha is halfway too: between 255 and 0, rounded down to 127.
    const auto& v = first.Vertices();
    EXPECT_FLOAT_EQ(v[4].position.x, (v[0].position.x + v[1].position.x) / 2);
    EXPECT_FLOAT_EQ(v[5].uv0.x, (v[2].uv0.x + v[3].uv0.x) / 2);
    // The first two triangles cover the left half, corners 0 and 2 with middles 4 and 5; the last
    // two cover the right half, corners 1 and 3 with the same middles.
    EXPECT_EQ(std::vector<uint32_t>(first.Indices().begin(), first.Indices().end()),
              (std::vector<uint32_t>{0, 4, 2, 4, 5, 2, 4, 1, 5, 1, 3, 5}));
    // By the same formula the left edge reaches 2*2*0.5 = 2, cut to 1, and the right edge
    // (4-2)*0.5 = 1.
    EXPECT_EQ(Alphas(Frame()), (std::vector<int>{255, 255, 255, 255, 255, 255}));  // step 2: both edges at 1
    // The next glyph starts at its first step.
    EXPECT_EQ(Alphas(Frame()), (std::vector<int>{255, 255, 255, 255, 255, 255, 255, 0, 255, 0, 127, 127}));
    (void)reveal;
}

TEST_F(Reveal, StopShowsEverythingAndCompletesAtTheNextStep) {
    TextShowAlpha* reveal = Setup("abcd", TextShowType::WHOLE_WORD);
    Frame();
    // Stop shows in the next mesh without a step, here 16 vertices for four glyphs, but the
    // listener waits for the next frame.
    reveal->Stop();
    EXPECT_EQ(Alphas(text->Mesh()), std::vector<int>(16, 255));
    EXPECT_EQ(completed, 0);
    Frame();
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(reveal->IsRunning());

    // ChangeContent: to the end now, the new text after the delay, which reveals again.
    reveal->ChangeContent("xy", 0.2f);
    // The delay of 0.2 s is four frames. Checking after three and again after five leaves a frame
    // of margin on both sides.
    Frames(3);
    EXPECT_EQ(text->GetText(), "abcd");
    Frames(2);
    EXPECT_EQ(text->GetText(), "xy");
    (void)text->Mesh();
    // The mesh build just before this starts the new reveal, as it does in Setup.
    EXPECT_TRUE(reveal->IsRunning());
    reveal->ChangeContent("first", 0.1f);
    reveal->ChangeContent("second", 0.1f);  // the pending change is replaced
    // Four frames are 0.2 s, twice the delay of either call.
    Frames(4);
    EXPECT_EQ(text->GetText(), "second");
    // A value outside the enumeration is refused with an exception.
    EXPECT_THROW(reveal->ChangeEffectMode(static_cast<TextShowType>(7)), Engine::ArgumentError);
}

TEST_F(Reveal, NullModeDrawsEverythingAndNeverRuns) {
    TextShowAlpha* reveal = Setup("abc", TextShowType::NULL_);
    EXPECT_FALSE(reveal->IsRunning());
    // The first mesh already holds all three glyphs at full alpha.
    EXPECT_EQ(Alphas(text->Mesh()), std::vector<int>(12, 255));
    Frame();
    // No reveal ran, so there is no completion to report; code waiting for the listener would wait
    // in vain in this mode.
    EXPECT_EQ(completed, 0);
}

}  // namespace
