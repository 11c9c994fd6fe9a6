/*
 * Registers the grid layout class, its cell swizzle enum and its coordinate conversions with the
 * Lua bindings. The work sits in the initializer of a function-local static, so the first call
 * does it and later calls pass straight through.
 */
#include "engine/grid/grid_layout_lua.h"

#include "engine/grid/grid_layout.h"
#include "engine/lua/lua.h"
#include "engine/lua/lua_engine.h"

namespace Engine::Lua {

void BindGridLayout() {
    // If a registration throws, the static stays uninitialized and the next call runs the whole
    // lambda again from the top.
    static const bool done = [] {
        BindEngineCore();  // the bases
        Enum<GridLayout::CellSwizzle>("Engine.CellSwizzle")
            .Value("XYZ", GridLayout::CellSwizzle::XYZ)
            .Value("XZY", GridLayout::CellSwizzle::XZY)
            .Value("YXZ", GridLayout::CellSwizzle::YXZ)
            .Value("YZX", GridLayout::CellSwizzle::YZX)
            .Value("ZXY", GridLayout::CellSwizzle::ZXY)
            .Value("ZYX", GridLayout::CellSwizzle::ZYX);
        // cellSize and cellSwizzle are registry fields.
        Class<GridLayout>("Engine.GridLayout")
            .Base<Component>()
            .Method("CellToWorld", &GridLayout::CellToWorld, Names{"cellPosition"})
            .Method("WorldToCell", &GridLayout::WorldToCell, Names{"worldPosition"})
            .Method("CellToLocal", &GridLayout::CellToLocal, Names{"cellPosition"})
            .Method("LocalToCell", &GridLayout::LocalToCell, Names{"localPosition"});
        return true;
    }();
    (void)done;
}

}  // namespace Engine::Lua
