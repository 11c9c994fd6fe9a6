#pragma once
// The gesture classes as scripts see them: CS.AnyInput.TapGesture(), ...
namespace AnyInput {
void RegisterLuaClasses();
}
