/*
 * Tests how a pointer press turns into clicks, long presses and touch ups, and how objects, fogs,
 * markers and searches behave on a loaded map. HandlerTest feeds one ObjectHandler by hand and
 * writes its callbacks into a log, so their order is checked as well as their number.
 * MapObjectsTest loads the Town map with an event system and a physics raycaster, so a tap travels
 * from a screen point through colliders to handlers and fogs. Timed and asynchronous effects
 * appear after stepped frames, so a check on them must follow the right number of steps.
 */
#include "tests/framework/gridmap/map_fixture.h"

#include <algorithm>

#include "engine/core/time.h"
#include "engine/math/random.h"
#include "engine/records/record_json.h"
#include "engine/physics/collider.h"
#include "engine/render/sprite_renderer.h"
#include "engine/ui/event_system.h"
#include "engine/ui/raycaster.h"
#include "framework/events/event_manager.h"
#include "framework/events/event_router_collections.h"
#include "framework/gridmap/fog.h"
#include "framework/gridmap/map_util.h"
#include "framework/gridmap/object_handler.h"
#include "tests/support/ui_pointer.h"

namespace GridMapTest {
namespace {

using Json = Engine::RecordJson;
using GameFramework::EventSystem::EventMessagePtr;
using GameFramework::EventSystem::IEventListener;

// ---- the pointer state machine, frame by frame ---------------------------------------------

class HandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Runtime::Reset();
        // Each Step moves the clock by 0.1 s, which makes long press times exact multiples of a
        // frame.
        Runtime::UseSimulatedClock(0.1);
        handler = SceneObject::Create("Thing")->AddComponent<ObjectHandler>();
        handler->onClick = [this](float x, float y) { log.push_back("click " + Pos(x, y)); };
        handler->onMultiClick = [this](int n, float, float) { log.push_back("multi " + std::to_string(n)); };
        // The two flags become words in the log, so one string comparison checks the callback and
        // its arguments together.
        handler->onTouchUp = [this](float, float, bool outside, bool dragging) {
            log.push_back(std::string("up") + (outside ? " outside" : "") + (dragging ? " dragging" : ""));
        };
        handler->onTouchOutSide = [this] { log.push_back("out"); };
        handler->onTouchInSide = [this] { log.push_back("in"); };
        // Logs the game time in place of the x position.
        handler->onLongPress = [this](float, float) { log.push_back("long " + Pos(static_cast<float>(Time::GameTime()), 0)); };
        Runtime::Step();
    }
    void TearDown() override { Runtime::Reset(); }
    // Rounds x to one decimal and keeps three characters, while y loses its fraction: 100 becomes
    // "100.000000" and then "100", and 1 becomes "1.0". The expected strings in the tests depend
    // on this format.
    static std::string Pos(float x, float y) { return std::to_string(static_cast<int>(x * 10 + 0.5f) / 10.0).substr(0, 3) + "," + std::to_string(int(y)); }
    // The defaults describe a plain single press; the click count matters for the release of a
    // double tap.
    static ObjectPointerEvent At(float x, float y, bool dragging = false, int clicks = 1) { return {{x, y}, dragging, clicks, nullptr}; }

    ObjectHandler* handler = nullptr;
    std::vector<std::string> log;
};

TEST_F(HandlerTest, ClicksMoveThresholdAndReleaseOutside) {
    struct Case {
        const char* name;
        std::vector<Vector2> moves;  // one frame each, as drags report them
        // When set, the pointer leaves the object before it is released.
        bool exit;
        int clicks;
        std::vector<std::string> expected;
    };
    // The length of the path decides, not the distance between press and release. The wobble
    // travels 5 + 5 + 5 = 15 pixels and still clicks; the other one travels 15 + 15 = 30, ends
    // where it began and gives no click. A double tap reports the normal click first and the multi
    // click after it.
    const Case cases[] = {
        {"tap", {}, false, 1, {"up", "click 100,50"}},
        {"double tap", {}, false, 2, {"up", "click 100,50", "multi 2"}},
        {"small wobble", {{105, 50}, {100, 50}, {105, 50}}, false, 1, {"up", "click 105,50"}},
        {"moved 30 in total", {{115, 50}, {100, 50}}, false, 1, {"up"}},
        {"released outside", {}, true, 1, {"out", "up outside"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one handler and one log, so the log is emptied here and the IDLE check
        // below makes sure that no press carries over into the next case.
        log.clear();
        handler->OnPointerDown(At(100, 50));
        Runtime::Step();
        for (Vector2 m : c.moves) {
            handler->OnDrag(At(m.x, m.y));
            Runtime::Step();
        }
        // The release happens at the last reported position, so the release itself adds no
        // distance to the path.
        const Vector2 last = c.moves.empty() ? Vector2{100, 50} : c.moves.back();
        if (c.exit) handler->OnPointerExit(At(last.x, last.y));
        handler->OnPointerUp(At(last.x, last.y, false, c.clicks));
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(handler->State(), PointerClickHandlerState::IDLE);
        Runtime::Step();
    }
}

// Guards against the path of a release leaking into a press in the same frame (no update between).
TEST_F(HandlerTest, APressInTheFrameOfAMovedReleaseStartsItsOwnPath) {
    handler->OnPointerDown(At(100, 50));
    Runtime::Step();
    handler->OnDrag(At(140, 50));
    Runtime::Step();
    handler->OnPointerUp(At(140, 50));
    handler->OnPointerDown(At(100, 50));
    // The first press travelled 40 pixels. The distance must be back at zero as soon as the new
    // press begins, since no frame runs in between to clear it.
    EXPECT_FLOAT_EQ(handler->MovedDistance(), 0.0f);
    handler->OnPointerUp(At(100, 50));
    // The moved press leaves just its touch up, and the second one gives a touch up and a click. A
    // path carried over would have cost the second press its click.
    EXPECT_EQ(log, (std::vector<std::string>{"up", "up", "click 100,50"}));
}

TEST_F(HandlerTest, LongPressRepeatsUntilDraggedAway) {
    handler->longPressTime = 1.0f;
    handler->longPressRepeatTime = 0.5f;
    const float pressedAt = static_cast<float>(Time::GameTime());
    handler->OnPointerDown(At(10, 10));
    std::vector<float> fired;
    // Replaces the logging callback after the press has begun. The long presses therefore go into
    // fired, and the log stays free for the touch up checked at the end.
    handler->onLongPress = [&](float, float) { fired.push_back(static_cast<float>(Time::GameTime()) - pressedAt); };
    for (int i = 0; i < 22; ++i) Runtime::Step();  // 2.2 s
    // The repeat clock runs from the frame the first one fired in: then every 0.5 s.
    ASSERT_EQ(fired.size(), 3u);
    // The tolerance is half a frame plus a little room for float error, so a call one frame early
    // or late fails the test.
    EXPECT_NEAR(fired[0], 1.0f, 0.051f);
    EXPECT_NEAR(fired[1], 1.4f, 0.051f);
    EXPECT_NEAR(fired[2], 1.9f, 0.051f);
    EXPECT_EQ(handler->State(), PointerClickHandlerState::LONGPRESS_REPEAT);
    // More than 30 pixels within one frame: the press ends with a dragging touch up.
    handler->OnDrag(At(50, 10));
    Runtime::Step();
    EXPECT_EQ(log, (std::vector<std::string>{"up dragging"}));
    EXPECT_EQ(handler->State(), PointerClickHandlerState::IDLE);
}

// Disabling in the middle of a press drops the press silently: the state returns to IDLE and no
// touch up is reported. The late release and the new press are then ignored, and after Enable a
// full press works again.
TEST_F(HandlerTest, DisabledHandlersIgnoreThePointer) {
    bool disabled = false;
    handler->onDisable = [&] { disabled = true; };
    handler->OnPointerDown(At(1, 1));
    handler->Disable();
    EXPECT_TRUE(disabled);
    EXPECT_EQ(handler->State(), PointerClickHandlerState::IDLE);
    handler->OnPointerUp(At(1, 1));
    handler->OnPointerDown(At(1, 1));
    EXPECT_TRUE(log.empty());
    handler->Enable();
    handler->OnPointerDown(At(1, 1));
    handler->OnPointerUp(At(1, 1));
    EXPECT_EQ(log, (std::vector<std::string>{"up", "click 1.0,1"}));
}

// ---- objects on a loaded map ---------------------------------------------------------------

struct Recorder : IEventListener<int> {
    void onRecvEvent(const EventMessagePtr<int>& msg) override {
        // The pointer form of any_cast gives null for content of another type instead of throwing,
        // so such an event is recorded with a question mark.
        const auto* text = std::any_cast<std::string>(&msg->eventContent());
        got.push_back(std::to_string(msg->EventType()) + " " + (text ? *text : std::string("?")));
    }
    std::vector<std::string> got;
};

// Adds to the map fixture what a real tap needs, an event system and a raycaster on the camera.
// The Town map supplies the house h1, the tree t1, the rock r1 and the fogs.
class MapObjectsTest : public MapTest {
protected:
    void SetUp() override {
        MapTest::SetUp();
        GameFramework::EventSystem::EventManager<int>::Instance().Init();
        events = SceneObject::Create("EventSystem")->AddComponent<EventSystem>();
        camera->GetSceneObject()->AddComponent<PhysicsRaycaster>();
        map = MakeMap();
        ASSERT_TRUE(Load(map, "Town", true));
        ASSERT_EQ(GridMapManager::Instance().GetCurMap(), map);
    }
    // Drops the depth that the camera returns, because pointer input is given in pixels.
    Vector2 ScreenOf(Vector3 world) const {
        const Vector3 s = camera->WorldToScreenPoint(world);
        return {s.x, s.y};
    }
    EventSystem* events = nullptr;
    MapBase* map = nullptr;
};

TEST_F(MapObjectsTest, TapsReachObjectsAndFogsThroughThePhysicsRaycaster) {
    ObjectBase* house = ByUid(map, "h1");
    int clicks = 0;
    ObjectHandler::Get(house->GetSceneObject())->onClick = [&](float, float) { ++clicks; };
    Recorder onMap, elsewhere;
    GridMapManager::Instance().mUIEventRouter()->RegisterListener(Fog::kTapEvent, &onMap, true);
    // A listener of global events on another router (the UI's) hears the map's events too.
    SceneObject* uiRoot = SceneObject::Create("UIRoot");
    GameFramework::EventSystem::EventSystemEx::GetEventRouter<int>(uiRoot)->RegisterListener(Fog::kTapEvent, &elsewhere, true);
    Frame();  // the fogs start

    // The click arrives within the tap, so it is checked at once. The fog's event needs one more
    // frame before the listeners have it.
    TestUI::Tap(ScreenOf(house->GetTransform()->Position() + Vector3{0, 0.5f, 0}));
    EXPECT_EQ(clicks, 1);
    TestUI::Tap(ScreenOf(map->GetFogs()[0]->GetTransform()->Position() + Vector3{0, 0.5f, 0}));
    Frame();  // the event is sent asynchronously
    EXPECT_EQ(onMap.got, (std::vector<std::string>{"50000 先解开迷雾"}));
    EXPECT_EQ(elsewhere.got, onMap.got);

    // A fading fog takes no taps.
    const Vector2 fogC = ScreenOf(map->GetFogs()[2]->GetTransform()->Position() + Vector3{0, 0.5f, 0});
    map->RemoveFog(2);
    TestUI::Tap(fogC);
    Frame();
    // The count is still 1 from the earlier tap on the first fog, so the tap on the fading fog
    // sent nothing.
    EXPECT_EQ(onMap.got.size(), 1u);
    GridMapManager::Instance().mUIEventRouter()->RemoveListenerAllEvent(&onMap);
}

TEST_F(MapObjectsTest, FogsFadeOutAndStopBreathingWhenDisabled) {
    Fog* fogA = map->GetFogs()[0];
    Ref<Fog> fadeA(fogA);
    // A frame lasts 0.5 s here, so 30 of them make the 15 s.
    for (int i = 0; i < 30; ++i) Frame();  // 15 s: the first child breathes
    EXPECT_EQ(fogA->BreathingCount(), 1u);
    Transform* cloud = fogA->GetTransform()->GetChild(0);
    // The scale is read in the middle of a breath, as the check for more than 1 shows. Going back
    // to the resting scale would therefore be noticed after the fog is disabled.
    const Vector3 mid = cloud->LocalScale();
    EXPECT_GT(mid.x, 1.0f);
    fogA->SetEnabled(false);
    EXPECT_EQ(fogA->BreathingCount(), 0u);
    Frame();
    EXPECT_EQ(cloud->LocalScale(), mid);  // stopped where it was, not snapped back

    // A fog without sprites goes at once; one with sprites after its fade.
    SceneObject* bare = SceneObject::Create("Bare");
    // A Ref tests false once its object is destroyed, so it can be asked after the fog has gone,
    // where a raw pointer could not.
    Ref<Fog> bareFog(bare->AddComponent<Fog>());
    bareFog->FadeOut();
    Frame();
    EXPECT_FALSE(bareFog);
    // The fog is held before RemoveFog starts the fade. It must still exist after 1.0 s and be
    // gone after 2.0 s, which leaves room for the exact length of the fade.
    Ref<Fog> fogC(map->GetFogs()[2]);
    map->RemoveFog(2);
    Frame();  // 0.5 s
    Frame();  // 1.0 s
    EXPECT_TRUE(fogC);
    Frame();
    Frame();
    EXPECT_FALSE(fogC);
}

TEST_F(MapObjectsTest, PreviewModeDimsOthersAndDisposeRestoresEverything) {
    ObjectBase* house = ByUid(map, "h1");
    ObjectBase* tree = ByUid(map, "t1");
    ObjectBase* rock = ByUid(map, "r1");
    // The rock gets a collider of its own here, so that the test can show that preview mode leaves
    // resources alone.
    rock->GetSceneObject()->AddComponent<BoxCollider>();
    ObjectHandler* treeHandler = ObjectHandler::Get(tree->GetSceneObject());
    ObjectHandler* houseHandler = ObjectHandler::Get(house->GetSceneObject());
    auto* sphere = house->GetSceneObject()->AddComponent<SphereCollider>();
    // Starts disabled, so the later check proves that preview mode switches on the sphere of its
    // target.
    sphere->SetEnabled(false);
    GridMapManager& manager = GridMapManager::Instance();

    manager.SetPreviewModel(true, house, true);
    EXPECT_TRUE(manager.IsPreview());
    EXPECT_EQ(manager.PreviewTarget(), house->GetTransform());
    // The previewed house becomes translucent as well, at 0.7, while the fogs drop to 0.4.
    EXPECT_FLOAT_EQ(house->GetSceneObject()->GetComponentInChildren<SpriteRenderer>()->color.a, 0.7f);
    EXPECT_FLOAT_EQ(map->GetFogs()[0]->GetSceneObject()->GetComponentInChildren<SpriteRenderer>()->color.a, 0.4f);
    // Other objects lose their pointer input and their box collider, while the target keeps both.
    // Without its collider the tree can't catch a tap meant for the previewed house.
    EXPECT_FALSE(treeHandler->Interactable());
    EXPECT_TRUE(houseHandler->Interactable());
    EXPECT_FALSE(tree->GetSceneObject()->GetComponent<BoxCollider>()->Enabled());
    EXPECT_TRUE(rock->GetSceneObject()->GetComponent<BoxCollider>()->Enabled());  // resources keep theirs
    EXPECT_TRUE(house->GetSceneObject()->GetComponent<BoxCollider>()->Enabled());
    EXPECT_FALSE(map->GetFogs()[0]->GetSceneObject()->GetComponent<BoxCollider>()->Enabled());
    EXPECT_TRUE(sphere->Enabled());

    // While previewed, the house saves where the relocation started.
    house->SetLocate(true);
    house->SetPosition({4, 4, 0});
    const Json saved = Json::parse(map->ToJsonText());
    // The house stands at x = 4 by now, but the file must hold its old x of -2. A save in the
    // middle of a relocation thus never records an unconfirmed place.
    EXPECT_EQ(saved["objectDatas"][0]["gridGroupSaveData"]["position"]["x"], -2);

    // Disposing of the map leaves preview mode first-hand: alpha, handlers and box colliders
    // return to their earlier values without another SetPreviewModel call. The cell grid is
    // released too.
    manager.DisposeMap();
    EXPECT_FALSE(manager.IsPreview());
    EXPECT_FLOAT_EQ(map->GetFogs()[0]->GetSceneObject()->GetComponentInChildren<SpriteRenderer>()->color.a, 1.0f);
    EXPECT_TRUE(treeHandler->Interactable());
    EXPECT_TRUE(tree->GetSceneObject()->GetComponent<BoxCollider>()->Enabled());
    EXPECT_TRUE(map->GetFogs()[0]->GetSceneObject()->GetComponent<BoxCollider>()->Enabled());
    EXPECT_FALSE(CellHandler::Instance().IsInit());
}

TEST_F(MapObjectsTest, GridItemMarkersFollowTheFootprint) {
    GridMapManager& manager = GridMapManager::Instance();
    // Resources and the None type have no footprint marker, so callers must be ready for null.
    EXPECT_EQ(manager.CreateGridItem(ObjectType::Resource), nullptr);
    EXPECT_EQ(manager.CreateGridItem(ObjectType::None), nullptr);
    Transform* marker = manager.CreateGridItem(ObjectType::School);
    ASSERT_TRUE(marker);
    EXPECT_EQ(marker->Parent(), manager.root());
    EXPECT_EQ(manager.root()->GetSceneObject()->GetName(), "MapRoot");
    manager.RecoverGridItem(marker);

    ObjectBase* house = ByUid(map, "h1");
    house->SetLocate(true);
    // The house covers 2 x 1 cells and gets one marker for each of them.
    ASSERT_EQ(house->GridItems().size(), 2u);
    house->SetPosition({5, 0, 0});  // the water column under its first cell
    CellHandler::Instance().SetCellBlock(Vector3Int{5, 0, 0}, true);
    // The markers take their new place and colour in the frame after the move, so the cell is
    // blocked before this frame runs.
    Frame();
    Transform* first = house->GridItems()[0].Get();
    // GridMapToWorld gives the corner of the cell; half a unit in x and z leads to its centre.
    EXPECT_EQ(first->Position(), (CellHandler::Instance().GridMapToWorld({5, 0, 0}) + Vector3{0.5f, 0, 0.5f}));
    // Each marker judges its own cell: (5, 0) is blocked and shows "block", while (6, 0) is free
    // and shows "canmove".
    EXPECT_TRUE(first->Find("block")->GetSceneObject()->ActiveSelf());
    EXPECT_FALSE(first->Find("canmove")->GetSceneObject()->ActiveSelf());
    EXPECT_TRUE(house->GridItems()[1]->Find("canmove")->GetSceneObject()->ActiveSelf());
    house->SetLocate(false);
    EXPECT_TRUE(house->GridItems().empty());
    // The pointer can still be used after the list is emptied, because a returned marker is
    // switched off and not destroyed.
    EXPECT_FALSE(first->GetSceneObject()->ActiveSelf());  // parked in the pool
}

// Compares the bucket search with a plain scan over all objects, on 20 random maps from a fixed
// seed, so a failure can be repeated.
TEST_F(MapObjectsTest, NearestObjectMatchesABruteForceScan) {
    RandomGenerator rng(7);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        map->GetSceneObject()->GetTransform()->Find("Objects");
        for (ObjectBase* o : map->GetObjects()) map->RemoveObject(o);
        for (int i = 0; i < 60; ++i) {
            ObjectBase* o = map->CreateObject("Tree", "map/objects", false);
            o->id = static_cast<int>(rng.Value() * 4);
            // About half of the trees get an id that is searched for and about four fifths get a
            // gold mark, so some 24 of the 60 match and a result can be expected in every round.
            o->mark = rng.Value() < 0.5f ? "gold" : "gold  ";
            // The marks differ in their trailing blanks and the search text has one blank, so the
            // search must ignore blanks at the end.
            if (rng.Value() < 0.2f) o->mark = "wood";
            o->SetPosition({static_cast<int>(rng.Value() * 300) - 150, static_cast<int>(rng.Value() * 300) - 150, 0});
            map->AddObject(o);
        }
        const Vector3Int centre{static_cast<int>(rng.Value() * 200) - 100, static_cast<int>(rng.Value() * 200) - 100, 0};
        const std::vector<int> ids{1, 3};
        // The reference: the nearest ring of buckets that holds a match, then the nearest bucket in it.
        int cx = 0, cy = 0;
        MapBase::GetObjectDistanceKeyByGirdPos(centre, cx, cy);
        int bestRing = INT32_MAX;
        float bestDistance = 1e30f;
        for (ObjectBase* o : map->GetObjects()) {
            if (std::find(ids.begin(), ids.end(), o->id) == ids.end() || o->mark.substr(0, 4) != "gold") continue;
            int x = 0, y = 0;
            MapBase::GetObjectDistanceKeyByGirdPos(o->GetPosition(), x, y);
            // The ring is the larger of the two bucket offsets, and it counts before the straight
            // distance. An offset of (3, 3) lies in ring 3 at distance 4.24 and beats (4, 0),
            // which lies in ring 4 at distance 4.
            const int ring = std::max(std::abs(x - cx), std::abs(y - cy));
            const float d = std::sqrt(static_cast<float>((x - cx) * (x - cx) + (y - cy) * (y - cy)));
            if (ring < bestRing || (ring == bestRing && d < bestDistance)) {
                bestRing = ring;
                bestDistance = d;
            }
        }
        ObjectBase* found = map->GetNearObjAround(centre, ids, "gold ");
        ASSERT_TRUE(found);
        int x = 0, y = 0;
        MapBase::GetObjectDistanceKeyByGirdPos(found->GetPosition(), x, y);
        // Several trees can share a bucket or lie equally far away, so ring and distance are
        // compared and not the object itself.
        EXPECT_EQ(std::max(std::abs(x - cx), std::abs(y - cy)), bestRing);
        EXPECT_FLOAT_EQ(std::sqrt(static_cast<float>((x - cx) * (x - cx) + (y - cy) * (y - cy))), bestDistance);
        EXPECT_NE(std::find(ids.begin(), ids.end(), found->id), ids.end());
        EXPECT_EQ(map->GetNearObjAround(centre, {}, ""), nullptr);  // no ids: every bucket, nothing
        Frame();
    }
}

TEST_F(MapObjectsTest, DistanceKeysTruncateTowardZero) {
    int x = 0, y = 0;
    // These values fit buckets of ten cells with a key of x + 100 * y. Here -5 gives 0 and 23
    // gives 2, so the key is 200; rounding down would turn -5 into -1 and the key into 199. Bucket
    // 0 therefore reaches to both sides of zero.
    EXPECT_EQ(MapBase::GetObjectDistanceKeyByGirdPos({-5, 23, 0}, x, y), 200);
    EXPECT_EQ(MapBase::GetObjectDistanceKeyByGirdPos({-15, -23, 0}, x, y), -1 - 200);
    // Two matches in one bucket: the first added wins.
    ObjectBase* a = map->CreateObject("Tree", "map/objects", false);
    ObjectBase* b = map->CreateObject("Tree", "map/objects", false);
    for (ObjectBase* o : {a, b}) {
        o->id = 5;
        o->SetPosition({41, 41, 0});
        map->AddObject(o);
    }
    EXPECT_EQ(map->GetNearObjAround({0, 0, 0}, {5}, ""), a);
}

TEST_F(MapObjectsTest, NewObjectsFitNearTheScreenCentreOnTheGrid) {
    // The screen centre is cell (0, 0); block a wall one row up so a 2 x 1 house only fits at
    // the centre row, and check it never hangs off the grid's edge.
    CellHandler& cells = CellHandler::Instance();
    // The objects go first, so that the cells written below alone decide where a house fits.
    for (ObjectBase* o : map->GetObjects()) map->RemoveObject(o);
    // The condition leaves just (6, 0) and (7, 0) free, side by side.
    for (int x = -8; x < 8; ++x)
        for (int y = -6; y < 6; ++y) cells.SetCellBlock(x, y, y != 0 || x < 6);
    cells.SetCellBlock(7, 0, false);  // the last column: a 2-wide house fits only at x = 6
    cells.SetCellBlock(6, 0, false);
    ObjectBase* house = map->CreateObject("House", "map/objects", true);
    ASSERT_TRUE(house);
    EXPECT_EQ(house->GetPosition(), (Vector3Int{6, 0, 0}));
    EXPECT_FALSE(house->IsBlocked());
    // A column free only at the right edge: the 2-wide footprint would hang off, so no fit.
    cells.SetCellBlock(6, 0, true);
    const int c = cells.PosToIndex(0, 0);
    // The one free cell is (7, 0), and a house there would also need x = 8. When nothing fits, the
    // search returns the index of the centre cell and not an error value, so the result alone does
    // not say that the place is free.
    EXPECT_EQ(map->GetSuitPosToConfirmObj(house), c);
}

TEST_F(MapObjectsTest, LayersMovesAndPerObjectEvents) {
    ObjectBase* house = ByUid(map, "h1");
    // A child whose name is not the chosen layer must be hidden too, whether or not its name is a
    // number.
    SceneObject::Create("shadow", house->GetTransform());
    EXPECT_TRUE(house->SetLayer(2));
    EXPECT_FALSE(house->GetTransform()->Find("1")->GetSceneObject()->ActiveSelf());
    EXPECT_TRUE(house->GetTransform()->Find("2")->GetSceneObject()->ActiveSelf());
    EXPECT_FALSE(house->GetTransform()->Find("shadow")->GetSceneObject()->ActiveSelf());
    // An unknown layer is refused and the current one stays in place.
    EXPECT_FALSE(house->SetLayer(4));
    EXPECT_EQ(house->LayerIndex(), 2);
    // The same house has fog index 2 on layer 1; -1 stands for a layer without one.
    EXPECT_EQ(house->GetLayerFogIndex(), -1);

    house->RootGroup()->gridSize = {2, 2};
    house->RootGroup()->Init();
    const Vector3Int before = house->GetPosition();
    // Moves go in whole steps of the group's grid size. With a size of 2, the 3 in x becomes one
    // step of 2 cells and the 1 in y becomes none.
    house->Move(3, 1);
    EXPECT_EQ(house->GetPosition(), (before + Vector3Int{2, 0, 0}));
}

}  // namespace
}  // namespace GridMapTest

namespace GridMapTest {
namespace {

// Takes drags, not presses: the map's camera drag behind the objects, say.
class DragSurface : public Behaviour, public IDragHandler {
    VELMORA_TYPE(DragSurface, Behaviour)
public:
    // Counts the calls, so a test can tell that a drag came through.
    void OnDrag(PointerEventData&) override { ++drags; }
    int drags = 0;
};
VELMORA_DEFINE_TYPE(DragSurface, "Test.DragSurface") {}

TEST_F(MapObjectsTest, ADragThatStartsOnAnObjectGoesOnToTheSurfaceBehind) {
    SceneObject* surface = SceneObject::Create("Surface");
    auto* drag = surface->AddComponent<DragSurface>();
    // The box is large enough to surround the house, so a ray that hits the house finds the
    // surface as well.
    surface->AddComponent<BoxCollider>()->SetSize({100, 100, 100});
    ObjectBase* house = ByUid(map, "h1");
    house->GetTransform()->SetParent(surface->GetTransform(), true);
    ObjectHandler* handler = ObjectHandler::Get(house->GetSceneObject());
    int clicks = 0;
    handler->onClick = [&](float, float) { ++clicks; };

    const Vector2 at = ScreenOf(house->GetTransform()->Position() + Vector3{0, 0.5f, 0});
    // 120 pixels is far beyond the 30 that already cost a press its click.
    TestUI::Drag(at, at + Vector2{120, 0}, 6);
    EXPECT_EQ(clicks, 0);
    // The handler keeps the object behind it as a bind target and passes the drag on to it.
    ASSERT_EQ(handler->BindTargets().size(), 1u);
    EXPECT_EQ(handler->BindTargets()[0].Get(), surface);
    EXPECT_GT(drag->drags, 0);
}

}  // namespace
}  // namespace GridMapTest

namespace GridMapTest {
namespace {

TEST_F(MapObjectsTest, MapUtilFindsObjectsUnderTheScreenAndInASphere) {
    ObjectBase* house = ByUid(map, "h1");  // footprint (-2, -1) to (-1, -1), centre (-1, 0, -0.5)
    ObjectBase* tree = ByUid(map, "t1");   // (3, 2), centre (3.5, 0, 2.5)
    const Vector3 s = camera->WorldToScreenPoint(house->GetTransform()->Position());
    EXPECT_EQ(MapUtil::RayCast({s.x, s.y, 0}), house);
    const Vector3 empty = camera->WorldToScreenPoint({-6, 0, 5});
    EXPECT_EQ(MapUtil::RayCast({empty.x, empty.y, 0}), nullptr);

    // A probe between the two; the centre is added unrotated and unscaled.
    SceneObject* probe = SceneObject::Create("Probe");
    probe->GetTransform()->SetPosition({1, 0, 1});
    probe->GetTransform()->SetLocalScale({5, 5, 5});
    auto* sphere = probe->AddComponent<SphereCollider>();
    sphere->SetCenter({0, 0.5f, 0});
    // The house's box is 1.41 away, the tree's 2.24 (the probe's scale of 5 does not count).
    sphere->SetRadius(1.0f);
    EXPECT_TRUE(MapUtil::OverlapSphere(probe->GetTransform()).empty());
    sphere->SetRadius(1.8f);
    EXPECT_EQ(MapUtil::OverlapSphere(probe->GetTransform()), (std::vector<ObjectBase*>{house}));
    sphere->SetRadius(2.5f);
    const auto both = MapUtil::OverlapSphere(probe->GetTransform());
    EXPECT_EQ(both.size(), 2u);
    // Looks the tree up by value, so the test does not depend on the order of the hits.
    EXPECT_NE(std::find(both.begin(), both.end(), tree), both.end());
    // The object that carries the sphere is left out.
    house->GetSceneObject()->AddComponent<SphereCollider>()->SetRadius(1.0f);
    EXPECT_TRUE(MapUtil::OverlapSphere(house->GetTransform()).empty());
}

}  // namespace
}  // namespace GridMapTest
