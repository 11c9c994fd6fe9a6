#pragma once
// The packer and the Lua loader agree on this one name: a text asset of the Lua bundle that maps
// each script's asset name to its path in the game's source tree,
// {"HudContext.lua.bytes": "lua/ui/HudContext.lua"}. Chunks are named by those paths, so that
// errors and tracebacks point into the source tree. Packages without it name chunks by asset.
namespace GameFramework::LuaRuntimeSystem {
inline constexpr const char* kLuaSourcePathsAsset = "LuaSourcePaths";
}
