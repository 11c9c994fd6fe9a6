// LuaBehaviour from Lua: button, toggle, slider, input-field and drop-down events reach Lua
// functions, frame by frame with scripted touches and keys on the simulated clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/lua/lua.h"
#include "engine/ui/button.h"
#include "engine/ui/dropdown.h"
#include "engine/ui/input_field.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/toggle.h"
#include "framework/ui/lua_behaviour.h"
#include "framework/ui/ui_lua.h"
#include "tests/framework/base/log_capture.h"
#include "tests/support/system_font.h"
#include "tests/support/ui_pointer.h"

namespace {

using namespace Engine;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives LuaBehaviour's listener functions from Lua and checks what the callbacks report. The
// fixture builds one control of each kind, publishes them as Lua globals, and exposes the
// component under test as lb. A test registers callbacks through lb, sends simulated touches or
// keys, and compares the strings that the callbacks appended to the global trace table. Reading
// the trace also empties it, so each expectation covers only the events since the previous read.
// The key helper feeds one event and runs one frame, so consecutive calls are handled in separate
// frames.
void Keys(InputEventKind kind, const std::string& value) {
    InputEvent e;
    e.kind = kind;
    (kind == InputEventKind::Text ? e.text : e.key) = value;
    Input::Feed(e);
    Runtime::Step();
}

class LuaBehaviourTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes first so that no objects or clock state from an earlier test remain, and
        // the classes are registered before the LuaEnv is created.
        Runtime::Reset();
        Text::SetDefaultFont(VelmoraTest::SystemFont());
        Game::UISystem::RegisterLuaClasses();
        screen = TestUI::MakeScreen(800, 600);
        env = std::make_unique<LuaEnv>();
        // Controls in screen pixels: a button, a toggle, a slider (x 100..300), a field, a drop-down.
        auto* button = TestUI::Box("Button", screen.canvasObject, {0, 0, 100, 50});
        button->AddComponent<Button>();
        auto* toggle = TestUI::Box("Toggle", screen.canvasObject, {0, 100, 50, 50});
        toggle->AddComponent<Toggle>();
        auto* slider = TestUI::Box("Slider", screen.canvasObject, {100, 200, 200, 20});
        auto* s = slider->AddComponent<Slider>();
        auto* area = TestUI::Box("Handle Slide Area", slider, {0, 0, 200, 20}, false);
        s->handleRect = TestUI::Box("Handle", area, {0, 0, 10, 20})->GetComponent<RectTransform>();
        // The slider covers 200 px for values 0 to 100, so one value step is 2 px of travel.
        s->SetMaxValue(100);
        s->SetWholeNumbers(true);
        auto* field = TestUI::Box("Field", screen.canvasObject, {0, 300, 200, 40});
        field->AddComponent<InputField>()->textComponent = TestUI::Box("Text", field, {0, 0, 200, 40}, false)->AddComponent<Text>();
        auto* dropdown = TestUI::Box("Choice", screen.canvasObject, {400, 0, 100, 30});
        dropdown->AddComponent<Dropdown>()->AddOptions(std::vector<std::string>{"a", "b", "c"});
        holder = SceneObject::Create("Holder");
        env->Global().Set("lb", holder->AddComponent<GameFramework::LuaRuntimeSystem::LuaBehaviour>());
        // Each global takes its object's name, so scripts reach the drop-down as Choice rather
        // than Dropdown.
        for (SceneObject* o : {button, toggle, slider, field, dropdown, holder}) env->Global().Set(o->GetName(), o);
        env->DoString(R"(
trace = {}
function T(s) trace[#trace + 1] = s end
owner = {name = 'owner'}
)");
        // A frame passes after the whole scene is built, so the controls have been through an
        // update before any test touches them.
        Runtime::Step();
    }
    void TearDown() override {
        // The Lua state goes first, while the scene objects its globals refer to still exist.
        env.reset();
        Runtime::Reset();
    }
    void Lua(const std::string& code) { env->DoString(code); }
    // Copies the trace in call order, then assigns a fresh table. T looks up the global trace on
    // every call, so callbacks registered earlier write into the new table.
    std::vector<std::string> Take() {
        std::vector<std::string> out;
        LuaTable t = env->Global().GetTable("trace");
        for (int64_t i = 1; i <= t.Length(); ++i) out.push_back(t.Get<std::string>(i));
        env->DoString("trace = {}");
        return out;
    }
    TestUI::Screen screen;
    std::unique_ptr<LuaEnv> env;
    SceneObject* holder = nullptr;
};

TEST_F(LuaBehaviourTest, ClicksCallEveryFunctionInOrderWithItsParameters) {
    // Arguments after the owner are handed to the callback behind self and the object. The last
    // two calls, with a nil control and a nil function, must neither raise nor add a listener.
    Lua(R"(
lb:AddClick(Button, function(self, go) T(self.name .. ' first ' .. go.Name) end, owner)
lb:AddClick(Button, function(self, go, p) T('second ' .. p) end, owner, 'P1')
lb:AddClick(Button, function(self, go, p, q) T('third ' .. p .. q) end, owner, 'x', 'y')
lb:AddClick(nil, function() T('never') end, owner)
lb:AddClick(Button, nil, owner)
)");
    TestUI::Tap({50, 25});
    EXPECT_THAT(Take(), ElementsAre("owner first Button", "second P1", "third xy"));
    // RemoveClick silences every listener of the button, also those added elsewhere.
    Button* button = screen.canvasObject->GetTransform()->Find("Button")->GetSceneObject()->GetComponent<Button>();
    int native = 0;
    // Registered directly on the event rather than through lb, so the count of zero below shows
    // that RemoveClick empties the button's own event.
    button->onClick.AddListener([&] { ++native; });
    Lua("lb:RemoveClick(Button)");
    TestUI::Tap({50, 25});
    EXPECT_THAT(Take(), IsEmpty());
    EXPECT_EQ(native, 0);
}

TEST_F(LuaBehaviourTest, ToggleSliderFieldAndDropDownValuesReachLua) {
    Lua(R"(
lb:AddToggleValueChange(Toggle, function(self, go, on, p) T('toggle ' .. tostring(on) .. ' ' .. p) end, owner, 'P')
lb:AddSliderValueChange(Slider, function(self, go, v) T('slider ' .. string.format('%g', v)) end, owner)
lb:AddInputFiledEndEdit(Field, function(self, go, text) T('end ' .. text) end, owner)
lb:AddDropDownValueChange(Choice, function(self, go, i, p) T('choice ' .. i .. ' ' .. p) end, owner, 'D')
)");
    TestUI::Tap({25, 125});
    // The second tap flips the toggle back, which covers the callback for both values.
    TestUI::Tap({25, 125});
    EXPECT_THAT(Take(), ElementsAre("toggle true P", "toggle false P"));
    // The press and the two moves put the handle at x 150, 200 and 250. With (x - 100) / 200 * 100
    // that gives 25, 50 and 75, one callback each.
    TestUI::Drag({150, 210}, {250, 210}, 2);
    EXPECT_THAT(Take(), ElementsAre("slider 25", "slider 50", "slider 75"));
    // The tap gives the field the focus. Typing alone reports nothing, and return ends the edit
    // with the full text.
    TestUI::Tap({100, 320});
    Keys(InputEventKind::Text, "Mira");
    Keys(InputEventKind::KeyDown, "return");
    EXPECT_THAT(Take(), ElementsAre("end Mira"));
    // Setting the value from a script notifies the listener during the assignment, so no frame is
    // run before the check. The callback gets the index as assigned, not shifted to Lua's counting
    // from one.
    Lua("Choice:GetComponent('Engine.UI.Dropdown').value = 2");
    EXPECT_THAT(Take(), ElementsAre("choice 2 D"));
}

TEST_F(LuaBehaviourTest, AFailingFunctionIsLoggedAndTheOthersStillRun) {
    GameFramework::Testing::ErrorLogCapture errors;
    // The failing function is registered first, so the second one can only be reached if the error
    // does not stop the listener list.
    Lua(R"(
lb:AddClick(Button, function() error('broken handler') end, owner)
lb:AddClick(Button, function() T('still called') end, owner)
)");
    TestUI::Tap({50, 25});
    EXPECT_THAT(Take(), ElementsAre("still called"));
    // A fatal assertion, because the lines below index the first entry.
    ASSERT_EQ(errors.lines.size(), 1u);
    EXPECT_THAT(errors.lines[0], ::testing::HasSubstr("in Button.onClick listener"));
    EXPECT_THAT(errors.lines[0], ::testing::HasSubstr("broken handler"));
}

TEST_F(LuaBehaviourTest, MissingControlsAndDropDownOptionsRaise) {
    // Each object lacks the component that the call needs: Toggle has no Button, and Button has no
    // Slider. The error leaves the script as a C++ LuaError.
    EXPECT_THROW(Lua("lb:AddClick(Toggle, function() end, owner)"), LuaError);
    EXPECT_THROW(Lua("lb:AddSliderValueChange(Button, function() end, owner)"), LuaError);
    // Caught by hand instead of with EXPECT_THROW because the message has to be examined as well
    // as the type.
    try {
        Lua("lb:AddDropDownOptions(Choice, {'x'})");
        FAIL() << "expected an error";
    } catch (const LuaError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("NotSupportedError"));
    }
    // Nothing was registered successfully before this. The call has no expectation of its own, but
    // a LuaError escaping from it would fail the test.
    Lua("lb:ClearClick()");
}

}  // namespace
