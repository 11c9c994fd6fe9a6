#pragma once
// Every script-facing class of the framework, registered with the Lua binding layer. Runs before
// the Lua environment is created; later calls do nothing.
namespace GameFramework {
void RegisterScriptClasses();
}
