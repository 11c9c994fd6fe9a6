#pragma once
// CS.Engine.Animator for scripts.
namespace Engine::Lua {
void BindAnimation();
}
