#include "tests/framework/gridmap/map_fixture.h"

#include "engine/physics/collider.h"
#include "engine/records/record_json.h"
#include "engine/render/sprite_renderer.h"
#include "framework/gridmap/bind_fog.h"
#include "framework/gridmap/fog.h"

namespace GridMapTest {
namespace {

using Json = Engine::RecordJson;

TEST_F(MapTest, LoadsThePackagedFileWithOverridesBindingsAndFogs) {
    MapBase* map = MakeMap();
    AddTiles(map, "Water", {{5, 0, 0}, {5, 1, 0}});
    ASSERT_TRUE(Load(map, "Town"));
    ASSERT_FALSE(map->LoadFailed());
    CellHandler& cells = CellHandler::Instance();
    EXPECT_EQ(cells.position(), (Vector3Int{-8, -6, 0}));

    // Five records: three build, an unknown template and an unknown bundle are kept.
    ASSERT_EQ(map->GetObjects().size(), 3u);
    EXPECT_EQ(ErrorsWith("Town of bundle gridmap, object 2 (Castle of map/objects)"), 1);
    EXPECT_EQ(ErrorsWith("object 4 (House of map/nowhere)"), 1);

    ObjectBase* house = ByUid(map, "h1");
    ASSERT_TRUE(house);
    EXPECT_EQ(house->GetTransform()->Parent()->GetSceneObject()->GetName(), "Objects");
    EXPECT_EQ(house->GetPosition(), (Vector3Int{-2, -1, 0}));
    EXPECT_EQ(house->GetTransform()->Position(), (Vector3{-1, 0, -0.5f}));  // the footprint's centre
    EXPECT_EQ(house->GetTransform()->Find("1/Door")->LocalScale(), (Vector3{2, 2, 2}));
    EXPECT_EQ(house->overrideDatas.size(), 1u);
    EXPECT_EQ(house->GetLayerFogIndex(), 2);
    EXPECT_EQ(house->mark, "home ");
    EXPECT_TRUE(cells.IsCellBlocked(-2, -1));
    EXPECT_TRUE(cells.IsCellBlocked(-1, -1));
    EXPECT_FALSE(cells.IsCellBlocked(0, -1));

    ObjectBase* tree = ByUid(map, "t1");
    EXPECT_EQ(tree->id, 202);  // saved as 0: the template's id stays
    ObjectBase* rock = ByUid(map, "r1");
    EXPECT_EQ(rock->id, 9);
    EXPECT_EQ(rock->LayerIndex(), 2);
    EXPECT_FALSE(rock->GetTransform()->Find("1")->GetSceneObject()->ActiveSelf());
    // A resource blocks by its layer's group (layer 2: 2 x 2 cells), not by its root group.
    ASSERT_TRUE(rock->GetCurrentGridGroupData());
    EXPECT_EQ(rock->GetCurrentGridGroupData()->GetCellIndexList().size(), 4u);
    for (int index : rock->GetCurrentGridGroupData()->GetCellIndexList()) EXPECT_TRUE(cells.GetCellBlock(index));
    EXPECT_TRUE(cells.IsCellBlocked(5, 1));  // water

    // Fog slots in file order, the empty one kept as a hole.
    const auto fogs = map->GetFogs();
    ASSERT_EQ(fogs.size(), 3u);
    EXPECT_EQ(fogs[1], nullptr);
    ASSERT_TRUE(fogs[0] && fogs[2]);
    EXPECT_EQ(fogs[0]->index, 10);
    EXPECT_EQ(fogs[2]->index, 30);
    EXPECT_EQ(fogs[2]->GetSceneObject()->GetComponents<BoxCollider>().size(), 1u);
    const auto sprites = fogs[2]->GetSceneObject()->GetComponentsInChildren<SpriteRenderer>();
    ASSERT_EQ(sprites.size(), 2u);
    EXPECT_TRUE(sprites[0]->GetSprite());
    EXPECT_EQ(sprites[0]->sortingOrder, 5);
    EXPECT_EQ(sprites[1]->GetTransform()->Position(), (Vector3{-3, 0.1f, -3}));
}

TEST_F(MapTest, SaveLoadSaveIsByteStableAwayFromTheOrigin) {
    MapBase* map = MakeMap({37, 0, -12});
    ASSERT_TRUE(Load(map, "Town"));
    map->SaveToJson(false);
    const std::string first = Read(SavePath("Town"));
    const Json saved = Json::parse(first);
    // Grid positions come back as they were read, although the map is not at the origin.
    EXPECT_EQ(saved["objectDatas"][0]["gridGroupSaveData"]["position"]["x"], -2);
    EXPECT_EQ(saved["objectDatas"][0]["gridGroupSaveData"]["position"]["y"], -1);
    EXPECT_EQ(saved["objectDatas"][0]["bindFogDatas"][0]["path"], "1");
    // The records that could not be built are written back as they were.
    const Json original = Json::parse(Read(FixtureDir() + "/bundles/gridmap/Town.json"));
    ASSERT_EQ(saved["objectDatas"].size(), 5u);
    EXPECT_EQ(saved["objectDatas"][3], original["objectDatas"][2]);
    EXPECT_EQ(saved["objectDatas"][4], original["objectDatas"][4]);

    // From the saved copy now, into a fresh map at the same place.
    Object::DestroyImmediate(map->GetSceneObject());
    MapBase* again = MakeMap({37, 0, -12});
    ASSERT_TRUE(Load(again, "Town"));
    EXPECT_EQ(again->GetObjects().size(), 3u);
    EXPECT_EQ(ByUid(again, "h1")->GetTransform()->Position(), (Vector3{36, 0, -12.5f}));
    again->SaveToJson(false);
    EXPECT_EQ(Read(SavePath("Town")), first);
}

TEST_F(MapTest, TheSavedCopyWinsOverThePackagedFile) {
    MapBase* map = MakeMap();
    ASSERT_TRUE(Load(map, "Town"));
    ObjectBase* tree = ByUid(map, "t1");
    tree->SetPosition({6, 4, 0});
    map->RemoveObject(ByUid(map, "h1"));
    map->SaveToJson(true);  // in the background; the next load waits for it
    Object::DestroyImmediate(map->GetSceneObject());
    Frame();

    MapBase* again = MakeMap();
    ASSERT_TRUE(Load(again, "Town"));
    EXPECT_EQ(again->GetObjects().size(), 2u);
    EXPECT_EQ(ByUid(again, "h1"), nullptr);
    EXPECT_EQ(ByUid(again, "t1")->GetPosition(), (Vector3Int{6, 4, 0}));
}

TEST_F(MapTest, BadFilesLeaveTheMapEmptyAndThePlayersCopyUntouched) {
    struct Case {
        const char* name;
        const char* saved;  // the player's copy, or null for the packaged file
        const char* error;
    };
    const Case cases[] = {
        {"Broken", nullptr, "map file Broken of bundle gridmap is not a map: not JSON"},
        {"WrongTypes", nullptr, "MapData.objectDatas[0].layerIndex: expected an integer"},
        {"Town", "{\"objectDatas\": 7}", "MapData.objectDatas"},
        {"Town", "not json at all", "is not a map: not JSON"},
        {"Missing", nullptr, "map file Missing of bundle gridmap cannot be loaded"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        if (c.saved) {
            std::filesystem::create_directories(SavePath(c.name).parent_path());
            std::ofstream(SavePath(c.name)) << c.saved;
        }
        MapBase* map = MakeMap();
        ASSERT_TRUE(Load(map, c.name));
        EXPECT_TRUE(map->LoadFailed());
        EXPECT_TRUE(map->GetObjects().empty());
        EXPECT_GE(ErrorsWith(c.error), 1) << (errors.empty() ? "" : errors.front());
        map->SaveToJson(false);
        EXPECT_GE(ErrorsWith("is not saved"), 1);
        if (c.saved) EXPECT_EQ(Read(SavePath(c.name)), c.saved);
        else EXPECT_FALSE(std::filesystem::exists(SavePath(c.name)));
        std::filesystem::remove(SavePath(c.name));
        Object::DestroyImmediate(map->GetSceneObject());
    }
}

TEST_F(MapTest, RemovedFogSlotsStayEmptyAcrossSaves) {
    MapBase* map = MakeMap();
    ASSERT_TRUE(Load(map, "Town"));
    Ref<Fog> fog(map->GetFogs()[2]);
    map->RemoveFog(2);
    map->RemoveFog(1);  // already empty: only logged
    map->RemoveFog(9);
    EXPECT_EQ(map->GetFogs()[2], nullptr);
    ASSERT_TRUE(fog);
    EXPECT_TRUE(fog->IsFading());
    map->SaveToJson(false);
    const Json saved = Json::parse(Read(SavePath("Town")));
    EXPECT_EQ(saved["fogDatas"].size(), 3u);
    EXPECT_EQ(saved["fogDatas"][2]["name"], "");
    EXPECT_EQ(saved["fogDatas"][2]["fogRenderDatas"].size(), 0u);
    EXPECT_EQ(saved["fogDatas"][0]["index"], 10);

    Object::DestroyImmediate(map->GetSceneObject());
    MapBase* again = MakeMap();
    ASSERT_TRUE(Load(again, "Town"));
    const auto fogs = again->GetFogs();
    ASSERT_EQ(fogs.size(), 3u);
    EXPECT_TRUE(fogs[0]);
    EXPECT_EQ(fogs[1], nullptr);
    EXPECT_EQ(fogs[2], nullptr);
}

TEST_F(MapTest, LaterTileLayersDecideEveryCellOfTheirBounds) {
    MapBase* map = MakeMap();
    AddTiles(map, "Rocks", {{0, 0, 0}, {1, 0, 0}, {4, 4, 0}});
    // Bounds (-1, 0) to (1, 1) once compressed (the cleared far cell drops out): cell (0, 0) has
    // no tile there, so it is free again; (1, 0) stays blocked.
    AddTiles(map, "Water", {{1, 0, 0}, {-1, 1, 0}, {-7, -5, 0}})->SetTile({-7, -5, 0}, TileLayer::kNoTile);
    auto* hidden = AddTiles(map, "Hidden", {{6, 6, 0}});
    hidden->GetSceneObject()->SetActive(false);
    ASSERT_TRUE(Load(map, "Town"));
    CellHandler& cells = CellHandler::Instance();
    EXPECT_FALSE(cells.IsCellBlocked(0, 0));
    EXPECT_TRUE(cells.IsCellBlocked(1, 0));
    EXPECT_TRUE(cells.IsCellBlocked(-1, 1));
    EXPECT_FALSE(cells.IsCellBlocked(-7, -5));
    EXPECT_TRUE(cells.IsCellBlocked(4, 4));  // outside the later layer's bounds
    EXPECT_FALSE(cells.IsCellBlocked(6, 6)); // inactive layers block nothing
}

}  // namespace
}  // namespace GridMapTest
