#pragma once
// Makes sure the UI component types are in the type registry (templates name them by type name;
// a static library only registers the types whose code the program links).
namespace Engine {
void RegisterUITypes();
}
