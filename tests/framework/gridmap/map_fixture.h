#pragma once
// A packed map game (tests/fixtures/mapgame: map files in bundle "gridmap", object templates,
// fog sprites, the grid-item marker), the save folder in the test's temporary folder, the map
// manager up, and a main camera looking straight down at the world origin.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/application.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/grid/grid_layout.h"
#include "engine/render/camera.h"
#include "engine/tilemap/tile_layer.h"
#include "framework/core/scene_object_pool.h"
#include "framework/core/singleton.h"
#include "framework/gridmap/cell_handler.h"
#include "framework/gridmap/grid_map_manager.h"
#include "framework/gridmap/map_base.h"
#include "framework/gridmap/object_base.h"
#include "framework/storage/storeable_manager.h"
#include "tests/framework/assets/asset_fixture.h"

namespace GridMapTest {

using namespace Engine;
using namespace Game::GridMapSystem;

class MapTest : public AssetTest::AssetsTest {
protected:
    std::string FixtureDir() const override { return std::string(VELMORA_SOURCE_DIR) + "/tests/fixtures/mapgame"; }
    void SetUp() override {
        AssetsTest::SetUp();
        GameFramework::ResetSingletonsForTests();
        Boot();
        Screen::width = 1280;
        Screen::height = 720;
        GameFramework::StoreableSystem::StoreableManager::SetSaveDataPath(dir / "save" + "/");
        GameFramework::SceneObjectPool::Instance().Init();
        GridMapManager::Instance().Init();
        camera = SceneObject::Create("Main Camera")->AddComponent<Camera>();
        camera->orthographic = true;
        camera->orthographicSize = 10;
        camera->isMain = true;
        camera->GetTransform()->SetPosition({0, 20, 0});
        camera->GetTransform()->SetRotation(Quaternion::Euler(90, 0, 0));  // looking down, screen up = +z
    }
    void TearDown() override {
        GameFramework::ResetSingletonsForTests();
        AssetsTest::TearDown();
    }

    // A map of w x h ground cells (XZY) standing at `at`; tile layers are added by the test.
    MapBase* MakeMap(Vector3 at = {}, int w = 16, int h = 12) {
        SceneObject* o = SceneObject::Create("Map");
        auto* layout = o->AddComponent<GridLayout>();
        layout->SetCellSwizzle(GridLayout::CellSwizzle::XZY);
        o->GetTransform()->SetPosition(at);
        auto* map = o->AddComponent<MapBase>();
        map->width = w;
        map->height = h;
        return map;
    }
    TileLayer* AddTiles(MapBase* map, const std::string& name, const std::vector<Vector3Int>& cells) {
        auto* layer = SceneObject::Create(name, map->GetTransform())->AddComponent<TileLayer>();
        for (const Vector3Int& c : cells) layer->SetTile(c, 0);
        return layer;
    }
    // Runs the map's Init to its end (bounded in frames), through the manager's CreateMap when asked.
    bool Load(MapBase* map, const std::string& name, bool viaManager = false) {
        if (viaManager) map->StartRoutine(GridMapManager::Instance().CreateMap(name));
        else map->StartRoutine(map->Init(name));
        return FramesUntil([&] { return map->IsLoaded() || map->LoadFailed(); }, 60);
    }
    std::filesystem::path SavePath(const std::string& key) { return std::filesystem::path(dir / "save") / "default" / key; }
    static std::string Read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static ObjectBase* ByUid(MapBase* map, const std::string& uid) {
        for (ObjectBase* o : map->GetObjects())
            if (o->uid == uid) return o;
        return nullptr;
    }

    Camera* camera = nullptr;
};

}  // namespace GridMapTest
