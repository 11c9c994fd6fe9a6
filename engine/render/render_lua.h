#pragma once
// The renderer as scripts see it: CS.Engine.Material, Shader, Texture2D, RenderTexture, Camera,
// Renderer, SpriteRenderer, ParticleSystem, SortingLayer, Lines and their enumerations.
namespace Engine::Lua {

// Registers the render classes once per process (the camera and the engine core with them).
void BindRendering();

}  // namespace Engine::Lua
