// What a player sees of the map: tile layers, objects, fog, preview mode and outlines, drawn
// headless and compared with a committed picture.
#include "tests/framework/gridmap/map_fixture.h"

#include "engine/render/render_system.h"
#include "engine/render/sprite_renderer.h"
#include "tests/support/golden_image.h"

#include <gmock/gmock.h>

namespace GridMapTest {
namespace {

// The renderer is started once for the whole suite, while the scene is rebuilt for each test.
// Screen and camera are set after the base SetUp, which would otherwise overwrite them. Size 8
// shows 16 units over 160 pixels, so one cell is 10 pixels and the 16 x 12 map fits with a margin.
class MapGoldenTest : public MapTest {
protected:
    static void SetUpTestSuite() { RenderSystem::StartHeadless(); }
    static void TearDownTestSuite() { RenderSystem::Stop(); }
    void SetUp() override {
        MapTest::SetUp();
        Screen::width = 240;
        Screen::height = 160;
        RenderSystem::SetBatching(true);
        camera->orthographicSize = 8;
        camera->backgroundColor = {0.15f, 0.3f, 0.2f, 1};
    }
};

TEST_F(MapGoldenTest, TilesObjectsFogPreviewAndOutline) {
    MapBase* map = MakeMap({}, 16, 12);
    auto sprite = GameFramework::AssetSystem::AssetManager::GetInstance().GetObjectVisitor<Sprite>("cloud", "map/fog");
    TileLayer* water = AddTiles(map, "Water", {});
    // The tiles set below use palette entry 0, which is this sprite.
    water->palette = {Ref<Sprite>(sprite->Asset().get())};
    water->color = {0.3f, 0.5f, 1, 1};
    water->sortingOrder = -5;
    // Fills column 5 over the map's full height, y from -6 to 5. It has to happen before Load,
    // which turns the tiles into blocked cells.
    for (int y = -6; y < 6; ++y) water->SetTile({5, y, 0}, 0);
    ASSERT_TRUE(Load(map, "Town", true));
    EXPECT_TRUE(CellHandler::Instance().IsCellBlocked(5, 3));

    GridMapManager& manager = GridMapManager::Instance();
    ObjectBase* house = ByUid(map, "h1");
    manager.SetOutline(house->GetSceneObject(), true, {1, 0.9f, 0.1f, 1});
    auto* r = house->GetSceneObject()->GetComponentInChildren<SpriteRenderer>();
    ASSERT_TRUE(r->GetSharedMaterial());
    EXPECT_EQ(r->GetSharedMaterial()->ShaderName(), "Sprites/Outline");
    manager.SetPreviewModel(true, house, false);
    Frame();
    // Town logs errors for records it can't build, so the list isn't expected to be empty; only
    // shader messages count.
    for (const std::string& e : errors) EXPECT_EQ(e.find("shader"), std::string::npos) << e;
    EXPECT_TRUE(VelmoraTest::MatchesGolden("map_preview_outline"));

    // Off again: the default sprite material and full alpha.
    manager.SetOutline(house->GetSceneObject(), false);
    // Both modes are undone on the same renderer, to show that neither leaves its material or
    // alpha behind.
    manager.SetPreviewModel(false, house, false);
    EXPECT_EQ(r->GetSharedMaterial()->ShaderName(), "Sprites/Default");
    EXPECT_FLOAT_EQ(r->color.a, 1.0f);
}

}  // namespace
}  // namespace GridMapTest
