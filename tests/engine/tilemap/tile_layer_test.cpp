/*
 * Takes a tile layer from cells to drawn quads: tiles are set by integer cell or through the
 * stored list form, then read back, cloned with their grid and emitted to a draw list. A tile is
 * an index into the layer's palette, and the sprite found there gives the quad its texture and
 * size. The layer finds its cell size and swizzle in the grid on its parent object, so the fixture
 * always builds the two together. The runtime is reset before and after each test because scene
 * objects are created in shared state.
 */
#include <gtest/gtest.h>

#include "engine/core/errors.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/draw_list.h"
#include "engine/tilemap/tile_layer.h"

namespace {

using namespace Engine;

class TileLayerTest : public ::testing::Test {
protected:
    void SetUp() override { Runtime::Reset(); }
    void TearDown() override { Runtime::Reset(); }

    // Parents the layer to the grid without keeping its world position, so moving the grid object
    // moves the tiles by the same amount.
    TileLayer* MakeLayer(GridLayout::CellSwizzle swizzle = GridLayout::CellSwizzle::XYZ, Vector3 cellSize = Vector3::One()) {
        auto* grid = SceneObject::Create("Grid")->AddComponent<GridLayout>();
        grid->SetCellSwizzle(swizzle);
        grid->SetCellSize(cellSize);
        auto* layer = SceneObject::Create("Ground")->AddComponent<TileLayer>();
        layer->GetTransform()->SetParent(grid->GetTransform(), false);
        return layer;
    }
    // The sprite is a white square of pixels / ppu units with its pivot in the middle: 4 pixels at
    // 4 per unit, or 8 at 8, both give one unit.
    static std::shared_ptr<Sprite> MakeSprite(int pixels, float ppu) {
        auto texture = std::make_shared<Texture2D>("t", pixels, pixels, std::vector<uint8_t>(static_cast<size_t>(pixels * pixels * 4), 255));
        auto s = std::make_shared<Sprite>("s", texture, SpriteRect{0, 0, float(pixels), float(pixels)}, 0.5f, 0.5f);
        s->SetPixelsPerUnit(ppu);
        return s;
    }
};

TEST_F(TileLayerTest, TilesBoundsAndCompression) {
    TileLayer* layer = MakeLayer();
    EXPECT_FALSE(layer->HasTile({0, 0, 0}));
    EXPECT_EQ(layer->cellBounds(), (BoundsInt{}));

    layer->SetTile({-2, 3, 0}, 0);
    layer->SetTile({4, -1, 0}, 1);
    layer->SetTile({1, 1, 0}, 0);
    EXPECT_TRUE(layer->HasTile({-2, 3, 0}));
    EXPECT_EQ(layer->GetTile({4, -1, 0}), 1);
    EXPECT_EQ(layer->GetTile({4, -1, 1}), TileLayer::kNoTile);  // another z is another cell
    // The maximum corner is exclusive: tiles at x -2 to 4 and y -1 to 3 on z 0 give a maximum of
    // (5, 4, 1).
    EXPECT_EQ(layer->cellBounds(), (BoundsInt{{-2, -1, 0}, {5, 4, 1}}));

    // Clearing keeps the bounds until they are compressed to the cells in use.
    layer->SetTile({-2, 3, 0}, TileLayer::kNoTile);
    layer->SetTile({4, -1, 0}, TileLayer::kNoTile);
    EXPECT_EQ(layer->cellBounds(), (BoundsInt{{-2, -1, 0}, {5, 4, 1}}));
    layer->CompressBounds();
    EXPECT_EQ(layer->cellBounds(), (BoundsInt{{1, 1, 0}, {2, 2, 1}}));
    EXPECT_EQ(layer->TileCount(), 1);

    layer->SetTile({1, 1, 0}, TileLayer::kNoTile);
    layer->CompressBounds();
    EXPECT_EQ(layer->cellBounds().size(), Vector3Int::Zero());
}

TEST_F(TileLayerTest, StoredFormAndClone) {
    TileLayer* layer = MakeLayer();
    auto water = MakeSprite(4, 4);
    layer->palette = {Ref<Sprite>(water.get())};
    layer->sortingOrder = 7;
    const FieldInfo* tiles = layer->GetType().FindField("tiles");
    ASSERT_TRUE(tiles);
    // The stored form is a flat list of x, y and tile index, so these six numbers put tile 0 at
    // (3, 2) and tile 0 at (-1, 0).
    tiles->set(*layer, Value(ValueList{Value(int64_t{3}), Value(int64_t{2}), Value(int64_t{0}), Value(int64_t{-1}),
                                       Value(int64_t{0}), Value(int64_t{0})}));
    EXPECT_TRUE(layer->HasTile({3, 2, 0}));
    EXPECT_TRUE(layer->HasTile({-1, 0, 0}));
    EXPECT_EQ(layer->TileTriples(), (std::vector<int>{-1, 0, 0, 3, 2, 0}));  // in cell order

    // A ragged list and a non-sprite palette entry are refused.
    EXPECT_THROW(tiles->set(*layer, Value(ValueList{Value(int64_t{1}), Value(int64_t{2})})), FormatError);
    EXPECT_TRUE(layer->HasTile({3, 2, 0}));  // nothing lost by the refused form
    auto* stranger = SceneObject::Create("Stranger");
    EXPECT_THROW(layer->GetType().FindField("palette")->set(*layer, Value(ValueList{Value(Ref<Object>(stranger))})), FormatError);

    // Cloning starts at the grid object, so the copied layer must find the copied grid, while its
    // palette still points at the same sprite.
    SceneObject* copy = SceneObject::Instantiate(*layer->GetTransform()->Parent()->GetSceneObject());
    auto* cloned = copy->GetTransform()->GetChild(0)->GetSceneObject()->GetComponent<TileLayer>();
    ASSERT_TRUE(cloned);
    EXPECT_EQ(cloned->TileTriples(), layer->TileTriples());
    EXPECT_EQ(cloned->cellBounds(), layer->cellBounds());
    EXPECT_EQ(cloned->GetSprite({3, 2, 0}), water.get());
    EXPECT_EQ(cloned->sortingOrder, 7);
    EXPECT_EQ(cloned->GetLayout(), copy->GetComponent<GridLayout>());
}

TEST_F(TileLayerTest, DrawsOneQuadPerTileInTheCellPlane) {
    // Ground cells (XZY) of 2 x 2 units under a map moved to x = 10; 1-unit sprites.
    TileLayer* layer = MakeLayer(GridLayout::CellSwizzle::XZY, {2, 2, 1});
    layer->GetTransform()->Parent()->SetPosition({10, 0, 0});
    auto grass = MakeSprite(4, 4), water = MakeSprite(8, 8);
    layer->palette = {Ref<Sprite>(grass.get()), Ref<Sprite>(water.get())};
    layer->SetTile({0, 0, 0}, 1);
    layer->SetTile({1, 0, 0}, 0);
    layer->SetTile({2, 0, 0}, 1);
    layer->SetTile({0, 1, 0}, 5);  // no palette entry: not drawn

    auto* camera = SceneObject::Create("Camera")->AddComponent<Camera>();
    DrawList list;
    layer->Emit(list, *camera);
    list.Finish(true);
    EXPECT_EQ(list.Vertices().size(), 12u);  // three tiles
    ASSERT_EQ(list.Batches().size(), 2u);    // one draw per texture
    // Grass first (palette order): centred on cell (1, 0) = world (13, 0, 1), lying on the ground.
    Vector3 lo = list.Vertices()[0].position, hi = lo;
    // Cell (1, 0) has its centre at 1.5 * 2 = 3 and 0.5 * 2 = 1; XZY puts the second axis on world
    // z, and the parent adds 10 to x. The one-unit sprite reaches half a unit each way from (13,
    // 0, 1), without being stretched to the cell's two units.
    for (int i = 0; i < 4; ++i) {
        lo = Vector3::Min(lo, list.Vertices()[i].position);
        hi = Vector3::Max(hi, list.Vertices()[i].position);
    }
    EXPECT_EQ(lo, Vector3(12.5f, 0, 0.5f));
    EXPECT_EQ(hi, Vector3(13.5f, 0, 1.5f));
    EXPECT_EQ(layer->GetCellCenterWorld({2, 0, 0}), Vector3(15, 0, 1));
}

}  // namespace
