#pragma once
// Loaded assets as scripts see them (CS.Engine.TextAsset, CS.Engine.Sprite, ...).
namespace Engine::Lua {
// Registers the asset classes once per process; later calls do nothing.
void BindAssets();
}
