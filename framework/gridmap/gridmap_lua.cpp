/*
 * Describes the grid classes to Lua: which names scripts see, which C++ functions they reach and
 * what the parameters are called. One call runs the engine bindings for layout, camera and
 * physics, then binds the cell handler, the cell struct and the path finder, and last the map
 * classes. The Convert specialization gives the cells around a cell their own table form on the
 * way to a script.
 */
#include "framework/gridmap/gridmap_lua.h"

#include <string>
#include <vector>

#include "engine/grid/grid_layout_lua.h"
#include "engine/lua/lua.h"
#include "engine/physics/physics_lua.h"
#include "engine/render/camera_lua.h"
#include "framework/gridmap/astar.h"
#include "framework/gridmap/cell_handler.h"
#include "framework/gridmap/map_lua.h"

namespace Game::GridMapSystem {
namespace {
// What GetAroundStruct gives scripts: a table mapping each cell index to itself.
struct CellIndexDictionary {
    // A repeated index gives one table entry, since it writes the same key again.
    std::vector<int> keys;
};
}  // namespace
}  // namespace Game::GridMapSystem

namespace Engine::Lua::Detail {
// Has to stand before the binding below that returns a CellIndexDictionary: a specialization must
// be declared before a use that would instantiate the general template.
template <>
struct Convert<Game::GridMapSystem::CellIndexDictionary> {
    // Leaves one table on the stack. Indices 4 and 9 give {[4]=4, [9]=9}, so a script tests for a
    // cell by key without searching. The size is reserved in the hash part because cell indices
    // need not run from 1.
    static void Push(lua_State* L, const Game::GridMapSystem::CellIndexDictionary& d) {
        lua_createtable(L, 0, static_cast<int>(d.keys.size()));
        for (int k : d.keys) {
            lua_pushinteger(L, k);
            // With the integer on top the table sits at -2; lua_rawseti pops the integer, so the
            // table is on top again for the next key.
            lua_rawseti(L, -2, k);
        }
    }
    // The conversion runs only towards Lua. Get has no value to return and so relies on Mismatch
    // not coming back.
    static int Score(lua_State*, int) { return 0; }
    static Game::GridMapSystem::CellIndexDictionary Get(lua_State* L, int idx) { Mismatch(L, idx, Name()); }
    static std::string Name() { return "table<integer, integer>"; }
};
}  // namespace Engine::Lua::Detail

namespace Game::GridMapSystem {

void RegisterLuaClasses() {
    // The initializer of a function-local static runs once, even with several threads calling. If
    // a binding throws, the static stays uninitialized and the next call starts over.
    static const bool registered = [] {
        using Engine::GridLayout;
        using Engine::Vector3;
        using Engine::Vector3Int;
        using Engine::Lua::Class;
        using Engine::Lua::Names;
        using S = StructIndexToRowAndColumn;
        Engine::Lua::BindGridLayout();
        Engine::Lua::BindCamera();
        Engine::Lua::BindPhysics();

        // Functions with overloads, such as SetCellBlock, are bound through lambdas, because the
        // bare name does not say which overload is meant. Scripts can pass a position, x and y, or
        // an index there. Names lists the parameters in C++ order, so a changed signature needs a
        // change here too.
        Class<CellHandler>("Game.GridMapSystem.CellHandler")
            .StaticProperty("Instance", [] { return &CellHandler::Instance(); })
            .Static("GetInstance", [] { return &CellHandler::Instance(); })
            .Property("IsInit", &CellHandler::IsInit)
            .Property("width", &CellHandler::width)
            .Property("height", &CellHandler::height)
            .Property("position", &CellHandler::position)
            .Method("Init", &CellHandler::Init, Names{"width", "height", "grid", "centerPos"})
            .Method("Dispose", &CellHandler::Dispose)
            .Method("GetCenter", &CellHandler::GetCenter, Names{"width", "height"})
            .Method("ScreenToWorld", &CellHandler::ScreenToWorld, Names{"screenPos"})
            .Method("ScreenToGridMap", &CellHandler::ScreenToGridMap, Names{"screenPos"})
            .Method("WorldToGridMap", &CellHandler::WorldToGridMap, Names{"worldPos"})
            .Method("GridMapToScreen", &CellHandler::GridMapToScreen, Names{"gridPos"})
            .Method("GridMapToWorld", &CellHandler::GridMapToWorld, Names{"gridPos"})
            .Method("GetIndexByWorldPos", &CellHandler::GetIndexByWorldPos, Names{"worldPos"})
            .Method("SetCellBlock", [](CellHandler& c, const Vector3Int& p, bool flag) { c.SetCellBlock(p, flag); },
                    Names{"gridPos", "flag"})
            .Method("SetCellBlock", [](CellHandler& c, int x, int y, bool flag) { c.SetCellBlock(x, y, flag); },
                    Names{"x", "y", "flag"})
            .Method("SetCellBlock", [](CellHandler& c, int index, bool flag) { c.SetCellBlock(index, flag); },
                    Names{"index", "flag"})
            .Method("GetCellBlock", &CellHandler::GetCellBlock, Names{"index"})
            .Method("IsCellBlocked", [](const CellHandler& c, const Vector3Int& p) { return c.IsCellBlocked(p); },
                    Names{"gridPos"})
            .Method("IsCellBlocked", [](const CellHandler& c, int x, int y) { return c.IsCellBlocked(x, y); },
                    Names{"x", "y"})
            .Method("PosToIndex", &CellHandler::PosToIndex, Names{"x", "y"})
            .Method("IndexToStruct", &CellHandler::IndexToStruct, Names{"index"})
            .Method("IndexToPos", &CellHandler::IndexToPos, Names{"index"})
            .Method("CheckIndexBLegal", &CellHandler::CheckIndexBLegal, Names{"index"})
            .Method("CheckCellCanUse", [](const CellHandler& c, const S& s) { return c.CheckCellCanUse(s); },
                    Names{"cell"})
            .Method("CheckCellCanUse", [](const CellHandler& c, int index) { return c.CheckCellCanUse(index); },
                    Names{"index"})
            .Method("GetRandomFreeCellIndex", &CellHandler::GetRandomFreeCellIndex, Names{"index"});

        // Both the constructor and GetCellIndex take the row first, then the column.
        // GetAroundStruct is wrapped so that its list reaches scripts as a table keyed by cell
        // index.
        Class<S>("Game.GridMapSystem.StructIndexToRowAndColumn")
            .ValueType()
            .Constructor<int, int>(Names{"nRow", "nColumn"})
            .Field("nRow", &S::nRow)
            .Field("nColumn", &S::nColumn)
            .Field("nCellIndex", &S::nCellIndex)
            .Method("GetCellIndex", &S::GetCellIndex, Names{"nRow", "nColumn"})
            .Method("GetAroundCellIndex", &S::GetAroundCellIndex, Names{"percent"})
            .Method("GetAroundStruct",
                    [](const S& s, int percent, int end) { return CellIndexDictionary{s.GetAroundStruct(percent, end)}; },
                    Names{"percent", "endCellIndex"});

        // Paths are sequences of cell indices (path[1] is the first cell); null without a path.
        Class<AstarMgr>("Game.GridMapSystem.AstarMgr")
            .StaticProperty("Instance", [] { return &AstarMgr::Instance(); })
            .Static("GetInstance", [] { return &AstarMgr::Instance(); })
            .Method("GetPlayer", &AstarMgr::GetPlayer, Names{"name"})
            .Method("GetAStarPathBetween2GirdPos", &AstarMgr::GetAStarPathBetween2GirdPos,
                    Names{"v3cStartGidPos", "v3cEndGidPos", "bGetPartPath"})
            .Method("GetAStarPathBetween2WorldPos", &AstarMgr::GetAStarPathBetween2WorldPos,
                    Names{"startWorldPos", "endWorldPos", "bGetPartPath"})
            .Method("GetAStarPathBetween2CellIndex", &AstarMgr::GetAStarPathBetween2CellIndex,
                    Names{"startCellIndex", "endCellIndex", "bGetPartPath"})
            .Method("GetPathAllLenght", &AstarMgr::GetPathAllLenght, Names{"aStarPath"})
            // A position in the path counted from 0, as the walker code uses it; -1 for none.
            .Method("GetFirstInScreen", &AstarMgr::GetFirstInScreen, Names{"aStarPath"});
        // Stands inside the guarded initializer, so this too is not repeated by later calls.
        RegisterMapLuaClasses();
        return true;
    }();
    (void)registered;
}

}  // namespace Game::GridMapSystem
