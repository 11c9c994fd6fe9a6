/*
 * Exposes tile layers and their integer bounds to Lua, binding the grid layout first and then
 * describing both classes through chained registration calls. The whole chain sits in the
 * initialiser of a local static, so it runs on the first call.
 */
#include "engine/tilemap/tile_layer_lua.h"

#include "engine/grid/grid_layout_lua.h"
#include "engine/lua/lua.h"
#include "engine/lua/lua_engine.h"
#include "engine/tilemap/tile_layer.h"

namespace Engine::Lua {

void BindTileLayer() {
    // C++ runs this initialiser once even if several threads arrive together. If a registration
    // throws, the static stays uninitialised and the next call starts again.
    static const bool done = [] {
        BindGridLayout();
        Class<BoundsInt>("Engine.BoundsInt")
            .ValueType()
            .Field("min", &BoundsInt::min)
            .Field("max", &BoundsInt::max)
            .Property("size", &BoundsInt::size)
            .Method("Contains", &BoundsInt::Contains, Names{"position"});
        Class<TileLayer>("Engine.TileLayer")
            .Base<Behaviour>()  // renderers have no script class of their own yet
            .Property("cellBounds", &TileLayer::cellBounds)
            .Property("tileCount", &TileLayer::TileCount)
            .Method("SetTile", &TileLayer::SetTile, Names{"position", "tile"})
            .Method("GetTile", &TileLayer::GetTile, Names{"position"})
            .Method("HasTile", &TileLayer::HasTile, Names{"position"})
            .Method("ClearAllTiles", &TileLayer::ClearAllTiles)
            .Method("CompressBounds", &TileLayer::CompressBounds)
            .Method("GetCellCenterWorld", &TileLayer::GetCellCenterWorld, Names{"position"});
        return true;
    }();
    (void)done;
}

}  // namespace Engine::Lua
