// The UI event system frame by frame with scripted touches and mouse: clicks and click counts,
// dispatch up the hierarchy, hover, the drag threshold by dpi, a drag taken by a parent, drop,
// scroll, selection and the keys, ray casts through canvas groups, filters, sorting and world
// colliders, the hit test, and failing handlers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/event_handlers.h"
#include "engine/ui/input_module.h"
#include "engine/ui/raycast_filter.h"
#include "engine/ui/rect_utility.h"
#include "tests/framework/base/log_capture.h"
#include "tests/support/ui_pointer.h"

using namespace Engine;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// One list shared by all the handlers, so entries from different objects and components stand in
// the order in which the event system called them. It is static and outlives a test, which is why
// SetUp clears it.
std::vector<std::string>& Seen() {
    static std::vector<std::string> seen;
    return seen;
}

// Records every event it gets as "<object> <kind>" (clicks with their count).
class Recorder : public Behaviour,
                 public IPointerEnterHandler, public IPointerExitHandler, public IPointerDownHandler,
                 public IPointerUpHandler, public IPointerClickHandler, public IInitializePotentialDragHandler,
                 public IBeginDragHandler, public IDragHandler, public IEndDragHandler, public IDropHandler,
                 public IScrollHandler, public ISelectHandler, public IDeselectHandler, public ISubmitHandler,
                 public ICancelHandler, public IMoveHandler {
    VELMORA_TYPE(Recorder, Behaviour)
public:
    void Note(const std::string& what) { Seen().push_back(GetSceneObject()->GetName() + " " + what); }
    void OnPointerEnter(PointerEventData&) override { Note("enter"); }
    void OnPointerExit(PointerEventData&) override { Note("exit"); }
    void OnPointerDown(PointerEventData&) override { Note("down"); }
    void OnPointerUp(PointerEventData&) override { Note("up"); }
    void OnPointerClick(PointerEventData& e) override { Note(fmt::format("click{}", e.clickCount)); }
    void OnInitializePotentialDrag(PointerEventData&) override { Note("potential"); }
    void OnBeginDrag(PointerEventData&) override { Note("begin"); }
    void OnDrag(PointerEventData&) override { Note("drag"); }
    void OnEndDrag(PointerEventData&) override { Note("end"); }
    void OnDrop(PointerEventData&) override { Note("drop"); }
    // The g format drops trailing zeros, so a delta of -3 is logged as "scroll-3".
    void OnScroll(PointerEventData& e) override { Note(fmt::format("scroll{:g}", e.scrollDelta.y)); }
    void OnSelect(BaseEventData&) override { Note("select"); }
    void OnDeselect(BaseEventData&) override { Note("deselect"); }
    void OnSubmit(BaseEventData&) override { Note("submit"); }
    void OnCancel(BaseEventData&) override { Note("cancel"); }
    // The direction is logged as the number of its enum value; the left key gives "move0" in the
    // selection test.
    void OnMove(AxisEventData& e) override { Note(fmt::format("move{}", static_cast<int>(e.moveDir))); }
};
VELMORA_DEFINE_TYPE(Recorder, "EngineTest.Recorder") {}

// Only clicks and presses, to see what takes a press when the drag goes elsewhere.
class Clicker : public Behaviour, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler {
    VELMORA_TYPE(Clicker, Behaviour)
public:
    // The press already knows its click count.
    void OnPointerDown(PointerEventData& e) override { Seen().push_back(GetSceneObject()->GetName() + " down" + (e.clickCount > 1 ? std::to_string(e.clickCount) : "")); }
    void OnPointerUp(PointerEventData&) override { Seen().push_back(GetSceneObject()->GetName() + " up"); }
    void OnPointerClick(PointerEventData& e) override {
        // Throws before recording, so a failing click leaves no entry of its own in Seen() and
        // cannot be mistaken for one that worked.
        if (throws) throw InvalidOperationError("broken button");
        Seen().push_back(fmt::format("{} click{}", GetSceneObject()->GetName(), e.clickCount));
    }
    // Set by a test to make the click handler fail; presses and releases are still recorded.
    bool throws = false;
};
VELMORA_DEFINE_TYPE(Clicker, "EngineTest.Clicker") {}

// Lets rays through only on the left half of the screen.
class LeftHalf : public Behaviour, public ICanvasRaycastFilter {
    VELMORA_TYPE(LeftHalf, Behaviour)
public:
    // The middle itself is already outside, because the comparison is strict: with a width of 800,
    // x = 399 passes and x = 400 does not. The cast comes before the division, so an odd width
    // keeps its half pixel.
    bool IsRaycastLocationValid(Vector2 p, const Camera*) override { return p.x < static_cast<float>(Engine::Screen::width) / 2; }
};
VELMORA_DEFINE_TYPE(LeftHalf, "EngineTest.LeftHalf") {}

class EventSystemFrames : public ::testing::Test {
protected:
    void SetUp() override {
        // The reset comes first so that the screen built below belongs to the fresh runtime.
        Runtime::Reset();
        Seen().clear();
        screen = TestUI::MakeScreen();
    }
    void TearDown() override { Runtime::Reset(); }
    // Hands over the entries and leaves the list empty, so each check sees only what happened
    // since the previous Take. A check that reads Seen() without taking would pass its entries on
    // to the next one.
    std::vector<std::string> Take() { return std::exchange(Seen(), {}); }
    TestUI::Screen screen;
};

TEST_F(EventSystemFrames, ATapClicksAndQuickTapsCountUp) {
    SceneObject* button = TestUI::Box("B", screen.canvasObject, {100, 100, 200, 100});
    button->AddComponent<Clicker>();
    Runtime::Step();
    TestUI::TouchDown({150, 150});
    Runtime::Step();
    EXPECT_THAT(Take(), ElementsAre("B down"));  // the press is seen in the frame after it was fed
    TestUI::TouchUp({150, 150});
    Runtime::Step();
    EXPECT_THAT(Take(), ElementsAre("B up", "B click1"));
    // Quick taps on the same object continue the count; a pause starts it again.
    TestUI::Tap({160, 150});
    // Tap runs the frames it needs itself, so no Step follows it. The taps lie 10 pixels apart and
    // still count as one series, since they hit the same object.
    TestUI::Tap({170, 150});
    EXPECT_THAT(Take(), ElementsAre("B down2", "B up", "B click2", "B down3", "B up", "B click3"));
    // The pause is longer than the gap allowed between taps of one series. The next press has
    // count 1 again, which Clicker logs as a plain "down".
    Runtime::RunFrames(20);  // 1/3 s
    TestUI::Tap({160, 150});
    EXPECT_THAT(Take(), ElementsAre("B down", "B up", "B click1"));
    // Released outside: no click (the press still counts as the second of the series).
    TestUI::TouchDown({150, 150});
    Runtime::Step();
    // The button spans x 100 to 300 and y 100 to 200, so (500, 500) is well outside. The release
    // still goes to the button that was pressed; only the click is withheld.
    TestUI::TouchUp({500, 500});
    Runtime::Step();
    EXPECT_THAT(Take(), ElementsAre("B down2", "B up"));
}

TEST_F(EventSystemFrames, EventsGoUpToTheFirstHandlerOfTheirKind) {
    SceneObject* panel = TestUI::Box("Panel", screen.canvasObject, {0, 0, 400, 400});
    panel->AddComponent<Recorder>();
    SceneObject* label = TestUI::Box("Label", panel, {50, 50, 100, 100});
    // Positions are relative to the parent: the label covers 50 to 150 on the screen and the icon
    // 50 to 100. So (120, 120) hits the label alone, while (60, 60) hits the icon on top of it.
    SceneObject* icon = TestUI::Box("Icon", label, {0, 0, 50, 50});
    icon->AddComponent<Clicker>();
    Runtime::Step();
    // The label has no handler: its press goes to the panel, which takes the click too.
    TestUI::Tap({120, 120});
    EXPECT_THAT(Take(), ElementsAre("Panel enter", "Panel down", "Panel potential", "Panel up", "Panel click1", "Panel exit"));
    // The icon takes presses and clicks; enter and drag still go to the panel.
    TestUI::Tap({60, 60});
    // Each kind of event looks for its own handler on the way up. Clicker has no enter or drag
    // interface, so those events pass the icon and the label and reach the panel within the same
    // tap. The exit comes because a lifted finger no longer points at anything.
    EXPECT_THAT(Take(), ElementsAre("Panel enter", "Icon down", "Panel potential", "Icon up", "Icon click1", "Panel exit"));
}

TEST_F(EventSystemFrames, TheMouseHoversEntersAndLeavesUpToTheCommonParent) {
    SceneObject* a = TestUI::Box("A", screen.canvasObject, {0, 0, 300, 300});
    a->AddComponent<Recorder>();
    SceneObject* child = TestUI::Box("Child", a, {0, 0, 100, 100});
    child->AddComponent<Recorder>();
    SceneObject* b = TestUI::Box("B", screen.canvasObject, {400, 0, 300, 300});
    b->AddComponent<Recorder>();
    Runtime::Step();
    const struct {
        Vector2 to;
        std::vector<std::string> seen;
    } path[] = {
        {{200, 200}, {"A enter"}},
        {{50, 50}, {"Child enter"}},      // into a child: A stays entered
        {{200, 200}, {"Child exit"}},
        {{500, 100}, {"A exit", "B enter"}},
        {{790, 590}, {"B exit"}},
    };
    // The steps depend on each other: what is left or entered follows from where the previous step
    // put the mouse. Moving from A to B logs the exit before the enter, and (790, 590) lies
    // outside both boxes, so the last step has only an exit.
    for (const auto& step : path) {
        TestUI::MouseMove(step.to);
        Runtime::Step();
        EXPECT_EQ(Take(), step.seen) << step.to.x << ", " << step.to.y;
    }
    // The mouse is a pointer of its own, never a finger.
    EXPECT_FALSE(screen.events->IsPointerOverGameObject(0));
    // The path ended over empty screen, so the mouse goes back into Child before its own id is
    // asked about.
    TestUI::MouseMove({50, 50});
    Runtime::Step();
    EXPECT_TRUE(screen.events->IsPointerOverGameObject(PointerEventData::kMouseLeftId));
}

TEST_F(EventSystemFrames, DragsBeginPastTenPixelsAt96DpiScaledByDpi) {
    SceneObject* pad = TestUI::Box("Pad", screen.canvasObject, {0, 0, 800, 600});
    pad->AddComponent<Recorder>();
    Runtime::Step();
    // The threshold is 10 * dpi / 96 pixels: 10 at 96 dpi, 20 at 192 and 50 at 480. Each is tried
    // just below and exactly on the limit, as reaching it is enough to begin a drag.
    const struct {
        float dpi;
        float moved;
        bool drags;
    } cases[] = {{96, 9.5f, false}, {96, 10, true}, {192, 19, false}, {192, 20, true}, {480, 49, false}, {480, 50, true}};
    for (const auto& c : cases) {
        // Changed between presses on the same event system, so the threshold has to follow the
        // current dpi and cannot be fixed once at the start.
        Engine::Screen::dpi = c.dpi;
        TestUI::TouchDown({100, 100});
        Runtime::Step();
        TestUI::TouchMove({100 + c.moved, 100});
        Runtime::Step();
        TestUI::TouchUp({100 + c.moved, 100});
        Runtime::Step();
        const std::vector<std::string> seen = Take();
        // Searches for single entries instead of comparing the whole list, because enter, down and
        // drag entries surround them and the click count may grow over quick repeated taps.
        const bool dragged = std::find(seen.begin(), seen.end(), "Pad begin") != seen.end();
        EXPECT_EQ(dragged, c.drags) << "dpi " << c.dpi << " moved " << c.moved;
        // A drag ends with end drag and no click; a small move still clicks.
        EXPECT_EQ(std::any_of(seen.begin(), seen.end(), [](const std::string& e) { return e.starts_with("Pad click"); }), !c.drags);
    }
    // The last case left the dpi at 480, and 10 * 480 / 96 is 50.
    EXPECT_EQ(screen.events->PixelDragThreshold(), 50);
}

TEST_F(EventSystemFrames, ADragTakenByAParentEndsThePressWithoutAClickAndDrops) {
    SceneObject* list = TestUI::Box("List", screen.canvasObject, {0, 0, 400, 600});
    list->AddComponent<Recorder>();
    SceneObject* button = TestUI::Box("Button", list, {0, 0, 400, 100});
    button->AddComponent<Clicker>();
    SceneObject* target = TestUI::Box("Target", screen.canvasObject, {500, 0, 300, 600});
    target->AddComponent<Recorder>();
    Runtime::Step();
    // Moves 30 pixels in three steps and keeps the finger down, so the list logs three drags and
    // no end yet. The button takes the press but cannot drag, so the drag goes to the list above
    // it. Once that drag begins, the button gets its release, before the first drag event and
    // without a click.
    TestUI::Drag({50, 50}, {50, 80}, 3, 0, false);
    EXPECT_THAT(Take(), ElementsAre("List enter", "Button down", "List potential", "List begin", "Button up", "List drag",
                                    "List drag", "List drag"));
    // Now over the target, which spans x 500 to 800. Enter and exit follow the finger even during
    // a drag, while the drag events stay with the list that began it.
    TestUI::TouchMove({600, 80});
    Runtime::Step();
    TestUI::TouchUp({600, 80});
    Runtime::Step();
    // The drop goes to the object under the finger and comes before the end of the drag, so a drop
    // handler runs while the drag's owner has not yet been told that it is over.
    EXPECT_THAT(Take(), ElementsAre("List exit", "Target enter", "List drag", "Target drop", "List end", "Target exit"));
}

TEST_F(EventSystemFrames, TheWheelScrollsWhatLiesUnderTheMouse) {
    SceneObject* list = TestUI::Box("List", screen.canvasObject, {0, 0, 400, 600});
    list->AddComponent<Recorder>();
    TestUI::Box("Row", list, {0, 0, 400, 100});
    Runtime::Step();
    // Row has no handler, so the scroll climbs to the list. The wheel event also carries the mouse
    // position, which is why the list is entered first.
    TestUI::Wheel({50, 50}, {0, -3});
    Runtime::Step();
    EXPECT_THAT(Take(), ElementsAre("List enter", "List scroll-3"));
}

TEST_F(EventSystemFrames, SelectionFollowsPressesAndTheKeysGoToTheSelected) {
    SceneObject* a = TestUI::Box("A", screen.canvasObject, {0, 0, 100, 100});
    a->AddComponent<Recorder>();
    // Has no select handler, so a press here has nothing new to select.
    TestUI::Box("Back", screen.canvasObject, {200, 0, 100, 100});
    Runtime::Step();
    screen.events->SetSelectedGameObject(a);
    EXPECT_EQ(screen.events->CurrentSelectedGameObject(), a);
    for (const char* key : {"return", "escape", "left"}) {
        InputEvent e;
        e.kind = InputEventKind::KeyDown;
        e.key = key;
        Input::Feed(e);
        Runtime::Step();
        // Each key is released in a frame of its own before the next one goes down. The releases
        // add no entries: three keys give exactly submit, cancel and move.
        e.kind = InputEventKind::KeyUp;
        Input::Feed(e);
        Runtime::Step();
    }
    EXPECT_THAT(Take(), ElementsAre("A select", "A submit", "A cancel", "A move0"));
    // A press on something that cannot be selected deselects.
    TestUI::Tap({250, 50});
    // The selection is cleared by the press although Back handles no events at all.
    EXPECT_THAT(Take(), ElementsAre("A deselect"));
    EXPECT_EQ(screen.events->CurrentSelectedGameObject(), nullptr);
}

TEST_F(EventSystemFrames, RaysPassGroupsThatDoNotBlockAndStopAtFilters) {
    SceneObject* back = TestUI::Box("Back", screen.canvasObject, {0, 0, 800, 600});
    back->AddComponent<Clicker>();
    SceneObject* front = TestUI::Box("Front", screen.canvasObject, {0, 0, 800, 600});
    front->AddComponent<Clicker>();
    auto* group = front->AddComponent<CanvasGroup>();
    Runtime::Step();
    // The cases run in order on the same objects. Front is drawn over Back and covers it fully, so
    // a tap reaches Back only when the group on Front lets rays pass.
    const struct {
        bool blocks, ignoreParents, filterOnCanvas;
        Vector2 at;
        const char* clicked;
    } cases[] = {
        {true, false, false, {600, 300}, "Front"},
        {false, false, false, {600, 300}, "Back"},
        {true, false, true, {100, 300}, "Front"},   // the filter lets the left half through
        {true, false, true, {600, 300}, nullptr},   // and nothing on the right
    };
    LeftHalf* filter = nullptr;
    for (const auto& c : cases) {
        group->blocksRaycasts = c.blocks;
        group->ignoreParentGroups = c.ignoreParents;
        // Added once, at the first case that needs it, so the two cases before run without a
        // filter. It sits on the canvas and therefore applies to Front and Back alike: on the
        // right half neither is hit.
        if (c.filterOnCanvas && !filter) filter = screen.canvasObject->AddComponent<LeftHalf>();
        TestUI::Tap(c.at);
        // Stays empty when nothing should be clicked. The count is always 1 here, because no tap
        // hits the same object as the tap before it, which would continue a series.
        std::vector<std::string> want;
        if (c.clicked) want = {std::string(c.clicked) + " down", std::string(c.clicked) + " up", std::string(c.clicked) + " click1"};
        EXPECT_EQ(Take(), want) << c.blocks << c.filterOnCanvas << " at " << c.at.x;
    }
    // A group above that does not block, ignored by a group below that ignores its parents.
    filter->SetEnabled(false);
    SceneObject* holder = TestUI::Box("Holder", screen.canvasObject, {0, 0, 800, 600}, false);
    holder->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    front->GetTransform()->SetParent(holder->GetTransform(), false);
    group->blocksRaycasts = true;
    group->ignoreParentGroups = false;
    // Front's own group blocks, but one group above it that does not is enough to let the ray pass
    // on to Back.
    TestUI::Tap({300, 300});
    EXPECT_THAT(Take(), ElementsAre("Back down", "Back up", "Back click1"));
    // Now the search for groups ends at Front's own, so the holder has no say and Front takes the
    // tap again.
    group->ignoreParentGroups = true;
    TestUI::Tap({300, 300});
    EXPECT_THAT(Take(), ElementsAre("Front down", "Front up", "Front click1"));
}

TEST_F(EventSystemFrames, CanvasesSortByOrderAndGraphicsByDrawingOrder) {
    SceneObject* low = TestUI::Box("Low", screen.canvasObject, {0, 0, 800, 600});
    low->AddComponent<Clicker>();
    SceneObject* other = SceneObject::Create("Other");
    other->AddComponent<RectTransform>();
    auto* canvas = other->AddComponent<Canvas>();
    other->AddComponent<GraphicRaycaster>();
    TestUI::Box("High", other, {0, 0, 800, 600})->AddComponent<Clicker>();
    Runtime::Step();
    // The order is changed on a live canvas and counts from the next tap. The values 1 and -1 put
    // High above and then below the screen's canvas.
    canvas->sortingOrder = 1;
    TestUI::Tap({10, 10});
    EXPECT_THAT(Take(), ElementsAre("High down", "High up", "High click1"));
    canvas->sortingOrder = -1;
    TestUI::Tap({10, 10});
    EXPECT_THAT(Take(), ElementsAre("Low down", "Low up", "Low click1"));
    // The hit test lists every hit object's components, front first.
    std::vector<std::string> names;
    // The order is still -1 here, so Low and all its components come before High. Within one
    // object they come in the order of its component list, starting with the transform.
    for (Component* c : UIHitTest({10, 10})) names.push_back(c->GetSceneObject()->GetName() + "." + c->GetType().name);
    EXPECT_THAT(names, ElementsAre("Low.Transform", "Low.RectTransform", "Low.Image", "Low.Clicker", "High.Transform",
                                   "High.RectTransform", "High.Image", "High.Clicker"));
    // Both boxes end at x = 800, so the point hits neither.
    EXPECT_THAT(UIHitTest({900, 10}), IsEmpty());
}

TEST_F(EventSystemFrames, TheWorldRaycasterFindsCollidersThroughTheCamera) {
    SceneObject* eye = SceneObject::Create("Eye");
    auto* camera = eye->AddComponent<Camera>();
    camera->orthographic = true;
    // This is half the visible height, so one unit takes 100 pixels. The house is 2 units wide and
    // centred at the origin, which puts it at x 300 to 500 on the screen. The tap at 700 is 3
    // units from the centre and misses it.
    camera->orthographicSize = 3;  // 6 units over 600 pixels
    eye->AddComponent<PhysicsRaycaster>();
    eye->GetTransform()->SetPosition({0, 0, -10});
    SceneObject* house = SceneObject::Create("House");
    house->AddComponent<BoxCollider>()->SetSize({2, 2, 2});
    house->AddComponent<Clicker>();
    Runtime::Step();
    TestUI::Tap({400, 300});
    EXPECT_THAT(Take(), ElementsAre("House down", "House up", "House click1"));
    TestUI::Tap({700, 300});
    EXPECT_THAT(Take(), IsEmpty());
    // The UI lies over the world.
    TestUI::Box("Hud", screen.canvasObject, {0, 0, 800, 600})->AddComponent<Clicker>();
    // The same point that hit the house before; now the box on the canvas takes the whole tap and
    // the house gets nothing.
    TestUI::Tap({400, 300});
    EXPECT_THAT(Take(), ElementsAre("Hud down", "Hud up", "Hud click1"));
}

TEST_F(EventSystemFrames, AFailingHandlerIsLoggedAndTheOthersRun) {
    SceneObject* b = TestUI::Box("B", screen.canvasObject, {0, 0, 100, 100});
    b->AddComponent<Clicker>()->throws = true;
    b->AddComponent<Recorder>();
    std::vector<std::string> errors;
    {
        // The capture lives only in this block, so its lines are copied out before it ends.
        GameFramework::Testing::ErrorLogCapture log;
        Runtime::Step();
        TestUI::Tap({50, 50});
        errors = log.lines;
    }
    // The message names the error type, the component and method, the object and the error's text,
    // enough to find the broken handler in a log.
    EXPECT_THAT(errors, ElementsAre("InvalidOperationError in Clicker.OnPointerClick on \"B\": broken button"));
    // Both components on B handle the press and the release, hence the doubled entries. The single
    // click is the Recorder's: the Clicker threw before it could record, and that did not stop the
    // other handler or the exit that follows.
    EXPECT_THAT(Take(), ElementsAre("B enter", "B down", "B down", "B potential", "B up", "B up", "B click1", "B exit"));
}

TEST_F(EventSystemFrames, TwoFingersPressTwoButtonsAtOnce) {
    TestUI::Box("L", screen.canvasObject, {0, 0, 100, 100})->AddComponent<Clicker>();
    TestUI::Box("R", screen.canvasObject, {200, 0, 100, 100})->AddComponent<Clicker>();
    Runtime::Step();
    TestUI::TouchDown({50, 50}, 0);
    TestUI::TouchDown({250, 50}, 1);
    Runtime::Step();
    // The fingers lift in the reverse order of their presses. Each id keeps its own pressed
    // object, so the first release must click R and leave L held.
    TestUI::TouchUp({250, 50}, 1);
    Runtime::Step();
    TestUI::TouchUp({50, 50}, 0);
    Runtime::Step();
    EXPECT_THAT(Take(), ElementsAre("L down", "R down", "R up", "R click1", "L up", "L click1"));
}

// A world-space element seen edge-on (or collapsed) has no local point under the pointer: the
// conversion says so instead of handing out huge or non-finite coordinates.
TEST_F(EventSystemFrames, AnEdgeOnOrCollapsedElementHasNoPointUnderThePointer) {
    SceneObject* eye = SceneObject::Create("Eye");
    auto* camera = eye->AddComponent<Camera>();
    // Looks straight at the board, which is placed at x = 1 as well, so the middle of the screen
    // falls on the board's own origin.
    eye->GetTransform()->SetPosition({1, 0, -10});
    // A world canvas the usual way: many units of its own per world unit.
    SceneObject* board = SceneObject::Create("Board");
    board->AddComponent<RectTransform>()->sizeDelta = {400, 400};
    auto* canvas = board->AddComponent<Canvas>();
    canvas->SetRenderMode(RenderMode::WorldSpace);
    canvas->SetWorldCamera(camera);
    board->GetTransform()->SetPosition({1, 0, 0});
    // At this scale the 400 units of the canvas are 4 units in the world, and the tolerance of
    // 0.01 below is a ten-thousandth of a world unit.
    board->GetTransform()->SetLocalScale({0.01f, 0.01f, 0.01f});
    auto* rect = board->GetComponent<RectTransform>();
    Vector2 local;
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, {400, 300}, camera, local));
    EXPECT_NEAR(local.x, 0, 1e-2);
    EXPECT_NEAR(local.y, 0, 1e-2);
    // Turned edge-on to the view ray (the view ray runs along its plane, off by rounding only).
    board->GetTransform()->SetPosition({0, 0, 0});
    // The board now lies in the plane x = 0 while the ray runs beside it at x = 1. A rounding
    // error of 1e-7 in the ray's direction would place a meeting point some ten million units
    // away, so a nearly parallel ray has to count as a miss, not just an exactly parallel one.
    board->GetTransform()->SetRotation(Quaternion::Euler(0, 90, 0));
    EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, {400, 300}, camera, local));
    // Collapsed to no width.
    board->GetTransform()->SetRotation(Quaternion::Euler(0, 0, 0));
    board->GetTransform()->SetLocalScale({0, 0.01f, 0.01f});
    // A scale of 0 has no inverse: finding the local x would mean dividing by zero. The
    // containment test fails along with the conversion, so a collapsed element cannot be hit.
    EXPECT_FALSE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*rect, {410, 300}, camera, local));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(*rect, {410, 300}, camera));
}

}  // namespace
