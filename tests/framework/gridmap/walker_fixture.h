/*
 * Builds a small walking scene on a simulated clock and records what the map router sends while
 * the walker acts. SetUp goes from the outside in: clock, layout and grid, camera, map manager,
 * listeners, and the walker last. Tests then set the walker down with Place, run frames, and read
 * Where, the animator or the recorded lines. The recorder belongs to the fixture, so TearDown
 * takes it off the router before the base fixture is torn down.
 */
#pragma once
// A 10 x 10 ground map (cells of 1 unit on x and z, the layout at the origin) under a top-down
// main camera that sees all of it, the map router, and a walker: a role root "HeroRoot" with the
// walker object below it and the model (animator) below that.
#include <any>
#include <string>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/core/time.h"
#include "engine/math/quaternion.h"
#include "engine/render/camera.h"
#include "framework/events/event_message.h"
#include "framework/events/event_router.h"
#include "framework/gridmap/grid_map_manager.h"
#include "framework/gridmap/player_move_controll.h"
#include "tests/framework/gridmap/gridmap_fixture.h"

namespace GridMapTest {

// Only isWalking drives a transition; attack and pick are declared without a way in or out, so
// setting their parameters changes no state. One walk loop of 0.5 s lasts 8 frames at 1/16 s, with
// its highest point, 0.2, at the fourth.
inline constexpr const char* kWalkerController = R"({
  "parameters": [{"name": "isWalking", "type": "bool"}, {"name": "isAttacking", "type": "bool"},
                 {"name": "isPicking", "type": "bool"}],
  "defaultState": "idle",
  "states": [{"name": "idle"}, {"name": "walk", "clip": "walk"}, {"name": "attack"}, {"name": "pick"}],
  "transitions": [{"from": "idle", "to": "walk", "conditions": [{"parameter": "isWalking", "mode": "if"}]},
                  {"from": "walk", "to": "idle", "conditions": [{"parameter": "isWalking", "mode": "ifNot"}]}],
  "clips": {"walk": {"length": 0.5, "loop": true,
            "curves": [{"path": "", "property": "localPosition.y", "keys": [[0, 0], [0.25, 0.2], [0.5, 0]]}]}}
})";

// The map router's integer events, as "<id> <text>@<frame>".
struct EventLog : GameFramework::EventSystem::IEventListener<int> {
    std::vector<std::string> lines;
    void onRecvEvent(const GameFramework::EventSystem::EventMessagePtr<int>& m) override {
        // The pointer form of any_cast gives null instead of throwing when the content is not a
        // string; such an event is logged with empty text, for example "7 @12".
        const auto* text = std::any_cast<std::string>(&m->eventContent());
        lines.push_back(std::to_string(m->EventType()) + " " + (text ? *text : "") + "@" + std::to_string(Engine::Time::FrameCount()));
    }
};

class WalkerFixture : public GridMapFixture {
protected:
    void SetUp() override {
        GridMapFixture::SetUp();
        // 1/16 s is exact in binary, so adding up frame times brings no rounding error.
        Runtime::UseSimulatedClock(1.0 / 16.0);
        MakeLayout(GridLayout::CellSwizzle::XZY);
        InitGrid(10, 10);
        SceneObject* cam = SceneObject::Create("Main Camera");
        cam->GetTransform()->SetPosition({5, 20, 5});
        cam->GetTransform()->SetRotation(Quaternion::Euler(90, 0, 0));
        camera = cam->AddComponent<Camera>();
        camera->orthographic = true;
        // The orthographic size is half the view height: 6 around z = 5 shows z from -1 to 11,
        // past both edges of the 10 unit map.
        camera->orthographicSize = 6;
        camera->isMain = true;
        // The router is fetched from the manager, so Init comes before the registrations.
        GridMapManager::Instance().Init();
        for (int id : {PlayerMoveControll::kWalkEnded, PlayerMoveControll::kRoleStuck})
            GridMapManager::Instance().mUIEventRouter()->RegisterListener(id, &events, false);
        SceneObject* root = SceneObject::Create("HeroRoot");
        walkerObject = SceneObject::Create("Walker", root->GetTransform());
        model = SceneObject::Create("Model", walkerObject->GetTransform());
        animator = model->AddComponent<Animator>();
        animator->LoadController(kWalkerController, "walker");
        walker = walkerObject->AddComponent<PlayerMoveControll>();
        walker->objPlayer = model;
        walker->bCanRandomRun = false;
        Place({1, 1, 0});
    }
    void TearDown() override {
        if (auto* router = GridMapManager::Instance().mUIEventRouter())
            for (int id : {PlayerMoveControll::kWalkEnded, PlayerMoveControll::kRoleStuck}) router->UnRegisiterListener(id, &events);
        GridMapFixture::TearDown();
    }
    void Place(Vector3Int cell) { walkerObject->GetTransform()->SetPosition(CellHandler::Instance().GridMapToWorld(cell)); }
    Vector3 Pos() const { return walkerObject->GetTransform()->Position(); }
    // Height is left out, and :g drops trailing zeros: x 1.5 and z 2 give "(1.5,2)".
    std::string Where() const { return fmt::format("({:g},{:g})", Pos().x, Pos().z); }

    Camera* camera = nullptr;
    SceneObject *walkerObject = nullptr, *model = nullptr;
    Animator* animator = nullptr;
    PlayerMoveControll* walker = nullptr;
    EventLog events;
};

}  // namespace GridMapTest
