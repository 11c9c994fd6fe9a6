#pragma once
// The preference store as scripts see it: CS.Engine.Preferences.
namespace Engine::Lua {
// Registers the class once per process; later calls do nothing.
void BindPreferences();
}
