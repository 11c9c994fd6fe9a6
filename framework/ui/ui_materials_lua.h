#pragma once
// Binds the UI materials and masking classes for scripts and hands loaded view subtrees to their
// material group (once per process; the UI bindings call it).
namespace Game::UISystem {
void BindUIMaterials();
}
