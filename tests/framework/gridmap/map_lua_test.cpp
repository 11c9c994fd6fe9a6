// The map world as scripts use it: the manager, the map, objects, handlers, fogs and events.
#include "tests/framework/gridmap/map_fixture.h"

#include "engine/lua/lua.h"
#include "framework/events/event_manager.h"
#include "framework/gridmap/fog.h"
#include "framework/gridmap/gridmap_lua.h"
#include "framework/gridmap/object_handler.h"
#include "framework/lua/lua_loader.h"
#include "framework/lua/lua_manager.h"
#include "framework/ui/ui_lua.h"
#include "framework/ui/ui_manager.h"

namespace GridMapTest {
namespace {

class MapLuaTest : public MapTest {
protected:
    void SetUp() override {
        MapTest::SetUp();
        GameFramework::EventSystem::EventManager<int>::Instance().Init();
        RegisterLuaClasses();
        env = std::make_unique<LuaEnv>();
        map = MakeMap();
        ASSERT_TRUE(Load(map, "Town", true));
    }
    void TearDown() override {
        env.reset();
        MapTest::TearDown();
    }
    LuaValue Run(const std::string& code) {
        auto r = env->DoString(code);
        return r.empty() ? LuaValue() : r[0];
    }
    std::unique_ptr<LuaEnv> env;
    MapBase* map = nullptr;
};

TEST_F(MapLuaTest, ScriptsReachObjectsHandlersAndEvents) {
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
    ObjectHandler* handler = ByUid(map, "h1")->GetSceneObject()->GetComponent<ObjectHandler>();
    ASSERT_TRUE(handler);
    handler->OnPointerDown(ObjectPointerEvent{{12, 34}});
    handler->OnPointerUp(ObjectPointerEvent{{12, 34}});
    GridMapManager::Instance().SendEvent(Fog::kTapEvent, std::string(Fog::kTapText), true);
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

// A tap on a fog reaches the game's scripts on both routers: an object listening on the map's and
// a UI context listening on the UI's, each with the fog's text as a Lua string.
TEST_F(MapLuaTest, FogTapReachesScriptsOnBothRouters) {
    using GameFramework::LuaRuntimeSystem::LuaManager;
    const std::filesystem::path scripts = dir / "scripts";
    std::filesystem::create_directories(scripts);
    std::ofstream(scripts / "Game.lua.bytes") << "UIConfig = {Contexts = {}}\n";
    LuaManager::SetScriptSource(std::make_shared<GameFramework::LuaRuntimeSystem::FolderScriptSource>(scripts.string()));
    Game::UISystem::RegisterLuaClasses();
    SceneObject::Create("UICamera")->AddComponent<Camera>();
    LuaManager::Instance()->DoInit();
    Game::UISystem::UIManager::Instance().Init();
    LuaEnv& game = *LuaManager::Instance()->GetLuaEnv();
    game.DoString(R"(
        heard = {}
        context = CS.Game.UISystem.LuaUIContext("Town")
        context:ConnectLua({})
        context:RegisterEventListenerFunc(50000, function(self, content, sender)
            assert(self == context)
            heard[#heard + 1] = "ui " .. type(content) .. " " .. tostring(content)
        end)
        for _, o in ipairs(CS.Game.GridMapSystem.GridMapManager.Instance:GetObjects()) do
            if o.uid == "h1" then
                o:RegisterEventListenerFunc(50000, {}, function(self, content, sender)
                    heard[#heard + 1] = "map " .. type(content) .. " " .. tostring(content)
                end)
            end
        end
    )");
    Frame();  // the fogs start
    ObjectHandler* fog = ObjectHandler::Get(map->GetFogs()[0]->GetSceneObject());
    fog->OnPointerDown(ObjectPointerEvent{{5, 5}});
    fog->OnPointerUp(ObjectPointerEvent{{5, 5}});
    Frame();  // the event is sent asynchronously
    auto heard = game.DoString("table.sort(heard) return table.concat(heard, '|')");
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].As<std::string>(), "map string 先解开迷雾|ui string 先解开迷雾");
    game.DoString("context:UnRegisterEventListenerFunc(50000) context = nil");
}

TEST_F(MapLuaTest, AnnotationsDescribeTheMapClasses) {
    for (const char* cls : {"GridMapManager", "MapBase", "MapUtil", "ObjectBase", "ObjectHandler", "ObjectType"}) {
        const std::string text = Engine::Lua::AnnotationsFor(std::string("Game.GridMapSystem.") + cls);
        EXPECT_NE(text.find(cls), std::string::npos) << cls;
    }
    EXPECT_NE(Engine::Lua::AnnotationsFor("Game.GridMapSystem.ObjectHandler").find("SetOnLongPress"), std::string::npos);
    EXPECT_NE(Engine::Lua::AnnotationsFor("Game.GridMapSystem.MapBase").find("GetNearObjOnMidScreen"), std::string::npos);
    EXPECT_NE(Engine::Lua::AnnotationsFor("Engine.TileLayer").find("HasTile"), std::string::npos);
}

}  // namespace
}  // namespace GridMapTest
