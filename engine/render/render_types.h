#pragma once
// Makes sure the render component types are in the type registry (templates and scenes name
// them; a static library only registers the types whose code the program links).
namespace Engine {
void RegisterRenderTypes();
}
