// The map world as scripts use it: the manager, the map, objects, handlers, fogs and events.
#include "tests/framework/gridmap/map_fixture.h"

#include "engine/lua/lua.h"
#include "framework/events/event_manager.h"
#include "framework/gridmap/fog.h"
#include "framework/gridmap/gridmap_lua.h"
#include "framework/gridmap/object_handler.h"

namespace GridMapTest {
namespace {

// Runs Lua chunks against a loaded Town map. A test can act from C++ between two chunks, and both
// sides work on the same objects.
class MapLuaTest : public MapTest {
protected:
    void SetUp() override {
        MapTest::SetUp();
        GameFramework::EventSystem::EventManager<int>::Instance().Init();
        RegisterLuaClasses();
        env = std::make_unique<LuaEnv>();
        map = MakeMap();
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests can
        // rely on a loaded map.
        ASSERT_TRUE(Load(map, "Town", true));
    }
    // Lua values can still refer to map objects and callbacks, so the environment is released
    // while that world exists.
    void TearDown() override {
        env.reset();
        MapTest::TearDown();
    }
    // Hands back the chunk's first result. A chunk that returns nothing gives an empty list, which
    // becomes a default LuaValue.
    LuaValue Run(const std::string& code) {
        auto r = env->DoString(code);
        return r.empty() ? LuaValue() : r[0];
    }
    std::unique_ptr<LuaEnv> env;
    MapBase* map = nullptr;
};

TEST_F(MapLuaTest, ScriptsReachObjectsHandlersAndEvents) {
    // The table owner is a global because locals end with their chunk: the callbacks fill it after
    // this chunk has returned, and the second chunk reads it. The fog list has three slots with
    // the second one nil, so code that walks it must expect gaps.
    Run(R"(
        local G = CS.Game.GridMapSystem
        local manager = G.GridMapManager.Instance
        local map = manager:GetCurMap()
        assert(map.key == "Town" and map.IsLoaded)
        local objects = manager:GetObjects()
        assert(#objects == 3, #objects)
        local house
        for _, o in ipairs(objects) do if o.uid == "h1" then house = o end end
        assert(house.type == G.ObjectType.Building and house.id == 101 and house.LayerIndex == 1)
        assert(house:GetPosition().x == -2 and house:GetLayerFogIndex() == 2)
        local o = house.overrideDatas[1]
        assert(#house.overrideDatas == 1 and o.path == "1/Door" and o.transformData.localScale.x == 2)
        assert(manager:GetNearObjOnMidScreen({101}, "home") == house)
        assert(manager:GetNearObjOnMidScreen({7}) == nil)
        assert(#map:GetFogs() == 3 and map:GetFogs()[2] == nil)

        owner = {clicks = {}, events = {}}
        local handler = G.ObjectHandler.Get(house)
        handler:SetOnClick(owner, function(self, transform, param, x, y)
            table.insert(self.clicks, string.format("%s %s %d,%d", transform.Name, param, x, y))
        end, "open")
        handler:AddClick(owner, function(self) table.insert(self.clicks, "owner") end)
        house:RegisterEventListenerFunc(50000, owner, function(self, content, sender)
            table.insert(self.events, content)
        end)
    )");
    // The script's handler is a component on the house's scene object, so pointer events can be
    // fed to it directly, without a raycast.
    ObjectHandler* handler = ByUid(map, "h1")->GetSceneObject()->GetComponent<ObjectHandler>();
    ASSERT_TRUE(handler);
    handler->OnPointerDown(ObjectPointerEvent{{12, 34}});
    handler->OnPointerUp(ObjectPointerEvent{{12, 34}});
    // The script listens for 50000, the value of kTapEvent. No frame runs before the next chunk
    // reads owner.events, so delivery has to finish inside this call.
    GridMapManager::Instance().SendEvent(Fog::kTapEvent, std::string(Fog::kTapText), true);
    // The AddClick callback comes first although it was added second. Once the listener is gone
    // the event count stays at 2, and adding the tree takes the object count from 3 to 4.
    Run(R"(
        assert(owner.clicks[1] == "owner", tostring(owner.clicks[1]))
        assert(owner.clicks[2] == "House open 12,34", tostring(owner.clicks[2]))
        assert(owner.events[1] == "先解开迷雾", tostring(owner.events[1]))
        local manager = CS.Game.GridMapSystem.GridMapManager.Instance
        manager:SendEvent(50000, "again", true)
        assert(owner.events[2] == "again")
        local house = manager:GetObjects()[1]
        house:UnRegisterEventListenerFunc(50000)
        manager:SendEvent(50000, "gone", true)
        assert(#owner.events == 2)
        local tree = manager:CreateObject("Tree", "map/objects", false)
        manager:AddObject(tree)
        assert(#manager:GetObjects() == 4)
        manager:SaveMap(false)
    )");
    EXPECT_TRUE(std::filesystem::exists(SavePath("Town")));
}

TEST_F(MapLuaTest, AnnotationsDescribeTheMapClasses) {
    for (const char* cls : {"GridMapManager", "MapBase", "MapUtil", "ObjectBase", "ObjectHandler", "ObjectType"}) {
        // Finding the class name shows little more than that some text exists, so members are
        // looked up separately below.
        const std::string text = Engine::Lua::AnnotationsFor(std::string("Game.GridMapSystem.") + cls);
        EXPECT_NE(text.find(cls), std::string::npos) << cls;
    }
    EXPECT_NE(Engine::Lua::AnnotationsFor("Game.GridMapSystem.ObjectHandler").find("SetOnLongPress"), std::string::npos);
    EXPECT_NE(Engine::Lua::AnnotationsFor("Game.GridMapSystem.MapBase").find("GetNearObjOnMidScreen"), std::string::npos);
    EXPECT_NE(Engine::Lua::AnnotationsFor("Engine.TileLayer").find("HasTile"), std::string::npos);
}

}  // namespace
}  // namespace GridMapTest
